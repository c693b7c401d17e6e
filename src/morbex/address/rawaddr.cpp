/*
 * Turns address text, legacy addresses and CashAddr addresses into one model of network, type and
 * payload, and turns that model back into either form or into hexadecimal text. Reading goes
 * through two lookups, one by version byte and one by prefix, which both yield a Kind that is then
 * joined with the payload. Writing goes the other way, from network and type to a prefix or
 * version byte. The internal functions borrow their bytes from the caller's Storage, while the
 * public ones return addresses that own their payload. Failures travel as Result values from the
 * lookups up to the caller.
 */
#include <algorithm>
#include <array>
#include <span>

#include "morbex/address/address.hpp"
#include "morbex/address/internal.hpp"
#include "morbex/legacy/internal.hpp"

namespace morbex::address {

namespace {

// Network and type of each legacy version byte. No byte gives the
// regression-test network.
struct VersionByte {
  std::uint8_t Byte;
  std::string_view Network;
  AddressType Type;
};
// Several bytes share one network and type, so reading loses the difference between the ordinary
// and the Copay form: a main-network Copay P2KH address read here and written by Legacy comes out
// with the ordinary P2KH byte.
constexpr std::array<VersionByte, 6> versionBytes = {{
    {legacy::P2KH, MainNet, P2KH},
    {legacy::P2SH, MainNet, P2SH},
    {legacy::P2KHCopay, MainNet, P2KH},
    {legacy::P2SHCopay, MainNet, P2SH},
    {legacy::P2KHTestnet, TestNet, P2KH},
    {legacy::P2SHTestnet, TestNet, P2SH},
}};

// The legacy version byte of each type, by form and network. The
// regression-test network, like any network but the test network, takes the
// main-network bytes.
struct LegacyBytes {
  std::uint8_t Main;
  std::uint8_t Test;
};
// Indexed directly by the address type, so the P2KH row must stay first and the P2SH row second,
// here and in copayBytes.
constexpr std::array<LegacyBytes, 2> ordinaryBytes = {{
    {legacy::P2KH, legacy::P2KHTestnet},
    {legacy::P2SH, legacy::P2SHTestnet},
}};
// The test-network bytes equal those of ordinaryBytes; the two forms differ on the main network
// alone.
constexpr std::array<LegacyBytes, 2> copayBytes = {{
    {legacy::P2KHCopay, legacy::P2KHTestnet},
    {legacy::P2SHCopay, legacy::P2SHTestnet},
}};

bool isKnownType(AddressType type) { return type == P2KH || type == P2SH; }

// Network and type, the part of an address that is not its payload.
struct Kind {
  std::string_view Network;
  AddressType Type;
};

Result<Kind> fromLegacyVersion(std::uint8_t version) {
  const auto it = std::ranges::find(versionBytes, version, &VersionByte::Byte);
  // std::to_string promotes the byte to int, so the message holds a decimal number and not a raw
  // character.
  if (it == versionBytes.end())
    return Fail(ErrorCode::UnknownAddressType, "unknown address type: " + std::to_string(version));
  return Kind{it->Network, it->Type};
}

// The prefix is judged before the type, so an address wrong in both reports the network. A
// CashAddr version is used as the address type without translation.
Result<Kind> fromCashPrefix(std::string_view prefix, std::uint8_t version) {
  const auto it = std::ranges::find(internal::cashPrefixes, prefix, &internal::CashPrefix::Prefix);
  if (it == internal::cashPrefixes.end()) return Fail(ErrorCode::InvalidAddressNetwork);
  if (!isKnownType(version)) return Fail(ErrorCode::InvalidAddressType);
  return Kind{it->Network, version};
}

// Takes the whole Result so that a lookup can be passed straight in; its error then goes out
// unchanged. The payload is borrowed, not copied.
Result<internal::Decoded> withPayload(Result<Kind> kind, std::span<const std::uint8_t> payload) {
  if (!kind) return std::unexpected(std::move(kind.error()));
  return internal::Decoded{kind->Network, kind->Type, payload};
}

}  // namespace

namespace internal {

// Legacy decoding goes first, and once it succeeds its outcome is final: an unknown version byte
// returns UnknownAddressType without a CashAddr attempt. The CashAddr decoder then runs with the
// Bitcoin Cash main-network prefix and, if that fails, with the eCash one. When all three attempts
// fail, their own errors are dropped for UnableToDecodeAddress.
Result<Decoded> newFromString(Storage& storage, std::string_view addr) {
  if (auto decoded = legacy::internal::decode(storage.Raw, addr)) {
    return withPayload(fromLegacyVersion(decoded->Version), decoded->Payload);
  }
  auto decoded = cashaddress::internal::decode(addr, cashaddress::BitcoinCash.MainNet);
  if (!decoded) decoded = cashaddress::internal::decode(addr, cashaddress::ECash.MainNet);
  if (!decoded) return Fail(ErrorCode::UnableToDecodeAddress);
  // The result has to move into the storage before its payload is viewed: the local dies on
  // return, and a span into it would dangle.
  storage.Cash = std::move(*decoded);
  return withPayload(fromCashPrefix(storage.Cash.Prefix, storage.Cash.Version),
                     storage.Cash.PayloadBytes());
}

// Hands out a view of the currency's text without copying it, so callers that keep the prefix must
// make their own string, as CashAddress does.
Result<std::string_view> cashPrefix(std::string_view network, AddressType type,
                                    const cashaddress::CurrencyPrefix& currency) {
  std::string_view prefix;
  if (network == MainNet) {
    prefix = currency.MainNet;
  } else if (network == TestNet) {
    prefix = currency.TestNet;
  } else if (network == RegTest) {
    prefix = currency.RegTest;
  } else {
    return Fail(ErrorCode::InvalidAddressNetwork);
  }
  if (!isKnownType(type)) return Fail(ErrorCode::InvalidAddressType);
  return prefix;
}

Result<std::uint8_t> legacyVersion(std::string_view network, AddressType type, bool copay) {
  // This check must come before the lookup below, because the type is the index into a table of
  // two rows; type 2 would read past its end.
  if (!isKnownType(type)) return Fail(ErrorCode::InvalidAddressType);
  const LegacyBytes& pair = (copay ? copayBytes : ordinaryBytes)[type];
  // A regression-test address takes the main-network byte, so reading its legacy form back gives
  // the main network.
  return network == TestNet ? pair.Test : pair.Main;
}

namespace {

// The two upper-case hexadecimal digits of every byte.
constexpr std::array<std::array<char, 2>, 256> makeHexPairs() {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> pairs{};
  // The high four bits give the first digit and the low four the second: 0xA3 becomes 'A' (10),
  // then '3'.
  for (std::size_t b = 0; b < pairs.size(); ++b) pairs[b] = {digits[b >> 4], digits[b & 0x0F]};
  return pairs;
}
constexpr auto hexPairs = makeHexPairs();
static_assert(hexPairs[0x0A][0] == '0' && hexPairs[0x0A][1] == 'A' && hexPairs[0xF1][0] == 'F');

}  // namespace

// Writes the payload as a number: leading zero bytes vanish, but each byte that remains keeps both
// digits. {0x00, 0x0A, 0xF1} gives "0x0AF1"; an empty or all-zero payload gives "0x00".
void hexTo(std::string& out, std::span<const std::uint8_t> payload) {
  const auto first = std::ranges::find_if(payload, [](std::uint8_t b) { return b != 0; });
  if (first == payload.end()) {
    out.append("0x00");
    return;
  }
  const auto number = payload.subspan(static_cast<std::size_t>(first - payload.begin()));
  const std::size_t at = out.size();
  // Grows the string once, by two characters for "0x" and two per byte, and leaves earlier content
  // in place. The write pointer is taken only afterwards, since resizing may move the buffer.
  out.resize(at + 2 + 2 * number.size());
  char* next = out.data() + at;
  *next++ = '0';
  *next++ = 'x';
  for (const std::uint8_t b : number) next = std::ranges::copy(hexPairs[b], next).out;
}

}  // namespace internal

Result<Address> NewFromString(std::string_view addr) {
  internal::Storage storage;
  auto decoded = internal::newFromString(storage, addr);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  // The payload is copied because the decoded span may point into the local storage, which ends
  // with this call.
  return Address{NetworkType(decoded->Network),
                 decoded->Version,
                 {decoded->Payload.begin(), decoded->Payload.end()}};
}

// Taken by value so that a caller's temporary gives up its payload without a copy; the payload is
// moved only after the version byte is recognized.
Result<Address> NewFromLegacy(legacy::Address addr) {
  auto kind = fromLegacyVersion(addr.Version);
  if (!kind) return std::unexpected(std::move(kind.error()));
  return Address{NetworkType(kind->Network), kind->Type, std::move(addr.Payload)};
}

Result<Address> NewFromCashAddress(cashaddress::Address addr) {
  auto kind = fromCashPrefix(addr.Prefix, addr.Version);
  if (!kind) return std::unexpected(std::move(kind.error()));
  return Address{NetworkType(kind->Network), kind->Type, std::move(addr.Payload)};
}

Result<cashaddress::Address> CashAddress(const Address& addr,
                                         const cashaddress::CurrencyPrefix& currency) {
  auto prefix = internal::cashPrefix(addr.Network, addr.Version, currency);
  if (!prefix) return std::unexpected(std::move(prefix.error()));
  // The address types are the CashAddr type numbers.
  return cashaddress::Address{std::string(*prefix), addr.Version, addr.Payload};
}

Result<cashaddress::Address> BitcoinCashAddress(const Address& addr) {
  return CashAddress(addr, cashaddress::BitcoinCash);
}

Result<cashaddress::Address> ECashAddress(const Address& addr) {
  return CashAddress(addr, cashaddress::ECash);
}

Result<legacy::Address> Legacy(const Address& addr) {
  auto version = internal::legacyVersion(addr.Network, addr.Version, false);
  if (!version) return std::unexpected(std::move(version.error()));
  return legacy::Address{*version, addr.Payload};
}

// For a test-network address the result equals that of Legacy.
Result<legacy::Address> Copay(const Address& addr) {
  auto version = internal::legacyVersion(addr.Network, addr.Version, true);
  if (!version) return std::unexpected(std::move(version.error()));
  return legacy::Address{*version, addr.Payload};
}

std::string Hex(const Address& addr) {
  std::string out;
  internal::hexTo(out, addr.Payload);
  return out;
}

}  // namespace morbex::address
