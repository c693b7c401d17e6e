#include "morbex/cmd/common/common.hpp"

#include <array>
#include <cstring>
#include <optional>

#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/legacy/internal.hpp"
#include "morbex/platform/hex.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::common {

namespace {

// The five forms in field order, each encoded to the end of the text that
// `next()` gives and closed by `done()`; the first Error ends it. The
// conversions are those of ECashAddress, BitcoinCashAddress, Legacy and
// Copay, whose records the encoders would write just the same.
template <typename Sink>
Result<void> formsTo(Sink& sink, std::string_view network, address::AddressType type,
                     std::span<const std::uint8_t> payload) {
  // The two CashAddr texts share their data: it is packed once, after the
  // first conversion and before the first text, where Encode would test it.
  std::optional<cashaddress::internal::Packed> packed;
  for (const cashaddress::CurrencyPrefix* currency :
       {&cashaddress::ECash, &cashaddress::BitcoinCash}) {
    const auto prefix = address::internal::cashPrefix(network, type, *currency);
    if (!prefix) return std::unexpected(prefix.error());
    if (!packed) {
      auto made = cashaddress::internal::pack(type, payload);
      if (!made) return std::unexpected(std::move(made.error()));
      packed = *made;
    }
    cashaddress::internal::encodePackedTo(sink.next(), *prefix, *packed);
    sink.done();
  }
  for (const bool copay : {false, true}) {
    const auto version = address::internal::legacyVersion(network, type, copay);
    if (!version) return std::unexpected(version.error());
    legacy::internal::encodeTo(sink.next(), *version, payload);
    sink.done();
  }
  address::internal::hexTo(sink.next(), payload);
  sink.done();
  return {};
}

// Each form into its own field of an Output, in field order.
struct OutputSink {
  std::array<std::string*, internal::formCount> Fields;
  std::size_t Field = 0;

  std::string& next() { return *Fields[Field]; }
  void done() { ++Field; }
};

// All forms into one text, one after another, their sizes noted.
struct BufferSink {
  std::string* Out;
  internal::FormSizes* Sizes;
  std::size_t Field = 0;
  std::size_t Start = Out->size();

  [[nodiscard]] std::string& next() const { return *Out; }
  void done() {
    (*Sizes)[Field++] = static_cast<std::uint8_t>(Out->size() - Start);
    Start = Out->size();
  }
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

// Where the JSON text goes: a std::string that grows, or raw memory with
// room enough (the command's report, sized beforehand).
struct RawOut {
  char* Next;
  void append(std::string_view text) {
    std::memcpy(Next, text.data(), text.size());
    Next += text.size();
  }
  void push_back(char c) { *Next++ = c; }
};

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

// The JSON keys of the record's fields, in field order, as written.
constexpr std::array<std::string_view, internal::formCount> fieldKeys = {
    "\"ecashaddr\": ", "\"bitcoincashaddr\": ", "\"legacy\": ", "\"copay\": ", "\"hash\": "};

// The member of the report object that appendMember describes.
template <typename Out>
void putMember(Out& out, std::string_view key,
               const std::array<std::string_view, internal::formCount>& forms, bool escapeForms) {
  appendString(out, key);
  out.append(": ");
  bool first = true;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (forms[i].empty()) continue;
    out.append(first ? "{\n    " : ",\n    ");
    first = false;
    out.append(fieldKeys[i]);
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

}  // namespace

namespace internal {

Result<void> appendFormats(std::string& out, FormSizes& sizes,
                           const address::internal::Decoded& addr) {
  const std::size_t at = out.size();
  BufferSink sink{&out, &sizes};
  auto done = formsTo(sink, addr.Network, addr.Version, addr.Payload);
  if (!done) out.resize(at);
  return done;
}

void appendMember(std::string& out, std::string_view key,
                  const std::array<std::string_view, formCount>& forms, bool escapeForms) {
  putMember(out, key, forms, escapeForms);
}

char* writeMember(char* out, std::string_view key,
                  const std::array<std::string_view, formCount>& forms) {
  RawOut raw{out};
  putMember(raw, key, forms, false);
  return raw.Next;
}

}  // namespace internal

Result<Output> GetAllFormats(const address::Address& addr) {
  Output record;
  OutputSink sink{
      {&record.ECashAddr, &record.BitcoinCashAddr, &record.Legacy, &record.Copay, &record.Hash}};
  if (auto done = formsTo(sink, addr.Network, addr.Version, addr.Payload); !done) {
    return std::unexpected(std::move(done.error()));
  }
  return record;
}

void FormatReportTo(std::string& out, std::span<const Entry> entries) {
  if (entries.empty()) {
    out.append("{}\n");
    return;
  }
  out.append("{");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Output& r = entries[i].Record;
    out.append(i == 0 ? "\n  " : ",\n  ");
    internal::appendMember(out, entries[i].Key,
                           {r.ECashAddr, r.BitcoinCashAddr, r.Legacy, r.Copay, r.Hash}, true);
  }
  out.append("\n}\n");
}

std::string FormatReport(std::span<const Entry> entries, std::size_t extraCapacity) {
  // Room for the usual case, plain texts; escapes grow the text as needed.
  std::size_t room = 4 + extraCapacity;
  for (const Entry& e : entries) {
    const Output& r = e.Record;
    room += e.Key.size() + r.ECashAddr.size() + r.BitcoinCashAddr.size() + r.Legacy.size() +
            r.Copay.size() + r.Hash.size() + 128;
  }
  std::string out;
  out.reserve(room);
  FormatReportTo(out, entries);
  return out;
}

}  // namespace morbex::common
