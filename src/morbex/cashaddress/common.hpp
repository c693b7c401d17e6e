// The CashAddr checksum, shared by the decoder and the encoder, and their
// forms over inline storage. Private to the library.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/error.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::cashaddress::internal {

/// Payload length named by the size code in the low three bits of a
/// version byte: 20, 24, 28 or 32 bytes, doubled when bit 2 is set.
constexpr std::size_t payloadSize(std::uint8_t versionByte) {
  const std::size_t size = (versionByte & 3U) * 4 + 20;
  return (versionByte & 4U) != 0 ? size * 2 : size;
}
static_assert(payloadSize(0) == 20 && payloadSize(1) == 24 && payloadSize(2) == 28 &&
              payloadSize(3) == 32 && payloadSize(4) == 40 && payloadSize(5) == 48 &&
              payloadSize(6) == 56 && payloadSize(7) == 64 && payloadSize(0xFF) == 64);

/// The size code (0 to 7) that names a payload of `payloadBytes` bytes, if
/// any does.
constexpr std::optional<std::uint8_t> sizeCode(std::size_t payloadBytes) {
  for (std::uint8_t code = 0; code < 8; ++code) {
    if (payloadSize(code) == payloadBytes) return code;
  }
  return std::nullopt;
}
static_assert(sizeCode(20) == 0 && sizeCode(32) == 3 && sizeCode(64) == 7 && !sizeCode(0) &&
              !sizeCode(21) && !sizeCode(36) && !sizeCode(65));

/// Whether a CashAddr text can hold a payload of `payloadBytes` bytes: 20,
/// 24, 28, 32, 40, 48, 56 or 64.
constexpr bool isPayloadSize(std::size_t payloadBytes) {
  return sizeCode(payloadBytes).has_value();
}

/// The longest payload, size code 7.
inline constexpr std::size_t maxPayloadSize = payloadSize(7);

/// Number of checksum groups at the end of the data: 40 bits, 5 per group.
inline constexpr std::size_t checksumGroups = 8;

/// The groups of the data text for a size code: the version byte and the
/// payload in 5-bit groups, zero-padded, and the checksum.
constexpr std::size_t dataGroups(std::uint8_t sizeCode) {
  return (8 * (1 + payloadSize(sizeCode)) + 4) / 5 + checksumGroups;
}
static_assert(dataGroups(0) == 42 && dataGroups(2) == 55 && dataGroups(7) == 112);
inline constexpr std::size_t maxDataGroups = dataGroups(7);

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

/// Four values at a time: the step is linear, so four steps shift the state
/// left by 20 bits and add what its top 20 bits become, which is the XOR of
/// what its top ten and its next ten bits become alone. Each of those is a
/// 1024-entry table, and the two lookups do not wait for each other: the
/// chain of dependent operations the checksum is made of gets four times
/// shorter. The values themselves only shift within the low 35 bits.
struct FourStepTables {
  std::array<std::uint64_t, 1024> Top{};     // bits 39 to 30
  std::array<std::uint64_t, 1024> Middle{};  // bits 29 to 20
};
constexpr FourStepTables makeFourStepTables() {
  const auto fourZeroSteps = [](std::uint64_t c) {
    for (int i = 0; i < 4; ++i) c = polyModStep(c, 0);
    return c;
  };
  FourStepTables tables;
  for (std::uint64_t bits = 0; bits < 1024; ++bits) {
    tables.Top[bits] = fourZeroSteps(bits << 30);
    tables.Middle[bits] = fourZeroSteps(bits << 20);
  }
  return tables;
}
inline constexpr FourStepTables fourStepTables = makeFourStepTables();

/// The running state of the checksum polynomial: 1 before the first value;
/// the checksum is the state XOR 1 after the last.
class PolyMod {
 public:
  constexpr PolyMod() = default;
  /// A state taken as it is. The steps are linear (XOR) in the state and
  /// the values together: from 0, a state holds only the values' part.
  constexpr explicit PolyMod(std::uint64_t state) : c_(state) {}

