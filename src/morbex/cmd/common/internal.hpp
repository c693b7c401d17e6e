// The report over one buffer, for the command's hot path: the forms of one
// address written straight after one another, and the one writer of the
// JSON report, over a growing text or over raw memory sized beforehand.
// GetAllFormats and FormatReport are built on the same code, and every
// count and bound here follows ReportMembers. Private to the library.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "morbex/address/internal.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/error.hpp"
#include "morbex/legacy/legacy.hpp"

namespace morbex::common::internal {

/// The number of forms in a report record.
inline constexpr std::size_t formCount = ReportMembers.size();

/// The texts of one record, in the order of ReportMembers.
using Forms = std::array<std::string_view, formCount>;

/// The bytes each form took, in the order of ReportMembers.
using FormSizes = std::array<std::uint8_t, formCount>;

/// The longest of a currency's three prefixes.
constexpr std::size_t longestPrefix(const cashaddress::CurrencyPrefix& currency) {
  return std::max({currency.MainNet.size(), currency.TestNet.size(), currency.RegTest.size()});
}

/// The most Base58 digits that `bytes` bytes take: a byte is less than
/// 1.38 digits (log 256 / log 58).
constexpr std::size_t base58Bound(std::size_t bytes) { return bytes * 138 / 100 + 1; }

/// The longest text in `form` of an address made by the decoders: its
/// payload has at most the 64 bytes of the largest CashAddr size code.
/// Evaluated only at compile time, where a form without its case is an
/// error.
constexpr std::size_t maxFormSize(Form form) {
  using cashaddress::internal::maxDataGroups;
  using cashaddress::internal::maxPayloadSize;
  switch (form) {
    case Form::ECash:
    case Form::ECashTokens: return longestPrefix(cashaddress::ECash) + 1 + maxDataGroups;
    case Form::BitcoinCash:
    case Form::BitcoinCashTokens:
      return longestPrefix(cashaddress::BitcoinCash) + 1 + maxDataGroups;
    case Form::Legacy:
    case Form::Copay: return base58Bound(1 + maxPayloadSize + legacy::ChecksumSize);
    case Form::Hash: return 2 + 2 * maxPayloadSize;
  }
  std::unreachable();
}

/// The longest text all forms of one address can take.
inline constexpr std::size_t maxFormsSize = [] {
  std::size_t size = 0;
  for (const ReportMember& member : ReportMembers) size += maxFormSize(member.TextForm);
  return size;
}();
static_assert(std::ranges::all_of(ReportMembers,
                                  [](const ReportMember& member) {
                                    return maxFormSize(member.TextForm) <= 0xFF;
                                  }),
              "FormSizes holds the size of every form in a byte");

/// GetAllFormats of `addr`, appending the texts to `out` one after
/// another and their sizes to `sizes`. On an Error, the same as
/// GetAllFormats gives, `out` is left as it was.
[[nodiscard]] Result<void> appendFormats(std::string& out, FormSizes& sizes,
                                         const address::internal::Decoded& addr);

/// Where a report goes besides a std::string: raw memory with room for all
/// that is written to it (reportBound).
struct RawOut {
  char* Next;

  void append(std::string_view text) {
    std::memcpy(Next, text.data(), text.size());
    Next += text.size();
  }
  void push_back(char c) { *Next++ = c; }
};

/// Where a report goes to be measured: the bytes are counted, not kept, so
/// that raw memory can be sized exactly before the report is written.
struct CountOut {
  std::size_t Size = 0;

  void append(std::string_view text) { Size += text.size(); }
  void push_back(char /*c*/) { ++Size; }
};

/// Appends one member of the report object: the key as a JSON string, ": "
/// and the record object with `forms`, an empty one left out. The forms
/// are escaped only with `escapeForms`: texts from the encoders never need
/// it.
void putMember(std::string& out, std::string_view key, const Forms& forms, bool escapeForms);
void putMember(RawOut& out, std::string_view key, const Forms& forms, bool escapeForms);
void putMember(CountOut& out, std::string_view key, const Forms& forms, bool escapeForms);

/// The framing of the report object: the text of one without members, the
/// opening before the first member, what goes before each later member
/// (before the first, the same without its comma) and the closing after the
/// last. A writer that does not know which member comes first can put the
/// separator before every one and drop the first comma.
inline constexpr std::string_view emptyReport = "{}\n";
inline constexpr std::string_view reportOpening = "{";
inline constexpr std::string_view memberSeparator = ",\n  ";
inline constexpr std::string_view reportClosing = "\n}\n";

/// The part of the report object of `count` members that members `first`
/// to `last` (not included) take: the opening brace with the first member,
/// the closing one with the last, the separators before the others. The
/// parts of consecutive ranges, one after another, make the report, so
/// that ranges can be measured and written apart.
template <typename Out, typename MemberAt>
void putReportPart(Out& out, std::size_t count, std::size_t first, std::size_t last,
                   const MemberAt& memberAt, bool escapeForms) {
  if (count == 0) {
    out.append(emptyReport);
    return;
  }
  if (first == 0 && first < last) out.append(reportOpening);
  for (std::size_t i = first; i < last; ++i) {
    out.append(i == 0 ? memberSeparator.substr(1) : memberSeparator);
    const auto [key, forms] = memberAt(i);
    putMember(out, key, forms, escapeForms);
  }
  if (last == count && first < last) out.append(reportClosing);
}

/// The report object of `count` members, the i-th from `memberAt(i)` (a
/// pair of the key and its forms), with two-space indentation and a final
/// newline; no members give "{}" and the newline. FormatReportTo and the
/// command both write it here.
template <typename Out, typename MemberAt>
void putReport(Out& out, std::size_t count, const MemberAt& memberAt, bool escapeForms) {
  putReportPart(out, count, 0, count, memberAt, escapeForms);
}

/// The record object's own text: an opening line and a quoted key with
/// ": " and quotes for every member, and the closing line.
inline constexpr std::size_t recordFraming = [] {
  std::size_t size = std::string_view("\n  }").size();
  for (const ReportMember& member : ReportMembers) {
    size += std::string_view(",\n    \"\": \"\"").size() + member.Key.size();
  }
  return size;
}();

/// An upper bound of what putMember appends for a key of `keySize` bytes
/// and forms of `formsSize` bytes in all, escaped or not: a byte takes at
/// most six once escaped ("\u003c").
constexpr std::size_t memberBound(std::size_t keySize, std::size_t formsSize, bool escapeForms) {
  return 6 * keySize + std::string_view("\"\": ").size() + recordFraming +
         (escapeForms ? 6 : 1) * formsSize;
}

/// An upper bound of what putReport writes for `count` members whose
/// memberBound values add up to `membersBound`.
constexpr std::size_t reportBound(std::size_t count, std::size_t membersBound) {
  return std::string_view("{\n}\n").size() + std::string_view(",\n  ").size() * count +
         membersBound;
}

}  // namespace morbex::common::internal
