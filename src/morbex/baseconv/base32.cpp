/*
 * Allocates one output element per input element, then lets the internal loops fill it, as they
 * check no bounds themselves.
 */
#include "morbex/baseconv/baseconv.hpp"
#include "morbex/baseconv/internal.hpp"

namespace morbex::baseconv {

Result<std::string> ToBase32(std::span<const std::uint8_t> input) {
  std::string out(input.size(), '\0');
  if (!internal::toBase32Into(out.data(), input)) return Fail(ErrorCode::InvalidByte);
  return out;
}

Result<std::vector<std::uint8_t>> FromBase32(std::string_view input) {
  std::vector<std::uint8_t> out(input.size());
  // The partly meaningless values are dropped with the vector.
  if (!internal::fromBase32Into(out.data(), input)) return Fail(ErrorCode::InvalidBase32);
  return out;
}

}  // namespace morbex::baseconv
