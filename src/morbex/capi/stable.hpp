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
//
// The library loaded must have the ABI version these headers were built
// for (MORBEX_ABI_VERSION): the first call that passes a record checks it
// and throws Error otherwise, naming both versions; CheckAbiVersion()
// checks it at once. The report's members and the currencies are the
// lists of <morbex/morbex.h> (MORBEX_REPORT_MEMBERS, MORBEX_CURRENCIES),
// which the library's build ties to its tables; ReportKeys() and Prefix()
// read those tables at run time.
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

/// The name of an error code as its macro has it ("CHECKSUM_FAILED"), "OK"
/// for 0, "" for a number that is no code.
inline std::string ErrorName(int code) {
  const char* name = morbex_error_name(code);
  return name == nullptr ? std::string() : std::string(name);
}

/// Throws Error (code MORBEX_ERROR_INVALID_ARGUMENT) unless the library
/// loaded has the ABI version of these headers: its records would not be
/// the ones this program reads.
inline void CheckAbiVersion() {
  const int loaded = morbex_abi_version();
  if (loaded != MORBEX_ABI_VERSION) {
    throw Error(MORBEX_ERROR_INVALID_ARGUMENT,
                "morbex: the library loaded has ABI version " + std::to_string(loaded) +
                    ", this program was built for ABI version " +
                    std::to_string(MORBEX_ABI_VERSION) + " (libmorbex.so." +
                    std::to_string(MORBEX_VERSION_MAJOR) + "." +
                    std::to_string(MORBEX_VERSION_MINOR) + ")");
  }
}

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

/// The currency of a CashAddr text: one enumerator per row of the
/// header's MORBEX_CURRENCIES.
enum class Currency : int {  // NOLINT(performance-enum-size): the C numbers are ints
#define MORBEX_STABLE_CURRENCY(NAME, Name) Name = MORBEX_CURRENCY_##NAME,
  MORBEX_CURRENCIES(MORBEX_STABLE_CURRENCY)
#undef MORBEX_STABLE_CURRENCY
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

/// The forms of the command's report, in its order: one field per row of
/// the header's MORBEX_REPORT_MEMBERS (ECashAddr, BitcoinCashAddr, Legacy,
/// Copay, Hash).
struct Formats {
#define MORBEX_STABLE_FIELD(key, Name) std::string Name;
  MORBEX_REPORT_MEMBERS(MORBEX_STABLE_FIELD)
#undef MORBEX_STABLE_FIELD
};

/// One text's report from GetAllFormatsMany: Code 0 and the forms, or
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

/// Throws unless the library's ABI version is these headers' (checked
/// once, by the first call of a program that gets that far).
inline void checkAbi() {
  static const bool checked = (CheckAbiVersion(), true);
  static_cast<void>(checked);
}

/// A record of the C interface with its size set, the ABI version checked.
template <typename Record>
Record record() {
  checkAbi();
  Record r{};
  r.size = sizeof r;
  return r;
}

/// The members of the report that these headers know.
#define MORBEX_STABLE_ONE(key, Name) +1
inline constexpr std::size_t reportMembers = 0 MORBEX_REPORT_MEMBERS(MORBEX_STABLE_ONE);
#undef MORBEX_STABLE_ONE

/// The text of a call that writes one into a buffer of MORBEX_TEXT_SIZE.
template <typename Call>
std::string text(const Call& call) {
  checkAbi();
  char out[MORBEX_TEXT_SIZE];  // NOLINT(*-avoid-c-arrays): the C buffer
  check(call(&out[0], sizeof out));
  return {&out[0]};
}

inline Formats formats(const morbex_formats& f) {
  Formats out;
#define MORBEX_STABLE_COPY(key, Name) out.Name = &f.key[0];
  MORBEX_REPORT_MEMBERS(MORBEX_STABLE_COPY)
#undef MORBEX_STABLE_COPY
  return out;
}

}  // namespace detail

