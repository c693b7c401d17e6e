// Hexadecimal digits, for every text morbex writes in hexadecimal: bytes as
// pairs of digits (hashes, payloads) and a number as a fixed count of digits
// (the escapes \xNN, \uNNNN and \UNNNNNNNN of quoted and JSON strings).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <string>
#include <string_view>

namespace morbex::platform {

/// The case of the letter digits a to f.
enum class HexCase : std::uint8_t { Lower, Upper };

/// The sixteen digits, in `letters` case.
constexpr std::string_view HexDigits(HexCase letters) noexcept {
  switch (letters) {
    case HexCase::Lower: return "0123456789abcdef";
    case HexCase::Upper: return "0123456789ABCDEF";
  }
  return {};  // not reached: both cases are named above
}

/// Appends the `count` lowest hexadecimal digits of `value`, the most
/// significant first (count 8 writes all of it). `out` is anything with
/// push_back(char): a std::string, or a writer into raw memory.
template <typename Out>
constexpr void AppendHexNumber(Out& out, std::uint32_t value, int count,
                               HexCase letters = HexCase::Lower) {
  const std::string_view digits = HexDigits(letters);
  for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) {
    out.push_back(digits[(value >> shift) & 0xF]);
  }
}

namespace internal {

// The two digits of every byte, in either case.
using HexPairs = std::array<std::array<char, 2>, 256>;
constexpr HexPairs makeHexPairs(HexCase letters) {
  const std::string_view digits = HexDigits(letters);
  HexPairs pairs{};
  for (std::size_t b = 0; b < pairs.size(); ++b) pairs[b] = {digits[b >> 4], digits[b & 0x0F]};
  return pairs;
}
inline constexpr std::array<HexPairs, 2> hexPairs = {makeHexPairs(HexCase::Lower),
                                                     makeHexPairs(HexCase::Upper)};
static_assert(hexPairs[0][0x0A][0] == '0' && hexPairs[0][0x0A][1] == 'a' &&
              hexPairs[1][0xF1][0] == 'F' && hexPairs[1][0xF1][1] == '1');

}  // namespace internal

/// Appends two digits for each byte of `bytes`, in the order given: leading
/// zero bytes are kept, and a reversed view writes a little-endian number
/// most significant byte first.
template <std::ranges::sized_range Bytes>
void AppendHexBytes(std::string& out, const Bytes& bytes, HexCase letters) {
  const auto& pairs = internal::hexPairs[static_cast<std::size_t>(letters)];
  // Every byte of the room is written, so it is not cleared first.
  const std::size_t at = out.size();
  const std::size_t size = at + 2 * std::ranges::size(bytes);
  out.resize_and_overwrite(size, [&](char* data, std::size_t /*room*/) {
    char* next = data + at;
    for (const std::uint8_t b : bytes) {
      next[0] = pairs[b][0];
      next[1] = pairs[b][1];
      next += 2;
    }
    return size;
  });
}

}  // namespace morbex::platform
