// UTF-8 walking by code point and the Unicode character properties morbex
// needs: the simple case mappings and the printable test of quoted text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace morbex::platform {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

/// One step of a UTF-8 walk: the code point found and the bytes it took.
struct CodePoint {
  char32_t Value;
  std::size_t Size;
  bool Valid;
};

/// Decodes the code point that starts at `text[pos]` (`pos` < size). A byte
/// that does not begin a well-formed sequence (a stray continuation byte, a
/// truncated sequence, an overlong form, a surrogate, a value above U+10FFFF)
/// gives U+FFFD, not valid, and a size of one byte, so the walk resumes at
/// the next byte.
constexpr CodePoint DecodeUtf8(std::string_view text, std::size_t pos) noexcept {
  constexpr CodePoint invalid{ReplacementCharacter, 1, false};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};

  std::size_t size = 0;
  char32_t value = 0;
  // The range allowed for the second byte is what excludes overlong forms,
  // surrogates and values above U+10FFFF (the table of well-formed byte
  // sequences in the Unicode standard, chapter 3).
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return invalid;
  }
  if (text.size() - pos < size) return invalid;
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char b = byte(i);
    if (b < lo || b > hi) return invalid;
    lo = 0x80;
    hi = 0xBF;
    value = (value << 6) | (b & 0x3F);
  }
  return {value, size, true};
}

namespace internal {
char32_t simpleUpperBeyondAscii(char32_t cp) noexcept;
char32_t simpleLowerBeyondAscii(char32_t cp) noexcept;
bool isPrintBeyondAscii(char32_t cp) noexcept;
bool isWhiteSpaceBeyondAscii(char32_t cp) noexcept;
bool isInvisibleBeyondAscii(char32_t cp) noexcept;
}  // namespace internal

// Below U+0080 the Unicode properties are those of ASCII, answered here
// without a call into utf8proc; the layer's tests check every code point of
// both paths against UnicodeData.txt.

/// The Unicode simple upper-case mapping (UnicodeData.txt, field 12); a code
/// point without one maps to itself.
[[nodiscard]] inline char32_t SimpleUpper(char32_t cp) noexcept {
  if (cp < 0x80) return cp >= U'a' && cp <= U'z' ? cp - (U'a' - U'A') : cp;
  return internal::simpleUpperBeyondAscii(cp);
}

/// The Unicode simple lower-case mapping (UnicodeData.txt, field 13).
[[nodiscard]] inline char32_t SimpleLower(char32_t cp) noexcept {
  if (cp < 0x80) return cp >= U'A' && cp <= U'Z' ? cp + (U'a' - U'A') : cp;
  return internal::simpleLowerBeyondAscii(cp);
}

/// Printable in quoted text: a letter, mark, number, punctuation or symbol
/// (general categories L, M, N, P, S), or the ASCII space.
[[nodiscard]] inline bool IsPrint(char32_t cp) noexcept {
  if (cp < 0x80) return cp >= U' ' && cp < 0x7F;
  return internal::isPrintBeyondAscii(cp);
}

/// White space: a space separator, a line or paragraph separator (general
/// categories Zs, Zl, Zp), or one of the controls that break or space text
/// (U+0009 to U+000D, U+0085).
[[nodiscard]] inline bool IsWhiteSpace(char32_t cp) noexcept {
  if (cp < 0x80) return cp == U' ' || (cp >= 0x09 && cp <= 0x0D);
  return internal::isWhiteSpaceBeyondAscii(cp);
}

/// A character that takes no room and is not white space: a control or a
/// format character (general categories Cc, Cf: NUL, a byte-order mark,
/// a zero-width space or joiner).
[[nodiscard]] inline bool IsInvisible(char32_t cp) noexcept {
  if (cp < 0x80) return (cp < 0x20 && !IsWhiteSpace(cp)) || cp == 0x7F;
  return internal::isInvisibleBeyondAscii(cp);
}

/// A code point beyond ASCII whose simple lower-case mapping is an ASCII
/// letter, with that letter and its own UTF-8 length.
struct LowersToAscii {
  char32_t Value;
  char Lower;
  std::size_t Size;
};

/// Every such code point (the layer's tests check this table against the
/// mappings of all code points): the only ones by which a text can spell an
/// ASCII prefix in more bytes than the prefix has, e.g. "bİtcoincash".
inline constexpr std::array<LowersToAscii, 2> LowersToAsciiBeyondAscii = {{
    {U'\u0130', 'i', 2},  // LATIN CAPITAL LETTER I WITH DOT ABOVE
    {U'\u212A', 'k', 3},  // KELVIN SIGN
}};

namespace internal {
void appendUtf8BeyondAscii(std::string& out, char32_t cp);
}  // namespace internal

/// Appends the UTF-8 form of `cp`, a Unicode scalar value.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else {
    internal::appendUtf8BeyondAscii(out, cp);
  }
}

}  // namespace morbex::platform
