#include "morbex/baseconv/baseconv.hpp"

#include <algorithm>
#include <array>

#include "morbex/platform/unicode.hpp"

namespace morbex::baseconv {

namespace {

// Position in the alphabet of each ASCII code point, upper-case letters
// taken as their lower-case forms; -1 where there is none.
constexpr std::array<std::int8_t, 128> makeCharsetRev() {
  std::array<std::int8_t, 128> rev{};
  rev.fill(-1);
  for (std::size_t value = 0; value < charset.size(); ++value) {
    const auto symbol = static_cast<unsigned char>(charset[value]);
    rev[symbol] = static_cast<std::int8_t>(value);
    if (symbol >= 'a' && symbol <= 'z') rev[symbol - 'a' + 'A'] = static_cast<std::int8_t>(value);
  }
  return rev;
}

constexpr auto charset_rev = makeCharsetRev();

static_assert(std::ranges::count_if(charset_rev, [](std::int8_t v) { return v >= 0; }) == 55);
static_assert(charset_rev['q'] == 0 && charset_rev['Q'] == 0 && charset_rev['l'] == 31 &&
              charset_rev['L'] == 31 && charset_rev['0'] == 15);
static_assert(charset_rev['1'] == -1 && charset_rev['b'] == -1 && charset_rev['i'] == -1 &&
              charset_rev['o'] == -1 && charset_rev['B'] == -1 && charset_rev[':'] == -1);

}  // namespace

Result<std::string> ToBase32(std::span<const std::uint8_t> input) {
  std::string out;
  out.reserve(input.size());
  for (const std::uint8_t value : input) {
    if (value >= charset.size()) return Fail("invalid byte in input array");
    out.push_back(charset[value]);
  }
  return out;
}

Result<std::vector<std::uint8_t>> FromBase32(std::string_view input) {
  std::vector<std::uint8_t> out;
  out.reserve(input.size());
  for (std::size_t pos = 0; pos < input.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(input, pos);
    pos += cp.Size;
    if (cp.Value >= charset_rev.size() || charset_rev[cp.Value] < 0) {
      return Fail("invalid base32 input string");
    }
    out.push_back(static_cast<std::uint8_t>(charset_rev[cp.Value]));
  }
  return out;
}

}  // namespace morbex::baseconv
