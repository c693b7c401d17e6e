// The morbex library for C++17 and later: a header-only layer over the C
// interface <morbex/morbex.h>, with std::string, std::string_view and
// std::vector<unsigned char> values and exceptions for failures.
//
//   #include <morbex/stable.hpp>     (link with the shared library: -lmorbex,
//                                     or the CMake target morbex::shared)
//
//   morbex::stable::GetAllFormats("ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se").Legacy
//     == "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"
//
// It stands on the C ABI alone, so a program built with it keeps working
// with every libmorbex.so of the same soname, whatever compiler built
// either. (The C++23 interface, <morbex/morbex.hpp>, is source-compatible
// only and comes as a static library.) Every function is thread-safe;
// every failure throws morbex::stable::Error with the library's code and
// its exact message.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/morbex.h"

namespace morbex::stable {

/// The version of the loaded library, "MAJOR.MINOR.PATCH"; the headers'
/// own is MORBEX_VERSION_TEXT.
inline std::string Version() { return morbex_version(); }

/// A failure of the library: its code (MORBEX_ERROR_...) and, as what(),
/// its message exactly as the morbex command prints it.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  [[nodiscard]] int code() const noexcept { return code_; }

 private:
  int code_;
};

/// The fixed message of an error code, as morbex_error_text gives it.
inline std::string ErrorText(int code) { return morbex_error_text(code); }

/// The forms an address is written in; the C numbers.
enum class Form : int {  // NOLINT(performance-enum-size): the C numbers are ints
  ECash = MORBEX_FORM_ECASH,
  BitcoinCash = MORBEX_FORM_BITCOINCASH,
  Legacy = MORBEX_FORM_LEGACY,
  Copay = MORBEX_FORM_COPAY,
  Hash = MORBEX_FORM_HASH,
  ECashTokens = MORBEX_FORM_ECASH_TOKENS,
  BitcoinCashTokens = MORBEX_FORM_BITCOINCASH_TOKENS,
};

/// The networks; each currency names them with its own prefixes.
enum class Network : int {  // NOLINT(performance-enum-size): the C numbers are ints
  Main = MORBEX_NETWORK_MAIN,
  Test = MORBEX_NETWORK_TEST,
  Regtest = MORBEX_NETWORK_REGTEST,
};

/// The form a text was written in.
enum class TextForm : int {  // NOLINT(performance-enum-size): the C numbers are ints
  CashAddr = MORBEX_TEXT_CASHADDR,
  Legacy = MORBEX_TEXT_LEGACY,
  Copay = MORBEX_TEXT_COPAY,
};

/// The currency of a CashAddr text.
enum class Currency : int {  // NOLINT(performance-enum-size): the C numbers are ints
  BitcoinCash = MORBEX_CURRENCY_BITCOINCASH,
  ECash = MORBEX_CURRENCY_ECASH,
};

/// The longest text any function reads; a longer one throws Error with
/// MORBEX_ERROR_TEXT_TOO_LONG (IsValid gives false). See <morbex/morbex.h>.
inline constexpr std::size_t MaxTextLength = MORBEX_MAX_TEXT_LENGTH;
/// The longest text that can be an address.
inline constexpr std::size_t MaxAddressTextLength = MORBEX_MAX_ADDRESS_TEXT_LENGTH;

/// CashAddr type numbers.
inline constexpr int P2KH = MORBEX_TYPE_P2KH;
inline constexpr int P2SH = MORBEX_TYPE_P2SH;
inline constexpr int TokenP2KH = MORBEX_TYPE_TOKEN_P2KH;
inline constexpr int TokenP2SH = MORBEX_TYPE_TOKEN_P2SH;

/// What a text is.
struct Description {
  stable::TextForm Form = stable::TextForm::CashAddr;
  /// The CashAddr prefix as written, in its case; absent when the text has
  /// none and for the legacy forms.
  std::optional<std::string> Prefix;
  /// The currency of a CashAddr text; absent for the legacy forms, which
  /// both currencies share.
  std::optional<stable::Currency> Currency;
  bool UpperCase = false;
  stable::Network Network = stable::Network::Main;
  /// P2KH, P2SH, TokenP2KH or TokenP2SH.
  int Type = P2KH;
  std::vector<unsigned char> Payload;
};

/// The five forms of the command's report, in its order.
struct Formats {
  std::string ECashAddr;
  std::string BitcoinCashAddr;
  std::string Legacy;
  std::string Copay;
  std::string Hash;
};

/// One text's report from GetAllFormatsMany: Code 0 and the five forms, or
/// the error code and its message.
struct FormatsResult {
  int Code = MORBEX_OK;
  std::string Message;
  Formats Forms;
};

/// A CashAddr text with any prefix, taken apart.
struct CashAddr {
  std::string Prefix;  // lower case, without the ":"
  int Type = P2KH;     // 0 to 31
  std::vector<unsigned char> Payload;
};

