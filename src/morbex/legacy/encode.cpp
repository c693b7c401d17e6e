#include <algorithm>
#include <array>

#include "morbex/legacy/internal.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

void internal::encodeTo(std::string& out, std::uint8_t version,
                        std::span<const std::uint8_t> payload) {
  // The raw form of an address-sized payload is assembled on the stack.
  constexpr std::size_t stackPayload = 64;
  std::array<std::uint8_t, 1 + stackPayload + ChecksumSize> small{};
  std::vector<std::uint8_t> large;
  const std::size_t size = 1 + payload.size() + ChecksumSize;
  std::span<std::uint8_t> raw(small.data(), std::min(size, small.size()));
  if (payload.size() > stackPayload) {
    large.resize(size);
    raw = large;
  }
  raw[0] = version;
  std::ranges::copy(payload, raw.begin() + 1);
  const platform::Digest checksum = platform::DoubleSha256(raw.first(1 + payload.size()));
  std::copy_n(checksum.begin(), ChecksumSize, raw.end() - ChecksumSize);
  platform::EncodeBase58To(out, raw);
}

Result<void> EncodeTo(std::string& out, const Address& addr) {
  internal::encodeTo(out, addr.Version, addr.Payload);
  return {};
}

Result<std::string> Encode(const Address& addr) {
  std::string out;
  return Then(EncodeTo(out, addr), [&] { return std::move(out); });
}

}  // namespace morbex::legacy
