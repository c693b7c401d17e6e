// The one writer of the JSON report, over a growing text or over raw
// memory sized beforehand: the member of one address, the framing of the
// object around the members, and the bounds of both. FormatReport and the
// command both write through it, and every bound follows ReportMembers.
// Private to the library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/internal.hpp"

namespace morbex::common::internal {

/// Where a report goes besides a std::string: raw memory with room for all
/// that is written to it (reportBound).
struct RawOut {
  char* Next;

  void append(std::string_view text) {
    // The pieces of a member are short: up to sixteen bytes go by two
    // copies of a fixed size that overlap, without a call.
    const std::size_t n = text.size();
    if (n >= 8 && n <= 16) {
      std::memcpy(Next, text.data(), 8);
      std::memcpy(Next + n - 8, text.data() + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(Next, text.data(), 4);
      std::memcpy(Next + n - 4, text.data() + n - 4, 4);
    } else if (n != 0) {
      std::memcpy(Next, text.data(), n);
    }
    Next += n;
  }
  void push_back(char c) { *Next++ = c; }
};

/// Appends one member of the report object: the key as a JSON string, ": "
/// and the record object with `forms`, an empty one left out. The forms
/// are escaped only with `escapeForms`: texts from the encoders never need
/// it.
void putMember(std::string& out, std::string_view key, const Forms& forms, bool escapeForms);
void putMember(RawOut& out, std::string_view key, const Forms& forms, bool escapeForms);

/// The framing of the report object. Every member is written with the
/// separator before it (putListedMember), so that a writer need not know
/// which member comes first; the report is then the members' text with its
/// first byte, the first member's comma, turned into the opening brace,
/// and the closing after it. A report without members is `emptyReport`.
inline constexpr std::string_view memberSeparator = ",\n  ";
inline constexpr char reportOpening = '{';
inline constexpr std::string_view reportClosing = "\n}\n";
inline constexpr std::string_view emptyReport = "{}\n";
static_assert(memberSeparator.front() == ',', "the opening brace takes the place of a comma");

/// Appends the separator and one member (putMember): the text of one member
/// in a list that frameReport turns into the report.
template <typename Out>
void putListedMember(Out& out, std::string_view key, const Forms& forms, bool escapeForms) {
  out.append(memberSeparator);
  putMember(out, key, forms, escapeForms);
}

/// Frames the members' text, written by putListedMember one after another:
/// `first`, the first byte of that text, becomes the opening brace. Gives
/// the text that follows the members to end the report; with no members
/// (`first` null), that text alone is the report.
inline std::string_view frameReport(char* first) noexcept {
  if (first == nullptr) return emptyReport;
  *first = reportOpening;
  return reportClosing;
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

/// An upper bound of the report of `count` members whose memberBound
/// values add up to `membersBound`.
constexpr std::size_t reportBound(std::size_t count, std::size_t membersBound) {
  return std::max(emptyReport.size(), reportClosing.size()) + memberSeparator.size() * count +
         membersBound;
}

}  // namespace morbex::common::internal
