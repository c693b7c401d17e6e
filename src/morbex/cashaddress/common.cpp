#include "morbex/cashaddress/common.hpp"

#include <array>

#include "morbex/platform/unicode.hpp"

namespace morbex::cashaddress::internal {

namespace {

// The generator of the CashAddr BCH code: the value XORed into the checksum
// for each of the five bits shifted out of its top.
constexpr std::array<std::uint64_t, 5> generator = {0x98F2BC8E61, 0x79B76D99E2, 0xF33E5FB3C4,
                                                    0xAE2EABE2A8, 0x1E4F43E470};

// The XOR of the generator entries for every combination of the five top
// bits, so that one step costs one lookup instead of five tests.
constexpr std::array<std::uint64_t, 32> makeGeneratorTable() {
  std::array<std::uint64_t, 32> table{};
  for (std::size_t top = 0; top < table.size(); ++top) {
    for (std::size_t bit = 0; bit < generator.size(); ++bit) {
      if ((top >> bit) & 1) table[top] ^= generator[bit];
    }
  }
  return table;
}
constexpr auto generatorTable = makeGeneratorTable();
static_assert(generatorTable[1] == generator[0] && generatorTable[16] == generator[4]);
static_assert(generatorTable[3] == (generator[0] ^ generator[1]));

}  // namespace

std::uint64_t polyMod(std::span<const std::uint8_t> values) {
  std::uint64_t c = 1;
  for (const std::uint8_t d : values) {
    const std::uint64_t c0 = c >> 35;
    c = ((c & 0x07FFFFFFFF) << 5) ^ d;
    c ^= generatorTable[c0 & 0x1F];
  }
  return c ^ 1;
}

std::vector<std::uint8_t> expandPrefix(std::string_view prefix) {
  std::vector<std::uint8_t> out;
  out.reserve(prefix.size() + 1);
  for (std::size_t pos = 0; pos < prefix.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(prefix, pos);
    pos += cp.Size;
    out.push_back(static_cast<std::uint8_t>(cp.Value & 0x1F));
  }
  out.push_back(0);
  return out;
}

std::uint64_t calculateChecksum(std::string_view prefix, std::span<const std::uint8_t> packedaddr) {
  std::vector<std::uint8_t> values = expandPrefix(prefix);
  values.insert(values.end(), packedaddr.begin(), packedaddr.end());
  return polyMod(values);
}

}  // namespace morbex::cashaddress::internal
