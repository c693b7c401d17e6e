#include "morbex/address/describe.hpp"

#include <algorithm>

#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/internal.hpp"

namespace morbex::address {

namespace {

Result<Description> fromLegacy(legacy::Address record) {
  const bool copay = record.Version == legacy::P2KHCopay || record.Version == legacy::P2SHCopay;
  return Then(NewFromLegacy(std::move(record)), [copay](Address addr) {
    return Description{copay ? TextForm::Copay : TextForm::Legacy,
                       std::nullopt,
                       std::nullopt,
                       false,
                       std::move(addr.Network),
                       addr.Version,
                       std::move(addr.Payload)};
  });
}

// The codec has checked the case (no mixed case) and returned the prefix in
// lower case; the text keeps the prefix as written. Its first character is
// a letter: that of one of the six prefixes, or, without a prefix, the
// first data symbol, which spells the type (q, p, z or r for 0 to 3). So
// it alone tells the case of the whole text.
Result<Description> fromCashAddr(std::string_view text, cashaddress::Address record) {
  const auto* known = internal::findCashPrefix(record.Prefix);
  if (known == internal::cashPrefixes.end()) return Fail(ErrorCode::InvalidAddressNetwork);
  if (record.Version > TokenP2SH) return Fail(ErrorCode::InvalidAddressType);

  // With a colon in the text the codec took the prefix before it, so the
  // text begins with the prefix in its own case and a colon.
  const std::size_t size = record.Prefix.size();
  std::optional<std::string> prefix;
  if (text.size() > size && text[size] == ':') prefix.emplace(text.substr(0, size));
  const bool upper = text.front() >= 'A' && text.front() <= 'Z';
  return Result<Description>(std::in_place, TextForm::CashAddr, std::move(prefix), known->Currency,
                             upper, NetworkType(known->Network), record.Version,
                             std::move(record.Payload));
}

}  // namespace

Result<Description> Describe(std::string_view text) {
  // ":" is no Base58 symbol: a text with a colon fails the legacy decoder,
  // which need not be tried.
  const bool colon = text.find(':') != std::string_view::npos;
  if (!colon) {
    if (auto decoded = legacy::Decode(text)) return fromLegacy(std::move(*decoded));
  }
  // The main-network prefixes of the currencies are the defaults, in turn.
  for (const cashaddress::KnownCurrency& currency : cashaddress::Currencies) {
    if (auto decoded = cashaddress::Decode(text, currency.Prefix.MainNet)) {
      return fromCashAddr(text, std::move(*decoded));
    }
  }
  return Fail(ErrorCode::UnableToDecodeAddress);
}

bool IsValid(std::string_view text) {
  const auto description = Describe(text);
  // The report needs a payload size that a CashAddr text can hold.
  return description && !IsTokenAware(description->Type) &&
         cashaddress::internal::isPayloadSize(description->Payload.size());
}

// A token-aware type number is the plain one with bit 1 set.
Address ToAddress(const Description& description) {
  return Address{description.Network, static_cast<AddressType>(description.Type & 1U),
                 description.Payload};
}

// The members are moved out one by one; the rest of the record is left.
// NOLINTNEXTLINE(cppcoreguidelines-rvalue-reference-param-not-moved)
Address ToAddress(Description&& description) {
  return Address{std::move(description.Network), static_cast<AddressType>(description.Type & 1U),
                 std::move(description.Payload)};
}

}  // namespace morbex::address
