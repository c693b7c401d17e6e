// Diagnose: the form a text resembles, the reason it fails, and where.
//
// Why the located substitutions can be trusted. The CashAddr checksum is a
// BCH code over GF(32) with a degree-8 generator, chosen so that it detects
// any 4 errors within a window of 1025 symbols, any 5 within 160 and any 6
// within 126 (and any burst of up to 8). A checked word is the expanded
// prefix (one value per prefix character, then 0) followed by the data;
// the longest one of the six prefixes gives is "bitcoincash" with a 64-byte
// hash: 11 + 1 + 112 = 124 symbols, inside the 126-symbol window. So two
// different valid texts under one prefix differ in at least 7 symbols, all
// in the data: the minimum distance is at least 7 for every address.
// Hence
// - a text with one or two substituted data symbols has exactly one repair
//   of at most two symbols, the true one: it is located exactly;
// - a text with three or four substitutions is never within two of a valid
//   text (that one would be within 4 + 2 = 6 < 7 of the original), so no
//   repair is found and no position given.
// The count of repairs is still checked to be one, which also covers texts
// without a prefix: those are tried under all six prefixes, and words
// under two different prefixes are not bound by the argument above (their
// difference includes the prefix symbols; from 55 data symbols on, some
// pairs of prefixes have valid data texts only 4 substitutions apart, so
// a text can be within two of valid data under both). Such a text is not
// located. Without a prefix the three-or-four guarantee is therefore per
// prefix; a text is given positions only when exactly one of the six has
// a repair, and the repair gives a text the command converts.
//
// How they are found without re-encoding candidates. The checksum is
// linear: the checksum of a text with an error e added is its checksum XOR
// the syndrome of e alone, and the syndrome of value v at k symbols before
// the end is v taken through k zero steps of the checksum. A table holds
// those syndromes for every k below 112 and every v (the single errors),
// hashed by syndrome; the single-error syndromes over that window are all
// different (checked at compile time), so one lookup finds the one error
// that explains a checksum. Two errors meet in the middle: for each first
// error (at most 112 x 31), the rest of the syndrome is looked up as a
// second error.
#include "morbex/address/diagnose.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "morbex/address/describe.hpp"
#include "morbex/address/internal.hpp"
#include "morbex/baseconv/internal.hpp"
#include "morbex/cashaddress/checksum.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/legacy/internal.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::address {

