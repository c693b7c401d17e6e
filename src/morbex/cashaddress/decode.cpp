#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morbex/baseconv/internal.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cashaddress/checksum.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/platform/bytes.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::cashaddress {

namespace {

struct Split {
  std::optional<std::string_view> Prefix;  // none without a ":"
  std::string_view Data;
};

// The prefix is everything before the first ":"; later colons stay in the
// data, where the alphabet rejects them.
Split splitAddress(std::string_view fulladdr) {
  const std::size_t colon = platform::FindByte(fulladdr, ':');
  if (colon == std::string_view::npos) return {std::nullopt, fulladdr};
  return {fulladdr.substr(0, colon), fulladdr.substr(colon + 1)};
}

// What one ASCII byte is in a data text: its value in the alphabet (upper
// case taken as lower case) in the low five bits, or notSymbol, and
// whether it is a letter of either case. One lookup a byte gives all three,
// and ORing the entries of a text tells what occurs in it.
enum DataByte : std::uint8_t {
  valueBits = 0x1F,
  upperLetter = 0x20,
  lowerLetter = 0x40,
  notSymbol = 0x80
};
constexpr std::array<std::uint8_t, 128> makeDataBytes() {
  std::array<std::uint8_t, 128> bytes{};
  for (std::size_t b = 0; b < bytes.size(); ++b) {
    const std::int8_t value = baseconv::internal::charset_rev[b];
    bytes[b] = value < 0 ? std::uint8_t{notSymbol} : static_cast<std::uint8_t>(value);
    if (b >= 'a' && b <= 'z') bytes[b] |= lowerLetter;
    if (b >= 'A' && b <= 'Z') bytes[b] |= upperLetter;
  }
  return bytes;
}
constexpr auto dataBytes = makeDataBytes();
static_assert(dataBytes['q'] == lowerLetter && dataBytes['L'] == (31 | upperLetter) &&
              dataBytes['0'] == 15 && dataBytes['b'] == (notSymbol | lowerLetter) &&
              dataBytes[':'] == notSymbol);

// What the bytes of a text show: the OR of their entries (a byte beyond
// ASCII looked up by its low seven bits) and the OR of the bytes, whose top
// bit tells whether one is beyond ASCII (the start of a code point beyond
// ASCII, or of no valid one).
struct Seen {
  std::uint8_t Entries = 0;
  std::uint8_t Bytes = 0;

  [[nodiscard]] std::uint8_t Add(char c) {
    const auto byte = static_cast<unsigned char>(c);
    const std::uint8_t entry = dataBytes[byte & 0x7F];
    Entries |= entry;
    Bytes |= byte;
    return entry;
  }
  [[nodiscard]] bool BeyondAscii() const { return Bytes >= 0x80; }
};

// True when mapping the text to upper case and mapping it to lower case
// would both change it, `seen` being what its bytes show. The mappings
// turn invalid UTF-8 into U+FFFD, so such a text always counts as mixed.
bool isMixedCase(std::string_view text, const Seen& seen) {
  // Address texts are ASCII, whose only letters with case mappings are A-Z
  // and a-z: the bytes settle them.
  if (!seen.BeyondAscii()) {
    return (seen.Entries & (lowerLetter | upperLetter)) == (lowerLetter | upperLetter);
  }

  bool upperChanges = false;
  bool lowerChanges = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    pos += cp.Size;
    if (!cp.Valid) return true;
    upperChanges |= platform::SimpleUpper(cp.Value) != cp.Value;
    lowerChanges |= platform::SimpleLower(cp.Value) != cp.Value;
  }
  return upperChanges && lowerChanges;
}

// The data's values written at `out`, one per byte, and taken into the
// checksum, in one pass: the lookups do not wait for the checksum's chain
// of steps, which takes eight values at a time. A byte of 128 or more is
// never a symbol (see fromBase32Into); what its entry says is overruled by
// Seen::Bytes.
void takeData(std::uint8_t* out, std::string_view data, Seen& seen, internal::PolyMod& checksum) {
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::uint64_t block = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::uint8_t d = seen.Add(data[i + k]) & valueBits;
      out[i + k] = d;
      block = block << 5 | d;
    }
    checksum.Update40(block);
  }
  for (; i < data.size(); ++i) {
    out[i] = seen.Add(data[i]) & valueBits;
    checksum.Update(out[i]);
  }
}

// `text` in lower case into `out`, whose room is reused from one text to
// the next: code point by code point, for a prefix that is not written as
// the table of known prefixes holds it (setPrefixRow).
void toLowerInto(std::string& out, std::string_view text) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    pos += cp.Size;
    platform::AppendUtf8(out, platform::SimpleLower(cp.Value));
  }
}

// The row among the known prefixes of the prefix of a text that decoded.
// A prefix written as the table holds it (in lower or upper case) has its
// row already; any other is lowered code point by code point into
// out.Prefix and looked up.
void setPrefixRow(internal::Decoded& out, const internal::Check& found) {
  out.PrefixRow = found.PrefixRow;
  if (found.PrefixRow) return;
  toLowerInto(out.Prefix, found.Prefix);
  // Lowered, the prefix has no upper-case ASCII letter: it is a known
  // prefix exactly when it is one as the table holds it in lower case.
  out.PrefixRow = internal::knownState(out.Prefix).LowerCaseRow;
}

// The same, and the prefix in lower case in out.Prefix whatever its form.
void setPrefix(internal::Decoded& out, const internal::Check& found) {
  setPrefixRow(out, found);
  if (found.PrefixRow) out.Prefix = internal::lowerCasePrefixes[*found.PrefixRow];
}

