#include <algorithm>

#include "morbex/legacy/internal.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy {

Result<internal::Decoded> internal::decode(std::vector<std::uint8_t>& raw, std::string_view text) {
  raw.clear();
  return Then(platform::DecodeBase58To(raw, text), [&]() -> Result<Decoded> {
    if (raw.size() < 1 + ChecksumSize) return Fail(ErrorCode::InsufficientDecodedData);

    const std::span<const std::uint8_t> versionAndRipemd(raw.data(), raw.size() - ChecksumSize);
    const platform::Digest verifyChecksum = platform::DoubleSha256(versionAndRipemd);
    if (!std::equal(versionAndRipemd.end(), versionAndRipemd.end() + ChecksumSize,
                    verifyChecksum.begin())) {
      return Fail(ErrorCode::ChecksumFailed);
    }
    return Decoded{versionAndRipemd.front(), versionAndRipemd.subspan(1)};
  });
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
