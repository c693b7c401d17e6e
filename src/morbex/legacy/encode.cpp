#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

Result<std::string> Encode(const Address& addr) {
  std::vector<std::uint8_t> raw;
  raw.reserve(1 + addr.Payload.size() + checksumSize);
  raw.push_back(addr.Version);
  raw.insert(raw.end(), addr.Payload.begin(), addr.Payload.end());
  const platform::Digest checksum = platform::DoubleSha256(raw);
  raw.insert(raw.end(), checksum.begin(), checksum.begin() + checksumSize);
  return platform::EncodeBase58(raw);
}

}  // namespace morbex::legacy