/// What `text` is: any form the library reads, token-aware CashAddr
/// included.
inline Description Describe(std::string_view text) {
  auto d = detail::record<morbex_description>();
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

/// The command's report for `text`: its forms, one per member.
inline Formats GetAllFormats(std::string_view text) {
  auto f = detail::record<morbex_formats>();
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
  // The packed call: for each text its message and the members these
  // headers know, each with its NUL byte, back to back. A library of this
  // ABI version built before a member was added has fewer: those it lacks
  // stay empty.
  detail::checkAbi();
  const std::size_t members = std::min(detail::reportMembers, morbex_report_member_count());
  std::vector<char> joined(morbex_joined_size(texts.size(), members));
  std::vector<int> codes(texts.size());
  std::size_t used = 0;
  detail::check(morbex_get_all_formats_joined(pointers.data(), lengths.data(), texts.size(),
                                              members, joined.data(), joined.size(), &used,
                                              codes.data()));
  std::vector<FormatsResult> out(texts.size());
  const char* field = joined.data();
  std::size_t read = 0;  // the fields of this text read
  const auto next = [&field, &read, members] {
    if (read++ > members) return std::string();
    std::string text(field);
    field += text.size() + 1;
    return text;
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out[i].Code = codes[i];
    read = 0;
    out[i].Message = next();
#define MORBEX_STABLE_NEXT(key, Name) out[i].Forms.Name = next();
    MORBEX_REPORT_MEMBERS(MORBEX_STABLE_NEXT)
#undef MORBEX_STABLE_NEXT
  }
  return out;
}

/// The same for texts held as strings.
inline std::vector<FormatsResult> GetAllFormatsMany(const std::vector<std::string>& texts) {
  return GetAllFormatsMany(std::vector<std::string_view>(texts.begin(), texts.end()));
}

/// Every payload byte of `text` as two lower-case hexadecimal digits.
inline std::string PayloadHex(std::string_view text) {
  detail::checkAbi();
  // A legacy payload may be of any length, and has fewer bytes than its
  // text has characters.
  std::string out(std::max<std::size_t>(MORBEX_PAYLOAD_HEX_SIZE, 2 * text.size() + 1), '\0');
  detail::check(morbex_payload_hex(text.data(), text.size(), out.data(), out.size()));
  out.resize(std::char_traits<char>::length(out.data()));
  return out;
}

/// The locking bytecode that pays to `text`.
inline std::vector<unsigned char> LockingBytecode(std::string_view text) {
  detail::checkAbi();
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
  auto c = detail::record<morbex_cashaddr>();
  detail::check(morbex_decode_any_prefix(text.data(), text.size(), &c));
  CashAddr out;
  out.Prefix = &c.prefix[0];
  out.Type = c.type;
  out.Payload.assign(&c.payload[0], &c.payload[0] + c.payload_size);
  return out;
}

// ---------------------------------------------------------------------------
// The library's tables.

/// The JSON keys of the command's report, in its order, from the library
/// loaded (which may know more members than the Formats of these headers).
inline std::vector<std::string> ReportKeys() {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < morbex_report_member_count(); ++i) {
    keys.emplace_back(morbex_report_member_key(i));
  }
  return keys;
}

/// The prefix of `currency` on `network` ("ecash", "bchtest", ...), from
/// the library's table.
inline std::string Prefix(Currency currency, Network network) {
  const char* prefix =
      morbex_currency_prefix(static_cast<int>(currency), static_cast<int>(network));
  if (prefix == nullptr)
    throw Error(MORBEX_ERROR_INVALID_ARGUMENT, ErrorText(MORBEX_ERROR_INVALID_ARGUMENT));
  return prefix;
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
  auto d = detail::record<morbex_diagnosis>();
  detail::check(morbex_diagnose(text.data(), text.size(), &d));
  Diagnosis out;
  out.Form = static_cast<DiagnosedForm>(d.form);
  out.Reason = d.reason;
  out.Positions.assign(&d.positions[0], &d.positions[0] + d.position_count);
  out.Detail = &d.detail[0];
  return out;
}

}  // namespace morbex::stable
