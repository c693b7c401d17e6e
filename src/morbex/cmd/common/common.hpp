// The report of the morbex command: the five forms of one address, and the
// JSON object that holds the reports of all accepted arguments.
//
// Every function here is pure and thread-safe: it reads only its arguments
// (during the call) and constant tables. FormatReportTo writes only to the
// caller's `out`, which no other thread may use meanwhile.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "morbex/address/address.hpp"
#include "morbex/cmd/common/convert.hpp"
#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::common {

/// The five forms of one address. A field left empty is left out of the
/// JSON object. ReportMembers names them and gives their order.
struct Output {
  std::string ECashAddr;
  std::string BitcoinCashAddr;
  std::string Legacy;
  std::string Copay;
  std::string Hash;

  friend bool operator==(const Output&, const Output&) = default;
};

/// One member of a record: its JSON key, its field, and the form its text
/// is in (ConvertAddress of that form gives the same text).
struct ReportMember {
  std::string_view Key;
  std::string Output::*Field;
  Form TextForm;
};

/// The members of a record, in report order: the one description of the
/// report that GetAllFormats, FormatReport and the command's writer follow.
inline constexpr auto ReportMembers = std::to_array<ReportMember>({
    {"ecashaddr", &Output::ECashAddr, Form::ECash},
    {"bitcoincashaddr", &Output::BitcoinCashAddr, Form::BitcoinCash},
    {"legacy", &Output::Legacy, Form::Legacy},
    {"copay", &Output::Copay, Form::Copay},
    {"hash", &Output::Hash, Form::Hash},
});
// A field without its member would never be written.
static_assert(sizeof(Output) == ReportMembers.size() * sizeof(std::string),
              "every field of Output needs its row in ReportMembers");

/// Converts and encodes `addr` into its five forms: the eCash and the
/// Bitcoin Cash CashAddr texts, the legacy text with the ordinary and with
/// the Copay version byte, and the hexadecimal hash, strictly in the order
/// of ReportMembers. The first Error ends it and is returned unchanged; for addresses
/// made by NewFromString that is only "invalid address size".
[[nodiscard]] MORBEX_API Result<Output> GetAllFormats(const address::Address& addr);

/// GetAllFormats of NewFromString(text) in one call: the same record, or
/// the same Error of either. Faster than the two calls, since the forms
/// reuse what reading the text verified (a legacy text's checksum, and
/// the text itself where it is one of the forms). A name of its own, not
/// an overload, so that GetAllFormats can still be passed as a function.
[[nodiscard]] MORBEX_API Result<Output> GetAllFormatsFromString(std::string_view text);

/// One member of the report: the argument as typed and its record. `Key`
/// refers to the caller's text (in the command, the argument vector), which
/// must outlive the entry; the entry owns its record.
struct Entry {
  std::string_view Key;
  Output Record;
};

/// Writes the JSON report: one object with a member per entry, in the order
/// given (the caller sorts them by the unsigned bytes of their keys and
/// keeps one entry per key), two-space indentation, and a final newline.
/// No entries give "{}" and the newline. Strings are escaped as JSON, "<",
/// ">", "&", U+2028 and U+2029 included; invalid UTF-8 becomes \ufffd.
[[nodiscard]] MORBEX_API std::string FormatReport(std::span<const Entry> entries);

/// FormatReport, appending the text to `out`.
MORBEX_API void FormatReportTo(std::string& out, std::span<const Entry> entries);

}  // namespace morbex::common
