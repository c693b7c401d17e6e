// The backslash escapes that stand for a character by one letter, as C
// writes them: the report's JSON strings and the command's quoted
// arguments take theirs from this one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morbex::common::internal {

/// Which texts an escape serves: JSON strings, or the quoted arguments of
/// the command's error lines.
enum class Escapes : std::uint8_t { Json, Quoted };

/// A character written as a backslash and `Letter`. JSON lacks C's \a and
/// \v; its strings give those characters the \u form.
struct ShortEscape {
  char Char;
  char Letter;
  bool InJson;
};

inline constexpr auto shortEscapes = std::to_array<ShortEscape>({
    {'"', '"', true},
    {'\\', '\\', true},
    {'\a', 'a', false},
    {'\b', 'b', true},
    {'\f', 'f', true},
    {'\n', 'n', true},
    {'\r', 'r', true},
    {'\t', 't', true},
    {'\v', 'v', false},
});

/// The letters of `escapes` by ASCII code, 0 where a character has none.
constexpr std::array<char, 128> makeEscapeLetters(Escapes escapes) {
  std::array<char, 128> letters{};
  for (const ShortEscape& e : shortEscapes) {
    if (escapes == Escapes::Quoted || e.InJson)
      letters[static_cast<unsigned char>(e.Char)] = e.Letter;
  }
  return letters;
}
inline constexpr std::array<std::array<char, 128>, 2> escapeLetters = {
    makeEscapeLetters(Escapes::Json), makeEscapeLetters(Escapes::Quoted)};

/// The letter that follows the backslash when `escapes` writes `cp`
/// escaped by one, or 0 when it does not.
constexpr char escapeLetter(char32_t cp, Escapes escapes) {
  return cp < 128 ? escapeLetters[static_cast<std::size_t>(escapes)][cp] : '\0';
}
static_assert(escapeLetter('"', Escapes::Json) == '"' && escapeLetter('\n', Escapes::Json) == 'n' &&
              escapeLetter('\a', Escapes::Json) == '\0' &&
              escapeLetter('\v', Escapes::Quoted) == 'v' &&
              escapeLetter('<', Escapes::Json) == '\0' &&
              escapeLetter(0x2028, Escapes::Quoted) == '\0');

}  // namespace morbex::common::internal
