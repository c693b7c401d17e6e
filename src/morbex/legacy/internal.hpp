// The legacy codec over caller-provided storage. Private to the library;
// Decode and Encode are built on these.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/error.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::legacy::internal {

/// A decoded address whose payload lies in the caller's buffer.
struct Decoded {
  std::uint8_t Version = 0;
  std::span<const std::uint8_t> Payload;
};

/// Decode, with `raw` (cleared first) holding the decoded bytes; the
/// payload refers to them. The same Errors as Decode.
[[nodiscard]] Result<Decoded> decode(std::vector<std::uint8_t>& raw, std::string_view text);

/// Room for the decoded bytes of a text: inline for every text that can be
/// an address, on the heap beyond.
struct Raw {
  std::array<std::uint8_t, platform::InlineBase58Digits> Inline;
  std::vector<std::uint8_t> Heap;
};

/// decode without the messages: the code of the Error it gives. The
/// payload refers to `raw`.
[[nodiscard]] std::expected<Decoded, ErrorCode> check(Raw& raw, std::string_view text);

/// The first steps of check: the Base58 bytes of `text` in `raw`, at least
/// the five of an empty payload and its checksum. The bytes refer to `raw`.
[[nodiscard]] std::expected<std::span<const std::uint8_t>, ErrorCode> read(Raw& raw,
                                                                           std::string_view text);

/// The four bytes that end the raw form of {version, payload}.
using Checksum = std::array<std::uint8_t, ChecksumSize>;

/// The last step of check, on the bytes that read gave; besides, the
/// checksum of the same payload under the version byte `other`, hashed
/// beside the text's own, into `otherChecksum` (left alone on an Error).
/// The address model asks for the other legacy form of the address here.
[[nodiscard]] std::expected<Decoded, ErrorCode> verifyBeside(std::span<const std::uint8_t> raw,
                                                             std::uint8_t other,
                                                             Checksum& otherChecksum);

/// The last step of check alone.
[[nodiscard]] std::expected<Decoded, ErrorCode> verify(std::span<const std::uint8_t> raw);

/// verify with the DoubleSha256 of the bytes before the checksum already
/// known, for a caller that hashes several texts' together.
[[nodiscard]] std::expected<Decoded, ErrorCode> verifyWith(std::span<const std::uint8_t> raw,
                                                           const platform::Digest& digest);

/// The checksums of {version, payload} for two version bytes: the two
/// hashes are computed side by side.
[[nodiscard]] std::array<Checksum, 2> checksums(std::array<std::uint8_t, 2> versions,
                                                std::span<const std::uint8_t> payload);

/// Appends the Base58Check text of {version, payload}, ended by `checksum`,
/// which must be theirs.
void encodeTo(std::string& out, std::uint8_t version, std::span<const std::uint8_t> payload,
              const Checksum& checksum);

/// Appends the Base58Check text of {version, payload}.
void encodeTo(std::string& out, std::uint8_t version, std::span<const std::uint8_t> payload);

}  // namespace morbex::legacy::internal
