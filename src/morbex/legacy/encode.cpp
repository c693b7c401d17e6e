#include <algorithm>
#include <array>

#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

Result<std::string> Encode(const Address& addr) {
  // The raw form of an address-sized payload is assembled on the stack.
  constexpr std::size_t stackPayload = 64;
  std::array<std::uint8_t, 1 + stackPayload + checksumSize> small{};
  std::vector<std::uint8_t> large;
  const std::size_t size = 1 + addr.Payload.size() + checksumSize;
  std::span<std::uint8_t> raw(small.data(), size);
  if (addr.Payload.size() > stackPayload) {
    large.resize(size);
    raw = large;
  }
  raw[0] = addr.Version;
  std::ranges::copy(addr.Payload, raw.begin() + 1);
  const platform::Digest checksum = platform::DoubleSha256(raw.first(1 + addr.Payload.size()));
  std::copy_n(checksum.begin(), checksumSize, raw.end() - checksumSize);
  return platform::EncodeBase58(raw);
}

}  // namespace morbex::legacy
