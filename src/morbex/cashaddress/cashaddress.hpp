// The CashAddr address format: a prefix naming the network, ":", and data
// in the CashAddr Base32 alphabet protected by a 40-bit BCH-code checksum
// over prefix and data together.
//
// Every function here is pure and thread-safe: it reads only its arguments
// (during the call) and constant tables, and returns records and texts that
// own their bytes. The appending forms write only to the caller's `out`,
// which no other thread may use meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::cashaddress {

/// Type numbers of the CashAddr version byte.
inline constexpr std::uint8_t P2KH = 0;  // pay to public-key hash
inline constexpr std::uint8_t P2SH = 1;  // pay to script hash

/// One CashAddr address. `Prefix` is held without the colon; `Version` is
/// the type number (0 to 31 when decoded); `Payload` is the hash, 20, 24,
/// 28, 32, 40, 48, 56 or 64 bytes long.
struct Address {
  std::string Prefix;
  std::uint8_t Version = 0;
  std::vector<std::uint8_t> Payload;

  friend bool operator==(const Address&, const Address&) = default;
};

/// The prefixes of one currency, one per network. The values below refer
/// to string literals, valid for the whole run.
struct CurrencyPrefix {
  std::string_view RegTest;
  std::string_view TestNet;
  std::string_view MainNet;
};

inline constexpr CurrencyPrefix BitcoinCash{"bchreg", "bchtest", "bitcoincash"};
inline constexpr CurrencyPrefix ECash{"ecregtest", "ectest", "ecash"};

/// The currencies whose prefixes morbex knows; the numbers index Currencies.
enum class Currency : std::uint8_t {
  BitcoinCash,  // "bitcoincash", "bchtest", "bchreg"
  ECash,        // "ecash", "ectest", "ecregtest"
};

/// A currency and its prefixes.
struct KnownCurrency {
  cashaddress::Currency Currency;
  CurrencyPrefix Prefix;
};

/// Every known currency with its prefixes, in the order the readers try
/// their main-network prefixes as the default of a text without one. The
/// one table of prefixes: the readers, the networks and types of the
/// address model, the precomputed checksum states with their upper-case
/// forms and the C interface's currency codes are derived from it.
inline constexpr std::array<KnownCurrency, 2> Currencies = {{
    {Currency::BitcoinCash, BitcoinCash},
    {Currency::ECash, ECash},
}};

// Each row is where its currency's number says.
static_assert([] {
  for (std::size_t i = 0; i < Currencies.size(); ++i) {
    if (static_cast<std::size_t>(Currencies[i].Currency) != i) return false;
  }
  return true;
}());

/// Reads a CashAddr text. A text without ":" is read with `defaultPrefix`.
/// The returned prefix is lower case. Fails, testing in this order, with
/// "text too long" (longer than MaxTextLength bytes),
/// "no viable prefix found in address" (empty prefix),
/// "cashaddress contains mixed upper and lowercase characters",
/// "invalid base32 input string", "checksum verification failed",
/// "insufficient packed data to decode" (no group before the checksum),
/// "non-zero padding" (5 or more leftover bits), or
/// "invalid size information (N != M)" (N the size the version byte names,
/// M the payload bytes present).
[[nodiscard]] MORBEX_API Result<Address> Decode(std::string_view addr,
                                                std::string_view defaultPrefix);

/// Writes `addr` as text: its prefix as stored, ":", and lower-case data.
/// Fails with "invalid address size" when the payload length is not one of
/// the eight sizes.
[[nodiscard]] MORBEX_API Result<std::string> Encode(const Address& addr);

/// Encode, appending the text to `out`; on an Error nothing is appended.
[[nodiscard]] MORBEX_API Result<void> EncodeTo(std::string& out, const Address& addr);

}  // namespace morbex::cashaddress
