#include <algorithm>
#include <array>

#include "morbex/baseconv/internal.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cashaddress/checksum.hpp"
#include "morbex/cashaddress/internal.hpp"

namespace morbex::cashaddress {

namespace {

// The checksum's 40 bits as bytes.
constexpr std::size_t checksumBytes = internal::checksumGroups * 5 / 8;

static_assert(baseconv::internal::regroupedSize(1 + internal::maxPayloadSize + checksumBytes, 8, 5,
                                                true) == internal::maxDataGroups);

}  // namespace

namespace internal {

// The version byte (type number in bits 7 to 3, size code in bits 2 to 0)
// and the payload, regrouped into 5-bit groups with zero padding, followed
// by eight zero groups that stand in for the checksum while it is computed.
// They come from five zero bytes after the payload: 40 more bits are
// exactly eight more groups, and the padding they replace was zero too.
Result<Packed> pack(std::uint8_t version, std::span<const std::uint8_t> payload) {
  const auto code = sizeCode(payload.size());
  if (!code) return Fail(ErrorCode::InvalidAddressSize);
  std::array<std::uint8_t, 1 + maxPayloadSize + checksumBytes> raw;
  raw[0] = static_cast<std::uint8_t>((version << 3) | *code);
  std::fill_n(std::ranges::copy(payload, raw.begin() + 1).out, checksumBytes, 0);
  const auto bytes = std::span(raw).first(1 + payload.size() + checksumBytes);
  Packed packed;
  packed.Size = dataGroups(*code);
  packed.SizeCode = *code;
  (void)baseconv::internal::regroupInto(packed.Groups.data(), 8, 5, bytes, true);
  PolyMod data(0);
  data.Update(std::span(packed.Groups).first(packed.Size));
  packed.DataState = data.State();
  return packed;
}

void encodePackedTo(std::string& out, std::string_view prefix, const Packed& packed) {
  // The checksum over prefix and data is the XOR of their parts, the
  // prefix's carried past the data; its 40 bits take the place of the eight
  // zero groups, most significant first.
  const std::uint64_t poly = (prefixAfterData(prefix, packed.SizeCode) ^ packed.DataState) ^ 1;
  // Every byte of the room is written, so it is not cleared first.
  const std::size_t at = out.size();
  const std::size_t size = at + prefix.size() + 1 + packed.Size;
  out.resize_and_overwrite(size, [&](char* data, std::size_t /*room*/) {
    char* next = std::ranges::copy(prefix, data + at).out;
    *next++ = ':';
    // The groups come from bytes, five bits each: never a value of 32 or more.
    const std::size_t groups = packed.Size - checksumGroups;
    (void)baseconv::internal::toBase32Into(next, std::span(packed.Groups).first(groups));
    for (std::size_t i = 0; i < checksumGroups; ++i) {
      next[groups + i] = baseconv::charset[(poly >> (35 - 5 * i)) & 31];
    }
    return size;
  });
}

Result<void> encodeTo(std::string& out, std::string_view prefix, std::uint8_t version,
                      std::span<const std::uint8_t> payload) {
  return Then(pack(version, payload),
              [&](const Packed& packed) { encodePackedTo(out, prefix, packed); });
}

}  // namespace internal

Result<void> EncodeTo(std::string& out, const Address& addr) {
  return internal::encodeTo(out, addr.Prefix, addr.Version, addr.Payload);
}

Result<std::string> Encode(const Address& addr) {
  std::string out;
  return Then(EncodeTo(out, addr), [&] { return std::move(out); });
}

}  // namespace morbex::cashaddress
