/*
 * Builds Base58Check text from a version byte and payload, and computes checksums for two versions
 * of one payload. The raw bytes are laid out in a temporary buffer and handed to a callback, which
 * hashes them, fills in the checksum or encodes the result. That buffer dies when the callback's
 * caller returns, so no span of it may be kept.
 */
#include <algorithm>
#include <array>

#include "morbex/legacy/internal.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

namespace {

// The raw form of an address-sized payload is assembled on the stack.
constexpr std::size_t stackPayload = 64;

// Calls `use` with the raw form {version, payload, room for the checksum}.
template <typename Use>
void withRaw(std::uint8_t version, std::span<const std::uint8_t> payload, const Use& use) {
  // Left uninitialised: the last four bytes hold nothing meaningful until `use` writes them.
  std::array<std::uint8_t, 1 + stackPayload + ChecksumSize> small;
  std::vector<std::uint8_t> large;
  const std::size_t size = 1 + payload.size() + ChecksumSize;
  // The minimum keeps this span inside `small`: a 65-byte payload needs 70 bytes, so it is clipped
  // to 69 until `raw` moves to `large`.
  std::span<std::uint8_t> raw(small.data(), std::min(size, small.size()));
  if (payload.size() > stackPayload) {
    large.resize(size);
    raw = large;
  }
  raw[0] = version;
  std::ranges::copy(payload, raw.begin() + 1);
  use(raw);
}

internal::Checksum checksumOf(const platform::Digest& digest) {
  internal::Checksum checksum;
  std::copy_n(digest.begin(), ChecksumSize, checksum.begin());
  return checksum;
}

}  // namespace

std::array<internal::Checksum, 2> internal::checksums(std::array<std::uint8_t, 2> versions,
                                                      std::span<const std::uint8_t> payload) {
  const std::size_t size = 1 + payload.size();
  std::array<Checksum, 2> result;
  // Nested so that both buffers are alive when the pair is hashed.
  withRaw(versions[0], payload, [&](std::span<const std::uint8_t> first) {
    withRaw(versions[1], payload, [&](std::span<const std::uint8_t> second) {
      // `size` stops short of the checksum room, which is unset here.
      const auto digests = platform::DoubleSha256Pair(first.first(size), second.first(size));
      result = {checksumOf(digests[0]), checksumOf(digests[1])};
    });
  });
  return result;
}

void internal::encodeTo(std::string& out, std::uint8_t version,
                        std::span<const std::uint8_t> payload, const Checksum& checksum) {
  withRaw(version, payload, [&](std::span<std::uint8_t> raw) {
    std::ranges::copy(checksum, raw.end() - ChecksumSize);
    platform::EncodeBase58To(out, raw);
  });
}

void internal::encodeTo(std::string& out, std::uint8_t version,
                        std::span<const std::uint8_t> payload) {
  withRaw(version, payload, [&](std::span<std::uint8_t> raw) {
    // A 20-byte payload hashes 21 of its 25 raw bytes.
    const platform::Digest digest = platform::DoubleSha256Single(raw.first(1 + payload.size()));
    std::copy_n(digest.begin(), ChecksumSize, raw.end() - ChecksumSize);
    platform::EncodeBase58To(out, raw);
  });
}

Result<void> EncodeTo(std::string& out, const Address& addr) {
  internal::encodeTo(out, addr.Version, addr.Payload);
  return {};
}

Result<std::string> Encode(const Address& addr) {
  std::string out;
  // `EncodeTo` runs before `Then` is entered, so `out` is already filled when the lambda moves it.
  return Then(EncodeTo(out, addr), [&] { return std::move(out); });
}

}  // namespace morbex::legacy
