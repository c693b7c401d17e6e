// The report of the morbex command: the five forms of one address, and the
// JSON object that holds the reports of all accepted arguments.
//
// Every function here is pure and thread-safe: it reads only its arguments
// (during the call) and constant tables. FormatReportTo writes only to the
// caller's `out`, which no other thread may use meanwhile.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "morbex/address/address.hpp"
#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::common {

/// The five forms of one address, in report order. A field left empty is
/// left out of the JSON object.
struct Output {
  std::string ECashAddr;        // "ecashaddr"
  std::string BitcoinCashAddr;  // "bitcoincashaddr"
  std::string Legacy;           // "legacy"
  std::string Copay;            // "copay"
  std::string Hash;             // "hash"

  friend bool operator==(const Output&, const Output&) = default;
};

/// Converts and encodes `addr` into its five forms: the eCash and the
/// Bitcoin Cash CashAddr texts, the legacy text with the ordinary and with
/// the Copay version byte, and the hexadecimal hash, strictly in that
/// order. The first Error ends it and is returned unchanged; for addresses
/// made by NewFromString that is only "invalid address size".
[[nodiscard]] MORBEX_API Result<Output> GetAllFormats(const address::Address& addr);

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
/// The text has room for `extraCapacity` more bytes without growing when
/// none of its strings needs an escape.
[[nodiscard]] MORBEX_API std::string FormatReport(std::span<const Entry> entries,
                                                  std::size_t extraCapacity = 0);

/// FormatReport, appending the text to `out`.
MORBEX_API void FormatReportTo(std::string& out, std::span<const Entry> entries);

}  // namespace morbex::common
