// The networks, types and CashAddr prefixes of the address model, derived
// from cashaddress::Currencies, and the model over borrowed bytes for the
// command's hot path: the same decisions and Errors as the public
// functions, which are built on these, without byte strings of their own.
// Private to the library.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/error.hpp"
#include "morbex/legacy/internal.hpp"
#include "morbex/platform/bytes.hpp"
#include "morbex/platform/sha256.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::address::internal {

/// The network a name of the address model stands for.
using cashaddress::internal::Network;

/// The name of `network` in the address model: its Bitcoin Cash prefix.
constexpr std::string_view networkName(Network network) {
  return cashaddress::internal::prefixOn(cashaddress::BitcoinCash, network);
}

/// The network named `name`, compared byte for byte, if it is one of the
/// three.
constexpr std::optional<Network> findNetwork(std::string_view name) {
  for (const Network network : cashaddress::internal::networks) {
    if (platform::SameBytes(networkName(network), name)) return network;
  }
  return std::nullopt;
}

/// Whether `type` is one of the two address types, P2KH and P2SH.
constexpr bool isKnownType(AddressType type) { return type == P2KH || type == P2SH; }

/// A CashAddr prefix with its currency and its network.
struct CashPrefix {
  std::string_view Prefix;
  address::Currency Currency{};
  std::string_view Network;
};

/// Every CashAddr prefix, network by network, each network's in the order
/// of cashaddress::Currencies.
inline constexpr auto cashPrefixes = [] {
  std::array<CashPrefix, cashaddress::internal::networks.size() * cashaddress::Currencies.size()>
      table{};
  std::size_t row = 0;
  for (const Network network : cashaddress::internal::networks) {
    for (const cashaddress::KnownCurrency& currency : cashaddress::Currencies) {
      table[row++] = {cashaddress::internal::prefixOn(currency.Prefix, network), currency.Currency,
                      networkName(network)};
    }
  }
  return table;
}();

static_assert(cashPrefixes[0].Prefix == MainNet && cashPrefixes[0].Network == MainNet);

/// The longest CashAddr prefix, in bytes; the network names are among the
/// prefixes.
inline constexpr std::size_t maxCashPrefixSize =
    std::ranges::max(cashPrefixes, {}, [](const CashPrefix& p) {
      return p.Prefix.size();
    }).Prefix.size();

/// The most bytes a CashAddr prefix can take as written in a text that
/// reads as one of the known prefixes: each letter spelled by the longest
/// code point whose simple lower-case mapping it is ("bİtcoİncash", 13).
inline constexpr std::size_t maxWrittenPrefixSize = [] {
  std::size_t most = 0;
  for (const CashPrefix& row : cashPrefixes) {
    std::size_t size = 0;
    for (const char c : row.Prefix) {
      std::size_t longest = 1;
      for (const platform::LowersToAscii& cp : platform::LowersToAsciiBeyondAscii) {
        if (cp.Lower == c) longest = std::max(longest, cp.Size);
      }
      size += longest;
    }
    most = std::max(most, size);
  }
  return most;
}();
static_assert(maxWrittenPrefixSize == 13);

/// The row of the CashAddr prefix `prefix`, compared byte for byte, or the
/// table's end: an iterator of the table, which need not be a pointer
/// (libc++'s is a class).
[[nodiscard]] constexpr auto findCashPrefix(std::string_view prefix) {
  // A loop of its own, not find_if with a lambda: the lambda is a call
  // where the header is built for size.
  auto known = cashPrefixes.begin();
  while (known != cashPrefixes.end() && !platform::SameBytes(known->Prefix, prefix)) ++known;
  return known;
}

/// An address whose network is one of the three constants and whose payload
/// lies in a Storage.
struct Decoded {
  std::string_view Network;
  AddressType Version = P2KH;
  std::span<const std::uint8_t> Payload;
  /// For a legacy text, the text itself, which is the Base58Check text of
  /// {TextVersion, Payload}: decoding reads the leading "1"s as the zero
  /// bytes and the rest as the number without leading zero digits, the one
  /// way encoding writes them, so every text that decodes is canonical.
  /// Empty for a CashAddr text.
  std::string_view Text;
  std::uint8_t TextVersion = 0;
  /// For a legacy text, the version byte of the address's other legacy
  /// form (Copay for an ordinary text, and the reverse), when it differs
  /// from TextVersion, with the checksum of the payload under it: decoding
  /// hashed it beside the text's own checksum.
  std::optional<std::uint8_t> OtherVersion;
  legacy::internal::Checksum OtherChecksum{};
  /// For a CashAddr text that is the one the encoder writes for its prefix,
  /// type and payload (cashaddress::internal::Decoded::Canonical), the
  /// text itself; empty otherwise.
  std::string_view CashText;
};

