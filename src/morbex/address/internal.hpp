// The address model over borrowed bytes, for the command's hot path: the
// same decisions and Errors as the public functions, which are built on
// these, without byte strings of their own. Private to the library.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/address/describe.hpp"
#include "morbex/cashaddress/common.hpp"
#include "morbex/error.hpp"

namespace morbex::address::internal {

/// A CashAddr prefix with its currency and its network.
struct CashPrefix {
  std::string_view Prefix;
  address::Currency Currency;
  std::string_view Network;
};

/// Every CashAddr prefix, in the order the readers try them.
inline constexpr std::array<CashPrefix, 6> cashPrefixes = {{
    {cashaddress::BitcoinCash.MainNet, Currency::BitcoinCash, MainNet},
    {cashaddress::ECash.MainNet, Currency::ECash, MainNet},
    {cashaddress::BitcoinCash.TestNet, Currency::BitcoinCash, TestNet},
    {cashaddress::ECash.TestNet, Currency::ECash, TestNet},
    {cashaddress::BitcoinCash.RegTest, Currency::BitcoinCash, RegTest},
    {cashaddress::ECash.RegTest, Currency::ECash, RegTest},
}};

static_assert(cashPrefixes[0].Prefix == "bitcoincash" && cashPrefixes[5].Prefix == "ecregtest");

/// An address whose network is one of the three constants and whose payload
/// lies in a Storage.
struct Decoded {
  std::string_view Network;
  AddressType Version = P2KH;
  std::span<const std::uint8_t> Payload;
};

/// What newFromString decodes into; reused from one text to the next.
struct Storage {
  std::vector<std::uint8_t> Raw;
  cashaddress::internal::Decoded Cash;
};

/// NewFromString; the payload stays valid until `storage` is used again.
[[nodiscard]] Result<Decoded> newFromString(Storage& storage, std::string_view addr);

/// The CashAddr prefix of `currency` for the network, the conversion of
/// CashAddress: "invalid address network", then "invalid address type".
[[nodiscard]] Result<std::string_view> cashPrefix(std::string_view network, AddressType type,
                                                  const cashaddress::CurrencyPrefix& currency);

/// The legacy version byte, the conversion of Legacy or (with `copay`)
/// Copay: "invalid address type".
[[nodiscard]] Result<std::uint8_t> legacyVersion(std::string_view network, AddressType type,
                                                 bool copay);

/// Appends the Hex text of `payload`.
void hexTo(std::string& out, std::span<const std::uint8_t> payload);

}  // namespace morbex::address::internal
