// SHA-256 (FIPS 180-4), through GNU Nettle, a pair of double SHA-256s
// computed together where the CPU has the SHA extensions, and four in the
// lanes of a vector where it has none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace morbex::platform {

using Digest = std::array<std::uint8_t, 32>;

/// SHA-256 of the whole of `data`.
[[nodiscard]] Digest Sha256(std::span<const std::uint8_t> data) noexcept;

/// SHA-256 of the SHA-256 digest of `data`: the Base58Check checksum hash.
[[nodiscard]] Digest DoubleSha256(std::span<const std::uint8_t> data) noexcept;

/// DoubleSha256 of `data`, on the x86 SHA extensions where the CPU has them
/// and the message fits in one block (at most 55 bytes), which takes about
/// two thirds of Nettle's time; otherwise through `DoubleSha256`. The CPU
/// is asked once, on the first call.
[[nodiscard]] Digest DoubleSha256Single(std::span<const std::uint8_t> data) noexcept;

/// The double SHA-256s of two messages, `{DoubleSha256(a), DoubleSha256(b)}`:
/// the checksums of two Base58Check texts of one payload under two version
/// bytes. Where the CPU has the SHA extensions and each message fits in one
/// block (at most 55 bytes), the two are hashed with their rounds
/// interleaved, which hides most of the latency of either; otherwise each
/// goes through `DoubleSha256`. The CPU is asked once, on the first call.
[[nodiscard]] std::array<Digest, 2> DoubleSha256Pair(std::span<const std::uint8_t> a,
                                                     std::span<const std::uint8_t> b) noexcept;

/// Whether DoubleSha256Quad hashes its four messages in the lanes of one
/// vector: where there are no SHA instructions but 128-bit SIMD, that is
/// WebAssembly, it takes about half the time of the four one after the
/// other. Callers gather four messages only where it does.
#if defined(__wasm__)
inline constexpr bool QuadInLanes = true;
#else
inline constexpr bool QuadInLanes = false;
#endif

/// The number of messages DoubleSha256Quad hashes together.
inline constexpr std::size_t QuadMessages = 4;

/// The double SHA-256s of four messages, `DoubleSha256` of each. Where
/// QuadInLanes holds and each message fits in one block (at most 55
/// bytes), the four are hashed together in the lanes of a vector;
/// otherwise as two DoubleSha256Pair.
[[nodiscard]] std::array<Digest, QuadMessages> DoubleSha256Quad(
    const std::array<std::span<const std::uint8_t>, QuadMessages>& messages) noexcept;

}  // namespace morbex::platform
