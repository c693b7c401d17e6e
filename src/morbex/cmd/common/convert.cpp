#include "morbex/cmd/common/convert.hpp"

#include "morbex/address/describe.hpp"
#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/legacy/internal.hpp"

namespace morbex::common {

namespace {

// The tests of GetAllFormats, in its order: its first step, the eCash text,
// fails on the network, then the type, then (in the encoder) the size, and
// no later step can fail once it succeeds. So every form fails alike.
Result<void> checkConvertible(const address::Address& addr) {
  if (!address::internal::findNetwork(addr.Network)) return Fail(ErrorCode::InvalidAddressNetwork);
  if (!address::internal::isKnownType(addr.Version)) return Fail(ErrorCode::InvalidAddressType);
  if (!cashaddress::internal::isPayloadSize(addr.Payload.size())) {
    return Fail(ErrorCode::InvalidAddressSize);
  }
  return {};
}

// The CashAddr text of `addr` with the prefix of `currency` and the type
// number `type`, written straight from the address: the record that
// ECashAddress or BitcoinCashAddress would give the encoder is not made.
Result<std::string> cashText(const address::Address& addr,
                             const cashaddress::CurrencyPrefix& currency, std::uint8_t type) {
  return Then(address::internal::cashPrefix(addr.Network, addr.Version, currency),
              [&](std::string_view prefix) -> Result<std::string> {
                std::string out;
                return Then(cashaddress::internal::encodeTo(out, prefix, type, addr.Payload),
                            [&] { return std::move(out); });
              });
}

// The legacy text of `addr`, with the Copay version byte or the ordinary
// one, written as cashText is.
Result<std::string> legacyText(const address::Address& addr, bool copay) {
  return Then(address::internal::legacyVersion(addr.Network, addr.Version, copay),
              [&](std::uint8_t version) {
                std::string out;
                legacy::internal::encodeTo(out, version, addr.Payload);
                return out;
              });
}

// `addr` in `form`, once checkConvertible has passed it. A token-aware
// type number is the plain one with bit 1 set.
Result<std::string> convertChecked(const address::Address& addr, Form form) {
  const auto tokenAware = static_cast<std::uint8_t>(addr.Version | address::TokenP2KH);
  switch (form) {
    case Form::ECash: return cashText(addr, cashaddress::ECash, addr.Version);
    case Form::BitcoinCash: return cashText(addr, cashaddress::BitcoinCash, addr.Version);
    case Form::Legacy: return legacyText(addr, false);
    case Form::Copay: return legacyText(addr, true);
    case Form::Hash: return address::Hex(addr);
    case Form::ECashTokens: return cashText(addr, cashaddress::ECash, tokenAware);
    case Form::BitcoinCashTokens: return cashText(addr, cashaddress::BitcoinCash, tokenAware);
  }
  return Fail(ErrorCode::InvalidArgument);  // not reached: the form was checked
}

}  // namespace

Result<std::string> ConvertAddress(const address::Address& addr, Form form) {
  if (form > LastForm) return Fail(ErrorCode::InvalidArgument);
  return Then(checkConvertible(addr), [&] { return convertChecked(addr, form); });
}

Result<std::string> Convert(std::string_view text, Form form) {
  return Then(address::Describe(text), [form](address::Description&& description) {
    return ConvertAddress(address::ToAddress(std::move(description)), form);
  });
}

}  // namespace morbex::common