namespace detail {

/// Throws the Error of a failed call.
inline void check(int code) {
  if (code != MORBEX_OK) throw Error(code, morbex_last_error_message());
}

/// The text of a call that writes one into a buffer of MORBEX_TEXT_SIZE.
template <typename Call>
std::string text(const Call& call) {
  char out[MORBEX_TEXT_SIZE];  // NOLINT(*-avoid-c-arrays): the C buffer
  check(call(&out[0], sizeof out));
  return {&out[0]};
}

inline Formats formats(const morbex_formats& f) {
  return {&f.ecashaddr[0], &f.bitcoincashaddr[0], &f.legacy[0], &f.copay[0], &f.hash[0]};
}

}  // namespace detail

/// What `text` is: any form the library reads, token-aware CashAddr
/// included.
inline Description Describe(std::string_view text) {
  morbex_description d{};
  detail::check(morbex_describe(text.data(), text.size(), &d));
  Description out;
  out.Form = static_cast<TextForm>(d.form);
  if (d.has_prefix != 0) out.Prefix = std::string(&d.prefix[0]);
  if (d.currency != MORBEX_CURRENCY_NONE) out.Currency = static_cast<Currency>(d.currency);
  out.UpperCase = d.upper_case != 0;
  out.Network = static_cast<Network>(d.network);
  out.Type = d.type;
  out.Payload.assign(&d.payload[0], &d.payload[0] + d.payload_size);
  return out;
}

/// Whether the morbex command converts `text`. Never throws: false at
/// once for a text longer than MaxAddressTextLength, and no allocation for
/// a shorter one.
inline bool IsValid(std::string_view text) noexcept {
  return morbex_is_valid(text.data(), text.size()) == 1;
}

/// `text` written in `form`.
inline std::string Convert(std::string_view text, Form form) {
  return detail::text([&](char* out, std::size_t size) {
    return morbex_convert(text.data(), text.size(), static_cast<int>(form), out, size);
  });
}

/// The command's report for `text`: its five forms.
inline Formats GetAllFormats(std::string_view text) {
  morbex_formats f;
  const int code = morbex_get_all_formats(text.data(), text.size(), &f);
  if (code != MORBEX_OK) throw Error(code, &f.message[0]);
  return detail::formats(f);
}

/// The command's report for each of `texts`, in one call of the library.
/// A text that fails does not throw: its result holds the code and message.
inline std::vector<FormatsResult> GetAllFormatsMany(const std::vector<std::string_view>& texts) {
  std::vector<const char*> pointers;
  std::vector<std::size_t> lengths;
  pointers.reserve(texts.size());
  lengths.reserve(texts.size());
  for (const std::string_view text : texts) {
    pointers.push_back(text.data());
    lengths.push_back(text.size());
  }
  // The packed call: a text's six fields, each with its NUL byte, back to
  // back; MORBEX_JOINED_SIZE bytes a text always suffice.
  std::vector<char> joined(texts.size() * MORBEX_JOINED_SIZE);
  std::vector<int> codes(texts.size());
  std::size_t used = 0;
  detail::check(morbex_get_all_formats_joined(pointers.data(), lengths.data(), texts.size(),
                                              joined.data(), joined.size(), &used, codes.data()));
  std::vector<FormatsResult> out(texts.size());
  const char* field = joined.data();
  const auto next = [&field] {
    std::string text(field);
    field += text.size() + 1;
    return text;
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out[i].Code = codes[i];
    Formats& f = out[i].Forms;
    f.ECashAddr = next();
    f.BitcoinCashAddr = next();
    f.Legacy = next();
    f.Copay = next();
    f.Hash = next();
    out[i].Message = next();
  }
  return out;
}

/// The same for texts held as strings.
inline std::vector<FormatsResult> GetAllFormatsMany(const std::vector<std::string>& texts) {
  return GetAllFormatsMany(std::vector<std::string_view>(texts.begin(), texts.end()));
}

/// Every payload byte of `text` as two lower-case hexadecimal digits.
inline std::string PayloadHex(std::string_view text) {
  // A legacy payload may be of any length, and has fewer bytes than its
  // text has characters.
  std::string out(std::max<std::size_t>(MORBEX_PAYLOAD_HEX_SIZE, 2 * text.size() + 1), '\0');
  detail::check(morbex_payload_hex(text.data(), text.size(), out.data(), out.size()));
  out.resize(std::char_traits<char>::length(out.data()));
  return out;
}

/// The locking bytecode that pays to `text`.
inline std::vector<unsigned char> LockingBytecode(std::string_view text) {
  std::vector<unsigned char> out(MORBEX_BYTECODE_SIZE);
  std::size_t length = 0;
  detail::check(morbex_locking_bytecode(text.data(), text.size(), out.data(), out.size(), &length));
  out.resize(length);
  return out;
}

