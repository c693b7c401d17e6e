#include "morbex/cmd/common/convert.hpp"

#include "morbex/address/describe.hpp"
#include "morbex/cashaddress/common.hpp"

namespace morbex::common {

namespace {

// The tests of GetAllFormats, in its order: its first step, the eCash text,
// fails on the network, then the type, then (in the encoder) the size, and
// no later step can fail once it succeeds. So every form fails alike.
Result<void> checkConvertible(const address::Address& addr) {
  if (addr.Network != address::MainNet && addr.Network != address::TestNet &&
      addr.Network != address::RegTest) {
    return Fail(ErrorCode::InvalidAddressNetwork);
  }
  if (addr.Version != address::P2KH && addr.Version != address::P2SH) {
    return Fail(ErrorCode::InvalidAddressType);
  }
  if (!cashaddress::internal::isPayloadSize(addr.Payload.size())) {
    return Fail(ErrorCode::InvalidAddressSize);
  }
  return {};
}

template <typename Record>
Result<std::string> encode(Result<Record> record, Result<std::string> (*encoder)(const Record&)) {
  if (!record) return std::unexpected(std::move(record.error()));
  return encoder(*record);
}

// A token-aware CashAddr record: the plain type number with bit 1 set.
Result<std::string> encodeTokenAware(Result<cashaddress::Address> record) {
  if (!record) return std::unexpected(std::move(record.error()));
  record->Version |= address::TokenP2KH;
  return cashaddress::Encode(*record);
}

}  // namespace

Result<std::string> ConvertAddress(const address::Address& addr, Form form) {
  if (form > LastForm) return Fail(ErrorCode::InvalidArgument);
  if (auto checked = checkConvertible(addr); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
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

Result<std::string> Convert(std::string_view text, Form form) {
  auto description = address::Describe(text);
  if (!description) return std::unexpected(std::move(description.error()));
  return ConvertAddress(address::ToAddress(std::move(*description)), form);
}

}  // namespace morbex::common
