#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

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

namespace {

// Every 40 bits (five bytes, eight groups) end on a boundary of both, so
// the data is read by blocks of five bytes: each gives eight symbols by
// four lookups of two, and the checksum eight values in one step.
// The bytes are the version byte (type number in bits 7 to 3, size code in
// bits 2 to 0) and the payload, then zero bytes: the groups' zero padding
// and eight zero groups that stand in for the checksum while it is
// computed (40 more bits are exactly eight more groups). With the
// payload's size known at compile time (Extent), the tests of which byte
// lies where are settled there.
template <std::size_t Extent>
void packBlocks(Packed& packed, std::uint8_t versionByte,
                std::span<const std::uint8_t, Extent> payload) {
  constexpr std::size_t blockBytes = 5;
  constexpr std::size_t blockGroups = 8;
  static_assert(maxDataGroups % blockGroups == 0 &&
                maxDataGroups / blockGroups * blockBytes >= 1 + maxPayloadSize + checksumBytes);
  // Byte i of the version byte, the payload and the zero bytes after them,
  // read where they lie: a copy into one buffer would be read back in words
  // that span the stores which wrote it, each of which the processor waits
  // for.
  const auto byteAt = [&](std::size_t i) -> std::uint64_t {
    if (i == 0) return versionByte;
    return i <= payload.size() ? payload[i - 1] : 0;
  };
  // A fixed extent is a payload size of one of the size codes.
  constexpr std::optional<std::uint8_t> fixedCode = sizeCode(Extent);
  static_assert(Extent == std::dynamic_extent || fixedCode);
  const std::size_t groups = fixedCode ? dataGroups(*fixedCode) : packed.Size;
  const std::size_t blocks = (groups + blockGroups - 1) / blockGroups;
  PolyMod data(0);
  for (std::size_t block = 0; block < blocks; ++block) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < blockBytes; ++k) bits = bits << 8 | byteAt(block * blockBytes + k);
    const std::size_t group = block * blockGroups;
    baseconv::internal::blockToBase32Into(packed.Symbols.data() + group, bits);
    if (group + blockGroups <= groups) {
      data.Update40(bits);
    } else {
      for (std::size_t k = 0; group + k < groups; ++k) {
        data.Update(static_cast<std::uint8_t>((bits >> (35 - 5 * k)) & 0x1F));
      }
    }
  }
  packed.DataState = data.State();
}

// The payload of the smallest size code, the 20-byte hash of every address
// in use: its blocks are read with the positions known.
constexpr std::size_t hashSize = payloadSize(0);

}  // namespace

bool packInto(Packed& packed, std::uint8_t version, std::span<const std::uint8_t> payload,
              PackPath path) {
  const auto code = sizeCode(payload.size());
  if (!code) return false;
  packed.Size = dataGroups(*code);
  packed.SizeCode = *code;
  const auto versionByte = static_cast<std::uint8_t>((version << 3) | *code);
  if (path == PackPath::Fixed && payload.size() == hashSize) {
    packBlocks(packed, versionByte, payload.first<hashSize>());
  } else {
    packBlocks(packed, versionByte, payload);
  }
  return true;
}

Result<Packed> pack(std::uint8_t version, std::span<const std::uint8_t> payload) {
  Packed packed;
  if (!packInto(packed, version, payload)) return Fail(ErrorCode::InvalidAddressSize);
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
    const std::size_t groups = packed.Size - checksumGroups;
    std::memcpy(next, packed.Symbols.data(), groups);
    baseconv::internal::blockToBase32Into(next + groups, poly);
    return size;
  });
}

Result<void> encodeTo(std::string& out, std::string_view prefix, std::uint8_t version,
                      std::span<const std::uint8_t> payload) {
  Packed packed;
  if (!packInto(packed, version, payload)) return Fail(ErrorCode::InvalidAddressSize);
  encodePackedTo(out, prefix, packed);
  return {};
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
