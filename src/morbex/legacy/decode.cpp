#include <algorithm>

#include "morbex/legacy/internal.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

namespace {

// The tests after Base58, on its bytes: their size, then the checksum.
std::expected<internal::Decoded, ErrorCode> fromBytes(std::span<const std::uint8_t> raw) {
  if (raw.size() < 1 + ChecksumSize) return std::unexpected(ErrorCode::InsufficientDecodedData);
  const auto versionAndRipemd = raw.first(raw.size() - ChecksumSize);
  const platform::Digest verifyChecksum = platform::DoubleSha256(versionAndRipemd);
  if (!std::equal(versionAndRipemd.end(), versionAndRipemd.end() + ChecksumSize,
                  verifyChecksum.begin())) {
    return std::unexpected(ErrorCode::ChecksumFailed);
  }
  return internal::Decoded{versionAndRipemd.front(), versionAndRipemd.subspan(1)};
}

}  // namespace

Result<internal::Decoded> internal::decode(std::vector<std::uint8_t>& raw, std::string_view text) {
  raw.clear();
  return Then(platform::DecodeBase58To(raw, text), [&]() -> Result<Decoded> {
    auto decoded = fromBytes(raw);
    if (!decoded) return Fail(decoded.error());
    return *decoded;
  });
}

std::expected<internal::Decoded, ErrorCode> internal::check(Raw& raw, std::string_view text) {
  if (text.size() > raw.Inline.size()) {
    raw.Heap.clear();
    if (auto decoded = platform::DecodeBase58To(raw.Heap, text); !decoded) {
      return std::unexpected(decoded.error().Code);
    }
    return fromBytes(raw.Heap);
  }
  // Inline, the Base58 layer fails on the empty text and on a symbol
  // outside its alphabet only.
  const auto size = platform::DecodeBase58Into(raw.Inline, text);
  if (!size) {
    return std::unexpected(text.empty() ? ErrorCode::EmptyBase58Input
                                        : ErrorCode::InvalidBase58Character);
  }
  return fromBytes(std::span(raw.Inline).first(*size));
}

Result<Address> Decode(std::string_view originalAddress) {
  if (originalAddress.size() > MaxTextLength) return Fail(ErrorCode::TextTooLong);
  std::vector<std::uint8_t> raw;
  return Then(internal::decode(raw, originalAddress), [&](const internal::Decoded& decoded) {
    // The payload is the middle of the decoded bytes: they become it in place.
    raw.resize(raw.size() - ChecksumSize);
    raw.erase(raw.begin());
    return Address{decoded.Version, std::move(raw)};
  });
}

}  // namespace morbex::legacy
