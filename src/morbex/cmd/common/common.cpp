#include "morbex/cmd/common/common.hpp"

#include <array>

#include "morbex/platform/unicode.hpp"

namespace morbex::common {

namespace {

// A converted record, encoded; or the conversion's Error.
template <typename Record>
Result<std::string> encode(const Result<Record>& record,
                           Result<std::string> (*encoder)(const Record&)) {
  if (!record) return std::unexpected(record.error());
  return encoder(*record);
}

}  // namespace

Result<Output> GetAllFormats(const address::Address& addr) {
  auto ecash = encode(address::ECashAddress(addr), cashaddress::Encode);
  if (!ecash) return std::unexpected(std::move(ecash.error()));
  auto bitcoincash = encode(address::BitcoinCashAddress(addr), cashaddress::Encode);
  if (!bitcoincash) return std::unexpected(std::move(bitcoincash.error()));
  auto ordinary = encode(address::Legacy(addr), legacy::Encode);
  if (!ordinary) return std::unexpected(std::move(ordinary.error()));
  auto copay = encode(address::Copay(addr), legacy::Encode);
  if (!copay) return std::unexpected(std::move(copay.error()));
  return Output{std::move(*ecash), std::move(*bitcoincash), std::move(*ordinary), std::move(*copay),
                address::Hex(addr)};
}

namespace {

// The report is written twice by the same code: once into a counter, to
// reserve its exact size, then into the text. A report of many thousands of
// addresses so never holds two buffers at once while it grows.
struct Counter {
  std::size_t Size = 0;
  void append(std::string_view text) { Size += text.size(); }
  void push_back(char /*c*/) { ++Size; }
};

// Bytes that stand for themselves inside a JSON string here: printable
// ASCII but for the quote, the backslash and the three HTML characters.
constexpr std::array<bool, 256> makePlainBytes() {
  std::array<bool, 256> plain{};
  for (std::size_t b = 0x20; b < 0x7F; ++b) plain[b] = true;
  for (const char c : {'"', '\\', '<', '>', '&'}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}
constexpr auto plainBytes = makePlainBytes();

template <typename Out>
void appendHex4(Out& out, char32_t cp) {
  constexpr std::string_view digits = "0123456789abcdef";
  out.append("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(cp >> shift) & 0xF]);
}

// A JSON string. Besides what JSON requires, "<", ">" and "&" are escaped so
// that the text is safe inside HTML, and U+2028 and U+2029 so that it is
// safe inside JavaScript source.
template <typename Out>
void appendString(Out& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t plain = pos;
    while (plain < text.size() && plainBytes[static_cast<unsigned char>(text[plain])]) ++plain;
    out.append(text.substr(pos, plain - pos));
    pos = plain;
    if (pos == text.size()) break;

    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    const std::string_view bytes = text.substr(pos, cp.Size);
    pos += cp.Size;
    switch (cp.Value) {
      case '"': out.append("\\\""); continue;
      case '\\': out.append("\\\\"); continue;
      case '\b': out.append("\\b"); continue;
      case '\f': out.append("\\f"); continue;
      case '\n': out.append("\\n"); continue;
      case '\r': out.append("\\r"); continue;
      case '\t': out.append("\\t"); continue;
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

struct Field {
  std::string_view Key;
  std::string Output::*Member;
};
constexpr std::array<Field, 5> fields = {{
    {"ecashaddr", &Output::ECashAddr},
    {"bitcoincashaddr", &Output::BitcoinCashAddr},
    {"legacy", &Output::Legacy},
    {"copay", &Output::Copay},
    {"hash", &Output::Hash},
}};

template <typename Out>
void appendRecord(Out& out, const Output& record) {
  bool first = true;
  for (const Field& field : fields) {
    const std::string& value = record.*field.Member;
    if (value.empty()) continue;
    out.append(first ? "{\n    " : ",\n    ");
    first = false;
    appendString(out, field.Key);
    out.append(": ");
    appendString(out, value);
  }
  out.append(first ? "{}" : "\n  }");
}

template <typename Out>
void appendReport(Out& out, std::span<const Entry> entries) {
  if (entries.empty()) {
    out.append("{}\n");
    return;
  }
  out.append("{");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out.append(i == 0 ? "\n  " : ",\n  ");
    appendString(out, entries[i].Key);
    out.append(": ");
    appendRecord(out, entries[i].Record);
  }
  out.append("\n}\n");
}

}  // namespace

std::string FormatReport(std::span<const Entry> entries, std::size_t extraCapacity) {
  Counter counter;
  appendReport(counter, entries);
  std::string out;
  out.reserve(counter.Size + extraCapacity);
  appendReport(out, entries);
  return out;
}

}  // namespace morbex::common
