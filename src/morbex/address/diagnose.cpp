// Diagnose: the form a text resembles, the reason it fails, and where.
//
// What the located substitutions promise. The CashAddr checksum is a BCH
// code over GF(32) (cashaddress/checksum.hpp). A checked word is the
// expanded prefix followed by the data, at most 112 symbols of it. An
// exhaustive search (tools/checksum_distance) shows that no nonzero error
// pattern of weight 5 or less within 112 data symbols leaves the checksum
// unchanged, and that one of weight 6 does, within 34 symbols (by distance
// from the end, value: 0:1 14:5 15:27 20:1 23:1 33:14). So two valid texts
// under one prefix differ in at least 6 data symbols, and in 6 for some:
// - one or two substitutions have exactly one repair of at most two
//   symbols, the true one, and are located exactly;
// - three never have a repair within two (that would make two valid texts
//   3 + 2 = 5 < 6 apart): no position;
// - four or more may be within two of another valid text, and then get
//   positions that point to it.
// Without a prefix the text is tried under all six known prefixes, and
// valid data under two different prefixes can be closer: the same search
// gives, for each pair and data length, 4 or 5 symbols (address/distance.hpp).
// A repair of w symbols under a prefix Q is therefore given only where
// every other prefix's valid data of that length lies at least w + 4
// symbols away, so that no text with three substitutions or fewer under
// another prefix can reach it: in practice one substitution, located where
// all other prefixes are 5 away (every 20- and 24-byte hash under the main
// network prefixes), and never two. Positions are for highlighting the
// characters the user should compare, never for correcting: Diagnose
// gives no corrected text.
//
// A character too many or too few has no such bound: its position is given
// where exactly one deletion, or one insertion of one symbol (equal texts
// counted once), makes data valid under the prefix (or without one under
// exactly one of the six), and never otherwise.
//
// How substitutions are found without re-encoding candidates. The checksum
// is linear: the checksum of a text with an error e added is its checksum
// XOR the syndrome of e alone, and the syndrome of value v at k symbols
// before the end is v taken through k zero steps of the checksum, which is
// v times (in GF(32), symbol by symbol) the syndrome of 1 there. A table
// holds the syndrome of 1 for every k below 112, hashed by the syndrome
// divided by its first nonzero symbol, which all 31 values share; the
// single-error syndromes over that window are all different (checked at
// compile time), so one lookup finds the one error that explains a
// checksum. Two errors meet in the middle: for each
// first error (at most 112 x 31), the rest of the syndrome is looked up as
// a second error.
#include "morbex/address/diagnose.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "morbex/address/describe.hpp"
#include "morbex/address/distance.hpp"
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

// The symbols of a syndrome are elements of GF(32) = GF(2)[x] / (x^5 +
// x^3 + 1), eight of them side by side in 40 bits, the first the most
// significant. The zero steps of the checksum are linear over GF(32)
// symbol by symbol, so the syndrome of value v at a distance is that of
// value 1 there with each symbol multiplied by v: the table keeps one
// syndrome per distance, not 31.
constexpr std::uint64_t symbolLowBits = 0x0842108421;  // bit 0 of each symbol

// Each symbol multiplied by x: x^4 is shifted out of it and x^5 = x^3 + 1
// folded back in.
constexpr std::uint64_t timesX(std::uint64_t symbols) {
  const std::uint64_t top = (symbols >> 4) & symbolLowBits;
  return ((symbols & ~(symbolLowBits << 4) & 0xFFFFFFFFFF) << 1) ^ top ^ (top << 3);
}

// Each symbol multiplied by `value` (0 to 31), without branches: a
// two-error search multiplies where it cannot predict the bits.
constexpr std::uint64_t times(std::uint64_t symbols, std::size_t value) {
  std::uint64_t product = 0;
  for (std::size_t bit = 0; bit < 5; ++bit, symbols = timesX(symbols)) {
    product ^= symbols & (0 - static_cast<std::uint64_t>((value >> bit) & 1));
  }
  return product;
}

