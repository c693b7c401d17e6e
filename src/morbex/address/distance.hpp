// How far apart valid CashAddr data under two different known prefixes can
// be: for each pair of prefixes and each data length, the fewest symbols in
// which data whose checksum verifies under one differs from data whose
// checksum verifies under the other. Found by exhaustive search
// (tools/checksum_distance, which checks this table); 6 stands for "6 or
// more". Private to the library.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "morbex/address/internal.hpp"

namespace morbex::address::internal {

/// The pairs of known prefixes: (0, 1), (0, 2), ... (4, 5), by their rows
/// in cashPrefixes.
inline constexpr std::size_t prefixPairs = cashPrefixes.size() * (cashPrefixes.size() - 1) / 2;

/// [pair][size code]: the distance of data of that size code's length.
// clang-format off
inline constexpr std::array<std::array<std::uint8_t, 8>, prefixPairs> prefixDistances = {{
    {5, 5, 4, 4, 4, 4, 4, 4},  // bitcoincash, ecash
    {5, 5, 5, 5, 5, 5, 4, 4},  // bitcoincash, bchtest
    {5, 5, 5, 5, 5, 4, 4, 4},  // bitcoincash, ectest
    {5, 5, 5, 5, 5, 4, 4, 4},  // bitcoincash, bchreg
    {5, 5, 4, 4, 4, 4, 4, 4},  // bitcoincash, ecregtest
    {5, 5, 5, 5, 5, 4, 4, 4},  // ecash, bchtest
    {5, 5, 4, 4, 4, 4, 4, 4},  // ecash, ectest
    {5, 5, 5, 5, 5, 5, 4, 4},  // ecash, bchreg
    {5, 5, 5, 5, 5, 4, 4, 4},  // ecash, ecregtest
    {5, 4, 4, 4, 4, 4, 4, 4},  // bchtest, ectest
    {5, 5, 5, 5, 5, 4, 4, 4},  // bchtest, bchreg
    {5, 5, 5, 5, 4, 4, 4, 4},  // bchtest, ecregtest
    {4, 4, 4, 4, 4, 4, 4, 4},  // ectest, bchreg
    {5, 5, 4, 4, 4, 4, 4, 4},  // ectest, ecregtest
    {5, 5, 5, 5, 5, 5, 4, 4},  // bchreg, ecregtest
}};
// clang-format on

// Every row is filled: a new prefix needs its rows, which
// tools/checksum_distance --table prints.
static_assert(std::ranges::all_of(prefixDistances, [](const auto& row) {
  return std::ranges::all_of(row, [](std::uint8_t d) { return d >= 1 && d <= 6; });
}));

/// The index of the pair of rows `p` and `q` (p != q) in prefixDistances.
constexpr std::size_t pairIndex(std::size_t p, std::size_t q) {
  const std::size_t low = std::min(p, q);
  const std::size_t high = std::max(p, q);
  // The pairs before row low's, then high's place among low's.
  return low * (2 * cashPrefixes.size() - low - 1) / 2 + (high - low - 1);
}
static_assert(pairIndex(0, 1) == 0 && pairIndex(1, 0) == 0 && pairIndex(4, 5) == prefixPairs - 1);

/// The distance between valid data under the prefixes of rows `p` and `q`
/// (p != q), of the length of size code `sizeCode`.
constexpr std::size_t prefixDistance(std::size_t p, std::size_t q, std::uint8_t sizeCode) {
  return prefixDistances[pairIndex(p, q)][sizeCode];
}

/// The least distance between valid data under the prefix of row `q` and
/// under any other known prefix, at the length of `sizeCode`.
constexpr std::size_t nearestOtherPrefix(std::size_t q, std::uint8_t sizeCode) {
  std::size_t least = 6;
  for (std::size_t p = 0; p < cashPrefixes.size(); ++p) {
    if (p != q) least = std::min(least, prefixDistance(p, q, sizeCode));
  }
  return least;
}

// What the documentation of Diagnose says of it: under the main-network
// prefixes, 20- and 24-byte hashes lie 5 from every other prefix's data
// (so one substitution without a prefix is located), and every pair comes
// within 4 at some length.
static_assert(nearestOtherPrefix(0, 0) == 5 && nearestOtherPrefix(0, 1) == 5 &&
              nearestOtherPrefix(1, 0) == 5 && nearestOtherPrefix(1, 1) == 5);
static_assert(nearestOtherPrefix(0, 2) == 4 && nearestOtherPrefix(1, 2) == 4);

}  // namespace morbex::address::internal
