#include "morbex/platform/sha256.hpp"

#include <nettle/sha2.h>

#include "morbex/platform/dynlib.hpp"

namespace morbex::platform {

namespace {

struct Nettle {
  decltype(&nettle_sha256_init) Init =
      Load<decltype(nettle_sha256_init)>(MORBEX_NETTLE_SONAME, "nettle_sha256_init");
  decltype(&nettle_sha256_update) Update =
      Load<decltype(nettle_sha256_update)>(MORBEX_NETTLE_SONAME, "nettle_sha256_update");
  decltype(&nettle_sha256_digest) Digest =
      Load<decltype(nettle_sha256_digest)>(MORBEX_NETTLE_SONAME, "nettle_sha256_digest");
};

const Nettle& nettle() {
  static const Nettle library;
  return library;
}

}  // namespace

Digest Sha256(std::span<const std::uint8_t> data) noexcept {
  const Nettle& lib = nettle();
  sha256_ctx ctx;
  lib.Init(&ctx);
  lib.Update(&ctx, data.size(), data.data());
  Digest digest;
  lib.Digest(&ctx, digest.size(), digest.data());
  return digest;
}

Digest DoubleSha256(std::span<const std::uint8_t> data) noexcept { return Sha256(Sha256(data)); }

}  // namespace morbex::platform
