#include "morbex/cmd/common/convert.hpp"

#include "morbex/address/describe.hpp"
#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/internal.hpp"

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

template <typename Record>
Result<std::string> encode(Result<Record> record, Result<std::string> (*encoder)(const Record&)) {
  return Then(std::move(record), encoder);
}

// A token-aware CashAddr record: the plain type number with bit 1 set.
Result<std::string> encodeTokenAware(Result<cashaddress::Address> record) {
  return Then(std::move(record), [](cashaddress::Address tokenAware) {
    tokenAware.Version |= address::TokenP2KH;
    return cashaddress::Encode(tokenAware);
  });
}

// `addr` in `form`, once checkConvertible has passed it.
Result<std::string> convertChecked(const address::Address& addr, Form form) {
  switch (form) {
    case Form::ECash: return encode(address::ECashAddress(addr), cashaddress::Encode);
    case Form::BitcoinCash: return encode(address::BitcoinCashAddress(addr), cashaddress::Encode);
    case Form::Legacy: return encode(address::Legacy(addr), legacy::Encode);
    case Form::Copay: return encode(address::Copay(addr), legacy::Encode);
    case Form::Hash: return address::Hex(addr);
    case Form::ECashTokens: return encodeTokenAware(address::ECashAddress(addr));
    case Form::BitcoinCashTokens: return encodeTokenAware(address::BitcoinCashAddress(addr));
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
