// The five forms of one address: GetAllFormats, and the same written into
// one buffer for the command. Each form's text is made here and nowhere
// else; the conversions are those of ConvertAddress.
#include "morbex/cmd/common/common.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/legacy/internal.hpp"
#include "morbex/platform/bytes.hpp"

namespace morbex::common {

namespace {

// What the forms of one address are made from, and the packed data that
// its CashAddr texts share. Made field by field: the room for the packed
// data and for a written text is not cleared, only what is set is read.
struct Source {
  // Looked up once for all forms: none for a name that is not one of the
  // three networks.
  std::optional<address::internal::Network> Network;
  address::AddressType Type = address::P2KH;
  std::span<const std::uint8_t> Payload;
  bool Packed = false;
  cashaddress::internal::Packed PackedData;
  // A CashAddr text known already, the decoded one if the encoder would
  // write it so: the form of its prefix is that text.
  std::string_view CashText;
  // A legacy text known already, the decoded one or the last one written,
  // with its version byte: a form of the same version is that text, and
  // its checksum is not computed again. On the test network the legacy and
  // the Copay forms share their version bytes.
  std::string_view Text;
  std::optional<std::uint8_t> TextVersion = std::nullopt;
  std::array<char, internal::maxFormSize(Form::Legacy)> Written;
  // The checksum of the other legacy form, of this version byte, hashed
  // beside the first one's.
  std::optional<std::uint8_t> ChecksumVersion = std::nullopt;
  legacy::internal::Checksum Checksum{};
  // A checksum the caller hashed beforehand, of this version byte.
  std::optional<std::uint8_t> GivenVersion = std::nullopt;
  legacy::internal::Checksum Given{};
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
    const auto prefix = address::internal::cashPrefixOn(
        source.Network, source.Type,
        TextForm == Form::ECash ? cashaddress::ECash : cashaddress::BitcoinCash);
    if (!prefix) return Fail(prefix.error());
    // The data is packed once, after the first conversion and before the
    // first text, where Encode would test it.
    if (!source.Packed) {
      if (!cashaddress::internal::packInto(source.PackedData, source.Type, source.Payload)) {
        return Fail(ErrorCode::InvalidAddressSize);
      }
      source.Packed = true;
    }
    // The colon tells the other currency's prefix apart before the bytes
    // are compared: no two prefixes of one network have the same length.
    if (source.CashText.size() > prefix->size() && source.CashText[prefix->size()] == ':' &&
        platform::StartsWith(source.CashText, *prefix)) {
      out.append(source.CashText);
    } else {
      cashaddress::internal::encodePackedTo(out, *prefix, source.PackedData);
    }
  } else if constexpr (TextForm == Form::Legacy || TextForm == Form::Copay) {
    const auto version =
        address::internal::legacyVersionOn(source.Network, source.Type, TextForm == Form::Copay);
    if (!version) return Fail(version.error());
    if (source.TextVersion == *version) {
      out.append(source.Text);
      return {};
    }
    const std::size_t at = out.size();
    // The other legacy form's version byte; the type passed, so it has one.
    const auto other = address::internal::legacyVersionOn(source.Network, source.Type,
                                                          otherLegacy(TextForm) == Form::Copay);
    if (source.ChecksumVersion == *version) {
      legacy::internal::encodeTo(out, *version, source.Payload, source.Checksum);
    } else if (source.GivenVersion == *version) {
      legacy::internal::encodeTo(out, *version, source.Payload, source.Given);
    } else if (other && *other != *version && source.TextVersion != *other) {
      // The other form is still to be written and needs a hash of its own:
      // the two are hashed side by side.
      const auto sums = legacy::internal::checksums({*version, *other}, source.Payload);
      source.ChecksumVersion = *other;
      source.Checksum = sums[1];
      legacy::internal::encodeTo(out, *version, source.Payload, sums[0]);
    } else {
      legacy::internal::encodeTo(out, *version, source.Payload);
    }
    // The text is kept for the other form only when that form is the same
    // text (the same version byte, on the test network).
    const std::string_view written = std::string_view(out).substr(at);
    if ((!other || *other == *version) && written.size() <= source.Written.size()) {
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
Result<void> formsTo(Sink& sink, Source& source) {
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

// What the forms of a decoded text are made from: its address, and what
// reading it verified.
Source sourceOf(const address::internal::Decoded& addr) {
  Source source;
  source.Network = address::internal::findNetwork(addr.Network);
  source.Type = addr.Version;
  source.Payload = addr.Payload;
  source.CashText = addr.CashText;
  source.Text = addr.Text;
  if (!addr.Text.empty()) source.TextVersion = addr.TextVersion;
  source.ChecksumVersion = addr.OtherVersion;
  source.Checksum = addr.OtherChecksum;
  return source;
}

}  // namespace

namespace internal {

std::optional<std::array<std::uint8_t, 2>> checksumVersions(
    const address::internal::Decoded& addr) {
  if (!addr.Text.empty()) return std::nullopt;
  const auto network = address::internal::findNetwork(addr.Network);
  const auto ordinary = address::internal::legacyVersionOn(network, addr.Version, false);
  const auto copay = address::internal::legacyVersionOn(network, addr.Version, true);
  if (!ordinary || !copay) return std::nullopt;
  return std::array{*ordinary, *copay};
}

namespace {

// The forms of `addr`, with the two digests of checksumVersions where
// they are given.
Result<void> appendFrom(std::string& out, FormSizes& sizes, const address::internal::Decoded& addr,
                        const std::array<const platform::Digest*, 2>& given) {
  const std::size_t at = out.size();
  BufferSink sink{&out, &sizes};
  Source source = sourceOf(addr);
  if (given[0] != nullptr) {
    if (const auto versions = checksumVersions(addr)) {
      // The checksum is the first bytes of the double digest.
      source.GivenVersion = (*versions)[0];
      std::copy_n(given[0]->begin(), source.Given.size(), source.Given.begin());
      source.ChecksumVersion = (*versions)[1];
      std::copy_n(given[1]->begin(), source.Checksum.size(), source.Checksum.begin());
    }
  }
  auto done = formsTo(sink, source);
  if (!done) out.resize(at);
  return done;
}

}  // namespace

Result<void> appendFormats(std::string& out, FormSizes& sizes,
                           const address::internal::Decoded& addr) {
  return appendFrom(out, sizes, addr, {});
}

Result<void> appendFormatsWith(std::string& out, FormSizes& sizes,
                               const address::internal::Decoded& addr,
                               const platform::Digest& first, const platform::Digest& second) {
  return appendFrom(out, sizes, addr, {&first, &second});
}

}  // namespace internal

namespace {

// An Output made where the result lies, its fields by `sink`'s order.
// Its members are made each by itself ("Output{}" is aggregate
// initialization), not after clearing the whole, as "Output()" would.
Result<Output> outputOf(Source& source) {
  Result<Output> record(std::in_place, Output{});
  OutputSink sink;
  for (std::size_t i = 0; i < sink.Fields.size(); ++i) {
    sink.Fields[i] = &(*record.*ReportMembers[i].Field);
  }
  if (auto done = formsTo(sink, source); !done) record = std::unexpected(std::move(done.error()));
  return record;
}

}  // namespace

Result<Output> GetAllFormats(const address::Address& addr) {
  Source source;
  source.Network = address::internal::findNetwork(addr.Network);
  source.Type = addr.Version;
  source.Payload = addr.Payload;
  return outputOf(source);
}

Result<Output> GetAllFormatsFromString(std::string_view text) {
  if (text.size() > MaxTextLength) return Fail(ErrorCode::TextTooLong);
  // The decoded bytes stay here, and the forms reuse what reading the text
  // verified: a legacy text's checksum and the other legacy form's, hashed
  // as one pair, and the text itself where it is one of the forms.
  address::internal::Storage storage;
  return Then(
      address::internal::newFromString(storage, text, address::internal::OtherChecksum::Hash),
      [](const address::internal::Decoded& addr) {
        Source source = sourceOf(addr);
        return outputOf(source);
      });
}

}  // namespace morbex::common