// The inverse in GF(32) of each nonzero symbol; 0 has none.
constexpr std::array<std::uint8_t, 32> makeInverses() {
  std::array<std::uint8_t, 32> inverses{};
  for (std::size_t a = 1; a < 32; ++a) {
    for (std::size_t b = 1; b < 32; ++b) {
      if (times(a, b) == 1) inverses[a] = static_cast<std::uint8_t>(b);
    }
  }
  return inverses;
}
constexpr std::array<std::uint8_t, 32> inverses = makeInverses();
static_assert(times(2, 16) == 9 && inverses[1] == 1 && inverses[2] == 20);

// The first nonzero symbol of a nonzero syndrome: a multiple of a syndrome
// has its zeros where it has them.
constexpr std::size_t leadingSymbol(std::uint64_t symbols) {
  return static_cast<std::size_t>(
      (symbols >> ((static_cast<unsigned>(std::bit_width(symbols)) - 1) / 5 * 5)) & 31);
}

// A nonzero syndrome divided by its first nonzero symbol: the same for all
// 31 multiples of a syndrome, so one value stands for a distance.
constexpr std::uint64_t normalized(std::uint64_t symbols) {
  return times(symbols, inverses[leadingSymbol(symbols)]);
}

struct SyndromeTable {
  // [distance from the end]: the syndrome of value 1, and it normalized.
  std::array<std::uint64_t, maxGroups> Unit{};
  std::array<std::uint64_t, maxGroups> Normal{};
  // Open addressing, keyed by normalized syndrome: 0 is an empty slot,
  // else 1 + distance.
  std::array<std::uint8_t, 256> Slots{};
  // One bit per 16-bit value, set where a single error has it as the low
  // 16 bits of its syndrome or as the 16 above the lowest 24: 9% are, and
  // only 1% of other syndromes have both set, so most lookups of a
  // two-error search end at these bits, before any division.
  std::array<std::uint64_t, 1024> Present{};
  // Every single error's syndrome is its value times Unit, as the
  // checksum's own steps make it, and none is 0.
  bool Linear = true;
  bool AllDifferent = true;
};

constexpr std::size_t slotOf(std::uint64_t normal) {
  return static_cast<std::size_t>((normal * 0x9E3779B97F4A7C15) >> 56);
}

constexpr SyndromeTable makeSyndromeTable() {
  SyndromeTable table;
  std::uint64_t unit = 1;  // from state 0, the value is the state
  for (std::size_t distance = 0; distance < maxGroups; ++distance) {
    table.Unit[distance] = unit;
    table.Normal[distance] = normalized(unit);
    unit = cash::polyModStep(unit, 0);
  }
  for (std::size_t value = 1; value < 32; ++value) {
    std::uint64_t syndrome = value;
    for (std::size_t distance = 0; distance < maxGroups; ++distance) {
      if (syndrome == 0 || times(table.Unit[distance], value) != syndrome) table.Linear = false;
      for (const std::uint64_t key : {syndrome, syndrome >> 24}) {
        table.Present[(key >> 6) & 1023] |= std::uint64_t{1} << (key & 63);
      }
      syndrome = cash::polyModStep(syndrome, 0);
    }
  }
  // Two single errors share a syndrome exactly where their distances share
  // a normalized one.
  for (std::size_t distance = 0; distance < maxGroups; ++distance) {
    const std::uint64_t normal = table.Normal[distance];
    std::size_t slot = slotOf(normal);
    while (table.Slots[slot] != 0) {
      if (table.Normal[table.Slots[slot] - 1U] == normal) table.AllDifferent = false;
      slot = (slot + 1) % table.Slots.size();
    }
    table.Slots[slot] = static_cast<std::uint8_t>(1 + distance);
  }
  return table;
}

constexpr SyndromeTable syndromes = makeSyndromeTable();
static_assert(syndromes.Linear);
// No two single errors within 112 symbols share a syndrome: no valid text
// is within two substitutions of another.
static_assert(syndromes.AllDifferent);
static_assert(syndromes.Unit[0] == 1 && syndromes.Unit[1] == 32);

