// Diagnose, whatever the input:
// - its reason is absent exactly when IsValid holds;
// - its positions are ascending offsets of characters inside the text, at
//   most MaxPositions, and the character at each is the one its reason
//   names (outside the alphabet, of the odd case);
// - located substitutions are data symbols, and some replacement of exactly
//   those characters gives an address (token-aware and test-network data
//   included); white space and invisible characters are of their kind; a
//   prefix reason names a prefix;
// - one or two substitutions in the data of a valid CashAddr text with a
//   prefix, chosen from the text, are located exactly; without a prefix,
//   one where the other prefixes' data lies far enough, two never;
// - morbex_diagnose, given the text in a heap block of exactly its size (so
//   that a sanitizer sees any read past it), returns MORBEX_OK with the
//   same form, reason, positions and detail.
#include <morbex/morbex.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "morbex/address/describe.hpp"
#include "morbex/address/diagnose.hpp"
#include "morbex/address/distance.hpp"
#include "morbex/baseconv/baseconv.hpp"
#include "morbex/baseconv/internal.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/unicode.hpp"

namespace {

using morbex::ErrorCode;
using morbex::fuzz::Check;
using morbex::fuzz::Quoted;
namespace address = morbex::address;
namespace baseconv = morbex::baseconv;
namespace platform = morbex::platform;

bool isCashSymbol(unsigned char c) {
  return c < baseconv::internal::charset_rev.size() && baseconv::internal::charset_rev[c] >= 0;
}

bool isUpperText(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The symbol of `value` in the case of the text.
char symbol(std::size_t value, bool upper) {
  const auto c = static_cast<unsigned char>(baseconv::charset[value]);
  return static_cast<char>(upper ? platform::SimpleUpper(c) : c);
}

// Whether `text` is a CashAddr address of some form: valid, or token-aware,
// or data that needs its test-network prefix.
bool isAddressText(std::string_view text) {
  const address::Diagnosis d = address::Diagnose(text);
  return !d.Reason || d.Reason == ErrorCode::InvalidAddressType ||
         d.Reason == ErrorCode::MissingPrefix;
}

// Whether some replacement of the symbols at `positions` gives a text that
// is an address of some form.
bool someRepairIsValid(std::string text, std::span<const std::size_t> positions) {
  const bool upper = isUpperText(text);
  if (positions.size() == 1) {
    for (std::size_t v = 0; v < 32; ++v) {
      text[positions[0]] = symbol(v, upper);
      if (isAddressText(text)) return true;
    }
    return false;
  }
  for (std::size_t v = 0; v < 32; ++v) {
    text[positions[0]] = symbol(v, upper);
    for (std::size_t w = 0; w < 32; ++w) {
      text[positions[1]] = symbol(w, upper);
      if (isAddressText(text)) return true;
    }
  }
  return false;
}

// Whether `text` holds no character that can be seen: empty, or only
// white space and invisible characters.
bool allHidden(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    if (!cp.Valid || !(platform::IsWhiteSpace(cp.Value) || platform::IsInvisible(cp.Value))) {
      return false;
    }
    pos += cp.Size;
  }
  return true;
}

void checkDiagnosis(std::string_view text) {
  const auto context = [&] { return Quoted(text); };
  const address::Diagnosis d = address::Diagnose(text);
  Check(d.Reason.has_value() != address::IsValid(text), "Diagnose says valid exactly when IsValid",
        context);
  Check((d.Form == address::DiagnosedForm::Unknown) == allHidden(text),
        "only a text of nothing but white space and invisible characters has no form", context);
  Check(d.Positions.size() <= address::MaxPositions && d.Detail.size() <= 83,
        "at most two positions and 83 bytes of detail", context);
  Check(std::ranges::is_sorted(d.Positions) &&
            std::ranges::adjacent_find(d.Positions) == d.Positions.end(),
        "positions ascend", context);
  for (const std::size_t pos : d.Positions)
    Check(pos < text.size(), "positions lie inside", context);
  if (!d.Reason) {
    Check(d.Positions.empty() && d.Detail.empty(), "a valid text has nothing to show", context);
    return;
  }
  switch (*d.Reason) {
    case ErrorCode::InvalidBase32:
      Check(d.Positions.size() == 1 &&
                !isCashSymbol(static_cast<unsigned char>(text[d.Positions[0]])),
            "the invalid CashAddr character is outside the alphabet", context);
      break;
    case ErrorCode::InvalidBase58Character:
      Check(d.Positions.size() == 1 &&
                platform::Base58Alphabet.find(text[d.Positions[0]]) == std::string_view::npos,
            "the invalid Base58 character is outside the alphabet", context);
      break;
    case ErrorCode::MixedCase: {
      Check(d.Positions.size() == 1, "mixed case has one position", context);
      const platform::CodePoint cp = platform::DecodeUtf8(text, d.Positions[0]);
      Check(cp.Valid && (platform::SimpleUpper(cp.Value) != cp.Value ||
                         platform::SimpleLower(cp.Value) != cp.Value),
            "the odd-case character is a letter", context);
      break;
    }
    case ErrorCode::WhiteSpace:
    case ErrorCode::InvisibleCharacter: {
      Check(d.Positions.size() == 1, "a hidden character has one position", context);
      const platform::CodePoint cp = platform::DecodeUtf8(text, d.Positions[0]);
      Check(cp.Valid && (*d.Reason == ErrorCode::WhiteSpace ? platform::IsWhiteSpace(cp.Value)
                                                            : platform::IsInvisible(cp.Value)),
            "the hidden character is of its kind", context);
      break;
    }
    case ErrorCode::ValidUnderOtherPrefix:
    case ErrorCode::PrefixOfNoNetwork: {
      Check(d.Positions.empty() && !d.Detail.empty() && text.find(':') != std::string_view::npos,
            "a prefix reason names a prefix", context);
      break;
    }
    case ErrorCode::MissingCharacter:
    case ErrorCode::ExtraCharacter:
      Check(d.Positions.size() <= (*d.Reason == ErrorCode::ExtraCharacter ? 1U : 2U),
            "a missing character has its neighbours, an extra one itself", context);
      break;
    case ErrorCode::ChecksumFailed:
      if (d.Positions.empty()) break;
      Check(d.Form == address::DiagnosedForm::CashAddr ||
                d.Form == address::DiagnosedForm::CashAddrWithoutPrefix,
            "substitutions are located in CashAddr texts only", context);
      for (const std::size_t pos : d.Positions) {
        Check(pos > text.find(':') || text.find(':') == std::string_view::npos,
              "located substitutions lie in the data", context);
      }
      Check(someRepairIsValid(std::string(text), d.Positions),
            "some replacement of the located characters is valid", context);
      break;
    default: Check(d.Positions.empty(), "other reasons give no positions", context);
  }
}

// The data lengths of the eight size codes.
std::array<std::size_t, 8> dataLengths() {
  std::array<std::size_t, 8> lengths{};
  for (std::uint8_t code = 0; code < 8; ++code) {
    lengths[code] = morbex::cashaddress::internal::dataGroups(code);
  }
  return lengths;
}

// A valid CashAddr text with one or two of its data symbols changed, the
// changes chosen from the text itself, is located exactly.
void checkLocated(std::string_view text) {
  if (!address::IsValid(text)) return;
  const address::Diagnosis valid = address::Diagnose(text);
  if (valid.Form == address::DiagnosedForm::Base58Check) return;
  const std::size_t colon = text.find(':');
  const std::size_t offset = colon == std::string_view::npos ? 0 : colon + 1;
  const std::size_t groups = text.size() - offset;
  std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;

  std::string changed(text);
  const bool upper = isUpperText(text);
  const std::size_t first = offset + h % groups;
  const std::size_t second = offset + (h >> 16) % groups;
  const auto change = [&](std::size_t pos, std::uint64_t bits) {
    const auto value = static_cast<std::size_t>(
        baseconv::internal::charset_rev[static_cast<unsigned char>(changed[pos])]);
    changed[pos] = symbol(value ^ (1 + bits % 31), upper);
  };
  change(first, h >> 32);
  if (second != first) change(second, h >> 40);
  const address::Diagnosis d = address::Diagnose(changed);
  std::vector<std::size_t> want = {std::min(first, second), std::max(first, second)};
  if (first == second) want.pop_back();
  // Without a prefix only one substitution is located, and only where
  // every other prefix's valid data of that length lies 5 or more away.
  if (colon == std::string_view::npos) {
    const auto currency = address::Describe(text)->Currency;
    const std::string_view prefix = currency == address::Currency::ECash ? "ecash" : "bitcoincash";
    const auto row = static_cast<std::size_t>(address::internal::findCashPrefix(prefix) -
                                              address::internal::cashPrefixes.begin());
    const auto lengths = dataLengths();
    const auto code =
        static_cast<std::uint8_t>(std::ranges::find(lengths, groups) - lengths.begin());
    if (want.size() > 1 || address::internal::nearestOtherPrefix(row, code) < 5) want.clear();
  }
  Check(d.Reason == ErrorCode::ChecksumFailed && d.Positions == want,
        "one or two substitutions are located exactly", [&] { return Quoted(changed); });
}

// The C interface says what the C++ one says.
void checkC(std::string_view text) {
  const auto context = [&] { return Quoted(text); };
  const std::vector<char> block(text.begin(), text.end());
  morbex_diagnosis c{};
  c.size = sizeof c;
  std::memset(&c, 0xAA, sizeof c);
  Check(morbex_diagnose(block.data(), text.size(), &c) == MORBEX_OK, "morbex_diagnose never fails",
        context);
  const address::Diagnosis d = address::Diagnose(text);
  Check(c.form == static_cast<int>(d.Form), "C and C++ give one form", context);
  Check(c.reason == (d.Reason ? static_cast<int>(*d.Reason) : MORBEX_OK),
        "C and C++ give one reason", context);
  Check(c.position_count <= MORBEX_MAX_POSITIONS &&
            std::vector<std::size_t>(&c.positions[0], &c.positions[0] + c.position_count) ==
                d.Positions,
        "C and C++ give the same positions", context);
  Check(std::memchr(&c.detail[0], '\0', sizeof c.detail) != nullptr &&
            std::string_view(&c.detail[0]) == d.Detail,
        "C and C++ give the same detail", context);
  // The reasons the header names for it: 2 to 8, 10 to 14, 16, 22, 24 to 33.
  const bool named = (c.reason >= 2 && c.reason <= 8) || (c.reason >= 10 && c.reason <= 14) ||
                     c.reason == 16 || c.reason == 22 ||
                     (c.reason >= 24 && c.reason <= MORBEX_ERROR_INVISIBLE_CHARACTER);
  Check(c.reason == MORBEX_OK || named, "the reason is one the header names", context);
  Check((c.reason == MORBEX_OK) == (morbex_is_valid(block.data(), text.size()) == 1),
        "the C reason is MORBEX_OK exactly when morbex_is_valid", context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkDiagnosis(text);
  checkLocated(text);
  checkC(text);
  return 0;
}
