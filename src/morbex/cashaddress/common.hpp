// The CashAddr checksum, shared by the decoder and the encoder. Private to
// the cashaddress unit.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "morbex/platform/unicode.hpp"

namespace morbex::cashaddress::internal {

/// Number of checksum groups at the end of the data: 40 bits, 5 per group.
inline constexpr std::size_t checksumGroups = 8;

/// Payload length named by the size code in the low three bits of a
/// version byte: 20, 24, 28 or 32 bytes, doubled when bit 2 is set.
constexpr std::size_t payloadSize(std::uint8_t versionByte) {
  const std::size_t size = (versionByte & 3U) * 4 + 20;
  return (versionByte & 4U) != 0 ? size * 2 : size;
}
static_assert(payloadSize(0) == 20 && payloadSize(1) == 24 && payloadSize(2) == 28 &&
              payloadSize(3) == 32 && payloadSize(4) == 40 && payloadSize(5) == 48 &&
              payloadSize(6) == 56 && payloadSize(7) == 64 && payloadSize(0xFF) == 64);

/// The longest payload, size code 7.
inline constexpr std::size_t maxPayloadSize = payloadSize(7);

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

/// The state after two steps over zero values from a state whose only set
/// bits are its top ten, `top`.
constexpr std::array<std::uint64_t, 1024> makePairTable() {
  std::array<std::uint64_t, 1024> table{};
  for (std::uint64_t top = 0; top < table.size(); ++top) {
    const std::uint64_t first = generatorTable[top >> 5];
    table[top] = ((first & 0x07FFFFFFFF) << 5) ^ generatorTable[(top & 0x1F) ^ (first >> 35)];
  }
  return table;
}

/// One step of the checksum polynomial for each value, in order.
///
/// For two values at a time the bits shifted out of the top of the state
/// are its top ten, and their whole effect on the next state is one entry
/// of a 1024-entry table: two steps then cost one lookup, which halves the
/// chain of dependent operations the checksum is made of. This holds for
/// 5-bit values, the only ones the format has.
class PolyMod {
 public:
  constexpr void Update(std::uint8_t d) {
    const std::uint64_t c0 = c_ >> 35;
    c_ = ((c_ & 0x07FFFFFFFF) << 5) ^ d;
    c_ ^= generatorTable[c0 & 0x1F];
  }
  constexpr void Update(std::span<const std::uint8_t> values) {
    std::size_t i = 0;
    for (; i + 1 < values.size(); i += 2) {
      const std::uint64_t c0 = c_ >> 30;
      c_ = ((c_ & 0x3FFFFFFF) << 10) ^ (std::uint64_t{values[i]} << 5) ^ values[i + 1];
      c_ ^= pairTable[c0 & 0x3FF];
    }
    if (i < values.size()) Update(values[i]);
  }
  [[nodiscard]] constexpr std::uint64_t Final() const { return c_ ^ 1; }

 private:
  static constexpr std::array<std::uint64_t, 1024> pairTable = makePairTable();

  std::uint64_t c_ = 1;
};

// The two-value step agrees with two single steps.
constexpr bool pairStepsAgree() {
  const std::array<std::uint8_t, 6> values = {31, 0, 17, 5, 30, 1};
  PolyMod pairs;
  pairs.Update(values);
  pairs.Update(values);
  PolyMod singles;
  for (int round = 0; round < 2; ++round) {
    for (const std::uint8_t d : values) singles.Update(d);
  }
  return pairs.Final() == singles.Final();
}
static_assert(pairStepsAgree());

/// The CashAddr checksum polynomial of `values`, 5-bit groups.
[[nodiscard]] inline std::uint64_t polyMod(std::span<const std::uint8_t> values) {
  PolyMod state;
  state.Update(values);
  return state.Final();
}

/// Calls `emit` with the values the prefix contributes to the checksum: the
/// low five bits of each code point (bytes that are not valid UTF-8 count as
/// U+FFFD), then one 0.
template <typename Emit>
void expandPrefix(std::string_view prefix, const Emit& emit) {
  for (std::size_t pos = 0; pos < prefix.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(prefix, pos);
    pos += cp.Size;
    emit(static_cast<std::uint8_t>(cp.Value & 0x1F));
  }
  emit(std::uint8_t{0});
}

/// The values of expandPrefix as a byte string.
[[nodiscard]] inline std::vector<std::uint8_t> expandPrefix(std::string_view prefix) {
  std::vector<std::uint8_t> out;
  out.reserve(prefix.size() + 1);
  expandPrefix(prefix, [&](std::uint8_t v) { out.push_back(v); });
  return out;
}

/// polyMod of the expanded prefix followed by `packedaddr`: 0 when the
/// checksum groups are included and verify.
[[nodiscard]] inline std::uint64_t calculateChecksum(std::string_view prefix,
                                                     std::span<const std::uint8_t> packedaddr) {
  PolyMod state;
  expandPrefix(prefix, [&](std::uint8_t v) { state.Update(v); });
  state.Update(packedaddr);
  return state.Final();
}

}  // namespace morbex::cashaddress::internal
