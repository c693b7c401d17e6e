// The alphabet and the regrouping over caller-provided buffers, so that the
// CashAddr codec can do address-sized work on the stack. Private to the
// library; ToBase32, FromBase32 and ConvertBits are built on these.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "morbex/baseconv/baseconv.hpp"

namespace morbex::baseconv::internal {

/// Position in the alphabet of each ASCII code point, upper-case letters
/// taken as their lower-case forms; -1 where there is none.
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

inline constexpr auto charset_rev = makeCharsetRev();

static_assert(std::ranges::count_if(charset_rev, [](std::int8_t v) { return v >= 0; }) == 55);
static_assert(charset_rev['q'] == 0 && charset_rev['Q'] == 0 && charset_rev['l'] == 31 &&
              charset_rev['L'] == 31 && charset_rev['0'] == 15);
static_assert(charset_rev['1'] == -1 && charset_rev['b'] == -1 && charset_rev['i'] == -1 &&
              charset_rev['o'] == -1 && charset_rev['B'] == -1 && charset_rev[':'] == -1);

/// Writes one symbol per value of `input` at `out`; false when a value is 32
/// or more (the symbols written are then meaningless).
inline bool toBase32Into(char* out, std::span<const std::uint8_t> input) {
  // The loop has no branch: values are ORed together and tested once at the
  // end, and the mask only keeps the lookup inside the table meanwhile.
  std::uint8_t all = 0;
  for (const std::uint8_t value : input) {
    all |= value;
    *out++ = charset[value & 0x1F];
  }
  return all < charset.size();
}

/// The symbols of every pair of values, indexed by the ten bits of the
/// pair: a 40-bit block of eight values is written by four lookups.
inline constexpr auto symbolPairs = [] {
  std::array<std::array<char, 2>, 1024> pairs{};
  for (std::size_t bits = 0; bits < pairs.size(); ++bits) {
    pairs[bits] = {charset[bits >> 5], charset[bits & 0x1F]};
  }
  return pairs;
}();
static_assert(symbolPairs[0][0] == 'q' && symbolPairs[0x3FF][1] == 'l' &&
              symbolPairs[33][0] == 'p' && symbolPairs[33][1] == 'p');

/// Writes at `out` the symbols of the eight values in the low 40 bits of
/// `block`, most significant first.
inline void blockToBase32Into(char* out, std::uint64_t block) {
  for (std::size_t pair = 0; pair < 4; ++pair) {
    std::memcpy(out + 2 * pair, symbolPairs[(block >> (30 - 10 * pair)) & 0x3FF].data(), 2);
  }
}

/// Writes one value per byte of `input` at `out`; false when a byte is not
/// an alphabet symbol.
inline bool fromBase32Into(std::uint8_t* out, std::string_view input) {
  // Walking by code point, a byte of 128 or more either begins a code point
  // of 128 or more or is invalid UTF-8 (U+FFFD): neither is in the alphabet,
  // so every code point that can pass is one ASCII byte. The invalid
  // entries (-1) are noted and tested once after the loop.
  bool invalid = false;
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    const std::int8_t value = byte < charset_rev.size() ? charset_rev[byte] : std::int8_t{-1};
    invalid |= value < 0;
    *out++ = static_cast<std::uint8_t>(value);
  }
  return !invalid;
}

/// The number of values ConvertBits gives for `inputSize` values.
constexpr std::size_t regroupedSize(std::size_t inputSize, std::uint8_t frombits,
                                    std::uint8_t tobits, bool pad) {
  const std::uint64_t totalBits = inputSize * std::uint64_t{frombits};
  return totalBits / tobits + (pad && totalBits % tobits != 0 ? 1 : 0);
}

// Shifts that run off the 64-bit word give 0 instead of being undefined.
constexpr std::uint64_t shl(std::uint64_t x, std::uint64_t n) { return n >= 64 ? 0 : x << n; }
constexpr std::uint64_t shr(std::uint64_t x, std::uint64_t n) { return n >= 64 ? 0 : x >> n; }

/// ConvertBits writing its regroupedSize values at `out`; gives the flag.
/// `frombits` at most 8, `tobits` 1 to 8. Inlined, so that the two widths
/// the CashAddr format uses are compile-time constants at each caller.
[[gnu::always_inline]] inline bool regroupInto(std::uint8_t* out, std::uint8_t frombits,
                                               std::uint8_t tobits,
                                               std::span<const std::uint8_t> input, bool pad) {
  const std::uint64_t maxv = shl(1, tobits) - 1;
  // The accumulator keeps only the bits that can still reach an output value.
  const std::uint64_t max_acc = shl(1, frombits + tobits - 1U) - 1;
  std::uint64_t acc = 0;
  std::uint64_t bits = 0;
  std::uint8_t* next = out;
  std::size_t i = 0;
  // Between 8-bit bytes and 5-bit groups, every 40 bits (five bytes, eight
  // groups) end on a boundary of both: such blocks are regrouped through one
  // 64-bit word, without the accumulator and its loop-carried state.
  if (frombits == 8 && tobits == 5) {
    for (; i + 5 <= input.size(); i += 5) {
      std::uint64_t block = 0;
      for (std::size_t k = 0; k < 5; ++k) block = block << 8 | input[i + k];
      for (int shift = 35; shift >= 0; shift -= 5)
        *next++ = static_cast<std::uint8_t>((block >> shift) & 0x1F);
    }
  } else if (frombits == 5 && tobits == 8) {
    // A value too wide for 5 bits (outside the contract) leaves the rest to
    // the accumulator, which ORs it in whole, as for any other width.
    for (; i + 8 <= input.size(); i += 8) {
      std::uint64_t block = 0;
      std::uint8_t all = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        block = block << 5 | input[i + k];
        all |= input[i + k];
      }
      if (all > 0x1F) break;
      for (int shift = 32; shift >= 0; shift -= 8)
        *next++ = static_cast<std::uint8_t>((block >> shift) & 0xFF);
    }
  }
  for (const std::uint8_t value : input.subspan(i)) {
    acc = (acc << frombits | value) & max_acc;
    bits += frombits;
    while (bits >= tobits) {
      bits -= tobits;
      *next++ = static_cast<std::uint8_t>(shr(acc, bits) & maxv);
    }
  }

  if (pad && bits > 0) *next = static_cast<std::uint8_t>(shl(acc, tobits - bits) & maxv);
  return pad || bits == 0;
}

}  // namespace morbex::baseconv::internal
