#include <algorithm>
#include <array>
#include <span>

#include "morbex/address/address.hpp"

namespace morbex::address {

namespace {

// Every CashAddr prefix and its network, in the order they are tried.
struct PrefixNetwork {
  std::string_view Prefix;
  std::string_view Network;
};
constexpr std::array<PrefixNetwork, 6> prefixNetworks = {{
    {cashaddress::BitcoinCash.MainNet, MainNet},
    {cashaddress::ECash.MainNet, MainNet},
    {cashaddress::BitcoinCash.TestNet, TestNet},
    {cashaddress::ECash.TestNet, TestNet},
    {cashaddress::BitcoinCash.RegTest, RegTest},
    {cashaddress::ECash.RegTest, RegTest},
}};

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

// The legacy version byte of each type, by form and network. The
// regression-test network, like any network but the test network, takes the
// main-network bytes.
struct LegacyBytes {
  std::uint8_t Main;
  std::uint8_t Test;
};
constexpr std::array<LegacyBytes, 2> ordinaryBytes = {{
    {legacy::P2KH, legacy::P2KHTestnet},
    {legacy::P2SH, legacy::P2SHTestnet},
}};
constexpr std::array<LegacyBytes, 2> copayBytes = {{
    {legacy::P2KHCopay, legacy::P2KHTestnet},
    {legacy::P2SHCopay, legacy::P2SHTestnet},
}};

bool isKnownType(AddressType type) { return type == P2KH || type == P2SH; }

Result<legacy::Address> toLegacy(const Address& addr, const std::array<LegacyBytes, 2>& bytes) {
  if (!isKnownType(addr.Version)) return Fail(ErrorCode::InvalidAddressType);
  const LegacyBytes& pair = bytes[addr.Version];
  return legacy::Address{addr.Network == TestNet ? pair.Test : pair.Main, addr.Payload};
}

}  // namespace

Result<Address> NewFromString(std::string_view addr) {
  if (auto decoded = legacy::Decode(addr)) return NewFromLegacy(std::move(*decoded));
  if (auto decoded = cashaddress::Decode(addr, cashaddress::BitcoinCash.MainNet)) {
    return NewFromCashAddress(std::move(*decoded));
  }
  if (auto decoded = cashaddress::Decode(addr, cashaddress::ECash.MainNet)) {
    return NewFromCashAddress(std::move(*decoded));
  }
  return Fail(ErrorCode::UnableToDecodeAddress);
}

Result<Address> NewFromLegacy(legacy::Address addr) {
  const auto it = std::ranges::find(versionBytes, addr.Version, &VersionByte::Byte);
  if (it == versionBytes.end()) {
    return Fail(ErrorCode::UnknownAddressType,
                "unknown address type: " + std::to_string(addr.Version));
  }
  return Address{NetworkType(it->Network), it->Type, std::move(addr.Payload)};
}

Result<Address> NewFromCashAddress(cashaddress::Address addr) {
  const auto it =
      std::ranges::find(prefixNetworks, std::string_view(addr.Prefix), &PrefixNetwork::Prefix);
  if (it == prefixNetworks.end()) return Fail(ErrorCode::InvalidAddressNetwork);
  if (!isKnownType(addr.Version)) return Fail(ErrorCode::InvalidAddressType);
  return Address{NetworkType(it->Network), addr.Version, std::move(addr.Payload)};
}

Result<cashaddress::Address> CashAddress(const Address& addr,
                                         const cashaddress::CurrencyPrefix& currency) {
  std::string_view prefix;
  if (addr.Network == MainNet) {
    prefix = currency.MainNet;
  } else if (addr.Network == TestNet) {
    prefix = currency.TestNet;
  } else if (addr.Network == RegTest) {
    prefix = currency.RegTest;
  } else {
    return Fail(ErrorCode::InvalidAddressNetwork);
  }
  if (!isKnownType(addr.Version)) return Fail(ErrorCode::InvalidAddressType);
  // The address types are the CashAddr type numbers.
  return cashaddress::Address{std::string(prefix), addr.Version, addr.Payload};
}

Result<cashaddress::Address> BitcoinCashAddress(const Address& addr) {
  return CashAddress(addr, cashaddress::BitcoinCash);
}

Result<cashaddress::Address> ECashAddress(const Address& addr) {
  return CashAddress(addr, cashaddress::ECash);
}

Result<legacy::Address> Legacy(const Address& addr) { return toLegacy(addr, ordinaryBytes); }

Result<legacy::Address> Copay(const Address& addr) { return toLegacy(addr, copayBytes); }

std::string Hex(const Address& addr) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  const auto first = std::ranges::find_if(addr.Payload, [](std::uint8_t b) { return b != 0; });
  if (first == addr.Payload.end()) return "0x00";
  const std::span<const std::uint8_t> number(first, addr.Payload.end());
  std::string out(2 + 2 * number.size(), '0');
  out[1] = 'x';
  for (std::size_t i = 0; i < number.size(); ++i) {
    out[2 + 2 * i] = digits[number[i] >> 4];
    out[3 + 2 * i] = digits[number[i] & 0x0F];
  }
  return out;
}

}  // namespace morbex::address
