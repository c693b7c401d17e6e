#include <algorithm>

#include "morbex/legacy/internal.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

Result<internal::Decoded> internal::decode(std::vector<std::uint8_t>& raw, std::string_view text) {
  raw.clear();
  if (auto done = platform::DecodeBase58To(raw, text); !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (raw.size() < 1 + ChecksumSize) return Fail(ErrorCode::InsufficientDecodedData);

  const std::span<const std::uint8_t> versionAndRipemd(raw.data(), raw.size() - ChecksumSize);
  const platform::Digest verifyChecksum = platform::DoubleSha256(versionAndRipemd);
  if (!std::equal(versionAndRipemd.end(), versionAndRipemd.end() + ChecksumSize,
                  verifyChecksum.begin())) {
    return Fail(ErrorCode::ChecksumFailed);
  }
  return Decoded{versionAndRipemd.front(), versionAndRipemd.subspan(1)};
}

Result<Address> Decode(std::string_view originalAddress) {
  std::vector<std::uint8_t> raw;
  auto decoded = internal::decode(raw, originalAddress);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  // The payload is the middle of the decoded bytes: they become it in place.
  raw.resize(raw.size() - ChecksumSize);
  raw.erase(raw.begin());
  return Address{decoded->Version, std::move(raw)};
}

}  // namespace morbex::legacy
