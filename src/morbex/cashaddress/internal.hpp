// The CashAddr size codes, the networks of a currency's prefixes, and the
// forms of the decoder and the encoder over inline storage. Private to the
// library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/error.hpp"

namespace morbex::cashaddress::internal {

/// Payload length named by the size code in the low three bits of a
/// version byte: 20, 24, 28 or 32 bytes, doubled when bit 2 is set.
constexpr std::size_t payloadSize(std::uint8_t versionByte) {
  const std::size_t size = (versionByte & 3U) * 4 + 20;
  return (versionByte & 4U) != 0 ? size * 2 : size;
}
static_assert(payloadSize(0) == 20 && payloadSize(1) == 24 && payloadSize(2) == 28 &&
              payloadSize(3) == 32 && payloadSize(4) == 40 && payloadSize(5) == 48 &&
              payloadSize(6) == 56 && payloadSize(7) == 64 && payloadSize(0xFF) == 64);

/// The size code (0 to 7) that names a payload of `payloadBytes` bytes, if
/// any does.
constexpr std::optional<std::uint8_t> sizeCode(std::size_t payloadBytes) {
  for (std::uint8_t code = 0; code < 8; ++code) {
    if (payloadSize(code) == payloadBytes) return code;
  }
  return std::nullopt;
}
static_assert(sizeCode(20) == 0 && sizeCode(32) == 3 && sizeCode(64) == 7 && !sizeCode(0) &&
              !sizeCode(21) && !sizeCode(36) && !sizeCode(65));

/// Whether a CashAddr text can hold a payload of `payloadBytes` bytes: 20,
/// 24, 28, 32, 40, 48, 56 or 64.
constexpr bool isPayloadSize(std::size_t payloadBytes) {
  return sizeCode(payloadBytes).has_value();
}

/// The longest payload, size code 7.
inline constexpr std::size_t maxPayloadSize = payloadSize(7);

/// Number of checksum groups at the end of the data: 40 bits, 5 per group.
inline constexpr std::size_t checksumGroups = 8;

/// The groups of the data text for a size code: the version byte and the
/// payload in 5-bit groups, zero-padded, and the checksum.
constexpr std::size_t dataGroups(std::uint8_t sizeCode) {
  return (8 * (1 + payloadSize(sizeCode)) + 4) / 5 + checksumGroups;
}
static_assert(dataGroups(0) == 42 && dataGroups(2) == 55 && dataGroups(7) == 112);
inline constexpr std::size_t maxDataGroups = dataGroups(7);

/// The networks a currency has a prefix for, the fields of a
/// CurrencyPrefix.
enum class Network : std::uint8_t { MainNet, TestNet, RegTest };

/// The networks, main network first.
inline constexpr std::array<Network, 3> networks = {Network::MainNet, Network::TestNet,
                                                    Network::RegTest};

/// The prefix of `currency` on `network`.
constexpr std::string_view prefixOn(const CurrencyPrefix& currency, Network network) {
  switch (network) {
    case Network::MainNet: return currency.MainNet;
    case Network::TestNet: return currency.TestNet;
    case Network::RegTest: return currency.RegTest;
  }
  return {};  // not reached: every network is named above
}

/// The row of a prefix among the known prefixes (cashaddress::Currencies'
/// on each network, the main network's first).
using PrefixRow = std::uint8_t;

/// A decoded address with its payload held inline: what Decode gives,
/// without a byte string of its own.
struct Decoded {
  std::string Prefix;  // lower case; set by decode, not by decodeInto
  std::uint8_t Version = 0;
  std::uint8_t Size = 0;
  std::array<std::uint8_t, maxPayloadSize> Payload;  // the first Size are set
  /// Whether the text is the one Encode writes for this record: its prefix
  /// written, the whole in lower-case ASCII, the bits that pad the data to
  /// whole groups zero. Decoding reads other texts too (upper case, no
  /// prefix, any padding), which encode to another text.
  bool Canonical = false;
  /// The row of the prefix among the known prefixes, if it is one of
  /// them: set by decodeInto, which leaves Prefix unspecified.
  std::optional<internal::PrefixRow> PrefixRow;

  [[nodiscard]] std::span<const std::uint8_t> PayloadBytes() const {
    return std::span(Payload).first(Size);
  }
};

/// What the tests of Decode find, without the messages: the code of the
/// first that fails, none when all pass; for InvalidSizeInformation the
/// payload size that the version byte names and the bytes present. With
/// the prefix as written in the text (the default when it has no ":"),
/// and, where it is one of the known prefixes as they are written in
/// lower or upper case, the row of its lower-case form (Decoded::PrefixRow).
struct Check {
  std::optional<ErrorCode> Failure;
  std::size_t Named = 0;
  std::size_t Present = 0;
  std::string_view Prefix;  // part of the text, or the default
  std::optional<internal::PrefixRow> PrefixRow;
};

/// The tests of Decode, in its order. When all pass, `out` holds the type
/// and the payload (its Prefix is left as it was: the caller lowers the
/// prefix as written, Check::Prefix, if it needs it). Allocates nothing
/// for data of up to maxDataGroups symbols, so for every text that can be
/// an address.
[[nodiscard]] Check check(std::string_view addr, std::string_view defaultPrefix, Decoded& out);

/// Decode, into inline storage; the same results and Errors.
[[nodiscard]] Result<Decoded> decode(std::string_view addr, std::string_view defaultPrefix);

/// decode into `out`, without the messages and without the prefix's
/// text: out.PrefixRow names it among the known prefixes (none for any
/// other), and out.Prefix is unspecified. False where decode fails (`out`
/// is then unspecified).
[[nodiscard]] bool decodeInto(Decoded& out, std::string_view addr, std::string_view defaultPrefix);

/// The data of an address apart from its prefix: the symbols of its
/// groups but the checksum's, and their part of the checksum (from state
/// 0). The two texts of one address share it.
struct Packed {
  std::array<char, maxDataGroups> Symbols;  // the first Size - checksumGroups are set
  std::size_t Size = 0;                     // groups of the data text, checksum included
  std::uint8_t SizeCode = 0;
  std::uint64_t DataState = 0;
};

/// Packs {version, payload}. Fails with "invalid address size".
[[nodiscard]] Result<Packed> pack(std::uint8_t version, std::span<const std::uint8_t> payload);

/// How packInto reads the payload: a 20-byte payload, the size of every
/// address in use, by a path written for that size (Fixed), or every
/// payload by the one written for any size (General), its twin.
enum class PackPath : bool { General, Fixed };

/// pack into `packed`, for a caller that keeps the record where it is: false
/// for a payload of none of the eight sizes (`packed` is then unspecified).
[[nodiscard]] bool packInto(Packed& packed, std::uint8_t version,
                            std::span<const std::uint8_t> payload, PackPath path = PackPath::Fixed);

/// Appends `prefix`, ":" and the data of `packed` with the checksum over both.
void encodePackedTo(std::string& out, std::string_view prefix, const Packed& packed);

/// Appends the text of the address {prefix, version, payload}. Fails with
/// "invalid address size" (nothing appended).
[[nodiscard]] Result<void> encodeTo(std::string& out, std::string_view prefix, std::uint8_t version,
                                    std::span<const std::uint8_t> payload);

}  // namespace morbex::cashaddress::internal
