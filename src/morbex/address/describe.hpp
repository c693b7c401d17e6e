// What an address text is: its form, its currency and prefix, its case, its
// network, its type (the token-aware CashAddr types included) and its
// payload, read in one call; and the validity test built on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::address {

/// CashAddr type numbers of the token-aware addresses (CashTokens): the
/// same hashes as P2KH and P2SH, written "z…" and "r…", for wallets that
/// accept tokens.
inline constexpr std::uint8_t TokenP2KH = 2;  // token-aware public-key hash
inline constexpr std::uint8_t TokenP2SH = 3;  // token-aware script hash

/// The text form an address was written in. A test-network legacy text is
/// `Legacy`: its version bytes (111, 196) are the same in the Copay form.
enum class TextForm : std::uint8_t {
  CashAddr,  // prefix (or none), ":", Base32 data
  Legacy,    // Base58Check with the version byte 0, 5, 111 or 196
  Copay,     // Base58Check with the Copay version byte 28 or 40
};

/// One text, taken apart. The record owns its fields; nothing in it refers
/// to the text it was read from.
struct Description {
  TextForm Form = TextForm::CashAddr;
  /// The CashAddr prefix exactly as written, in its case; absent when the
  /// text has none (the currency then says which default prefix fitted)
  /// and for the legacy forms.
  std::optional<std::string> Prefix;
  /// The currency of a CashAddr text; absent for the legacy forms, which
  /// both currencies share.
  std::optional<address::Currency> Currency;
  /// Whether the CashAddr text was written in upper case. Legacy texts have
  /// no case of their own (their letters are digits), so this is false.
  bool UpperCase = false;
  /// "bitcoincash", "bchtest" or "bchreg", as in Address.
  NetworkType Network;
  /// The CashAddr type number: P2KH, P2SH, TokenP2KH or TokenP2SH.
  std::uint8_t Type = P2KH;
  /// The hash, every byte as decoded: 20 to 64 bytes for CashAddr, any
  /// length (none included) for the legacy forms.
  std::vector<std::uint8_t> Payload;

  friend bool operator==(const Description&, const Description&) = default;
};

/// Reads any supported text, in the order NewFromString tries it:
/// Base58Check first, then CashAddr with the default prefix "bitcoincash",
/// then with "ecash"; the first decoder that succeeds decides. It accepts
/// every text NewFromString accepts, with the same network, type and
/// payload, and also the token-aware CashAddr types 2 and 3, which
/// NewFromString refuses.
///
/// Fails with "text too long" for a text longer than MaxTextLength bytes;
/// with "unable to decode address" when no decoder reads the text;
/// with "unknown address type: N" for a Base58Check text whose version byte
/// N is none of the six; with "invalid address network" for a CashAddr text
/// whose checksum verifies over a prefix other than the six; with
/// "invalid address type" for a CashAddr type number above 3.
///
/// Pure and thread-safe; `text` is only read during the call.
[[nodiscard]] MORBEX_API Result<Description> Describe(std::string_view text);

/// The longest text that can be an address the command converts, in
/// bytes: a CashAddr text with a 64-byte payload (112 data symbols) after
/// "bitcoincash:" with both of its "i"s written "İ" (U+0130, two bytes,
/// whose simple lower-case mapping is "i"). The longest Base58Check text of
/// a 64-byte payload has 95 characters.
inline constexpr std::size_t MaxAddressTextLength = 126;

/// Whether the morbex command converts `text`: Describe reads it as P2KH
/// or P2SH (not token-aware, which the command refuses) and its payload has
/// a CashAddr size (20, 24, 28, 32, 40, 48, 56 or 64 bytes), so that all
/// five forms of the report exist. "1Wh4bh" (an empty payload) is not
/// valid. A text longer than MaxAddressTextLength is false at once; every
/// shorter one is decoded in storage on the stack, so the answer needs no
/// allocation and cannot be changed by memory running out. Never fails;
/// pure and thread-safe.
[[nodiscard]] MORBEX_API bool IsValid(std::string_view text);

/// Whether `type` is one of the token-aware CashAddr types 2 and 3.
[[nodiscard]] constexpr bool IsTokenAware(std::uint8_t type) noexcept {
  return type == TokenP2KH || type == TokenP2SH;
}

/// The address of a description, for the conversions of address.hpp: its
/// network and payload, and its type without the token awareness (2 gives
/// P2KH, 3 gives P2SH). The second form takes over the network and payload
/// of a description the caller is done with. Pure and thread-safe.
[[nodiscard]] MORBEX_API Address ToAddress(const Description& description);
[[nodiscard]] MORBEX_API Address ToAddress(Description&& description);

}  // namespace morbex::address
