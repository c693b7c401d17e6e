// The CashAddr checksum, shared by the decoder and the encoder, with the
// states of the known prefixes computed at compile time. Private to the
// library.
//
// The code. The checksum is the remainder of the checked word (the
// expanded prefix, then the data with eight zero symbols in place of the
// checksum) divided by a generator g(x) of degree 8 over GF(32), the
// symbols being elements of GF(32) = GF(2)[x] / (x^5 + x^3 + 1); the 40-bit
// state holds the eight remainder symbols, and the final XOR with 1 makes
// a text of zeros fail. The generator, read from its first entry below
// (the coefficients of x^7 down to 1 in its eight symbols), is
//   g(x) = x^8 + 19x^7 + 3x^6 + 25x^5 + 11x^4 + 25x^3 + 3x^2 + 19x + 1,
// the product of two irreducible quartics over GF(32), y^4 + 12y^3 + 11y^2
// + 12y + 1 and y^4 + 31y^3 + y^2 + 31y + 1. Its eight roots therefore lie
// in GF(32^4) = GF(2^20); each has an order dividing 1025, so g(x) divides
// x^1025 - 1 and the code is a cyclic code of length 1025 (shortened to an
// address's length), a BCH code whose roots include three consecutive
// powers of one element of order 1025: by the BCH bound its distance is at
// least 4 within 1025 symbols. The code is linear over GF(32) symbol by
// symbol. tools/checksum_distance checks each of these facts.
//
// What it guarantees here, proven by exhaustive search over every error
// pattern (tools/checksum_distance): within the longest data, 112 symbols,
// no nonzero pattern of 5 errors or fewer leaves the checksum unchanged,
// and one of 6 does, within 34 symbols (by distance from the end, value:
// 0:1 14:5 15:27 20:1 23:1 33:14). The minimum distance between two valid
// data texts under one prefix is therefore 6: any 5 substitutions are
// detected, and any 2 can be corrected uniquely (2 + 2 < 6), which is
// what address::Diagnose relies on. Between valid data under two different
// known prefixes the distance is only 4 or 5 (address/distance.hpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/platform/bytes.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::cashaddress::internal {

/// The generator of the CashAddr BCH code over GF(32): the value XORed into
/// the checksum for each of the five bits shifted out of its top.
inline constexpr std::array<std::uint64_t, 5> generator = {0x98F2BC8E61, 0x79B76D99E2, 0xF33E5FB3C4,
                                                           0xAE2EABE2A8, 0x1E4F43E470};

/// The XOR of the generator entries for every combination of the five top
/// bits, so that one step costs one lookup instead of five tests.
constexpr std::array<std::uint64_t, 32> makeGeneratorTable() {
  std::array<std::uint64_t, 32> table{};
  for (std::size_t top = 0; top < table.size(); ++top) {
    for (std::size_t bit = 0; bit < generator.size(); ++bit) {
      if (((top >> bit) & 1) != 0) table[top] ^= generator[bit];
    }
  }
  return table;
}
inline constexpr std::array<std::uint64_t, 32> generatorTable = makeGeneratorTable();
static_assert(generatorTable[1] == generator[0] && generatorTable[16] == generator[4]);
static_assert(generatorTable[3] == (generator[0] ^ generator[1]));

/// One step of the checksum polynomial: the top five bits of the 40-bit
/// state are shifted out and folded back in through the generator.
constexpr std::uint64_t polyModStep(std::uint64_t c, std::uint8_t d) {
  const std::uint64_t c0 = c >> 35;
  return ((c & 0x07FFFFFFFF) << 5) ^ d ^ generatorTable[c0 & 0x1F];
}

/// Eight values at a time: the step is linear, so eight steps shift the
/// whole 40-bit state out and leave the XOR of what each of its five bytes
/// becomes alone, each from a 256-entry table, and the 40 bits of the
/// values. The five lookups do not wait for each other: the chain of
/// dependent operations the checksum is made of gets about eight times
/// shorter.
using EightStepTables = std::array<std::array<std::uint64_t, 256>, 5>;
constexpr EightStepTables makeEightStepTables() {
  EightStepTables tables{};
  for (std::size_t byte = 0; byte < tables.size(); ++byte) {
    for (std::uint64_t bits = 0; bits < 256; ++bits) {
      std::uint64_t c = bits << (8 * byte);
      for (int i = 0; i < 8; ++i) c = polyModStep(c, 0);
      tables[byte][bits] = c;
    }
  }
  return tables;
}
inline constexpr EightStepTables eightStepTables = makeEightStepTables();