  constexpr void Update(std::uint8_t d) { c_ = polyModStep(c_, d); }
  constexpr void Update(std::span<const std::uint8_t> values) {
    std::size_t i = 0;
    for (; i + 4 <= values.size(); i += 4) {
      // The state stays below 2^40, so c_ >> 30 has ten bits.
      const std::uint64_t top = c_ >> 30;
      const std::uint64_t middle = (c_ >> 20) & 0x3FF;
      c_ = ((c_ & 0xFFFFF) << 20) ^ (std::uint64_t{values[i]} << 15) ^
           (std::uint64_t{values[i + 1]} << 10) ^ (std::uint64_t{values[i + 2]} << 5) ^
           values[i + 3] ^ fourStepTables.Top[top] ^ fourStepTables.Middle[middle];
    }
    for (; i < values.size(); ++i) Update(values[i]);
  }
  [[nodiscard]] constexpr std::uint64_t Final() const { return c_ ^ 1; }
  [[nodiscard]] constexpr std::uint64_t State() const { return c_; }

 private:
  std::uint64_t c_ = 1;
};

// Four values at a time agree with one at a time.
constexpr bool fourStepsAgree() {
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
static_assert(fourStepsAgree());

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
  // taken four at a time.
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

/// The six prefixes of the two currencies, and their upper-case forms,
/// which expand alike (only the low five bits of a code point count).
inline constexpr std::array<KnownPrefix, 12> knownPrefixes = {{
    knownPrefix(BitcoinCash.MainNet),
    knownPrefix(ECash.MainNet),
    knownPrefix(BitcoinCash.TestNet),
    knownPrefix(ECash.TestNet),
    knownPrefix(BitcoinCash.RegTest),
    knownPrefix(ECash.RegTest),
    knownPrefix("BITCOINCASH"),
    knownPrefix("ECASH"),
    knownPrefix("BCHTEST"),
    knownPrefix("ECTEST"),
    knownPrefix("BCHREG"),
    knownPrefix("ECREGTEST"),
}};
static_assert(knownPrefixes[0].State.Final() == knownPrefixes[6].State.Final() &&
              knownPrefixes[5].State.Final() == knownPrefixes[11].State.Final());

/// The checksum state after `prefix`: from the table for a known prefix.
[[nodiscard]] inline PolyMod prefixState(std::string_view prefix) {
  const auto* known = std::ranges::find(knownPrefixes, prefix, &KnownPrefix::Prefix);
  return known != knownPrefixes.end() ? known->State : expandedPrefixState(prefix);
}

/// The prefix's part of the checksum of a text whose data is of size code
/// `sizeCode`: from the table for a known prefix.
[[nodiscard]] inline std::uint64_t prefixAfterData(std::string_view prefix, std::uint8_t sizeCode) {
  const auto* known = std::ranges::find(knownPrefixes, prefix, &KnownPrefix::Prefix);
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

/// A decoded address with its payload held inline: what Decode gives,
/// without a byte string of its own.
struct Decoded {
  std::string Prefix;  // lower case
  std::uint8_t Version = 0;
  std::uint8_t Size = 0;
  std::array<std::uint8_t, maxPayloadSize> Payload;  // the first Size are set

  [[nodiscard]] std::span<const std::uint8_t> PayloadBytes() const {
    return std::span(Payload).first(Size);
  }
};

/// Decode, into inline storage; the same results and Errors.
[[nodiscard]] Result<Decoded> decode(std::string_view addr, std::string_view defaultPrefix);

/// The data of an address apart from its prefix: the packed groups with
/// room for the checksum, and their part of the checksum (from state 0).
/// The two texts of one address share it.
struct Packed {
  std::array<std::uint8_t, maxDataGroups> Groups;  // the first Size are set
  std::size_t Size = 0;
  std::uint8_t SizeCode = 0;
  std::uint64_t DataState = 0;
};

/// Packs {version, payload}. Fails with "invalid address size".
[[nodiscard]] Result<Packed> pack(std::uint8_t version, std::span<const std::uint8_t> payload);

/// Appends `prefix`, ":" and the data of `packed` with the checksum over both.
void encodePackedTo(std::string& out, std::string_view prefix, const Packed& packed);

/// Appends the text of the address {prefix, version, payload}. Fails with
/// "invalid address size" (nothing appended).
[[nodiscard]] Result<void> encodeTo(std::string& out, std::string_view prefix, std::uint8_t version,
                                    std::span<const std::uint8_t> payload);

}  // namespace morbex::cashaddress::internal
