/*
 * Answers the code points from U+0080 up for the inline functions of the header, which settle
 * ASCII themselves. Case mappings and character classes come from utf8proc's tables, with
 * exceptions for U+00DF and U+0085, while the UTF-8 writer works by bit shifts alone. No state is
 * kept between calls.
 */
#include "morbex/platform/unicode.hpp"

#include <utf8proc.h>

namespace morbex::platform {

namespace {

// Tested before each cast to utf8proc's signed 32-bit type, so a large char32_t never turns
// negative there.
constexpr char32_t maxCodePoint = 0x10FFFF;

// utf8proc gives U+00DF (sharp s) the upper case U+1E9E, which is only the
// reverse of the lower-case mapping of U+1E9E: UnicodeData.txt gives U+00DF
// no simple upper-case mapping at all.
constexpr char32_t sharpS = 0x00DF;

}  // namespace

namespace internal {

char32_t simpleUpperBeyondAscii(char32_t cp) noexcept {
  if (cp > maxCodePoint || cp == sharpS) return cp;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
}

char32_t simpleLowerBeyondAscii(char32_t cp) noexcept {
  if (cp > maxCodePoint) return cp;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

bool isPrintBeyondAscii(char32_t cp) noexcept {
  if (cp > maxCodePoint) return false;
  // Separators fall to the default with controls, format characters, surrogates, private-use and
  // unassigned code points, so U+00A0 is not printable although the ASCII space is.
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO: return true;
    default: return false;
  }
}

bool isWhiteSpaceBeyondAscii(char32_t cp) noexcept {
  if (cp > maxCodePoint) return false;
  if (cp == 0x85) return true;  // NEXT LINE, a control that breaks a line
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return true;
    default: return false;
  }
}

bool isInvisibleBeyondAscii(char32_t cp) noexcept {
  // U+0085 has category Cc and would match below; leaving it out keeps white space and invisible
  // characters disjoint.
  if (cp > maxCodePoint || cp == 0x85) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF: return true;
    default: return false;
  }
}

}  // namespace internal

}  // namespace morbex::platform

namespace morbex::platform {

// Needs a scalar value of at least 0x80: a smaller one would come out as an overlong two-byte
// form, and surrogates are not rejected.
void internal::appendUtf8BeyondAscii(std::string& out, char32_t cp) {
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // The lead byte takes the top four bits, then six go in each continuation byte: U+20AC gives
    // E2 82 AC.
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

}  // namespace morbex::platform
