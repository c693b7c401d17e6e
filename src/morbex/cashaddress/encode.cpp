#include <algorithm>
#include <array>
#include <optional>

#include "morbex/baseconv/baseconv.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cashaddress/common.hpp"

namespace morbex::cashaddress {

namespace {

// The checksum's 40 bits as bytes.
constexpr std::size_t checksumBytes = internal::checksumGroups * 5 / 8;

// The size code (0 to 7) that names a payload length, if any does.
std::optional<std::uint8_t> sizeCode(std::size_t payloadBytes) {
  for (std::uint8_t code = 0; code < 8; ++code) {
    if (internal::payloadSize(code) == payloadBytes) return code;
  }
  return std::nullopt;
}

// The version byte (type number in bits 7 to 3, size code in bits 2 to 0)
// and the payload, regrouped into 5-bit groups with zero padding, followed
// by eight zero groups that stand in for the checksum while it is computed.
// They come from five zero bytes after the payload: 40 more bits are
// exactly eight more groups, and the padding they replace was zero too.
Result<std::vector<std::uint8_t>> packAddress(const Address& addr) {
  const auto code = sizeCode(addr.Payload.size());
  if (!code) return Fail(ErrorCode::InvalidAddressSize);
  std::array<std::uint8_t, 1 + internal::maxPayloadSize + checksumBytes> raw{};
  raw[0] = static_cast<std::uint8_t>((addr.Version << 3) | *code);
  std::ranges::copy(addr.Payload, raw.begin() + 1);
  const std::size_t size = 1 + addr.Payload.size() + checksumBytes;
  return baseconv::ConvertBits(8, 5, std::span(raw).first(size), true).Values;
}

// Writes the 40-bit checksum over the eight groups that stood in for it,
// most significant first.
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
  appendChecksum(*groups, internal::calculateChecksum(addr.Prefix, *groups));

  auto data = baseconv::ToBase32(*groups);
  if (!data) return std::unexpected(std::move(data.error()));
  std::string out;
  out.reserve(addr.Prefix.size() + 1 + data->size());
  out.append(addr.Prefix).append(1, ':').append(*data);
  return out;
}

}  // namespace morbex::cashaddress
