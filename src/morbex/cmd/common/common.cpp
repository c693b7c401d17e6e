#include "morbex/cmd/common/common.hpp"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/legacy/internal.hpp"
#include "morbex/platform/hex.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::common {

namespace {

// What the forms of one address are made from, and the packed data that
// its CashAddr texts share.
struct Source {
  std::string_view Network;
  address::AddressType Type;
  std::span<const std::uint8_t> Payload;
  std::optional<cashaddress::internal::Packed> Packed;
  // A legacy text known already, the decoded one or the last one written,
  // with its version byte: a form of the same version is that text, and
  // its checksum is not computed again. On the test network the legacy and
  // the Copay forms share their version bytes.
  std::string_view Text;
  std::optional<std::uint8_t> TextVersion;
  std::array<char, internal::maxFormSize(Form::Legacy)> Written{};
  // The checksum of the other legacy form, of this version byte, hashed
  // beside the first one's.
  std::optional<std::uint8_t> ChecksumVersion = std::nullopt;
  legacy::internal::Checksum Checksum{};
};

// The legacy form with the other version byte: Legacy and Copay are each
// other's.
constexpr Form otherLegacy(Form form) { return form == Form::Legacy ? Form::Copay : Form::Legacy; }

template <Form>
inline constexpr bool noWriter = false;

// The text of one form, appended to `out`. The conversions are those of
// ConvertAddress, whose records the encoders would write just the same.
template <Form TextForm>
Result<void> formTo(std::string& out, Source& source) {
  if constexpr (TextForm == Form::ECash || TextForm == Form::BitcoinCash) {
    const auto prefix = address::internal::cashPrefix(
        source.Network, source.Type,
        TextForm == Form::ECash ? cashaddress::ECash : cashaddress::BitcoinCash);
    if (!prefix) return std::unexpected(prefix.error());
    // The data is packed once, after the first conversion and before the
    // first text, where Encode would test it.
    if (!source.Packed) {
      auto made = cashaddress::internal::pack(source.Type, source.Payload);
      if (!made) return std::unexpected(std::move(made.error()));
      source.Packed = *made;
    }
    cashaddress::internal::encodePackedTo(out, *prefix, *source.Packed);
  } else if constexpr (TextForm == Form::Legacy || TextForm == Form::Copay) {
    const auto version =
        address::internal::legacyVersion(source.Network, source.Type, TextForm == Form::Copay);
    if (!version) return std::unexpected(version.error());
    if (source.TextVersion == *version) {
      out.append(source.Text);
      return {};
    }
    const std::size_t at = out.size();
    if (source.ChecksumVersion == *version) {
      legacy::internal::encodeTo(out, *version, source.Payload, source.Checksum);
    } else if (const auto other = address::internal::legacyVersion(
                   source.Network, source.Type, otherLegacy(TextForm) == Form::Copay);
               other && *other != *version && source.TextVersion != *other) {
      // The other form is still to be written and needs a hash of its own:
      // the two are hashed side by side.
      const auto sums = legacy::internal::checksums({*version, *other}, source.Payload);
      source.ChecksumVersion = *other;
      source.Checksum = sums[1];
      legacy::internal::encodeTo(out, *version, source.Payload, sums[0]);
    } else {
      legacy::internal::encodeTo(out, *version, source.Payload);
    }
    const std::string_view written = std::string_view(out).substr(at);
    if (written.size() <= source.Written.size()) {
      std::ranges::copy(written, source.Written.begin());
      source.Text = {source.Written.data(), written.size()};
      source.TextVersion = *version;
    }
  } else if constexpr (TextForm == Form::Hash) {
    address::internal::hexTo(out, source.Payload);
  } else {
    static_assert(noWriter<TextForm>, "a report member of this form needs its text written here");
  }
  return {};
}

// The member's text to the end of what `sink.next()` gives, closed by
// `sink.done()`; false, the Error in `done`, when it fails.
template <std::size_t Member, typename Sink>
bool formStep(Sink& sink, Source& source, Result<void>& done) {
  done = formTo<ReportMembers[Member].TextForm>(sink.next(), source);
  if (!done) return false;
  sink.done();
  return true;
}

// The forms in the order of ReportMembers; the first Error ends it.
template <typename Sink, std::size_t... Member>
Result<void> formsTo(Sink& sink, Source& source, std::index_sequence<Member...> /*members*/) {
  Result<void> done;
  (formStep<Member>(sink, source, done) && ...);
  return done;
}

template <typename Sink>
Result<void> formsTo(Sink& sink, std::string_view network, address::AddressType type,
                     std::span<const std::uint8_t> payload, std::string_view text = {},
                     std::optional<std::uint8_t> textVersion = std::nullopt) {
  Source source{network, type, payload, std::nullopt, text, textVersion};
  return formsTo(sink, source, std::make_index_sequence<internal::formCount>());
}

// Each form into its own field of an Output, in field order.
struct OutputSink {
  std::array<std::string*, internal::formCount> Fields{};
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

Result<void> appendFormats(std::string& out, FormSizes& sizes,
                           const address::internal::Decoded& addr) {
  const std::size_t at = out.size();
  BufferSink sink{&out, &sizes};
  auto done = formsTo(sink, addr.Network, addr.Version, addr.Payload, addr.Text,
                      addr.Text.empty() ? std::nullopt : std::optional(addr.TextVersion));
  if (!done) out.resize(at);
  return done;
}

void putMember(std::string& out, std::string_view key, const Forms& forms, bool escapeForms) {
  putMemberTo(out, key, forms, escapeForms);
}

void putMember(RawOut& out, std::string_view key, const Forms& forms, bool escapeForms) {
  putMemberTo(out, key, forms, escapeForms);
}

void putMember(CountOut& out, std::string_view key, const Forms& forms, bool escapeForms) {
  putMemberTo(out, key, forms, escapeForms);
}

}  // namespace internal

Result<Output> GetAllFormats(const address::Address& addr) {
  Output record;
  OutputSink sink;
  for (std::size_t i = 0; i < sink.Fields.size(); ++i) {
    sink.Fields[i] = &(record.*ReportMembers[i].Field);
  }
  if (auto done = formsTo(sink, addr.Network, addr.Version, addr.Payload); !done) {
    return std::unexpected(std::move(done.error()));
  }
  return record;
}

void FormatReportTo(std::string& out, std::span<const Entry> entries) {
  internal::putReport(
      out, entries.size(),
      [entries](std::size_t i) {
        return std::pair{entries[i].Key, formsOf(entries[i].Record)};
      },
      true);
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
