#include "morbex/baseconv/baseconv.hpp"

namespace morbex::baseconv {

namespace {

// Shifts that run off the 64-bit word give 0 instead of being undefined.
constexpr std::uint64_t shl(std::uint64_t x, std::uint64_t n) { return n >= 64 ? 0 : x << n; }
constexpr std::uint64_t shr(std::uint64_t x, std::uint64_t n) { return n >= 64 ? 0 : x >> n; }

// The regrouping itself, inlined into each caller below so that the two
// widths the CashAddr format uses are compile-time constants there.
[[gnu::always_inline]] inline Regrouped regroup(std::uint8_t frombits, std::uint8_t tobits,
                                                std::span<const std::uint8_t> input, bool pad) {
  Regrouped out;
  const std::uint64_t totalBits = input.size() * std::uint64_t{frombits};
  const bool leftover = totalBits % tobits != 0;
  out.Values.resize(totalBits / tobits + (pad && leftover ? 1 : 0));

  const std::uint64_t maxv = shl(1, tobits) - 1;
  // The accumulator keeps only the bits that can still reach an output value.
  const std::uint64_t max_acc = shl(1, frombits + tobits - 1U) - 1;
  std::uint64_t acc = 0;
  std::uint64_t bits = 0;
  std::uint8_t* next = out.Values.data();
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
  out.Ok = pad || bits == 0;
  return out;
}

}  // namespace

Regrouped ConvertBits(std::uint8_t frombits, std::uint8_t tobits,
                      std::span<const std::uint8_t> input, bool pad) {
  // A width of 0 would never complete an output value.
  if (frombits > 8 || tobits == 0) return {};
  if (frombits == 8 && tobits == 5) return regroup(8, 5, input, pad);
  if (frombits == 5 && tobits == 8) return regroup(5, 8, input, pad);
  return regroup(frombits, tobits, input, pad);
}

}  // namespace morbex::baseconv
