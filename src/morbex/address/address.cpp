#include "morbex/address/address.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/checksum.hpp"
#include "morbex/legacy/internal.hpp"
#include "morbex/platform/bytes.hpp"
#include "morbex/platform/hex.hpp"

namespace morbex::address {

namespace {

// Network and type of each legacy version byte. No byte gives the
// regression-test network.
struct VersionByte {
  std::uint8_t Byte;
  std::string_view Network;
  AddressType Type;
};
constexpr std::array<VersionByte, 6> versionBytes = {{
    {legacy::P2KH, MainNet, P2KH},
    {legacy::P2SH, MainNet, P2SH},
    {legacy::P2KHCopay, MainNet, P2KH},
    {legacy::P2SHCopay, MainNet, P2SH},
    {legacy::P2KHTestnet, TestNet, P2KH},
    {legacy::P2SHTestnet, TestNet, P2SH},
}};

// Network and type, the part of an address that is not its payload.
struct Kind {
  std::string_view Network;
  AddressType Type;
};

// The row of a legacy version byte, or the table's end.
auto findVersionByte(std::uint8_t version) {
  return std::ranges::find(versionBytes, version, &VersionByte::Byte);
}

std::unexpected<Error> unknownVersion(std::uint8_t version) {
  return Fail(ErrorCode::UnknownAddressType, ": " + std::to_string(version));
}

Result<Kind> fromLegacyVersion(std::uint8_t version) {
  const auto it = findVersionByte(version);
  if (it == versionBytes.end()) return unknownVersion(version);
  return Kind{it->Network, it->Type};
}

// The row of a CashAddr prefix and the code of the first test that fails:
// a known prefix, then a known type.
std::expected<const internal::CashPrefix*, ErrorCode> findCashKind(std::string_view prefix,
                                                                   std::uint8_t version) {
  const auto known = internal::findCashPrefix(prefix);
  if (known == internal::cashPrefixes.end()) {
    return std::unexpected(ErrorCode::InvalidAddressNetwork);
  }
  if (!internal::isKnownType(version)) return std::unexpected(ErrorCode::InvalidAddressType);
  return &*known;
}

// The same for a decoded text, whose prefix's row the decoder found.
std::expected<const internal::CashPrefix*, ErrorCode> findCashKind(
    const cashaddress::internal::Decoded& decoded) {
  if (!decoded.PrefixRow) return std::unexpected(ErrorCode::InvalidAddressNetwork);
  if (!internal::isKnownType(decoded.Version)) {
    return std::unexpected(ErrorCode::InvalidAddressType);
  }
  return &internal::cashPrefixes[*decoded.PrefixRow];
}

// The decoder's rows are those of the model's prefixes.
static_assert([] {
  for (std::size_t row = 0; row < internal::cashPrefixes.size(); ++row) {
    if (internal::cashPrefixes[row].Prefix != cashaddress::internal::lowerCasePrefixes[row]) {
      return false;
    }
  }
  return internal::cashPrefixes.size() == cashaddress::internal::lowerCasePrefixes.size();
}());

Result<Kind> fromCashPrefix(std::string_view prefix, std::uint8_t version) {
  const auto known = findCashKind(prefix, version);
  if (!known) return Fail(known.error());
  return Kind{(*known)->Network, version};
}

// The version byte of the other legacy form of the address whose legacy
// text has version byte `version`, where that is one of the six and the
// other form's byte differs (not on the test network).
std::optional<std::uint8_t> otherLegacyVersion(std::uint8_t version) {
  const auto it = findVersionByte(version);
  if (it == versionBytes.end()) return std::nullopt;
  const auto ordinary = internal::legacyVersion(it->Network, it->Type, false);
  const auto copay = internal::legacyVersion(it->Network, it->Type, true);
  if (!ordinary || !copay || *ordinary == *copay) return std::nullopt;
  return version == *ordinary ? *copay : *ordinary;
}

// The record of an address, made where the result lies: its fields are
// set one by one, never copied as a whole from a record in between.
Result<internal::Decoded> decodedOf(std::string_view network, AddressType type,
                                    std::span<const std::uint8_t> payload) {
  Result<internal::Decoded> made(std::in_place);
  made->Network = network;
  made->Version = type;
  made->Payload = payload;
  return made;
}

// The record of a legacy text whose checksum matched, with the other
// legacy form's version byte and checksum where they were hashed.
Result<internal::Decoded> legacyDecoded(std::string_view addr,
                                        const legacy::internal::Decoded& decoded,
                                        std::optional<std::uint8_t> other,
                                        const legacy::internal::Checksum& otherChecksum) {
  const auto known = findVersionByte(decoded.Version);
  if (known == versionBytes.end()) return unknownVersion(decoded.Version);
  auto made = decodedOf(known->Network, known->Type, decoded.Payload);
  made->Text = addr;
  made->TextVersion = decoded.Version;
  made->OtherVersion = other;
  made->OtherChecksum = otherChecksum;
  return made;
}

Address withPayload(const Kind& kind, std::vector<std::uint8_t> payload) {
  return Address{NetworkType(kind.Network), kind.Type, std::move(payload)};
}

}  // namespace

namespace internal {

std::optional<LegacyRead> readLegacy(Storage& storage, std::string_view addr) {
  // ":" is no Base58 symbol: a text with a colon fails the legacy decoder,
  // which need not be tried.
  if (platform::FindByte(addr, ':') != std::string_view::npos) return std::nullopt;
  const auto raw = legacy::internal::read(storage.Raw, addr);
  if (!raw) return std::nullopt;
  return LegacyRead{*raw, otherLegacyVersion(raw->front())};
}

Result<Decoded> newFromString(Storage& storage, std::string_view addr, OtherChecksum withOther) {
  // Only the last failure's message is given: the decoders' own are not
  // made.
  if (const auto read = readLegacy(storage, addr)) {
    // The checksum of the other legacy form is hashed beside the text's
    // own: that form is in every report of the address.
    const std::optional<std::uint8_t> other =
        withOther == OtherChecksum::Hash ? read->Other : std::nullopt;
    legacy::internal::Checksum otherChecksum{};
    const auto decoded = other ? legacy::internal::verifyBeside(read->Raw, *other, otherChecksum)
                               : legacy::internal::verify(read->Raw);
    if (decoded) return legacyDecoded(addr, *decoded, other, otherChecksum);
  }
  return newFromCashAddr(storage, addr);
}

Result<Decoded> newFromCashAddr(Storage& storage, std::string_view addr) {
  // The main-network prefixes of the currencies are the defaults, in turn.
  for (const cashaddress::KnownCurrency& currency : cashaddress::Currencies) {
    if (!cashaddress::internal::decodeInto(storage.Cash, addr, currency.Prefix.MainNet)) continue;
    const auto known = findCashKind(storage.Cash);
    if (!known) return Fail(known.error());
    auto made = decodedOf((*known)->Network, storage.Cash.Version, storage.Cash.PayloadBytes());
    if (storage.Cash.Canonical) made->CashText = addr;
    return made;
  }
  return Fail(ErrorCode::UnableToDecodeAddress);
}

std::optional<Result<Decoded>> finishLegacy(std::string_view addr, const LegacyRead& read,
                                            const platform::Digest& own,
                                            const platform::Digest& other) {
  const auto decoded = legacy::internal::verifyWith(read.Raw, own);
  if (!decoded) return std::nullopt;
  legacy::internal::Checksum otherChecksum{};
  if (read.Other) std::copy_n(other.begin(), otherChecksum.size(), otherChecksum.begin());
  return legacyDecoded(addr, *decoded, read.Other, otherChecksum);
}

Result<std::string_view> cashPrefix(std::string_view network, AddressType type,
                                    const cashaddress::CurrencyPrefix& currency) {
  const auto prefix = cashPrefixOn(findNetwork(network), type, currency);
  if (!prefix) return Fail(prefix.error());
  return *prefix;
}

Result<std::uint8_t> legacyVersion(std::string_view network, AddressType type, bool copay) {
  const auto version = legacyVersionOn(findNetwork(network), type, copay);
  if (!version) return Fail(version.error());
  return *version;
}

bool isLegacyVersion(std::uint8_t version) noexcept {
  return std::ranges::find(versionBytes, version, &VersionByte::Byte) != versionBytes.end();
}

// Leading zero bytes are dropped whole, so 00 05 00 becomes "0x0500", and an empty or all-zero
// payload becomes "0x00". The payload length therefore cannot be recovered from the text.
void hexTo(std::string& out, std::span<const std::uint8_t> payload) {
  const auto first = std::ranges::find_if(payload, [](std::uint8_t b) { return b != 0; });
  if (first == payload.end()) {
    out.append("0x00");
    return;
  }
  out.append("0x");
  platform::AppendHexBytes(out, payload.subspan(static_cast<std::size_t>(first - payload.begin())),
                           platform::HexCase::Upper);
}

}  // namespace internal

Result<Address> NewFromString(std::string_view addr) {
  // The length limit is applied here, before any decoding; internal::newFromString does not apply
  // it.
  if (addr.size() > MaxTextLength) return Fail(ErrorCode::TextTooLong);
  internal::Storage storage;
  return Then(internal::newFromString(storage, addr), [](const internal::Decoded& decoded) {
    // The payload is copied into a vector because storage is local and ends with this call.
    return Address{NetworkType(decoded.Network),
                   decoded.Version,
                   {decoded.Payload.begin(), decoded.Payload.end()}};
  });
}

Result<Address> NewFromLegacy(legacy::Address addr) {
  return Then(fromLegacyVersion(addr.Version),
              [&](const Kind& kind) { return withPayload(kind, std::move(addr.Payload)); });
}

Result<Address> NewFromCashAddress(cashaddress::Address addr) {
  return Then(fromCashPrefix(addr.Prefix, addr.Version),
              [&](const Kind& kind) { return withPayload(kind, std::move(addr.Payload)); });
}

Result<cashaddress::Address> CashAddress(const Address& addr,
                                         const cashaddress::CurrencyPrefix& currency) {
  // The address types are the CashAddr type numbers.
  return Then(internal::cashPrefix(addr.Network, addr.Version, currency),
              [&](std::string_view prefix) {
                return cashaddress::Address{std::string(prefix), addr.Version, addr.Payload};
              });
}

Result<cashaddress::Address> BitcoinCashAddress(const Address& addr) {
  return CashAddress(addr, cashaddress::BitcoinCash);
}

Result<cashaddress::Address> ECashAddress(const Address& addr) {
  return CashAddress(addr, cashaddress::ECash);
}

Result<legacy::Address> Legacy(const Address& addr) {
  return Then(internal::legacyVersion(addr.Network, addr.Version, false),
              [&](std::uint8_t version) {
                return legacy::Address{version, addr.Payload};
              });
}

// On the test network this gives the same version bytes as Legacy. A main-network Copay byte reads
// back as plain P2KH or P2SH, so the record does not remember the Copay form.
Result<legacy::Address> Copay(const Address& addr) {
  return Then(internal::legacyVersion(addr.Network, addr.Version, true), [&](std::uint8_t version) {
    return legacy::Address{version, addr.Payload};
  });
}

std::string Hex(const Address& addr) {
  std::string out;
  internal::hexTo(out, addr.Payload);
  return out;
}

}  // namespace morbex::address