/// What newFromString decodes into; reused from one text to the next.
struct Storage {
  legacy::internal::Raw Raw;
  cashaddress::internal::Decoded Cash;
};

/// Whether newFromString hashes the other legacy form of a legacy text
/// beside the text's own checksum, for a caller that writes both forms
/// from the Decoded record.
enum class OtherChecksum : bool { Skip, Hash };

/// NewFromString; the payload stays valid until `storage` is used again.
[[nodiscard]] Result<Decoded> newFromString(Storage& storage, std::string_view addr,
                                            OtherChecksum other = OtherChecksum::Skip);

/// newFromString(storage, addr, OtherChecksum::Hash) of a legacy text in
/// two steps, for a caller that hashes the checksums of several texts
/// together. The text's Base58 bytes, not yet verified (at least a version
/// byte and the checksum), and the version byte of its other legacy form
/// where newFromString would hash that beside the text's own.
struct LegacyRead {
  std::span<const std::uint8_t> Raw;
  std::optional<std::uint8_t> Other;
};

/// The first step: the text's bytes in `storage`, nothing hashed; none
/// for a text that is not Base58 of at least five bytes.
[[nodiscard]] std::optional<LegacyRead> readLegacy(Storage& storage, std::string_view addr);

/// The second, given the DoubleSha256 of the bytes before the checksum
/// and, where `read.Other`, of the same under that version byte: what
/// newFromString gives, or none where the checksum does not match, where
/// newFromString goes on to the CashAddr decoders.
[[nodiscard]] std::optional<Result<Decoded>> finishLegacy(std::string_view addr,
                                                          const LegacyRead& read,
                                                          const platform::Digest& own,
                                                          const platform::Digest& other);

/// What newFromString gives for a text that is not legacy (not Base58, or
/// its checksum does not match): the CashAddr decoders' record, in
/// `storage.Cash`, or their Error.
[[nodiscard]] Result<Decoded> newFromCashAddr(Storage& storage, std::string_view addr);

/// The legacy version bytes of an address type, by form and network. The
/// regression-test network, like any network but the test network, takes
/// the main-network bytes.
struct LegacyBytes {
  std::uint8_t Main;
  std::uint8_t Test;
};
inline constexpr std::array<LegacyBytes, 2> ordinaryBytes = {{
    {legacy::P2KH, legacy::P2KHTestnet},
    {legacy::P2SH, legacy::P2SHTestnet},
}};
inline constexpr std::array<LegacyBytes, 2> copayBytes = {{
    {legacy::P2KHCopay, legacy::P2KHTestnet},
    {legacy::P2SHCopay, legacy::P2SHTestnet},
}};

/// The conversion of cashPrefix without the message, on the network that
/// findNetwork gave for the name (none for a name that is not one of the
/// three): for a caller that looks the network up once for several forms.
[[nodiscard]] constexpr std::expected<std::string_view, ErrorCode> cashPrefixOn(
    std::optional<Network> network, AddressType type, const cashaddress::CurrencyPrefix& currency) {
  if (!network) return std::unexpected(ErrorCode::InvalidAddressNetwork);
  if (!isKnownType(type)) return std::unexpected(ErrorCode::InvalidAddressType);
  return cashaddress::internal::prefixOn(currency, *network);
}

/// The conversion of legacyVersion without the message, as cashPrefixOn.
[[nodiscard]] constexpr std::expected<std::uint8_t, ErrorCode> legacyVersionOn(
    std::optional<Network> network, AddressType type, bool copay) {
  if (!isKnownType(type)) return std::unexpected(ErrorCode::InvalidAddressType);
  const LegacyBytes& pair = (copay ? copayBytes : ordinaryBytes)[type];
  return network == Network::TestNet ? pair.Test : pair.Main;
}

/// The CashAddr prefix of `currency` for the network, the conversion of
/// CashAddress: "invalid address network", then "invalid address type".
[[nodiscard]] Result<std::string_view> cashPrefix(std::string_view network, AddressType type,
                                                  const cashaddress::CurrencyPrefix& currency);

/// The legacy version byte, the conversion of Legacy or (with `copay`)
/// Copay: "invalid address type".
[[nodiscard]] Result<std::uint8_t> legacyVersion(std::string_view network, AddressType type,
                                                 bool copay);

/// Whether `version` is one of the six legacy version bytes.
[[nodiscard]] bool isLegacyVersion(std::uint8_t version) noexcept;

/// Appends the Hex text of `payload`.
void hexTo(std::string& out, std::span<const std::uint8_t> payload);

}  // namespace morbex::address::internal
