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
  for (const std::uint8_t value : input) {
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