namespace {

namespace cash = cashaddress::internal;

constexpr std::size_t maxGroups = cash::maxDataGroups;

// ---------------------------------------------------------------------------
// Single-error syndromes.

// One located substitution: the data symbol at `Distance` symbols before
// the end gets XORed with `Value` (1 to 31).
struct Change {
  std::uint8_t Distance = 0;
  std::uint8_t Value = 0;
};

struct SyndromeTable {
  // [distance from the end][error value]; value 0 gives 0.
  std::array<std::array<std::uint64_t, 32>, maxGroups> Syndrome{};
  // Open addressing, keyed by syndrome: 0 is an empty slot, else
  // 1 + distance * 32 + value.
  std::array<std::uint16_t, 8192> Slots{};
  // One bit per value of the low 16 bits of a syndrome, set where a single
  // error has them: about 5% are, so most lookups of a two-error search
  // end at this bit.
  std::array<std::uint64_t, 1024> Present{};
  bool AllDifferent = true;
};

constexpr std::size_t slotOf(std::uint64_t syndrome) {
  return static_cast<std::size_t>((syndrome ^ (syndrome >> 13) ^ (syndrome >> 26)) & 8191);
}

constexpr SyndromeTable makeSyndromeTable() {
  SyndromeTable table;
  for (std::size_t value = 1; value < 32; ++value) {
    std::uint64_t syndrome = value;  // from state 0, the value is the state
    for (std::size_t distance = 0; distance < maxGroups; ++distance) {
      table.Syndrome[distance][value] = syndrome;
      syndrome = cash::polyModStep(syndrome, 0);
    }
  }
  for (std::size_t distance = 0; distance < maxGroups; ++distance) {
    for (std::size_t value = 1; value < 32; ++value) {
      const std::uint64_t syndrome = table.Syndrome[distance][value];
      std::size_t slot = slotOf(syndrome);
      while (table.Slots[slot] != 0) {
        const std::size_t entry = table.Slots[slot] - 1U;
        if (table.Syndrome[entry / 32][entry % 32] == syndrome) table.AllDifferent = false;
        slot = (slot + 1) % table.Slots.size();
      }
      table.Slots[slot] = static_cast<std::uint16_t>(1 + distance * 32 + value);
      table.Present[(syndrome >> 6) & 1023] |= std::uint64_t{1} << (syndrome & 63);
    }
  }
  return table;
}

constexpr SyndromeTable syndromes = makeSyndromeTable();
// No two single errors within 112 symbols share a syndrome: no valid text
// is within two substitutions of another.
static_assert(syndromes.AllDifferent);
static_assert(syndromes.Syndrome[0][1] == 1 && syndromes.Syndrome[1][1] == 32);

// The single error of `syndrome` among the last `groups` symbols, if any.
std::optional<Change> singleError(std::uint64_t syndrome, std::size_t groups) {
  if (((syndromes.Present[(syndrome >> 6) & 1023] >> (syndrome & 63)) & 1) == 0) {
    return std::nullopt;
  }
  for (std::size_t slot = slotOf(syndrome); syndromes.Slots[slot] != 0;
       slot = (slot + 1) % syndromes.Slots.size()) {
    const std::size_t entry = syndromes.Slots[slot] - 1U;
    const std::size_t distance = entry / 32;
    if (syndromes.Syndrome[distance][entry % 32] == syndrome) {
      if (distance >= groups) return std::nullopt;
      return Change{static_cast<std::uint8_t>(distance), static_cast<std::uint8_t>(entry % 32)};
    }
  }
  return std::nullopt;
}

// The repairs of at most two substitutions that explain `syndrome` (not 0)
// in data of `groups` symbols; counting stops after two.
struct Repairs {
  std::size_t Count = 0;
  std::array<Change, 2> Changes{};  // of the first repair; Value 0 if unused
};

Repairs findRepairs(std::uint64_t syndrome, std::size_t groups) {
  Repairs found;
  if (const auto one = singleError(syndrome, groups)) {
    found.Count = 1;
    found.Changes[0] = *one;
  }
  for (std::size_t first = 0; first < groups && found.Count < 2; ++first) {
    for (std::size_t value = 1; value < 32; ++value) {
      const std::uint64_t rest = syndrome ^ syndromes.Syndrome[first][value];
      if (rest == 0) continue;  // the single error found above
      const auto second = singleError(rest, groups);
      // Each pair is met from both ends; it counts from its nearer one.
      if (!second || second->Distance <= first) continue;
      if (++found.Count == 1) {
        found.Changes = {Change{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(value)},
                         *second};
      }
      if (found.Count == 2) break;
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// Helpers over the text.

Diagnosis make(DiagnosedForm form, ErrorCode reason, std::string detail = {}) {
  return Diagnosis{form, reason, {}, std::move(detail)};
}

Diagnosis at(DiagnosedForm form, ErrorCode reason, std::size_t position, std::string detail) {
  return Diagnosis{form, reason, {position}, std::move(detail)};
}

// The character at `pos` as a detail: its bytes where it can be seen,
// else its code point as "U+XXXX" ("U+FFFD" for a byte that begins no
// valid UTF-8 sequence). A control character shown as itself would show
// nothing, and NUL would end the detail of a C caller.
std::string characterAt(std::string_view text, std::size_t pos) {
  const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
  if (!cp.Valid) return "U+FFFD";
  if (platform::IsPrint(cp.Value)) return std::string(text.substr(pos, cp.Size));
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string hex;
  for (auto value = static_cast<std::uint32_t>(cp.Value); value != 0 || hex.size() < 4;
       value >>= 4) {
    hex.insert(hex.begin(), digits[value & 15]);
  }
  return "U+" + hex;
}

bool isCashSymbol(char32_t cp) {
  return cp < baseconv::internal::charset_rev.size() && baseconv::internal::charset_rev[cp] >= 0;
}

bool isBase58Symbol(char32_t cp) {
  return cp < 0x80 &&
         platform::Base58Alphabet.find(static_cast<char>(cp)) != std::string_view::npos;
}

// The offset of the first code point of `text` (from `from` on) that
// `fits` refuses, if any.
template <typename Fits>
std::optional<std::size_t> firstMisfit(std::string_view text, std::size_t from, Fits fits) {
  for (std::size_t pos = from; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    if (!cp.Valid || !fits(cp.Value)) return pos;
    pos += cp.Size;
  }
  return std::nullopt;
}

template <typename Fits>
std::size_t countMisfits(std::string_view text, Fits fits) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    count += !cp.Valid || !fits(cp.Value) ? 1 : 0;
    pos += cp.Size;
  }
  return count;
}

// The letters of each case, by the Unicode simple mappings: a lower-case
// letter is one that upper-casing changes.
struct Cases {
  std::size_t Lower = 0;
  std::size_t Upper = 0;
  std::optional<std::size_t> FirstLower;
  std::optional<std::size_t> FirstUpper;
};

Cases countCases(std::string_view text) {
  Cases cases;
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    if (cp.Valid && platform::SimpleUpper(cp.Value) != cp.Value) {
      ++cases.Lower;
      if (!cases.FirstLower) cases.FirstLower = pos;
    }
    if (cp.Valid && platform::SimpleLower(cp.Value) != cp.Value) {
      ++cases.Upper;
      if (!cases.FirstUpper) cases.FirstUpper = pos;
    }
    pos += cp.Size;
  }
  return cases;
}

// The first letter of the rarer case (upper case when both are as
// common, since the encoder writes lower case), when both occur.
std::optional<std::size_t> firstOddCase(const Cases& cases) {
  if (cases.Lower == 0 || cases.Upper == 0) return std::nullopt;
  return cases.Upper <= cases.Lower ? cases.FirstUpper : cases.FirstLower;
}

std::string lowerCase(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    pos += cp.Size;
    platform::AppendUtf8(out, platform::SimpleLower(cp.Value));
  }
  return out;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The known prefix nearest to `prefix` (lower case); the first in table
// order among equals.
std::string_view nearestPrefix(std::string_view prefix) {
  std::string_view best;
  std::size_t bestDistance = SIZE_MAX;
  for (const internal::CashPrefix& known : internal::cashPrefixes) {
    const std::size_t distance = editDistance(prefix, known.Prefix);
    if (distance < bestDistance) {
      best = known.Prefix;
      bestDistance = distance;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// CashAddr.

// The data lengths of the eight size codes: 42, 48, 55, 61, 74, 87, 100 and
// 112 symbols, at least 6 apart, so that one symbol more or fewer says
// which was meant.
constexpr std::array<std::size_t, 8> makeDataLengths() {
  std::array<std::size_t, 8> lengths{};
  for (std::size_t code = 0; code < lengths.size(); ++code) {
    lengths[code] = cash::dataGroups(static_cast<std::uint8_t>(code));
  }
  return lengths;
}
constexpr auto dataLengths = makeDataLengths();
static_assert(dataLengths[0] == 42 && dataLengths[4] == 74 && dataLengths[7] == 112);

bool isDataLength(std::size_t groups) {
  return std::ranges::find(dataLengths, groups) != dataLengths.end();
}

// Every known prefix, one per row of the address model's prefix table.
constexpr std::array<std::string_view, internal::cashPrefixes.size()> makeKnownPrefixes() {
  std::array<std::string_view, internal::cashPrefixes.size()> prefixes{};
  std::ranges::transform(internal::cashPrefixes, prefixes.begin(), &internal::CashPrefix::Prefix);
  return prefixes;
}
constexpr auto knownPrefixes = makeKnownPrefixes();

// The prefixes a text without one is read with: each currency's
// main-network prefix.
bool isDefaultPrefix(std::string_view prefix) {
  return std::ranges::any_of(cashaddress::Currencies, [&](const cashaddress::KnownCurrency& c) {
    return c.Prefix.MainNet == prefix;
  });
}

// The reason a checksum that verifies over `prefix` still gives no address
// the command converts: the decoder's, or the type number.
Diagnosis decodedReason(DiagnosedForm form, std::string_view text, std::string_view prefix) {
  const auto decoded = cash::decode(text, prefix);
  if (!decoded) {
    const Error& error = decoded.error();
    std::string detail;
    if (error.Code == ErrorCode::InvalidSizeInformation) {
      // "invalid size information (N != M)": the numbers.
      const std::size_t open = error.Message.find('(');
      if (open != std::string::npos)
        detail = error.Message.substr(open + 1, error.Message.size() - open - 2);
    }
    return make(form, error.Code, std::move(detail));
  }
  return make(form, ErrorCode::InvalidAddressType, std::to_string(decoded->Version));
}

// The data of a CashAddr text: its offset in the text and its groups.
struct Data {
  std::size_t Offset = 0;
  std::string_view Text;
  std::array<std::uint8_t, maxGroups> Groups{};  // the first Text.size() are set
  [[nodiscard]] std::span<const std::uint8_t> Values() const {
    return std::span(Groups).first(Text.size());
  }
};

// The checksum failed under each of `prefixes` and the data has an
// address length: where one repair of at most two substitutions under one
// of them gives a valid text, its positions.
Diagnosis locate(DiagnosedForm form, std::string_view text, const Data& data,
                 std::span<const std::string_view> prefixes) {
  const std::size_t groups = data.Text.size();
  std::size_t count = 0;
  Repairs repair;
  for (const std::string_view prefix : prefixes) {
    const Repairs found = findRepairs(cash::calculateChecksum(prefix, data.Values()), groups);
    if (count == 0 && found.Count > 0) repair = found;
    count += found.Count;
  }
  if (count != 1) return make(form, ErrorCode::ChecksumFailed);

  // The repaired text must be an address the command converts; its
  // symbols keep the case of the text.
  const bool upper = countCases(data.Text).Upper > 0;
  std::string repaired(text);
  Diagnosis located = make(form, ErrorCode::ChecksumFailed);
  for (const Change& change : repair.Changes) {
    if (change.Value == 0) continue;
    const std::size_t index = groups - 1 - change.Distance;
    const auto value = static_cast<std::size_t>(data.Groups[index] ^ change.Value);
    const auto symbol = static_cast<char32_t>(baseconv::charset[value]);
    repaired[data.Offset + index] =
        static_cast<char>(upper ? platform::SimpleUpper(symbol) : symbol);
    located.Positions.push_back(data.Offset + index);
  }
  if (!IsValid(repaired)) return make(form, ErrorCode::ChecksumFailed);
  std::ranges::sort(located.Positions);
  return located;
}

// The data is in the alphabet and in one case; its checksum fails under
// every prefix in `prefixes`.
Diagnosis checksumReason(DiagnosedForm form, std::string_view text, const Data& data,
                         std::span<const std::string_view> prefixes) {
  const std::size_t groups = data.Text.size();
  if (isDataLength(groups)) return locate(form, text, data, prefixes);
  if (isDataLength(groups + 1)) return make(form, ErrorCode::MissingCharacter);
  if (groups > 0 && isDataLength(groups - 1)) return make(form, ErrorCode::ExtraCharacter);
  return make(form, ErrorCode::InvalidLength);
}

// Data longer than any address: the decoder's reason where the checksum
// verifies under one of `prefixes`.
Diagnosis longReason(DiagnosedForm form, std::string_view text,
                     std::span<const std::string_view> prefixes) {
  for (const std::string_view prefix : prefixes) {
    const auto decoded = cash::decode(text, prefix);
    if (decoded || decoded.error().Code != ErrorCode::ChecksumFailed) {
      return isDefaultPrefix(prefix) || form == DiagnosedForm::CashAddr
                 ? decodedReason(form, text, prefix)
                 : make(form, ErrorCode::MissingPrefix, std::string(prefix));
    }
  }
  return make(form, ErrorCode::InvalidLength);
}

// The checks every CashAddr text gets before its checksum: the alphabet,
// then the case. The groups of `data` are set when both pass.
std::optional<Diagnosis> symbolReason(DiagnosedForm form, std::string_view text, Data& data,
                                      std::span<const std::string_view> prefixes) {
  if (const auto bad = firstMisfit(text, data.Offset, isCashSymbol)) {
    return at(form, ErrorCode::InvalidBase32, *bad, characterAt(text, *bad));
  }
  if (const auto odd = firstOddCase(countCases(text))) {
    return at(form, ErrorCode::MixedCase, *odd, characterAt(text, *odd));
  }
  if (data.Text.size() > maxGroups) return longReason(form, text, prefixes);
  std::ranges::transform(data.Text, data.Groups.begin(), [](char c) {
    return static_cast<std::uint8_t>(
        baseconv::internal::charset_rev[static_cast<unsigned char>(c)]);
  });
  return std::nullopt;
}

Diagnosis withPrefix(std::string_view text, std::size_t colon) {
  constexpr auto form = DiagnosedForm::CashAddr;
  const std::string_view prefix = text.substr(0, colon);
  if (prefix.empty()) return make(form, ErrorCode::NoViablePrefix);
  const std::string lower = lowerCase(prefix);
  if (std::ranges::find(internal::cashPrefixes, std::string_view(lower),
                        &internal::CashPrefix::Prefix) == internal::cashPrefixes.end()) {
    return make(form, ErrorCode::InvalidAddressNetwork, std::string(nearestPrefix(lower)));
  }
  Data data;
  data.Offset = colon + 1;
  data.Text = text.substr(data.Offset);
  const std::array<std::string_view, 1> prefixes = {prefix};
  if (auto reason = symbolReason(form, text, data, prefixes)) return *std::move(reason);
  if (cash::calculateChecksum(prefix, data.Values()) == 0) return decodedReason(form, text, prefix);
  return checksumReason(form, text, data, prefixes);
}

// The known prefix under which the data of a text without a prefix
// verifies, the defaults first, if any.
std::optional<std::string_view> verifyingPrefix(const Data& data) {
  for (const std::string_view prefix : knownPrefixes) {
    if (cash::calculateChecksum(prefix, data.Values()) == 0) return prefix;
  }
  return std::nullopt;
}

Diagnosis withoutPrefix(std::string_view text) {
  constexpr auto form = DiagnosedForm::CashAddrWithoutPrefix;
  Data data;
  data.Text = text;
  if (auto reason = symbolReason(form, text, data, knownPrefixes)) return *std::move(reason);
  if (const auto prefix = verifyingPrefix(data)) {
    if (!isDefaultPrefix(*prefix))
      return make(form, ErrorCode::MissingPrefix, std::string(*prefix));
    return decodedReason(form, text, *prefix);
  }
  return checksumReason(form, text, data, knownPrefixes);
}

// ---------------------------------------------------------------------------
// Base58Check.

// `decoded` is the legacy decoder's reading of `text`, made once: a long
// text costs milliseconds to read.
Diagnosis base58Reason(std::string_view text, const Result<legacy::internal::Decoded>& decoded) {
  constexpr auto form = DiagnosedForm::Base58Check;
  if (const auto bad = firstMisfit(text, 0, isBase58Symbol)) {
    return at(form, ErrorCode::InvalidBase58Character, *bad, characterAt(text, *bad));
  }
  if (!decoded) return make(form, decoded.error().Code);
  if (const auto addr = NewFromLegacy({decoded->Version, {}}); !addr) {
    return make(form, ErrorCode::UnknownAddressType, std::to_string(decoded->Version));
  }
  return make(form, ErrorCode::InvalidAddressSize, std::to_string(decoded->Payload.size()));
}

// ---------------------------------------------------------------------------
// Bech32, the segregated-witness address form of other chains: a
// human-readable part, "1", and data in the CashAddr alphabet with a 30-bit
// checksum.

// The generator of the Bech32 BCH code: the value XORed into the checksum
// for each of the five bits shifted out of its top.
constexpr std::array<std::uint32_t, 5> bech32Generator = {0x3B6A57B2, 0x26508E6D, 0x1EA119FA,
                                                          0x3D4233DD, 0x2A1462B3};
// What the checksum leaves: 1 for Bech32, this for Bech32m.
constexpr std::uint32_t bech32Constant = 1;
constexpr std::uint32_t bech32mConstant = 0x2BC830A3;

struct Bech32PolyMod {
  std::uint32_t State = 1;
  constexpr void Update(std::uint32_t value) {
    const std::uint32_t top = State >> 25;
    State = ((State & 0x1FFFFFF) << 5) ^ value;
    for (std::size_t bit = 0; bit < bech32Generator.size(); ++bit) {
      if (((top >> bit) & 1) != 0) State ^= bech32Generator[bit];
    }
  }
};

// At most 90 characters, printable ASCII, in one case; after the last "1"
// at least the six checksum symbols. The longest part is the longest detail.
constexpr std::size_t bech32MaxSize = 90;
constexpr std::size_t bech32ChecksumSize = 6;
static_assert(MaxDetailSize == bech32MaxSize - 1 - bech32ChecksumSize);

// The human-readable part of a Bech32 or Bech32m text whose checksum
// verifies, in lower case.
std::optional<std::string> bech32Part(std::string_view text) {
  if (text.size() < 2 + bech32ChecksumSize || text.size() > bech32MaxSize) return std::nullopt;
  if (!std::ranges::all_of(text, [](char c) { return c >= 33 && c <= 126; })) return std::nullopt;
  if (firstOddCase(countCases(text))) return std::nullopt;
  const std::size_t separator = text.rfind('1');
  if (separator == std::string_view::npos || separator == 0 ||
      text.size() - separator <= bech32ChecksumSize) {
    return std::nullopt;
  }
  std::string hrp = lowerCase(text.substr(0, separator));
  Bech32PolyMod poly;
  for (const char c : hrp) poly.Update(static_cast<unsigned char>(c) >> 5);
  poly.Update(0);
  for (const char c : hrp) poly.Update(static_cast<unsigned char>(c) & 0x1F);
  for (const char c : text.substr(separator + 1)) {
    if (!isCashSymbol(static_cast<unsigned char>(c))) return std::nullopt;
    poly.Update(static_cast<std::uint32_t>(baseconv::internal::charset_rev[c]));
  }
  if (poly.State != bech32Constant && poly.State != bech32mConstant) return std::nullopt;
  return hrp;
}

// ---------------------------------------------------------------------------
// Which form a text without ":" resembles when no checksum settles it.

// Bytes per Base58 digit: log(58) / log(256).
constexpr double bytesPerDigit = 0.7322476243909465;

// Whether a Base58 text of `digits` digits after `ones` leading "1"s, give
// or take one digit, can carry the raw form of a payload of a CashAddr
// size (25 to 69 bytes).
bool base58LengthFits(std::size_t ones, std::size_t digits) {
  const auto bytes = [](std::size_t n) {
    return static_cast<std::size_t>(std::ceil(static_cast<double>(n) * bytesPerDigit));
  };
  const std::size_t least = ones + bytes(digits > 2 ? digits - 2 : 0);
  const std::size_t most = ones + bytes(digits + 1);
  for (std::uint8_t code = 0; code < 8; ++code) {
    const std::size_t raw = 1 + cash::payloadSize(code) + legacy::ChecksumSize;
    if (raw >= least && raw <= most) return true;
  }
  return false;
}

bool resemblesCashAddr(std::string_view text) {
  const Cases cases = countCases(text);
  std::size_t cashMisfits = countMisfits(text, isCashSymbol) + std::min(cases.Lower, cases.Upper);
  const std::size_t groups = text.size();
  if (!isDataLength(groups) && !isDataLength(groups + 1) && !isDataLength(groups - 1)) {
    cashMisfits += 2;
  }
  // The first symbol spells the type: q, p, z or r for 0 to 3.
  constexpr std::string_view typeSymbols = "qpzrQPZR";
  if (typeSymbols.find(text.front()) == std::string_view::npos) cashMisfits += 1;

  std::size_t base58Misfits = countMisfits(text, isBase58Symbol);
  const std::size_t ones = text.find_first_not_of('1');
  if (!base58LengthFits(ones == std::string_view::npos ? text.size() : ones,
                        ones == std::string_view::npos ? 0 : text.size() - ones)) {
    base58Misfits += 2;
  }
  // Base58 letters of both cases are different digits: a long text in one
  // case is hardly ever Base58.
  if (std::min(cases.Lower, cases.Upper) == 0 && cases.Lower + cases.Upper >= 8) base58Misfits += 2;
  // The first digit of the six version bytes: 0, 5, 111, 196, 28, 40.
  constexpr std::string_view versionDigits = "13mn2CH";
  if (versionDigits.find(text.front()) == std::string_view::npos) base58Misfits += 1;
  // Base58Check is tried first; it takes ties.
  return cashMisfits < base58Misfits;
}

DiagnosedForm validForm(std::string_view text) {
  if (text.find(':') != std::string_view::npos) return DiagnosedForm::CashAddr;
  const auto description = Describe(text);
  return description->Form == TextForm::CashAddr ? DiagnosedForm::CashAddrWithoutPrefix
                                                 : DiagnosedForm::Base58Check;
}

}  // namespace

Diagnosis Diagnose(std::string_view text) {
  if (text.size() > MaxTextLength) return make(DiagnosedForm::Unknown, ErrorCode::TextTooLong);
  if (IsValid(text)) return Diagnosis{validForm(text), std::nullopt, {}, {}};
  if (text.empty()) return make(DiagnosedForm::Unknown, ErrorCode::EmptyAddress);
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    return withPrefix(text, colon);
  }

  // A checksum that verifies settles the form; so does the alphabet with
  // one case, which a Base58 text of any length hardly ever has.
  std::vector<std::uint8_t> raw;
  const auto decoded = legacy::internal::decode(raw, text);
  if (decoded) return base58Reason(text, decoded);
  if (auto hrp = bech32Part(text)) {
    return make(DiagnosedForm::Bech32, ErrorCode::OtherChainBech32, *std::move(hrp));
  }
  const bool cashShape = !firstMisfit(text, 0, isCashSymbol) && !firstOddCase(countCases(text));
  return cashShape || resemblesCashAddr(text) ? withoutPrefix(text) : base58Reason(text, decoded);
}

}  // namespace morbex::address
