// The 32-symbol CashAddr alphabet and regrouping of bit strings between
// value widths (8-bit bytes into 5-bit groups and back).
//
// Every function here is pure and thread-safe: it reads only its arguments
// (during the call) and constant tables, and returns values that own their
// bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::baseconv {

/// The alphabet in value order: value 0 is 'q', value 31 is 'l'.
inline constexpr std::string_view charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
static_assert(charset.size() == 32);

/// Writes groups (values 0 to 31) as lower-case text, one symbol per group.
/// Fails with "invalid byte in input array" at the first value of 32 or more.
[[nodiscard]] MORBEX_API Result<std::string> ToBase32(std::span<const std::uint8_t> input);

/// Reads text into groups, one per code point; both letter cases give the
/// same value. Fails with "invalid base32 input string" at the first code
/// point that is not an alphabet symbol (every non-ASCII code point, and
/// every byte that is not valid UTF-8, included).
[[nodiscard]] MORBEX_API Result<std::vector<std::uint8_t>> FromBase32(std::string_view input);

/// The output of ConvertBits: the values produced and whether the input
/// regrouped without leftover bits (or with them padded).
struct Regrouped {
  std::vector<std::uint8_t> Values;
  bool Ok = false;

  friend bool operator==(const Regrouped&, const Regrouped&) = default;
};

/// Regroups `input`, values of `frombits` bits each, into values of `tobits`
/// bits, most significant bits first. With `pad`, leftover bits become the
/// high bits of one more value filled with zeros below; without it they are
/// dropped, whatever they hold, and Ok is false. `frombits` above 8 gives no
/// values and false. Input values must fit in `frombits` bits; `tobits`
/// must be 1 to 8.
[[nodiscard]] MORBEX_API Regrouped ConvertBits(std::uint8_t frombits, std::uint8_t tobits,
                                               std::span<const std::uint8_t> input, bool pad);

}  // namespace morbex::baseconv
