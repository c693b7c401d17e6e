/*
 * Turns Base58 text into a version byte and a payload, once the checksum at the end of the bytes
 * is confirmed. Text goes through the Base58 layer, then a size test, then the digest comparison,
 * and the first failure ends the path. The internal functions give back views into the caller's
 * buffer, so that buffer must outlive the result and stay unchanged; Decode alone hands out an
 * Address with bytes of its own.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "morbex/legacy/internal.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

namespace {

// The checksum is the first bytes of the double digest of what it ends.
bool checksumMatches(std::span<const std::uint8_t> versionAndRipemd,
                     const platform::Digest& verifyChecksum) {
  // Reads ChecksumSize bytes beyond the end of the span, so the span must be cut from a buffer in
  // which the checksum follows directly.
  return std::equal(versionAndRipemd.end(), versionAndRipemd.end() + ChecksumSize,
                    verifyChecksum.begin());
}

internal::Decoded decodedOf(std::span<const std::uint8_t> versionAndRipemd) {
  return internal::Decoded{versionAndRipemd.front(), versionAndRipemd.subspan(1)};
}

std::expected<std::span<const std::uint8_t>, ErrorCode> sized(std::span<const std::uint8_t> raw) {
  // The subtractions of ChecksumSize and the reading of the version byte further on rely on this
  // bound. Exactly 1 + ChecksumSize bytes pass and give an empty payload.
  if (raw.size() < 1 + ChecksumSize) return std::unexpected(ErrorCode::InsufficientDecodedData);
  return raw;
}

// The tests after Base58, on its bytes: their size, then the checksum.
std::expected<internal::Decoded, ErrorCode> fromBytes(std::span<const std::uint8_t> raw) {
  const auto checked = sized(raw);
  if (!checked) return std::unexpected(checked.error());
  return internal::verify(*checked);
}

// The raw form of an address-sized payload under another version byte is
// assembled on the stack.
constexpr std::size_t stackPayload = 64;

}  // namespace

Result<internal::Decoded> internal::decode(std::vector<std::uint8_t>& raw, std::string_view text) {
  raw.clear();
  // A Base58 failure passes through Then with its message unchanged, and the later tests are not
  // run.
  return Then(platform::DecodeBase58To(raw, text), [&]() -> Result<Decoded> {
    auto decoded = fromBytes(raw);
    if (!decoded) return Fail(decoded.error());
    return *decoded;
  });
}

std::expected<internal::Decoded, ErrorCode> internal::check(Raw& raw, std::string_view text) {
  const auto bytes = read(raw, text);
  if (!bytes) return std::unexpected(bytes.error());
  return verify(*bytes);
}

std::expected<std::span<const std::uint8_t>, ErrorCode> internal::read(Raw& raw,
                                                                       std::string_view text) {
  // Base58 never decodes to more bytes than it has characters, so a text no longer than Inline
  // fits there without an allocation.
  if (text.size() > raw.Inline.size()) {
    raw.Heap.clear();
    if (auto decoded = platform::DecodeBase58To(raw.Heap, text); !decoded) {
      return std::unexpected(decoded.error().Code);
    }
    return sized(raw.Heap);
  }
  // Inline, the Base58 layer fails on the empty text and on a symbol
  // outside its alphabet only.
  const auto size = platform::DecodeBase58Into(raw.Inline, text);
  if (!size) {
    return std::unexpected(text.empty() ? ErrorCode::EmptyBase58Input
                                        : ErrorCode::InvalidBase58Character);
  }
  return sized(std::span(raw.Inline).first(*size));
}

std::expected<internal::Decoded, ErrorCode> internal::verify(std::span<const std::uint8_t> raw) {
  // Needs bytes that passed sized: with fewer than ChecksumSize, the subtraction would wrap
  // around.
  return verifyWith(raw, platform::DoubleSha256Single(raw.first(raw.size() - ChecksumSize)));
}

// The digest must be the double SHA-256 of raw without its last ChecksumSize bytes; it is taken as
// given here.
std::expected<internal::Decoded, ErrorCode> internal::verifyWith(std::span<const std::uint8_t> raw,
                                                                 const platform::Digest& digest) {
  const auto versionAndRipemd = raw.first(raw.size() - ChecksumSize);
  if (!checksumMatches(versionAndRipemd, digest)) {
    return std::unexpected(ErrorCode::ChecksumFailed);
  }
  return decodedOf(versionAndRipemd);
}

std::expected<internal::Decoded, ErrorCode> internal::verifyBeside(
    std::span<const std::uint8_t> raw, std::uint8_t other, Checksum& otherChecksum) {
  const auto versionAndRipemd = raw.first(raw.size() - ChecksumSize);
  std::array<std::uint8_t, 1 + stackPayload> small;
  std::vector<std::uint8_t> large;
  // For 21 bytes the view covers the first 21 of the 65 in small; beyond 65 it is replaced by one
  // of large.
  std::span<std::uint8_t> otherForm(small.data(), std::min(small.size(), versionAndRipemd.size()));
  if (versionAndRipemd.size() > small.size()) {
    large.resize(versionAndRipemd.size());
    otherForm = large;
  }
  std::ranges::copy(versionAndRipemd, otherForm.begin());
  otherForm[0] = other;
  const auto digests = platform::DoubleSha256Pair(versionAndRipemd, otherForm);
  if (!checksumMatches(versionAndRipemd, digests[0])) {
    return std::unexpected(ErrorCode::ChecksumFailed);
  }
  // Reached only when the text's own checksum holds; on failure otherChecksum is left untouched.
  std::copy_n(digests[1].begin(), ChecksumSize, otherChecksum.begin());
  return decodedOf(versionAndRipemd);
}

Result<Address> Decode(std::string_view originalAddress) {
  if (originalAddress.size() > MaxTextLength) return Fail(ErrorCode::TextTooLong);
  std::vector<std::uint8_t> raw;
  return Then(internal::decode(raw, originalAddress), [&](const internal::Decoded& decoded) {
    // The payload is the middle of the decoded bytes: they become it in place.
    raw.resize(raw.size() - ChecksumSize);
    // This shifts the payload to the front, so the view in decoded no longer matches it; only the
    // version is taken from there afterwards.
    raw.erase(raw.begin());
    return Address{decoded.Version, std::move(raw)};
  });
}

}  // namespace morbex::legacy
