#include <algorithm>
#include <array>
#include <optional>

#include "morbex/baseconv/internal.hpp"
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

// The longest packed data, checksum groups included.
constexpr std::size_t maxGroups =
    baseconv::internal::regroupedSize(1 + internal::maxPayloadSize + checksumBytes, 8, 5, true);
static_assert(maxGroups == 112);

// The packed groups of an address, followed by its checksum groups.
struct Packed {
  std::array<std::uint8_t, maxGroups> Groups;  // the first Size are set
  std::size_t Size = 0;
};

// The version byte (type number in bits 7 to 3, size code in bits 2 to 0)
// and the payload, regrouped into 5-bit groups with zero padding, followed
// by eight zero groups that stand in for the checksum while it is computed.
// They come from five zero bytes after the payload: 40 more bits are
// exactly eight more groups, and the padding they replace was zero too.
Result<Packed> packAddress(std::uint8_t version, std::span<const std::uint8_t> payload) {
  const auto code = sizeCode(payload.size());
  if (!code) return Fail("invalid address size");
  std::array<std::uint8_t, 1 + internal::maxPayloadSize + checksumBytes> raw;
  raw[0] = static_cast<std::uint8_t>((version << 3) | *code);
  std::fill_n(std::ranges::copy(payload, raw.begin() + 1).out, checksumBytes, 0);
  const auto bytes = std::span(raw).first(1 + payload.size() + checksumBytes);
  Packed packed;
  packed.Size = baseconv::internal::regroupedSize(bytes.size(), 8, 5, true);
  (void)baseconv::internal::regroupInto(packed.Groups.data(), 8, 5, bytes, true);
  return packed;
}

// Writes the 40-bit checksum over the eight groups that stood in for it,
// most significant first.
void appendChecksum(Packed& packed, std::uint64_t poly) {
  const std::size_t at = packed.Size - internal::checksumGroups;
  for (std::size_t i = 0; i < internal::checksumGroups; ++i) {
    packed.Groups[at + i] = static_cast<std::uint8_t>((poly >> (35 - 5 * i)) & 31);
  }
}

}  // namespace

namespace internal {

Result<void> encodeTo(std::string& out, std::string_view prefix, const PolyMod& state,
                      std::uint8_t version, std::span<const std::uint8_t> payload) {
  auto packed = packAddress(version, payload);
  if (!packed) return std::unexpected(std::move(packed.error()));
  const auto groups = std::span(packed->Groups).first(packed->Size);
  PolyMod poly = state;
  poly.Update(groups);
  appendChecksum(*packed, poly.Final());

  const std::size_t at = out.size();
  out.resize(at + prefix.size() + 1 + groups.size());
  char* next = std::ranges::copy(prefix, out.data() + at).out;
  *next++ = ':';
  if (!baseconv::internal::toBase32Into(next, groups)) {
    out.resize(at);
    return Fail("invalid byte in input array");
  }
  return {};
}

}  // namespace internal

Result<void> EncodeTo(std::string& out, const Address& addr) {
  return internal::encodeTo(out, addr.Prefix, internal::prefixState(addr.Prefix), addr.Version,
                            addr.Payload);
}

Result<std::string> Encode(const Address& addr) {
  std::string out;
  if (auto done = EncodeTo(out, addr); !done) return std::unexpected(std::move(done.error()));
  return out;
}

}  // namespace morbex::cashaddress