/// The running state of the checksum polynomial: 1 before the first value;
/// the checksum is the state XOR 1 after the last.
class PolyMod {
 public:
  constexpr PolyMod() = default;
  /// A state taken as it is. The steps are linear (XOR) in the state and
  /// the values together: from 0, a state holds only the values' part.
  constexpr explicit PolyMod(std::uint64_t state) : c_(state) {}

  constexpr void Update(std::uint8_t d) { c_ = polyModStep(c_, d); }
  /// Eight values of five bits side by side in the low 40 bits of
  /// `values`, the first the most significant.
  constexpr void Update40(std::uint64_t values) {
    // The state stays below 2^40: five bytes.
    c_ = (values & 0xFFFFFFFFFF) ^ eightStepTables[0][c_ & 0xFF] ^
         eightStepTables[1][(c_ >> 8) & 0xFF] ^ eightStepTables[2][(c_ >> 16) & 0xFF] ^
         eightStepTables[3][(c_ >> 24) & 0xFF] ^ eightStepTables[4][c_ >> 32];
  }
  constexpr void Update(std::span<const std::uint8_t> values) {
    std::size_t i = 0;
    for (; i + 8 <= values.size(); i += 8) {
      std::uint64_t block = 0;
      for (std::size_t k = 0; k < 8; ++k) block = block << 5 | values[i + k];
      Update40(block);
    }
    for (; i < values.size(); ++i) Update(values[i]);
  }
  [[nodiscard]] constexpr std::uint64_t Final() const { return c_ ^ 1; }
  [[nodiscard]] constexpr std::uint64_t State() const { return c_; }

 private:
  std::uint64_t c_ = 1;
};

// Eight values at a time agree with one at a time.
constexpr bool eightStepsAgree() {
  const std::array<std::uint8_t, 11> values = {31, 0, 17, 5, 30, 1, 31, 31, 2, 16, 8};
  PolyMod blocks;
  blocks.Update(values);
  blocks.Update(values);
  PolyMod singles;
  for (int round = 0; round < 2; ++round) {
    for (const std::uint8_t d : values) singles.Update(d);
  }
  return blocks.Final() == singles.Final();
}
static_assert(eightStepsAgree());

/// Calls `emit` with the values the prefix contributes to the checksum: the
/// low five bits of each code point (bytes that are not valid UTF-8 count as
/// U+FFFD), then one 0.
template <typename Emit>
constexpr void expandPrefix(std::string_view prefix, const Emit& emit) {
  for (std::size_t pos = 0; pos < prefix.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(prefix, pos);
    pos += cp.Size;
    emit(static_cast<std::uint8_t>(cp.Value & 0x1F));
  }
  emit(std::uint8_t{0});
}

/// The checksum state after the expanded prefix.
constexpr PolyMod expandedPrefixState(std::string_view prefix) {
  PolyMod state;
  // The prefix values go through a small buffer so that they, too, are
  // taken eight at a time.
  std::array<std::uint8_t, 64> buffer{};
  std::size_t buffered = 0;
  expandPrefix(prefix, [&](std::uint8_t v) {
    buffer[buffered++] = v;
    if (buffered == buffer.size()) {
      state.Update(buffer);
      buffered = 0;
    }
  });
  state.Update(std::span(buffer).first(buffered));
  return state;
}

/// `state` after `count` zero values: a prefix's part of the checksum once
/// the data has been taken in.
constexpr std::uint64_t afterZeros(std::uint64_t state, std::size_t count) {
  constexpr std::array<std::uint8_t, maxDataGroups> zeros{};
  PolyMod poly(state);
  poly.Update(std::span(zeros).first(count));
  return poly.State();
}

/// The longest known prefix, in bytes.
inline constexpr std::size_t maxKnownPrefix = 15;

// The known prefixes fit the table and are ASCII.
static_assert(std::ranges::all_of(Currencies, [](const KnownCurrency& currency) {
  return std::ranges::all_of(networks, [&](Network network) {
    const std::string_view prefix = prefixOn(currency.Prefix, network);
    return !prefix.empty() && prefix.size() <= maxKnownPrefix &&
           std::ranges::all_of(prefix, [](char c) { return c > 0 && c < 0x7F; });
  });
}));

/// Every prefix of Currencies, main network first.
inline constexpr auto lowerCasePrefixes = [] {
  std::array<std::string_view, networks.size() * Currencies.size()> prefixes{};
  std::size_t row = 0;
  for (const Network network : networks) {
    for (const KnownCurrency& currency : Currencies) {
      prefixes[row++] = prefixOn(currency.Prefix, network);
    }
  }
  return prefixes;
}();