// The single error of `syndrome` among the last `groups` symbols, if any.
constexpr std::optional<Change> singleError(std::uint64_t syndrome, std::size_t groups) {
  const auto present = [](std::uint64_t key) {
    return ((syndromes.Present[(key >> 6) & 1023] >> (key & 63)) & 1) != 0;
  };
  // No single error has syndrome 0, which has no first nonzero symbol; the
  // bits pass it, as some single errors end in 16 or 40 zero bits.
  if (syndrome == 0 || !present(syndrome) || !present(syndrome >> 24)) return std::nullopt;
  const std::size_t leading = leadingSymbol(syndrome);
  const std::uint64_t normal = times(syndrome, inverses[leading]);
  for (std::size_t slot = slotOf(normal); syndromes.Slots[slot] != 0;
       slot = (slot + 1) % syndromes.Slots.size()) {
    const std::size_t distance = syndromes.Slots[slot] - 1U;
    if (syndromes.Normal[distance] == normal) {
      if (distance >= groups) return std::nullopt;
      // syndrome = value * Unit: their first symbols give the value.
      const std::size_t value = times(leading, inverses[leadingSymbol(syndromes.Unit[distance])]);
      return Change{static_cast<std::uint8_t>(distance), static_cast<std::uint8_t>(value)};
    }
  }
  return std::nullopt;
}

