// The two ways DoubleSha256Single and DoubleSha256Pair can take, for the
// tests that check each of them whatever the CPU running them would choose.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "morbex/platform/sha256.hpp"

namespace morbex::platform::internal {

enum class Sha256Path : std::uint8_t {
  Nettle,  // each message through DoubleSha256
  ShaNi,   // on the x86 SHA extensions, one block each, a pair in one pass
};

/// Whether this CPU runs the ShaNi path: x86-64 with SHA, SSSE3 and SSE4.1.
/// Asked of the CPU once, on the first call from any thread.
[[nodiscard]] bool hasShaNi() noexcept;

/// DoubleSha256Single on the path given. ShaNi needs hasShaNi(); on it a
/// message longer than one block (55 bytes) goes through Nettle.
[[nodiscard]] Digest doubleSha256On(Sha256Path path, std::span<const std::uint8_t> data) noexcept;

/// DoubleSha256Pair on the path given. ShaNi needs hasShaNi(); on it a
/// message longer than one block (55 bytes) sends both through Nettle.
[[nodiscard]] std::array<Digest, 2> doubleSha256PairOn(Sha256Path path,
                                                       std::span<const std::uint8_t> a,
                                                       std::span<const std::uint8_t> b) noexcept;

}  // namespace morbex::platform::internal
