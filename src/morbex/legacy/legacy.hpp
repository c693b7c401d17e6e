// The legacy address format, Base58Check: a version byte and a payload,
// then the first four bytes of their double SHA-256, all written in Base58
// with the Bitcoin alphabet.
//
// Every function here is pure and thread-safe: it reads only its arguments
// (during the call) and constant tables, and returns records and texts that
// own their bytes. The appending form writes only to the caller's `out`,
// which no other thread may use meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::legacy {

/// Version bytes of the legacy form.
inline constexpr std::uint8_t P2KH = 0;           // main network, public-key hash
inline constexpr std::uint8_t P2KHCopay = 28;     // the same, Copay form
inline constexpr std::uint8_t P2SH = 5;           // main network, script hash
inline constexpr std::uint8_t P2SHCopay = 40;     // the same, Copay form
inline constexpr std::uint8_t P2KHTestnet = 111;  // test network, public-key hash
inline constexpr std::uint8_t P2SHTestnet = 196;  // test network, script hash

/// Bytes of the checksum that ends the raw form.
inline constexpr std::size_t ChecksumSize = 4;

/// One legacy address: any version byte and a payload of any length.
struct Address {
  std::uint8_t Version = 0;
  std::vector<std::uint8_t> Payload;

  friend bool operator==(const Address&, const Address&) = default;
};

/// Reads a Base58Check text, unchanged (no trimming, no case folding).
/// Fails with "text too long" (longer than MaxTextLength bytes), with the
/// Base58 layer's "empty base58 input" or
/// "invalid base58 character", then "insufficient decoded data" (fewer
/// than five bytes), then "checksum verification failed".
[[nodiscard]] MORBEX_API Result<Address> Decode(std::string_view originalAddress);

/// Writes `addr` as Base58Check text. Never fails; the result form matches
/// the other encoders so that callers test it alike.
[[nodiscard]] MORBEX_API Result<std::string> Encode(const Address& addr);

/// Encode, appending the text to `out`. Never fails.
[[nodiscard]] MORBEX_API Result<void> EncodeTo(std::string& out, const Address& addr);

}  // namespace morbex::legacy
