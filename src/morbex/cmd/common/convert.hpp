// One address text to one named form in one call, token-aware CashAddr
// included on both sides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "morbex/address/address.hpp"
#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::common {

/// The forms an address can be converted to. The first five are the
/// members of the command's report, in its order; the numbers are stable
/// (they are also the C interface's form numbers).
enum class Form : std::uint8_t {
  ECash = 0,              // CashAddr, eCash prefix ("ecash:q…", "ecash:p…")
  BitcoinCash = 1,        // CashAddr, Bitcoin Cash prefix ("bitcoincash:q…")
  Legacy = 2,             // Base58Check, version byte 0 or 5 (111 or 196 on the test network)
  Copay = 3,              // Base58Check, version byte 28 or 40 (111 or 196 on the test network)
  Hash = 4,               // the report's hash: "0x" and upper-case digits (address::Hex)
  ECashTokens = 5,        // token-aware CashAddr, eCash prefix ("ecash:z…", "ecash:r…")
  BitcoinCashTokens = 6,  // token-aware CashAddr, Bitcoin Cash prefix ("bitcoincash:z…")
};

/// The highest form number; the forms run without gaps from 0 to it.
inline constexpr Form LastForm = Form::BitcoinCashTokens;

/// `addr` in `form`. The text is the member of GetAllFormats(addr) for the
/// first five forms, and fails exactly when GetAllFormats fails, with the
/// same Error. A `form` outside the enumeration fails with "invalid argument";
/// then come "invalid address network" (a network other than the three),
/// "invalid address type" (a type other than P2KH and P2SH), then
/// "invalid address size" (a payload CashAddr cannot hold: not 20, 24, 28,
/// 32, 40, 48, 56 or 64 bytes), whatever the form. The token-aware forms
/// are the CashAddr texts with the type numbers 2 and 3. Pure and
/// thread-safe.
[[nodiscard]] MORBEX_API Result<std::string> ConvertAddress(const address::Address& addr,
                                                            Form form);

/// `text`, in any form address::Describe reads (token-aware CashAddr
/// included), converted to `form`. The target form alone decides token
/// awareness: "bitcoincash:z…" to BitcoinCash gives "bitcoincash:q…" with
/// the same payload, and "ecash:q…" to ECashTokens gives "ecash:z…". For a
/// text that the command converts, the result is the command's member of
/// that form; for one that it refuses, the Error is the command's.
///
/// Fails with the Errors of address::Describe ("text too long",
/// "unable to decode address",
/// "unknown address type: N", "invalid address network",
/// "invalid address type"), then with those of ConvertAddress (for texts,
/// only "invalid address size", e.g. for "1Wh4bh"). Pure and thread-safe;
/// `text` is only read during the call.
[[nodiscard]] MORBEX_API Result<std::string> Convert(std::string_view text, Form form);

}  // namespace morbex::common