/// Their upper-case forms, in the same order. The prefixes are ASCII, where
/// the simple upper-case mapping takes a to z to A to Z and leaves the rest.
inline constexpr auto upperCaseTexts = [] {
  std::array<std::array<char, maxKnownPrefix>, lowerCasePrefixes.size()> texts{};
  for (std::size_t row = 0; row < texts.size(); ++row) {
    std::ranges::transform(lowerCasePrefixes[row], texts[row].begin(), [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
  }
  return texts;
}();

/// A prefix whose part of the checksum state is computed at compile time:
/// after the prefix, and after it and the data of each size code.
struct KnownPrefix {
  std::string_view Prefix;
  PolyMod State;
  std::array<std::uint64_t, 8> AfterData;
};

constexpr KnownPrefix knownPrefix(std::string_view prefix) {
  KnownPrefix known{prefix, expandedPrefixState(prefix), {}};
  for (std::size_t code = 0; code < known.AfterData.size(); ++code) {
    known.AfterData[code] =
        afterZeros(known.State.State(), dataGroups(static_cast<std::uint8_t>(code)));
  }
  return known;
}

/// Every prefix of Currencies, then its upper-case form, which expands
/// alike (only the low five bits of a code point count).
inline constexpr auto knownPrefixes = [] {
  constexpr std::size_t half = lowerCasePrefixes.size();
  std::array<KnownPrefix, 2 * half> table{};
  for (std::size_t row = 0; row < half; ++row) {
    table[row] = knownPrefix(lowerCasePrefixes[row]);
    table[half + row] = knownPrefix({upperCaseTexts[row].data(), lowerCasePrefixes[row].size()});
  }
  return table;
}();
static_assert(lowerCasePrefixes.size() <= std::numeric_limits<PrefixRow>::max(),
              "PrefixRow holds a row");
static_assert(knownPrefixes[0].Prefix == BitcoinCash.MainNet &&
              knownPrefixes[knownPrefixes.size() / 2].Prefix == "BITCOINCASH");
static_assert([] {
  const std::size_t half = knownPrefixes.size() / 2;
  for (std::size_t i = 0; i < half; ++i) {
    if (knownPrefixes[i].State.Final() != knownPrefixes[half + i].State.Final()) return false;
  }
  return true;
}());

/// The row of a known prefix, compared byte for byte, or the table's end:
/// an iterator of the table, which need not be a pointer (libc++'s is a
/// class).
[[nodiscard]] inline auto findKnownPrefix(std::string_view prefix) {
  // A loop of its own, not find_if with a lambda: the lambda is a call
  // where the header is built for size.
  auto known = knownPrefixes.begin();
  while (known != knownPrefixes.end() && !platform::SameBytes(known->Prefix, prefix)) ++known;
  return known;
}

/// The checksum state after a prefix; for a known prefix, written in
/// either case, with the row of lowerCasePrefixes of its lower-case form.
struct KnownState {
  std::uint64_t State = 0;
  std::optional<PrefixRow> LowerCaseRow;
};
[[nodiscard]] inline KnownState knownState(std::string_view prefix) {
  const auto known = findKnownPrefix(prefix);
  if (known == knownPrefixes.end()) return {expandedPrefixState(prefix).State(), std::nullopt};
  // The upper-case forms follow the lower-case ones in the same order.
  return {known->State.State(),
          static_cast<PrefixRow>(std::ranges::distance(knownPrefixes.begin(), known) %
                                 std::ranges::ssize(lowerCasePrefixes))};
}

/// The checksum state after `prefix`: from the table for a known prefix.
[[nodiscard]] inline PolyMod prefixState(std::string_view prefix) {
  const auto known = findKnownPrefix(prefix);
  return known != knownPrefixes.end() ? known->State : expandedPrefixState(prefix);
}

/// The prefix's part of the checksum of a text whose data is of size code
/// `sizeCode`: from the table for a known prefix.
[[nodiscard]] inline std::uint64_t prefixAfterData(std::string_view prefix, std::uint8_t sizeCode) {
  const auto known = findKnownPrefix(prefix);
  if (known != knownPrefixes.end()) return known->AfterData[sizeCode];
  return afterZeros(expandedPrefixState(prefix).State(), dataGroups(sizeCode));
}

/// polyMod of the expanded prefix followed by `packedaddr`: 0 when the
/// checksum groups are included and verify.
[[nodiscard]] inline std::uint64_t calculateChecksum(std::string_view prefix,
                                                     std::span<const std::uint8_t> packedaddr) {
  PolyMod state = prefixState(prefix);
  state.Update(packedaddr);
  return state.Final();
}

}  // namespace morbex::cashaddress::internal
