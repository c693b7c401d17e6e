#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "morbex/baseconv/internal.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cashaddress/checksum.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::cashaddress {

namespace {

struct Split {
  std::string_view Prefix;
  std::string_view Data;
};

// The prefix is everything before the first ":"; later colons stay in the
// data, where the alphabet rejects them.
Split splitAddress(std::string_view fulladdr, std::string_view defaultPrefix) {
  const std::size_t colon = fulladdr.find(':');
  if (colon == std::string_view::npos) return {defaultPrefix, fulladdr};
  return {fulladdr.substr(0, colon), fulladdr.substr(colon + 1)};
}

// What one byte tells of the case of a text: an ASCII letter of either
// case, or a byte that begins a code point beyond ASCII (or no valid one).
enum ByteCase : std::uint8_t { lowerLetter = 1, upperLetter = 2, beyondAscii = 4 };
constexpr std::array<std::uint8_t, 256> makeByteCases() {
  std::array<std::uint8_t, 256> cases{};
  for (std::size_t b = 'a'; b <= 'z'; ++b) cases[b] = lowerLetter;
  for (std::size_t b = 'A'; b <= 'Z'; ++b) cases[b] = upperLetter;
  for (std::size_t b = 0x80; b < cases.size(); ++b) cases[b] = beyondAscii;
  return cases;
}
constexpr auto byteCases = makeByteCases();

// True when mapping the text to upper case and mapping it to lower case
// would both change it. The mappings turn invalid UTF-8 into U+FFFD, so such
// a text always counts as mixed.
bool isMixedCase(std::string_view text) {
  // Address texts are ASCII, whose only letters with case mappings are A-Z
  // and a-z: one pass over the bytes settles them.
  const std::uint8_t seen =
      std::accumulate(text.begin(), text.end(), std::uint8_t{0}, [](std::uint8_t acc, char c) {
        return static_cast<std::uint8_t>(acc | byteCases[static_cast<unsigned char>(c)]);
      });
  if ((seen & beyondAscii) == 0) return seen == (lowerLetter | upperLetter);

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

std::string toLower(std::string_view text) {
  // An ASCII text keeps its length: each byte is mapped in place.
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text.size(), '\0');
    std::ranges::transform(text, out.begin(), [](char c) {
      return static_cast<char>(platform::SimpleLower(static_cast<unsigned char>(c)));
    });
    return out;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    pos += cp.Size;
    platform::AppendUtf8(out, platform::SimpleLower(cp.Value));
  }
  return out;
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
  std::copy_n(raw.begin() + 1, size, out.Payload.begin());
  out.Size = static_cast<std::uint8_t>(size);
  out.Version = static_cast<std::uint8_t>(versionByte >> 3);
}

// The tests of the decoder over `groups`, which has room for the data.
void checkGroups(const Split& split, std::span<std::uint8_t> groups, internal::Decoded& out,
                 internal::Check& check) {
  if (!baseconv::internal::fromBase32Into(groups.data(), split.Data)) {
    check.Failure = ErrorCode::InvalidBase32;
  } else if (internal::calculateChecksum(split.Prefix, groups) != 0) {
    check.Failure = ErrorCode::ChecksumFailed;
  } else if (groups.size() <= internal::checksumGroups) {
    check.Failure = ErrorCode::InsufficientPackedData;
  } else {
    unpackAddress(groups.first(groups.size() - internal::checksumGroups), out, check);
  }
}

}  // namespace

namespace internal {

Check check(std::string_view addr, std::string_view defaultPrefix, Decoded& out) {
  const Split split = splitAddress(addr, defaultPrefix);
  Check result{std::nullopt, 0, 0, split.Prefix};
  if (split.Prefix.empty()) {
    result.Failure = ErrorCode::NoViablePrefix;
  } else if (isMixedCase(addr)) {
    result.Failure = ErrorCode::MixedCase;
  } else if (split.Data.size() <= inlineGroups) {
    std::array<std::uint8_t, inlineGroups> groups;  // the first Data.size() are set
    checkGroups(split, std::span(groups).first(split.Data.size()), out, result);
  } else {
    std::vector<std::uint8_t> groups(split.Data.size());
    checkGroups(split, groups, out, result);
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
  out.Prefix = toLower(found.Prefix);
  return out;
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
