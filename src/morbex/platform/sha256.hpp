// SHA-256 (FIPS 180-4), through GNU Nettle.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace morbex::platform {

using Digest = std::array<std::uint8_t, 32>;

/// SHA-256 of the whole of `data`.
[[nodiscard]] Digest Sha256(std::span<const std::uint8_t> data) noexcept;

/// SHA-256 of the SHA-256 digest of `data`: the Base58Check checksum hash.
[[nodiscard]] Digest DoubleSha256(std::span<const std::uint8_t> data) noexcept;

/// DoubleSha256 of two messages.
[[nodiscard]] std::array<Digest, 2> DoubleSha256Pair(std::span<const std::uint8_t> a,
                                                     std::span<const std::uint8_t> b) noexcept;

}  // namespace morbex::platform