/// The address that `bytecode` pays to, on `network`, written in `form`.
inline std::string FromLockingBytecode(const std::vector<unsigned char>& bytecode,
                                       Network network = Network::Main, Form form = Form::ECash) {
  return detail::text([&](char* out, std::size_t size) {
    return morbex_from_locking_bytecode(bytecode.data(), bytecode.size(), static_cast<int>(network),
                                        static_cast<int>(form), out, size);
  });
}

/// The Electrum-protocol script hash of `text`: 64 hexadecimal digits.
inline std::string ElectrumScriptHash(std::string_view text) {
  return detail::text([&](char* out, std::size_t size) {
    return morbex_electrum_script_hash(text.data(), text.size(), out, size);
  });
}

/// The address of type `type` (P2KH or P2SH) and hash `payload` on
/// `network`, written in `form`.
inline std::string Encode(int type, const std::vector<unsigned char>& payload,
                          Network network = Network::Main, Form form = Form::ECash) {
  return detail::text([&](char* out, std::size_t size) {
    return morbex_encode(type, payload.data(), payload.size(), static_cast<int>(network),
                         static_cast<int>(form), out, size);
  });
}

/// The CashAddr text with the caller's `prefix` ("etoken", ...), type
/// number `type` (0 to 31) and hash `payload`.
inline std::string Encode(std::string_view prefix, int type,
                          const std::vector<unsigned char>& payload) {
  return detail::text([&](char* out, std::size_t size) {
    return morbex_encode_with_prefix(prefix.data(), prefix.size(), type, payload.data(),
                                     payload.size(), out, size);
  });
}

/// A CashAddr text with any prefix, taken apart.
inline CashAddr DecodeAnyPrefix(std::string_view text) {
  morbex_cashaddr c{};
  detail::check(morbex_decode_any_prefix(text.data(), text.size(), &c));
  CashAddr out;
  out.Prefix = &c.prefix[0];
  out.Type = c.type;
  out.Payload.assign(&c.payload[0], &c.payload[0] + c.payload_size);
  return out;
}

// ---------------------------------------------------------------------------
// Diagnosis: what is wrong with a text, and where.

/// The text form that a text most resembles; the C numbers.
enum class DiagnosedForm : int {
  Unknown = MORBEX_DIAGNOSED_UNKNOWN,  // the empty text
  CashAddr = MORBEX_DIAGNOSED_CASHADDR,
  CashAddrWithoutPrefix = MORBEX_DIAGNOSED_CASHADDR_WITHOUT_PREFIX,
  Base58Check = MORBEX_DIAGNOSED_BASE58CHECK,
  Bech32 = MORBEX_DIAGNOSED_BECH32,  // another chain's Bech32 or Bech32m text
};

/// What is wrong with a text (see morbex_diagnose for every reason).
struct Diagnosis {
  DiagnosedForm Form = DiagnosedForm::Unknown;
  /// MORBEX_OK for a text that IsValid accepts, else a MORBEX_ERROR_...
  /// code, whose message ErrorText gives.
  int Reason = MORBEX_OK;
  /// Byte offsets into the text of the characters at fault, ascending; at
  /// most MORBEX_MAX_POSITIONS.
  std::vector<std::size_t> Positions;
  /// What the reason names ("ecash" for a prefix typo, "0" for a digit
  /// outside Base58), or "".
  std::string Detail;
};

/// What is wrong with `text` and where: the form it most resembles, one
/// reason, the characters at fault. It never proposes a corrected address.
/// Throws only when memory runs out.
///
///   Diagnose("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q")
///     == {CashAddr, MORBEX_ERROR_CHECKSUM_FAILED, {50, 53}, ""}
///   Diagnose("qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q")
///     == {CashAddrWithoutPrefix, MORBEX_ERROR_CHECKSUM_FAILED, {41}, ""}
///   Diagnose("1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu")
///     == {Base58Check, MORBEX_ERROR_INVALID_BASE58_CHARACTER, {31}, "0"}
///   Diagnose("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq")
///     == {Bech32, MORBEX_ERROR_OTHER_CHAIN_BECH32, {}, "bc"}
///
/// A wallet highlights the characters at Positions in the text as typed
/// and shows ErrorText(Reason) with the Detail.
inline Diagnosis Diagnose(std::string_view text) {
  morbex_diagnosis d{};
  detail::check(morbex_diagnose(text.data(), text.size(), &d));
  Diagnosis out;
  out.Form = static_cast<DiagnosedForm>(d.form);
  out.Reason = d.reason;
  out.Positions.assign(&d.positions[0], &d.positions[0] + d.position_count);
  out.Detail = &d.detail[0];
  return out;
}

}  // namespace morbex::stable
