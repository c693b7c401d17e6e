/*
 * Screens the widths, sizes the output exactly, then fills it through the shared inlined loop.
 */
#include "morbex/baseconv/baseconv.hpp"
#include "morbex/baseconv/internal.hpp"

namespace morbex::baseconv {

namespace {

[[gnu::always_inline]] inline Regrouped regroup(std::uint8_t frombits, std::uint8_t tobits,
                                                std::span<const std::uint8_t> input, bool pad) {
  Regrouped out;
  // regroupInto checks no bounds, so this size must match its writes: 21 bytes from 8 to 5 bits
  // are 168 bits, 33 values, or 34 with pad.
  out.Values.resize(internal::regroupedSize(input.size(), frombits, tobits, pad));
  out.Ok = internal::regroupInto(out.Values.data(), frombits, tobits, input, pad);
  return out;
}

}  // namespace

Regrouped ConvertBits(std::uint8_t frombits, std::uint8_t tobits,
                      std::span<const std::uint8_t> input, bool pad) {
  // A width of 0 would never complete an output value.
  if (frombits > 8 || tobits == 0) return {};
  // Literal widths let the compiler specialise the inlined loop; results equal the general call's.
  if (frombits == 8 && tobits == 5) return regroup(8, 5, input, pad);
  if (frombits == 5 && tobits == 8) return regroup(5, 8, input, pad);
  return regroup(frombits, tobits, input, pad);
}

}  // namespace morbex::baseconv
