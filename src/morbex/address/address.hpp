// The network-neutral address: a network, an address type and the hash,
// apart from the text form and the currency it was written for. It reads
// every supported text and converts to the records the encoders write.
//
// Every function here is pure and thread-safe: it reads only its arguments
// (during the call) and constant tables, and returns new records that own
// their network text and payload bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/error.hpp"
#include "morbex/export.hpp"
#include "morbex/legacy/legacy.hpp"

namespace morbex::address {

/// A network, named by its Bitcoin Cash prefix whatever the currency.
using NetworkType = std::string;

inline constexpr std::string_view MainNet = cashaddress::BitcoinCash.MainNet;  // "bitcoincash"
inline constexpr std::string_view TestNet = cashaddress::BitcoinCash.TestNet;  // "bchtest"
inline constexpr std::string_view RegTest = cashaddress::BitcoinCash.RegTest;  // "bchreg"

/// The currency whose prefixes a CashAddr text was written with: Bitcoin
/// Cash or eCash. Its table of prefixes is cashaddress::Currencies.
using Currency = cashaddress::Currency;

/// An address type; the same numbers as the CashAddr type numbers.
using AddressType = std::uint8_t;

inline constexpr AddressType P2KH = 0;  // public-key hash
inline constexpr AddressType P2SH = 1;  // script hash

/// One address. The constructors below only make the three networks and the
/// two types; a record filled in by hand may hold anything.
struct Address {
  NetworkType Network;
  AddressType Version = P2KH;
  std::vector<std::uint8_t> Payload;

  friend bool operator==(const Address&, const Address&) = default;
};

/// Reads any supported text: first as Base58Check, then as CashAddr with the
/// default prefix "bitcoincash", then with "ecash". The first decoder that
/// succeeds decides, and the Error of the conversion that follows it is
/// final. Fails with "text too long" for a text longer than MaxTextLength
/// bytes, "unable to decode address" when no decoder reads the text, or
/// with an Error of NewFromLegacy or NewFromCashAddress.
[[nodiscard]] MORBEX_API Result<Address> NewFromString(std::string_view addr);

/// Maps the version byte to network and type. Fails with
/// "unknown address type: N" (N in decimal) for any byte but the six
/// legacy constants.
[[nodiscard]] MORBEX_API Result<Address> NewFromLegacy(legacy::Address addr);

/// Maps the prefix (one of the six, compared byte for byte) to the network
/// and the type number to the type. Fails with "invalid address network",
/// else with "invalid address type" for a type of 2 or more.
[[nodiscard]] MORBEX_API Result<Address> NewFromCashAddress(cashaddress::Address addr);

/// The CashAddr record with the prefix `currency` gives the network. Fails
/// with "invalid address network" for a network other than the three, else
/// with "invalid address type" for a type other than P2KH and P2SH.
[[nodiscard]] MORBEX_API Result<cashaddress::Address> CashAddress(
    const Address& addr, const cashaddress::CurrencyPrefix& currency);

/// CashAddress with the Bitcoin Cash prefixes.
[[nodiscard]] MORBEX_API Result<cashaddress::Address> BitcoinCashAddress(const Address& addr);

/// CashAddress with the eCash prefixes.
[[nodiscard]] MORBEX_API Result<cashaddress::Address> ECashAddress(const Address& addr);

/// The legacy record with the ordinary version byte: 111 or 196 on the test
/// network, 0 or 5 on any other. Fails with "invalid address type".
[[nodiscard]] MORBEX_API Result<legacy::Address> Legacy(const Address& addr);

/// The legacy record with the Copay version byte: 111 or 196 on the test
/// network, 28 or 40 on any other. Fails with "invalid address type".
[[nodiscard]] MORBEX_API Result<legacy::Address> Copay(const Address& addr);

/// The payload as one big-endian number: "0x" and an even count of
/// upper-case hexadecimal digits without leading zero bytes; "0x00" for an
/// empty or all-zero payload.
[[nodiscard]] MORBEX_API std::string Hex(const Address& addr);

}  // namespace morbex::address
