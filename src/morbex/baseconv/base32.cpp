#include "morbex/baseconv/baseconv.hpp"

#include <algorithm>
#include <array>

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
  // The loop has no branch: values are ORed together and tested once at the
  // end, and the mask only keeps the lookup inside the table meanwhile.
  std::string out(input.size(), '\0');
  char* next = out.data();
  std::uint8_t all = 0;
  for (const std::uint8_t value : input) {
    all |= value;
    *next++ = charset[value & 0x1F];
  }
  if (all >= charset.size()) return Fail(ErrorCode::InvalidByte);
  return out;
}

Result<std::vector<std::uint8_t>> FromBase32(std::string_view input) {
  // Walking by code point, a byte of 128 or more either begins a code point
  // of 128 or more or is invalid UTF-8 (U+FFFD): neither is in the alphabet,
  // so every code point that can pass is one ASCII byte. The invalid
  // entries (-1) are noted and tested once after the loop.
  std::vector<std::uint8_t> out(input.size());
  bool invalid = false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    const std::int8_t value = byte < charset_rev.size() ? charset_rev[byte] : std::int8_t{-1};
    invalid |= value < 0;
    out[i] = static_cast<std::uint8_t>(value);
  }
  if (invalid) return Fail(ErrorCode::InvalidBase32);
  return out;
}

}  // namespace morbex::baseconv