// The groups of an address text fit on the stack; longer data, which can
// only fail, goes to the heap (internal::check).
constexpr std::size_t inlineGroups = 112;
static_assert(inlineGroups ==
              baseconv::internal::regroupedSize(1 + internal::maxPayloadSize, 8, 5, true) +
                  internal::checksumGroups);

// Regrouped with ConvertBits (5, 8, no padding): its flag is false
// whenever bits are left over, the usual case, and is not used.
void unpackAddress(std::span<const std::uint8_t> packedaddr, internal::Decoded& out,
                   internal::Check& check) {
  const std::size_t bytes = packedaddr.size() * 5 / 8;
  const std::size_t extrabits = (packedaddr.size() * 5) % 8;
  if (extrabits >= 5 || bytes == 0) {
    check.Failure = ErrorCode::NonZeroPadding;
    return;
  }

  // The version byte is the top five bits of the first group and three of
  // the second; the size test comes before the rest is regrouped.
  const auto versionByte = static_cast<std::uint8_t>((packedaddr[0] << 3) | (packedaddr[1] >> 2));
  const std::size_t size = internal::payloadSize(versionByte);
  const std::size_t present = bytes - 1;
  if (size != present) {
    check.Failure = ErrorCode::InvalidSizeInformation;
    check.Named = size;
    check.Present = present;
    return;
  }
  std::array<std::uint8_t, 1 + internal::maxPayloadSize> raw;  // 1 + size bytes are written
  (void)baseconv::internal::regroupInto(raw.data(), 5, 8, packedaddr, false);
  // The whole room is copied, a fixed size that takes a few moves; only the
  // first `size` bytes are set and read.
  std::memcpy(out.Payload.data(), raw.data() + 1, out.Payload.size());
  out.Size = static_cast<std::uint8_t>(size);
  out.Version = static_cast<std::uint8_t>(versionByte >> 3);
  // The last group's low bits, below the last whole byte, are the padding.
  out.Canonical = (packedaddr.back() & ((1U << extrabits) - 1)) == 0;
}

}  // namespace

namespace internal {

Check check(std::string_view addr, std::string_view defaultPrefix, Decoded& out) {
  const Split split = splitAddress(addr);
  Check result{std::nullopt, 0, 0, split.Prefix.value_or(defaultPrefix), std::nullopt};
  if (result.Prefix.empty()) {
    result.Failure = ErrorCode::NoViablePrefix;
    return result;
  }

  std::array<std::uint8_t, inlineGroups> inlineStorage;  // the first groups.size() are set
  std::vector<std::uint8_t> heapStorage;
  std::span<std::uint8_t> groups(inlineStorage.data(), std::min(split.Data.size(), inlineGroups));
  if (split.Data.size() > inlineStorage.size()) {
    heapStorage.resize(split.Data.size());
    groups = heapStorage;
  }
  // The case of the whole text is settled before its symbols are, and
  // they before the checksum, but all come from one pass over the data. A
  // text without a colon is all data: the default prefix is not part of it.
  Seen prefixSeen;
  for (const char c : addr.substr(0, addr.size() - split.Data.size())) (void)prefixSeen.Add(c);
  Seen dataSeen;
  // The lookup of the prefix's state gives its row too.
  const KnownState prefix = knownState(result.Prefix);
  result.PrefixRow = prefix.LowerCaseRow;
  PolyMod checksum(prefix.State);
  takeData(groups.data(), split.Data, dataSeen, checksum);
  const Seen textSeen{static_cast<std::uint8_t>(prefixSeen.Entries | dataSeen.Entries),
                      static_cast<std::uint8_t>(prefixSeen.Bytes | dataSeen.Bytes)};
  if (isMixedCase(addr, textSeen)) {
    result.Failure = ErrorCode::MixedCase;
  } else if ((dataSeen.Entries & notSymbol) != 0 || dataSeen.BeyondAscii()) {
    result.Failure = ErrorCode::InvalidBase32;
  } else if (checksum.Final() != 0) {
    result.Failure = ErrorCode::ChecksumFailed;
  } else if (groups.size() <= checksumGroups) {
    result.Failure = ErrorCode::InsufficientPackedData;
  } else {
    unpackAddress(groups.first(groups.size() - checksumGroups), out, result);
    out.Canonical = out.Canonical && split.Prefix && !textSeen.BeyondAscii() &&
                    (textSeen.Entries & upperLetter) == 0;
  }
  return result;
}

Result<Decoded> decode(std::string_view addr, std::string_view defaultPrefix) {
  Decoded out;
  const Check found = check(addr, defaultPrefix, out);
  if (found.Failure == ErrorCode::InvalidSizeInformation) {
    return Fail(ErrorCode::InvalidSizeInformation,
                " (" + std::to_string(found.Named) + " != " + std::to_string(found.Present) + ")");
  }
  if (found.Failure) return Fail(*found.Failure);
  setPrefix(out, found);
  return out;
}

bool decodeInto(Decoded& out, std::string_view addr, std::string_view defaultPrefix) {
  const Check found = check(addr, defaultPrefix, out);
  if (found.Failure) return false;
  setPrefixRow(out, found);
  return true;
}

}  // namespace internal

Result<Address> Decode(std::string_view addr, std::string_view defaultPrefix) {
  if (addr.size() > MaxTextLength) return Fail(ErrorCode::TextTooLong);
  // The prefix is moved out; the payload, inline, is copied.
  // NOLINTNEXTLINE(cppcoreguidelines-rvalue-reference-param-not-moved)
  return Then(internal::decode(addr, defaultPrefix), [](internal::Decoded&& decoded) {
    const auto payload = decoded.PayloadBytes();
    return Address{std::move(decoded.Prefix), decoded.Version, {payload.begin(), payload.end()}};
  });
}

}  // namespace morbex::cashaddress
