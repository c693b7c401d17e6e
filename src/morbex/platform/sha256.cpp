#include "morbex/platform/sha256.hpp"

#include <nettle/sha2.h>

namespace morbex::platform {

Digest Sha256(std::span<const std::uint8_t> data) noexcept {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), data.data());
  Digest digest;
  sha256_digest(&ctx, digest.size(), digest.data());
  return digest;
}

Digest DoubleSha256(std::span<const std::uint8_t> data) noexcept { return Sha256(Sha256(data)); }

std::array<Digest, 2> DoubleSha256Pair(std::span<const std::uint8_t> a,
                                       std::span<const std::uint8_t> b) noexcept {
  return {DoubleSha256(a), DoubleSha256(b)};
}

}  // namespace morbex::platform
