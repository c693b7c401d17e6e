// The CashAddr checksum, shared by the decoder and the encoder. Private to
// the cashaddress unit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace morbex::cashaddress::internal {

/// Number of checksum groups at the end of the data: 40 bits, 5 per group.
inline constexpr std::size_t checksumGroups = 8;

/// The CashAddr checksum polynomial (a BCH code over GF(32)) of `values`.
[[nodiscard]] std::uint64_t polyMod(std::span<const std::uint8_t> values);

/// The low five bits of each code point of `prefix`, then one 0. Bytes that
/// are not valid UTF-8 count as U+FFFD.
[[nodiscard]] std::vector<std::uint8_t> expandPrefix(std::string_view prefix);

/// polyMod of the expanded prefix followed by `packedaddr`; 0 for a text
/// whose checksum groups are included and verify.
[[nodiscard]] std::uint64_t calculateChecksum(std::string_view prefix,
                                              std::span<const std::uint8_t> packedaddr);

}  // namespace morbex::cashaddress::internal
