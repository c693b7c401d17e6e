#include <algorithm>

#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

Result<Address> Decode(std::string_view originalAddress) {
  auto raw = platform::DecodeBase58(originalAddress);
  if (!raw) return std::unexpected(std::move(raw.error()));
  if (raw->size() < 1 + checksumSize) return Fail(ErrorCode::InsufficientDecodedData);

  const std::span<const std::uint8_t> versionAndRipemd(raw->data(), raw->size() - checksumSize);
  const platform::Digest verifyChecksum = platform::DoubleSha256(versionAndRipemd);
  if (!std::equal(versionAndRipemd.end(), versionAndRipemd.end() + checksumSize,
                  verifyChecksum.begin())) {
    return Fail(ErrorCode::ChecksumFailed);
  }

  const std::uint8_t version = raw->front();
  raw->resize(raw->size() - checksumSize);
  raw->erase(raw->begin());
  return Address{version, std::move(*raw)};
}

}  // namespace morbex::legacy