// Each single error is found again, at its distance with its value, from
// its syndrome alone.
constexpr bool findsEverySingleError() {
  for (std::size_t distance = 0; distance < maxGroups; ++distance) {
    for (std::size_t value = 1; value < 32; ++value) {
      const auto found = singleError(times(syndromes.Unit[distance], value), maxGroups);
      if (!found || found->Distance != distance || found->Value != value) return false;
    }
  }
  return true;
}
static_assert(findsEverySingleError());
static_assert(!singleError(0, maxGroups));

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
    // The values in Gray-code order, each one bit from the one before: the
    // next first error is the last one plus the syndrome of that bit.
    std::array<std::uint64_t, 5> bits{syndromes.Unit[first]};
    for (std::size_t bit = 1; bit < bits.size(); ++bit) bits[bit] = timesX(bits[bit - 1]);
    std::uint64_t rest = syndrome;
    for (std::size_t step = 1; step < 32; ++step) {
      const std::size_t value = step ^ (step >> 1);
      rest ^= bits[static_cast<std::size_t>(std::countr_zero(step))];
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

// What one walk over the text finds, for every check to read: the letters
// of each case (by the Unicode simple mappings, a lower-case letter is one
// that upper-casing changes), the characters outside each alphabet, and
// the first white space or invisible character.
struct Scan {
  std::size_t Lower = 0;
  std::size_t Upper = 0;
  std::optional<std::size_t> FirstLower;
  std::optional<std::size_t> FirstUpper;
  // Outside the CashAddr alphabet: the count over the whole text, the
  // first from the data on (after the first ":", or from the start).
  std::size_t CashMisfits = 0;
  std::optional<std::size_t> FirstCashMisfit;
  std::size_t Base58Misfits = 0;
  std::optional<std::size_t> FirstBase58Misfit;
  std::optional<std::size_t> FirstHidden;
  bool HiddenIsWhiteSpace = false;
};

Scan scan(std::string_view text, std::size_t dataFrom) {
  Scan found;
  const auto first = [](std::optional<std::size_t>& slot, std::size_t pos) {
    if (!slot) slot = pos;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    if (cp.Valid && platform::SimpleUpper(cp.Value) != cp.Value) {
      ++found.Lower;
      first(found.FirstLower, pos);
    }
    if (cp.Valid && platform::SimpleLower(cp.Value) != cp.Value) {
      ++found.Upper;
      first(found.FirstUpper, pos);
    }
    if (!cp.Valid || !isCashSymbol(cp.Value)) {
      ++found.CashMisfits;
      if (pos >= dataFrom) first(found.FirstCashMisfit, pos);
    }
    if (!cp.Valid || !isBase58Symbol(cp.Value)) {
      ++found.Base58Misfits;
      first(found.FirstBase58Misfit, pos);
    }
    if (!found.FirstHidden && cp.Valid &&
        (platform::IsWhiteSpace(cp.Value) || platform::IsInvisible(cp.Value))) {
      found.FirstHidden = pos;
      found.HiddenIsWhiteSpace = platform::IsWhiteSpace(cp.Value);
    }
    pos += cp.Size;
  }
  return found;
}

// The first letter of the rarer case (upper case when both are as
// common, since the encoder writes lower case), when both occur.
std::optional<std::size_t> firstOddCase(const Scan& cases) {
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

// The size code whose data has `groups` symbols, if any.
std::optional<std::uint8_t> sizeCodeOf(std::size_t groups) {
  const auto found = std::ranges::find(dataLengths, groups);
  if (found == dataLengths.end()) return std::nullopt;
  return static_cast<std::uint8_t>(found - dataLengths.begin());
}

// Every known prefix, one per row of the address model's prefix table.
constexpr std::array<std::string_view, internal::cashPrefixes.size()> makeKnownPrefixes() {
  std::array<std::string_view, internal::cashPrefixes.size()> prefixes{};
  std::ranges::transform(internal::cashPrefixes, prefixes.begin(), &internal::CashPrefix::Prefix);
  return prefixes;
}
constexpr auto knownPrefixes = makeKnownPrefixes();

// The row of a known prefix (lower case) in internal::cashPrefixes.
std::size_t rowOf(std::string_view prefix) {
  return static_cast<std::size_t>(internal::findCashPrefix(prefix) -
                                  internal::cashPrefixes.begin());
}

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

// The data of a CashAddr text: its offset in the text and its groups. One
// symbol more than the longest data is held, for the search of a
// character too many.
struct Data {
  std::size_t Offset = 0;
  std::string_view Text;
  std::array<std::uint8_t, maxGroups + 1> Groups{};  // the first Text.size() are set
  [[nodiscard]] std::span<const std::uint8_t> Values() const {
    return std::span(Groups).first(Text.size());
  }
};

// Whether `groups` (data with its checksum) under the known `prefix` is a
// CashAddr address of some form: it decodes, with a type of 0 to 3 (the
// token-aware types included, which IsValid refuses).
bool isAddressData(std::span<const std::uint8_t> groups, std::string_view prefix) {
  std::array<char, maxGroups> symbols{};
  if (groups.size() > symbols.size()) return false;
  std::ranges::transform(groups, symbols.begin(),
                         [](std::uint8_t v) { return baseconv::charset[v]; });
  cash::Decoded decoded;
  return cash::decodeInto(decoded, std::string_view(symbols.data(), groups.size()), prefix) &&
         decoded.Version <= TokenP2SH;
}

// At most two repairs are told apart: none, one (with its positions), or
// more.
struct Found {
  std::size_t Count = 0;
  std::vector<std::size_t> Positions;  // of the first
  void Add(std::vector<std::size_t> positions) {
    if (Count++ == 0) Positions = std::move(positions);
  }
};

Diagnosis located(DiagnosedForm form, ErrorCode reason, const Found& found) {
  Diagnosis d = make(form, reason);
  if (found.Count == 1) d.Positions = found.Positions;
  std::ranges::sort(d.Positions);
  return d;
}

// The checksum failed under each of `prefixes` and the data has an
// address length: where one repair of at most two substitutions under one
// of them gives address data (and, without a prefix, lies far enough from
// every other prefix's data), its positions.
Diagnosis locateSubstitutions(DiagnosedForm form, const Data& data,
                              std::span<const std::string_view> prefixes, std::uint8_t sizeCode) {
  const std::size_t groups = data.Text.size();
  std::size_t count = 0;
  Repairs repair;
  std::string_view repairPrefix;
  for (const std::string_view prefix : prefixes) {
    const Repairs found = findRepairs(cash::calculateChecksum(prefix, data.Values()), groups);
    if (count == 0 && found.Count > 0) {
      repair = found;
      repairPrefix = prefix;
    }
    count += found.Count;
  }
  if (count != 1) return make(form, ErrorCode::ChecksumFailed);

  const std::size_t weight = repair.Changes[1].Value == 0 ? 1 : 2;
  if (form == DiagnosedForm::CashAddrWithoutPrefix &&
      weight + 4 > internal::nearestOtherPrefix(rowOf(repairPrefix), sizeCode)) {
    return make(form, ErrorCode::ChecksumFailed);
  }
  std::array<std::uint8_t, maxGroups + 1> repaired = data.Groups;
  Found found;
  std::vector<std::size_t> positions;
  for (const Change& change : repair.Changes) {
    if (change.Value == 0) continue;
    const std::size_t index = groups - 1 - change.Distance;
    repaired[index] ^= change.Value;
    positions.push_back(data.Offset + index);
  }
  if (isAddressData(std::span(repaired).first(groups), repairPrefix)) found.Add(positions);
  return located(form, ErrorCode::ChecksumFailed, found);
}

// One symbol short of an address length: the insertions of one symbol
// that give address data under one of `prefixes`. Inserting v at gap i
// (before symbol i) changes the checksum of the data with 0 inserted there
// by the syndrome of v at the distance of that gap from the end. The
// positions are the characters on either side of the gap.
Diagnosis locateInsertion(DiagnosedForm form, const Data& data,
                          std::span<const std::string_view> prefixes) {
  const std::span<const std::uint8_t> values = data.Values();
  const std::size_t groups = values.size() + 1;
  Found found;
  std::array<std::uint8_t, maxGroups + 1> candidate{};
  for (const std::string_view prefix : prefixes) {
    cash::PolyMod before = cash::prefixState(prefix);
    for (std::size_t gap = 0; gap <= values.size() && found.Count < 2; ++gap) {
      cash::PolyMod poly = before;
      poly.Update(0);
      poly.Update(values.subspan(gap));
      const std::uint64_t checksum = poly.Final();
      const std::size_t distance = values.size() - gap;
      std::optional<std::uint8_t> symbol;
      if (checksum == 0) {
        symbol = 0;
      } else if (const auto one = singleError(checksum, groups); one && one->Distance == distance) {
        symbol = one->Value;
      }
      // An insertion next to an equal symbol gives the text of the one
      // before it: counted once, at the first gap.
      if (symbol && (gap == 0 || values[gap - 1] != *symbol)) {
        std::ranges::copy(values.first(gap), candidate.begin());
        candidate[gap] = *symbol;
        std::ranges::copy(values.subspan(gap), candidate.begin() + gap + 1);
        if (isAddressData(std::span(candidate).first(groups), prefix)) {
          std::vector<std::size_t> positions;
          if (gap > 0) positions.push_back(data.Offset + gap - 1);
          if (gap < values.size()) positions.push_back(data.Offset + gap);
          found.Add(std::move(positions));
        }
      }
      if (gap < values.size()) before.Update(values[gap]);
    }
  }
  return located(form, ErrorCode::MissingCharacter, found);
}

// One symbol over an address length: the deletions of one symbol that give
// address data under one of `prefixes`; its position.
Diagnosis locateDeletion(DiagnosedForm form, const Data& data,
                         std::span<const std::string_view> prefixes) {
  const std::span<const std::uint8_t> values = data.Values();
  Found found;
  std::array<std::uint8_t, maxGroups + 1> candidate{};
  for (const std::string_view prefix : prefixes) {
    cash::PolyMod before = cash::prefixState(prefix);
    for (std::size_t pos = 0; pos < values.size() && found.Count < 2; ++pos) {
      cash::PolyMod poly = before;
      poly.Update(values.subspan(pos + 1));
      // Deleting one of a run of equal symbols gives one text: counted
      // once, at the first of the run.
      if (poly.Final() == 0 && (pos == 0 || values[pos - 1] != values[pos])) {
        std::ranges::copy(values.first(pos), candidate.begin());
        std::ranges::copy(values.subspan(pos + 1), candidate.begin() + pos);
        if (isAddressData(std::span(candidate).first(values.size() - 1), prefix)) {
          found.Add({data.Offset + pos});
        }
      }
      before.Update(values[pos]);
    }
  }
  return located(form, ErrorCode::ExtraCharacter, found);
}

// The data is in the alphabet and in one case; its checksum fails under
// every prefix in `prefixes`.
Diagnosis checksumReason(DiagnosedForm form, const Data& data,
                         std::span<const std::string_view> prefixes) {
  const std::size_t groups = data.Text.size();
  if (const auto code = sizeCodeOf(groups)) {
    return locateSubstitutions(form, data, prefixes, *code);
  }
  if (sizeCodeOf(groups + 1)) return locateInsertion(form, data, prefixes);
  if (groups > 0 && sizeCodeOf(groups - 1)) return locateDeletion(form, data, prefixes);
  return make(form, ErrorCode::InvalidLength);
}

// Data longer than any address and than one character too many: the
// decoder's reason where the checksum verifies under one of `prefixes`.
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
std::optional<Diagnosis> symbolReason(DiagnosedForm form, std::string_view text, const Scan& found,
                                      Data& data, std::span<const std::string_view> prefixes) {
  if (const auto bad = found.FirstCashMisfit) {
    return at(form, ErrorCode::InvalidBase32, *bad, characterAt(text, *bad));
  }
  if (const auto odd = firstOddCase(found)) {
    return at(form, ErrorCode::MixedCase, *odd, characterAt(text, *odd));
  }
  if (data.Text.size() > maxGroups + 1) return longReason(form, text, prefixes);
  std::ranges::transform(data.Text, data.Groups.begin(), [](char c) {
    return static_cast<std::uint8_t>(
        baseconv::internal::charset_rev[static_cast<unsigned char>(c)]);
  });
  return std::nullopt;
}

// The known prefix other than `except` under which the data verifies, if
// any, in table order.
std::optional<std::string_view> verifyingPrefix(const Data& data, std::string_view except = {}) {
  if (data.Text.size() > maxGroups) return std::nullopt;
  for (const std::string_view prefix : knownPrefixes) {
    if (prefix != except && cash::calculateChecksum(prefix, data.Values()) == 0) return prefix;
  }
  return std::nullopt;
}

// A prefix that can stand as a detail: short enough, and every character
// one that can be seen.
bool showable(std::string_view prefix) {
  if (prefix.size() > MaxDetailSize) return false;
  for (std::size_t pos = 0; pos < prefix.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(prefix, pos);
    if (!cp.Valid || !platform::IsPrint(cp.Value)) return false;
    pos += cp.Size;
  }
  return true;
}

// A prefix that is none of the six: the prefix itself where the data
// verifies under it (a prefix in use that names no network, "etoken"),
// else the known prefix it was meant to be: the one under which the data
// verifies, or the nearest by edit distance.
Diagnosis unknownPrefix(std::string_view text, std::string_view prefix, std::string lower,
                        const Scan& found, std::size_t offset) {
  constexpr auto form = DiagnosedForm::CashAddr;
  Data data;
  data.Offset = offset;
  data.Text = text.substr(offset);
  const std::array<std::string_view, 1> own = {prefix};
  const bool symbolsFit = !symbolReason(form, text, found, data, own);
  if (symbolsFit && data.Text.size() <= maxGroups) {
    if (cash::calculateChecksum(prefix, data.Values()) == 0 && showable(lower)) {
      return make(form, ErrorCode::PrefixOfNoNetwork, std::move(lower));
    }
    if (const auto meant = verifyingPrefix(data)) {
      return make(form, ErrorCode::InvalidAddressNetwork, std::string(*meant));
    }
  }
  return make(form, ErrorCode::InvalidAddressNetwork, std::string(nearestPrefix(lower)));
}

Diagnosis withPrefix(std::string_view text, std::size_t colon, const Scan& found) {
  constexpr auto form = DiagnosedForm::CashAddr;
  const std::string_view prefix = text.substr(0, colon);
  if (prefix.empty()) return make(form, ErrorCode::NoViablePrefix);
  std::string lower = lowerCase(prefix);
  if (internal::findCashPrefix(lower) == internal::cashPrefixes.end()) {
    return unknownPrefix(text, prefix, std::move(lower), found, colon + 1);
  }
  Data data;
  data.Offset = colon + 1;
  data.Text = text.substr(data.Offset);
  const std::array<std::string_view, 1> prefixes = {prefix};
  if (auto reason = symbolReason(form, text, found, data, prefixes)) return *std::move(reason);
  if (data.Text.size() <= maxGroups && cash::calculateChecksum(prefix, data.Values()) == 0) {
    return decodedReason(form, text, prefix);
  }
  // Valid data under another prefix of the right network or currency is
  // the commonest mix-up: at least 4 symbols lie between the two.
  if (const auto other = verifyingPrefix(data, lower)) {
    return make(form, ErrorCode::ValidUnderOtherPrefix, std::string(*other));
  }
  return checksumReason(form, data, prefixes);
}

Diagnosis withoutPrefix(std::string_view text, const Scan& found) {
  constexpr auto form = DiagnosedForm::CashAddrWithoutPrefix;
  Data data;
  data.Text = text;
  if (auto reason = symbolReason(form, text, found, data, knownPrefixes)) {
    return *std::move(reason);
  }
  if (const auto prefix = verifyingPrefix(data)) {
    if (!isDefaultPrefix(*prefix))
      return make(form, ErrorCode::MissingPrefix, std::string(*prefix));
    return decodedReason(form, text, *prefix);
  }
  return checksumReason(form, data, knownPrefixes);
}

// ---------------------------------------------------------------------------
// Base58Check.

// `decoded` is the legacy decoder's reading of `text`, made once: a long
// text costs milliseconds to read.
Diagnosis base58Reason(std::string_view text, const Scan& found,
                       const Result<legacy::internal::Decoded>& decoded) {
  constexpr auto form = DiagnosedForm::Base58Check;
  if (const auto bad = found.FirstBase58Misfit) {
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

bool isBech32Text(std::string_view text, const Scan& found) {
  return text.size() >= 2 + bech32ChecksumSize && text.size() <= bech32MaxSize &&
         std::ranges::all_of(text, [](char c) { return c >= 33 && c <= 126; }) &&
         !firstOddCase(found);
}

// The human-readable part of a Bech32 or Bech32m text whose checksum
// verifies, in lower case.
std::optional<std::string> bech32Part(std::string_view text, const Scan& found) {
  if (!isBech32Text(text, found)) return std::nullopt;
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

// The human-readable part of a text shaped like a segregated-witness
// address whose checksum fails (a typo): letters, "1", a witness version
// symbol (0 to 16) and the data of a 20- or 32-byte program with its
// checksum, at most one character outside the alphabet. A CashAddr text
// without a prefix with a "1" typed in it does not pass: it begins with a
// type symbol and holds only symbols of the alphabet before the "1".
std::optional<std::string> mistypedBech32Part(std::string_view text, const Scan& found) {
  if (!isBech32Text(text, found)) return std::nullopt;
  const std::size_t separator = text.find('1');
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  std::string hrp = lowerCase(text.substr(0, separator));
  if (!std::ranges::all_of(hrp, [](char c) { return c >= 'a' && c <= 'z'; })) return std::nullopt;
  constexpr std::string_view typeSymbols = "qpzr";
  if (typeSymbols.find(hrp.front()) != std::string_view::npos &&
      std::ranges::all_of(hrp,
                          [](char c) { return isCashSymbol(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  // Witness version, program (20 or 32 bytes in 32 or 52 symbols), checksum.
  const std::string_view data = text.substr(separator + 1);
  if (data.size() != 1 + 32 + bech32ChecksumSize && data.size() != 1 + 52 + bech32ChecksumSize) {
    return std::nullopt;
  }
  const auto value = [](char c) {
    return isCashSymbol(static_cast<unsigned char>(c))
               ? baseconv::internal::charset_rev[static_cast<unsigned char>(c)]
               : -1;
  };
  const int version = value(data.front());
  if (version < 0 || version > 16) return std::nullopt;
  const auto misfits = std::ranges::count_if(data, [&](char c) { return value(c) < 0; });
  if (misfits > 1) return std::nullopt;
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

bool resemblesCashAddr(std::string_view text, const Scan& found) {
  const std::size_t rarer = std::min(found.Lower, found.Upper);
  std::size_t cashMisfits = found.CashMisfits + rarer;
  const std::size_t groups = text.size();
  if (!sizeCodeOf(groups) && !sizeCodeOf(groups + 1) && !sizeCodeOf(groups - 1)) {
    cashMisfits += 2;
  }
  // The first symbol spells the type: q, p, z or r for 0 to 3.
  constexpr std::string_view typeSymbols = "qpzrQPZR";
  if (typeSymbols.find(text.front()) == std::string_view::npos) cashMisfits += 1;

  std::size_t base58Misfits = found.Base58Misfits;
  const std::size_t ones = text.find_first_not_of('1');
  if (!base58LengthFits(ones == std::string_view::npos ? text.size() : ones,
                        ones == std::string_view::npos ? 0 : text.size() - ones)) {
    base58Misfits += 2;
  }
  // Base58 letters of both cases are different digits, about as many of
  // each: a long text whose letters are nearly all of one case (a CashAddr
  // text with a letter or two typed in the other) is hardly ever Base58.
  const std::size_t letters = found.Lower + found.Upper;
  if (letters >= 8 && rarer * 8 < letters) base58Misfits += 2;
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

// A text that is not valid, has no white space or invisible character, and
// is not empty.
Diagnosis diagnoseVisible(std::string_view text, std::size_t colon, const Scan& found) {
  if (colon != std::string_view::npos) return withPrefix(text, colon, found);

  // A checksum that verifies settles the form; so does the alphabet with
  // one case, which a Base58 text of any length hardly ever has.
  std::vector<std::uint8_t> raw;
  const auto decoded = legacy::internal::decode(raw, text);
  if (decoded) return base58Reason(text, found, decoded);
  if (auto hrp = bech32Part(text, found)) {
    return make(DiagnosedForm::Bech32, ErrorCode::OtherChainBech32, *std::move(hrp));
  }
  if (auto hrp = mistypedBech32Part(text, found)) {
    return make(DiagnosedForm::Bech32, ErrorCode::OtherChainBech32, *std::move(hrp));
  }
  const bool cashShape = !found.FirstCashMisfit && !firstOddCase(found);
  return cashShape || resemblesCashAddr(text, found) ? withoutPrefix(text, found)
                                                     : base58Reason(text, found, decoded);
}

// The form of `text` once its white space and invisible characters are
// taken out: what the user meant to paste.
DiagnosedForm visibleForm(std::string_view text) {
  std::string visible;
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    if (!cp.Valid || !(platform::IsWhiteSpace(cp.Value) || platform::IsInvisible(cp.Value))) {
      visible.append(text.substr(pos, cp.Size));
    }
    pos += cp.Size;
  }
  if (visible.empty()) return DiagnosedForm::Unknown;
  if (IsValid(visible)) return validForm(visible);
  const std::size_t colon = visible.find(':');
  return diagnoseVisible(visible, colon, scan(visible, colon == std::string::npos ? 0 : colon + 1))
      .Form;
}

}  // namespace

Diagnosis Diagnose(std::string_view text) {
  if (text.size() > MaxTextLength) return make(DiagnosedForm::Unknown, ErrorCode::TextTooLong);
  if (IsValid(text)) return Diagnosis{validForm(text), std::nullopt, {}, {}};
  if (text.empty()) return make(DiagnosedForm::Unknown, ErrorCode::EmptyAddress);
  const std::size_t colon = text.find(':');
  const Scan found = scan(text, colon == std::string_view::npos ? 0 : colon + 1);
  if (const auto hidden = found.FirstHidden) {
    return at(visibleForm(text),
              found.HiddenIsWhiteSpace ? ErrorCode::WhiteSpace : ErrorCode::InvisibleCharacter,
              *hidden, characterAt(text, *hidden));
  }
  return diagnoseVisible(text, colon, found);
}

}  // namespace morbex::address
