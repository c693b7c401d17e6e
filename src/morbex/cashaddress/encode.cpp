#include <algorithm>
#include <array>
#include <optional>

#include "morbex/baseconv/baseconv.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cashaddress/common.hpp"

namespace morbex::cashaddress {

namespace {

// Payload lengths in bits, indexed by the size code of the version byte.
constexpr std::array<std::size_t, 8> payloadBits = {160, 192, 224, 256, 320, 384, 448, 512};

std::optional<std::uint8_t> sizeCode(std::size_t payloadBytes) {
  const auto it = std::ranges::find(payloadBits, payloadBytes * 8);
  if (it == payloadBits.end()) return std::nullopt;
  return static_cast<std::uint8_t>(it - payloadBits.begin());
}

// The version byte (type number in bits 7 to 3, size code in bits 2 to 0)
// and the payload, regrouped into 5-bit groups with zero padding.
Result<std::vector<std::uint8_t>> packAddress(const Address& addr) {
  const auto code = sizeCode(addr.Payload.size());
  if (!code) return Fail("invalid address size");
  std::vector<std::uint8_t> raw;
  raw.reserve(1 + addr.Payload.size());
  raw.push_back(static_cast<std::uint8_t>((addr.Version << 3) | *code));
  raw.insert(raw.end(), addr.Payload.begin(), addr.Payload.end());
  return baseconv::ConvertBits(8, 5, raw, true).Values;
}

// Writes the 40-bit checksum as eight groups, most significant first, over
// the eight zero groups that stood in for it while it was computed.
void appendChecksum(std::vector<std::uint8_t>& packedaddr, std::uint64_t poly) {
  const std::size_t at = packedaddr.size() - internal::checksumGroups;
  for (std::size_t i = 0; i < internal::checksumGroups; ++i) {
    packedaddr[at + i] = static_cast<std::uint8_t>((poly >> (35 - 5 * i)) & 31);
  }
}

}  // namespace

Result<std::string> Encode(const Address& addr) {
  auto groups = packAddress(addr);
  if (!groups) return std::unexpected(std::move(groups.error()));
  groups->resize(groups->size() + internal::checksumGroups, 0);
  appendChecksum(*groups, internal::calculateChecksum(addr.Prefix, *groups));

  auto data = baseconv::ToBase32(*groups);
  if (!data) return std::unexpected(std::move(data.error()));
  std::string out;
  out.reserve(addr.Prefix.size() + 1 + data->size());
  out.append(addr.Prefix).append(1, ':').append(*data);
  return out;
}

}  // namespace morbex::cashaddress
