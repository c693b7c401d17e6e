// The JSON report: the record object of one address, with the keys that
// ReportMembers names, and the object of all members. The one writer of
// the report's text, over a growing text or over raw memory sized
// beforehand; FormatReport and the command both write through it.
#include "morbex/cmd/common/report.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/escape.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/platform/hex.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::common {

namespace {

// Bytes that stand for themselves inside a JSON string here: printable
// ASCII but for the quote, the backslash and the three HTML characters.
constexpr std::array<bool, 256> makePlainBytes() {
  std::array<bool, 256> plain{};
  for (std::size_t b = 0x20; b < 0x7F; ++b) plain[b] = true;
  for (const char c : {'"', '\\', '<', '>', '&'}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}
constexpr auto plainBytes = makePlainBytes();

// Sixteen bytes as one of GCC's generic vectors, which every target
// compiles to its own vector instructions, or to words where it has none.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Lanes16 = signed char __attribute__((vector_size(16)));

// Whether the sixteen bytes at `at` are all plain, the test of plainBytes
// on each lane.
bool allPlain16(const char* at) noexcept {
  Bytes16 c;
  std::memcpy(&c, at, sizeof c);
  const Lanes16 printable = static_cast<Bytes16>(c - 0x20) < 0x5F;
  const Lanes16 plain = printable & (c != '"') & (c != '\\') & (c != '<') & (c != '>') & (c != '&');
  std::array<std::uint64_t, 2> words;
  std::memcpy(words.data(), &plain, sizeof plain);
  return (words[0] & words[1]) == ~std::uint64_t{0};
}

template <typename Out>
void appendHex4(Out& out, char32_t cp) {
  out.append("\\u");
  platform::AppendHexNumber(out, cp, 4);
}

// A JSON string. Besides what JSON requires, "<", ">" and "&" are escaped so
// that the text is safe inside HTML, and U+2028 and U+2029 so that it is
// safe inside JavaScript source. Runs of plain bytes, usually the whole
// text, are copied at once.
template <typename Out>
void appendString(Out& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t pos = 0; pos < text.size();) {
    // Four bytes a step while all four are plain: fewer branches than one a
    // step, and a loop whose speed does not hang on where it is placed.
    std::size_t plain = pos;
    const auto isPlain = [&text](std::size_t at) {
      return unsigned{plainBytes[static_cast<unsigned char>(text[at])]};
    };
    // Sixteen at a time first: a key is all plain, forty bytes or more.
    while (plain + sizeof(Bytes16) <= text.size() && allPlain16(text.data() + plain)) {
      plain += sizeof(Bytes16);
    }
    while (plain + 4 <= text.size() &&
           (isPlain(plain) & isPlain(plain + 1) & isPlain(plain + 2) & isPlain(plain + 3)) != 0) {
      plain += 4;
    }
    while (plain < text.size() && isPlain(plain) != 0) ++plain;
    out.append(text.substr(pos, plain - pos));
    pos = plain;
    if (pos == text.size()) break;

    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    const std::string_view bytes = text.substr(pos, cp.Size);
    pos += cp.Size;
    if (const char letter = internal::escapeLetter(cp.Value, internal::Escapes::Json);
        letter != 0) {
      out.push_back('\\');
      out.push_back(letter);
      continue;
    }
    switch (cp.Value) {
      case '<':
      case '>':
      case '&':
      case 0x2028:
      case 0x2029: appendHex4(out, cp.Value); continue;
      default: break;
    }
    if (!cp.Valid) {
      appendHex4(out, platform::ReplacementCharacter);
    } else if (cp.Value < 0x20) {
      appendHex4(out, cp.Value);
    } else {
      out.append(bytes);
    }
  }
  out.push_back('"');
}

// The JSON keys of the record's members as written, in report order: the
// quoted key and ": ", one text after another.
struct QuotedKeys {
  static constexpr std::size_t size = [] {
    std::size_t total = 0;
    for (const ReportMember& member : ReportMembers) total += member.Key.size() + 4;
    return total;
  }();
  std::array<char, size> Text{};
  std::array<std::size_t, internal::formCount + 1> Start{};

  [[nodiscard]] constexpr std::string_view operator[](std::size_t i) const {
    return {Text.data() + Start[i], Start[i + 1] - Start[i]};
  }
};
constexpr QuotedKeys makeQuotedKeys() {
  QuotedKeys keys;
  std::size_t at = 0;
  for (std::size_t i = 0; i < ReportMembers.size(); ++i) {
    keys.Start[i] = at;
    keys.Text[at++] = '"';
    for (const char c : ReportMembers[i].Key) keys.Text[at++] = c;
    for (const char c : std::string_view("\": ")) keys.Text[at++] = c;
  }
  keys.Start[ReportMembers.size()] = at;
  return keys;
}
constexpr QuotedKeys quotedKeys = makeQuotedKeys();
static_assert(quotedKeys[0] == "\"ecashaddr\": " &&
              quotedKeys[internal::formCount - 1].ends_with("\": "));

template <typename Out>
void putMemberTo(Out& out, std::string_view key, const internal::Forms& forms, bool escapeForms) {
  appendString(out, key);
  out.append(": ");
  bool first = true;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (forms[i].empty()) continue;
    out.append(first ? "{\n    " : ",\n    ");
    first = false;
    out.append(quotedKeys[i]);
    if (escapeForms) {
      appendString(out, forms[i]);
    } else {
      out.push_back('"');
      out.append(forms[i]);
      out.push_back('"');
    }
  }
  out.append(first ? "{}" : "\n  }");
}

// The texts of a record's fields, in report order.
internal::Forms formsOf(const Output& record) {
  internal::Forms forms;
  for (std::size_t i = 0; i < forms.size(); ++i) forms[i] = record.*ReportMembers[i].Field;
  return forms;
}

}  // namespace

namespace internal {

void putMember(std::string& out, std::string_view key, const Forms& forms, bool escapeForms) {
  putMemberTo(out, key, forms, escapeForms);
}

void putMember(RawOut& out, std::string_view key, const Forms& forms, bool escapeForms) {
  putMemberTo(out, key, forms, escapeForms);
}

}  // namespace internal

void FormatReportTo(std::string& out, std::span<const Entry> entries) {
  const std::size_t at = out.size();
  for (const Entry& e : entries) internal::putListedMember(out, e.Key, formsOf(e.Record), true);
  out.append(internal::frameReport(out.size() == at ? nullptr : &out[at]));
}

std::string FormatReport(std::span<const Entry> entries) {
  // Room for the usual case, plain texts; escapes grow the text as needed.
  std::size_t room = internal::reportBound(entries.size(), 0);
  for (const Entry& e : entries) {
    room += internal::memberBound(0, 0, false) + e.Key.size();
    for (const ReportMember& member : ReportMembers) room += (e.Record.*member.Field).size();
  }
  std::string out;
  out.reserve(room);
  FormatReportTo(out, entries);
  return out;
}

}  // namespace morbex::common
