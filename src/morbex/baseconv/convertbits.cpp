#include "morbex/baseconv/baseconv.hpp"

namespace morbex::baseconv {

namespace {

// Shifts that run off the 64-bit word give 0 instead of being undefined.
constexpr std::uint64_t shl(std::uint64_t x, unsigned n) { return n >= 64 ? 0 : x << n; }
constexpr std::uint64_t shr(std::uint64_t x, unsigned n) { return n >= 64 ? 0 : x >> n; }

}  // namespace

Regrouped ConvertBits(std::uint8_t frombits, std::uint8_t tobits,
                      std::span<const std::uint8_t> input, bool pad) {
  Regrouped out;
  // A width of 0 would never complete an output value.
  if (frombits > 8 || tobits == 0) return out;
  out.Values.reserve(input.size() * frombits / tobits);

  const std::uint64_t maxv = shl(1, tobits) - 1;
  // The accumulator keeps only the bits that can still reach an output value.
  const std::uint64_t max_acc = shl(1, frombits + tobits - 1U) - 1;
  std::uint64_t acc = 0;
  std::uint64_t bits = 0;
  for (const std::uint8_t value : input) {
    acc = (shl(acc, frombits) | value) & max_acc;
    bits += frombits;
    while (bits >= tobits) {
      bits -= tobits;
      out.Values.push_back(static_cast<std::uint8_t>(shr(acc, static_cast<unsigned>(bits)) & maxv));
    }
  }

  if (pad) {
    if (bits > 0) {
      out.Values.push_back(
          static_cast<std::uint8_t>(shl(acc, static_cast<unsigned>(tobits - bits)) & maxv));
    }
    out.Ok = true;
  } else {
    out.Ok = bits == 0;
  }
  return out;
}

}  // namespace morbex::baseconv
