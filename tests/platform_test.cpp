// The platform layer: UTF-8 walking and Unicode properties, Base58,
// SHA-256 and hexadecimal digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <random>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/platform/base58.hpp"
#include "morbex/platform/bytes.hpp"
#include "morbex/platform/hex.hpp"
#include "morbex/platform/sha256.hpp"
#include "morbex/platform/sha256_paths.hpp"
#include "morbex/platform/unicode.hpp"
#include "support/support.hpp"

namespace morbex::platform {
namespace {

using morbex::test::Bytes;
using namespace std::string_view_literals;

constexpr char32_t lastCodePoint = 0x10FFFF;
constexpr const char* unicodeData = "/usr/share/unicode/UnicodeData.txt";

using morbex::test::FromHex;

std::string Hex(char32_t cp) {
  std::ostringstream os;
  os << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(cp);
  return os.str();
}

// What UnicodeData.txt says of every code point: the simple case mappings
// (fields 12 and 13, identity where empty) and the general category
// (field 2; "Cn" for code points the file does not list).
struct UnicodeTable {
  std::vector<char32_t> upper;
  std::vector<char32_t> lower;
  std::vector<std::string> category;
};

bool LoadUnicodeData(const char* path, UnicodeTable& table) {
  std::ifstream in(path);
  if (!in) return false;
  const std::size_t n = lastCodePoint + 1;
  table.upper.resize(n);
  table.lower.resize(n);
  for (std::size_t cp = 0; cp < n; ++cp) table.upper[cp] = table.lower[cp] = char32_t(cp);
  table.category.assign(n, "Cn");

  std::string line;
  char32_t rangeFirst = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, ';');) fields.push_back(field);
    if (fields.size() < 14) fields.resize(14);
    const auto cp = static_cast<char32_t>(std::stoul(fields[0], nullptr, 16));
    const std::string& name = fields[1];
    // A range is given by its first and last code point on two lines; the
    // code points between share the last line's properties.
    if (name.ends_with(", First>")) {
      rangeFirst = cp;
      continue;
    }
    const char32_t first = name.ends_with(", Last>") ? rangeFirst : cp;
    for (char32_t c = first; c <= cp; ++c) {
      table.category[c] = fields[2];
      if (!fields[12].empty()) table.upper[c] = char32_t(std::stoul(fields[12], nullptr, 16));
      if (!fields[13].empty()) table.lower[c] = char32_t(std::stoul(fields[13], nullptr, 16));
    }
  }
  return true;
}

bool PrintableCategory(const std::string& category) {
  return !category.empty() && std::string_view("LMNPS").find(category[0]) != std::string_view::npos;
}

TEST(Unicode, AgreesWithUnicodeDataForEveryCodePoint) {
  UnicodeTable table;
  ASSERT_TRUE(LoadUnicodeData(unicodeData, table))
      << unicodeData << " cannot be read; install the Debian package unicode-data (scripts/deps "
      << "installs it)";

  std::size_t mismatches = 0;
  std::ostringstream first;
  const auto report = [&](char32_t cp, std::string_view what, char32_t want, char32_t got) {
    if (++mismatches <= 20) {
      first << "\n  " << Hex(cp) << " " << what << ": want " << Hex(want) << ", got " << Hex(got);
    }
  };
  for (char32_t cp = 0; cp <= lastCodePoint; ++cp) {
    if (SimpleUpper(cp) != table.upper[cp]) report(cp, "upper", table.upper[cp], SimpleUpper(cp));
    if (SimpleLower(cp) != table.lower[cp]) report(cp, "lower", table.lower[cp], SimpleLower(cp));
    const bool printable = cp == U' ' || PrintableCategory(table.category[cp]);
    if (IsPrint(cp) != printable) {
      report(cp, "printable (" + table.category[cp] + ")", printable, IsPrint(cp));
    }
    const std::string& category = table.category[cp];
    const bool white = category == "Zs" || category == "Zl" || category == "Zp" ||
                       (cp >= 0x09 && cp <= 0x0D) || cp == 0x85;
    if (IsWhiteSpace(cp) != white) {
      report(cp, "white space (" + category + ")", white, IsWhiteSpace(cp));
    }
    const bool invisible = !white && (category == "Cc" || category == "Cf");
    if (IsInvisible(cp) != invisible) {
      report(cp, "invisible (" + category + ")", invisible, IsInvisible(cp));
    }
  }
  EXPECT_EQ(mismatches, 0U) << "first differences:" << first.str();
}

// LowersToAsciiBeyondAscii is every code point beyond ASCII whose simple
// lower-case mapping is an ASCII letter, with its UTF-8 length.
TEST(Unicode, LowersToAsciiTableIsComplete) {
  std::vector<LowersToAscii> found;
  for (char32_t cp = 0x80; cp <= lastCodePoint; ++cp) {
    const char32_t lower = SimpleLower(cp);
    if (lower >= U'a' && lower <= U'z') {
      std::string utf8;
      AppendUtf8(utf8, cp);
      found.push_back({cp, static_cast<char>(lower), utf8.size()});
    }
  }
  ASSERT_EQ(found.size(), LowersToAsciiBeyondAscii.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(Hex(found[i].Value));
    EXPECT_EQ(LowersToAsciiBeyondAscii[i].Value, found[i].Value);
    EXPECT_EQ(LowersToAsciiBeyondAscii[i].Lower, found[i].Lower);
    EXPECT_EQ(LowersToAsciiBeyondAscii[i].Size, found[i].Size);
  }
}

// A few code points worth naming, checked without the data file.
TEST(Unicode, NotableCodePoints) {
  struct Case {
    char32_t cp;
    char32_t upper;
    char32_t lower;
    bool print;
  };
  const Case cases[] = {
      {U'a', U'A', U'a', true},
      {U'Z', U'Z', U'z', true},
      {U'7', U'7', U'7', true},
      {U' ', U' ', U' ', true},
      {U'\t', U'\t', U'\t', false},
      {0x00, 0x00, 0x00, false},
      {0x7F, 0x7F, 0x7F, false},
      {0x00A0, 0x00A0, 0x00A0, false},  // NO-BREAK SPACE, a separator
      {0x00AD, 0x00AD, 0x00AD, false},  // SOFT HYPHEN, a format character
      // LATIN SMALL LETTER SHARP S has no simple upper-case mapping, though
      // U+1E9E maps down to it.
      {0x00DF, 0x00DF, 0x00DF, true},
      {0x1E9E, 0x1E9E, 0x00DF, true},
      {0x0130, 0x0130, U'i', true},     // LATIN CAPITAL LETTER I WITH DOT ABOVE
      {0x0131, U'I', 0x0131, true},     // LATIN SMALL LETTER DOTLESS I
      {0x01C5, 0x01C4, 0x01C6, true},   // a title-case letter maps both ways
      {0x03C2, 0x03A3, 0x03C2, true},   // GREEK SMALL LETTER FINAL SIGMA
      {0xFB00, 0xFB00, 0xFB00, true},   // LATIN SMALL LIGATURE FF: full mapping only
      {0x0301, 0x0301, 0x0301, true},   // a combining mark
      {0x0378, 0x0378, 0x0378, false},  // unassigned
      {0x2028, 0x2028, 0x2028, false},  // LINE SEPARATOR
      {0xD800, 0xD800, 0xD800, false},  // a surrogate
      {0xE000, 0xE000, 0xE000, false},  // private use
      {0xFFFD, 0xFFFD, 0xFFFD, true},
      {0x1F600, 0x1F600, 0x1F600, true},
      {0x10400, 0x10400, 0x10428, true},  // DESERET CAPITAL LETTER LONG I
      {0x10FFFF, 0x10FFFF, 0x10FFFF, false},
      {0x110000, 0x110000, 0x110000, false},  // beyond the code space
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.cp));
    EXPECT_EQ(SimpleUpper(c.cp), c.upper);
    EXPECT_EQ(SimpleLower(c.cp), c.lower);
    EXPECT_EQ(IsPrint(c.cp), c.print);
  }
}

TEST(Utf8, DecodesOneCodePointOrOneBadByte) {
  struct Case {
    std::string_view text;
    std::size_t pos;
    char32_t value;
    std::size_t size;
    bool valid;
  };
  constexpr char32_t bad = ReplacementCharacter;
  const Case cases[] = {
      {"A", 0, U'A', 1, true},
      {"\0"sv, 0, 0, 1, true},
      {"\x7F", 0, 0x7F, 1, true},
      {"\xC2\x80", 0, 0x80, 2, true},
      {"\xC3\xA9", 0, 0xE9, 2, true},
      {"\xDF\xBF", 0, 0x7FF, 2, true},
      {"\xE0\xA0\x80", 0, 0x800, 3, true},
      {"\xED\x9F\xBF", 0, 0xD7FF, 3, true},
      {"\xEE\x80\x80", 0, 0xE000, 3, true},
      {"\xEF\xBF\xBD", 0, 0xFFFD, 3, true},
      {"\xEF\xBF\xBF", 0, 0xFFFF, 3, true},
      {"\xF0\x90\x80\x80", 0, 0x10000, 4, true},
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, true},
      {"a\xC3\xA9z", 1, 0xE9, 2, true},
      {"\xC3\xA9z", 2, U'z', 1, true},
      // overlong forms
      {"\xC0\x80", 0, bad, 1, false},
      {"\xC1\xBF", 0, bad, 1, false},
      {"\xE0\x80\x80", 0, bad, 1, false},
      {"\xE0\x9F\xBF", 0, bad, 1, false},
      {"\xF0\x80\x80\x80", 0, bad, 1, false},
      {"\xF0\x8F\xBF\xBF", 0, bad, 1, false},
      // surrogates
      {"\xED\xA0\x80", 0, bad, 1, false},
      {"\xED\xBF\xBF", 0, bad, 1, false},
      // above U+10FFFF
      {"\xF4\x90\x80\x80", 0, bad, 1, false},
      {"\xF4\xBF\xBF\xBF", 0, bad, 1, false},
      // stray continuation bytes
      {"\x80", 0, bad, 1, false},
      {"\xBF", 0, bad, 1, false},
      {"\xC3\xA9", 1, bad, 1, false},
      // truncated or broken sequences
      {"\xC3", 0, bad, 1, false},
      {"\xC3z", 0, bad, 1, false},
      {"\xE2\x82", 0, bad, 1, false},
      {"\xE2\x82z", 0, bad, 1, false},
      {"\xF0\x9F\x98", 0, bad, 1, false},
      {"\xF0\x9F\x98z", 0, bad, 1, false},
      {"a\xC3", 1, bad, 1, false},
      // lead bytes that no well-formed sequence uses
      {"\xF5\x80\x80\x80", 0, bad, 1, false},
      {"\xF7\xBF\xBF\xBF", 0, bad, 1, false},
      {"\xF8\x88\x80\x80\x80", 0, bad, 1, false},
      {"\xFC\x84\x80\x80\x80\x80", 0, bad, 1, false},
      {"\xFE", 0, bad, 1, false},
      {"\xFF", 0, bad, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" at " << c.pos);
    const CodePoint got = DecodeUtf8(c.text, c.pos);
    EXPECT_EQ(got.Value, c.value) << Hex(got.Value);
    EXPECT_EQ(got.Size, c.size);
    EXPECT_EQ(got.Valid, c.valid);
  }
}

// Every Unicode scalar value written by AppendUtf8 reads back whole.
TEST(Utf8, EveryScalarValueRoundTrips) {
  for (char32_t cp = 0; cp <= lastCodePoint; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string text;
    AppendUtf8(text, cp);
    const std::size_t size = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(text.size(), size) << Hex(cp);
    const CodePoint got = DecodeUtf8(text, 0);
    ASSERT_TRUE(got.Valid && got.Value == cp && got.Size == size) << Hex(cp);
  }
}

// The scan and compare in blocks (those of WebAssembly) and the public
// forms against string_view's own, on every length around the 16-byte
// blocks, with the byte sought or the difference at every place, and bytes
// of 128 or more.
TEST(Bytes, AgreeWithStringView) {
  for (std::size_t size = 0; size <= 50; ++size) {
    std::string text(size, 'q');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    SCOPED_TRACE(size);
    EXPECT_EQ(morbex::platform::FindByte(text, ':'), std::string_view::npos);
    EXPECT_TRUE(morbex::platform::SameBytes(text, std::string(text)));
    for (std::size_t at = 0; at < size; ++at) {
      SCOPED_TRACE(at);
      for (const char byte : {':', '\x80', '\xff', '\0'}) {
        std::string marked = text;
        marked[at] = byte;
        if (at + 3 < size) marked[at + 3] = byte;  // a second one, later
        EXPECT_EQ(morbex::platform::internal::findByteInBlocks(marked, byte),
                  std::string_view(marked).find(byte));
        EXPECT_EQ(morbex::platform::internal::sameBytesInBlocks(marked, text),
                  std::string_view(marked) == text);
        EXPECT_EQ(morbex::platform::FindByte(marked, byte), std::string_view(marked).find(byte));
        EXPECT_EQ(morbex::platform::SameBytes(marked, text), std::string_view(marked) == text);
        EXPECT_EQ(morbex::platform::StartsWith(text, std::string_view(marked).substr(0, at + 1)),
                  std::string_view(text).starts_with(std::string_view(marked).substr(0, at + 1)));
      }
      EXPECT_TRUE(morbex::platform::StartsWith(text, std::string_view(text).substr(0, at)));
      EXPECT_FALSE(morbex::platform::SameBytes(text, std::string_view(text).substr(0, at)));
      EXPECT_FALSE(morbex::platform::internal::sameBytesInBlocks(
          text, std::string_view(text).substr(0, at)));
    }
    EXPECT_FALSE(morbex::platform::StartsWith(text, text + 'q'));
  }
}

TEST(Base58, KnownPairs) {
  struct Case {
    std::string_view hex;
    std::string_view text;
  };
  const Case cases[] = {
      {"", ""},
      {"00", "1"},
      {"0000", "11"},
      {"01", "2"},
      {"39", "z"},
      {"3A", "21"},
      {"003A", "121"},
      {"FF", "5Q"},
      {"0100", "5R"},
      {"FFFFFFFF", "7YXq9G"},
      {"00000000000000000000000000000000000000000094A00911", "1111111111111111111114oLvT2"},
      {"0000000000000000000000000000000000000000001109A094", "111111111111111111111SG2M1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hex << " <-> \"" << c.text << "\"");
    const Bytes bytes = FromHex(c.hex);
    EXPECT_EQ(EncodeBase58(bytes), c.text);
    if (c.text.empty()) continue;  // decoding the empty text fails
    const auto decoded = DecodeBase58(c.text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
    EXPECT_EQ(*decoded, bytes);
  }
}

// Base58 is canonical: every text that decodes is the text its bytes
// encode to, whatever its leading "1"s and digits, so that the command may
// take a legacy text for its own form of that version byte. Random texts
// of every length up to 80 symbols with 0 to 30 leading "1"s, and the
// edges: "1"s alone, and a "1" after other digits.
TEST(Base58, EveryDecodedTextIsCanonical) {
  std::vector<std::string> texts = {"1",  "11111111111111111111111111", "z1", "21", "1z1111",
                                    "5Q", "111111111111111111114oLvT2"};
  std::mt19937_64 gen(58);
  for (std::size_t ones = 0; ones <= 30; ++ones) {
    for (std::size_t length = 1; length <= 80; ++length) {
      std::string text(ones, '1');
      for (std::size_t i = 0; i < length; ++i) text.push_back(Base58Alphabet[gen() % 58]);
      texts.push_back(std::move(text));
    }
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto decoded = DecodeBase58(text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
    EXPECT_EQ(EncodeBase58(*decoded), text);
  }
}

// Every byte value as a one-character text, alone and between two digits.
TEST(Base58, DecodeAcceptsOnlyAlphabetBytes) {
  const auto empty = DecodeBase58("");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().Message, "empty base58 input");

  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(testing::Message() << "byte " << b);
    const char c = static_cast<char>(b);
    const std::size_t digit = Base58Alphabet.find(c);
    const auto alone = DecodeBase58(std::string_view(&c, 1));
    const auto inside = DecodeBase58(std::string{'2', c, 'z'});
    if (digit == std::string_view::npos) {
      ASSERT_FALSE(alone.has_value());
      EXPECT_EQ(alone.error().Message, "invalid base58 character");
      ASSERT_FALSE(inside.has_value());
      EXPECT_EQ(inside.error().Message, "invalid base58 character");
    } else {
      // Digit 0 is one leading zero byte; any other digit is its value.
      ASSERT_TRUE(alone.has_value()) << alone.error().Message;
      EXPECT_EQ(*alone, Bytes{static_cast<std::uint8_t>(digit)});
      ASSERT_TRUE(inside.has_value()) << inside.error().Message;
      const unsigned value = 1 * 58 * 58 + static_cast<unsigned>(digit) * 58 + 57;
      EXPECT_EQ(*inside, (Bytes{static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value & 0xFF)}));
    }
  }
}

TEST(Base58, LongInputsRoundTrip) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::size_t leadingOnes;
  };
  std::mt19937 engine;  // default state: the same bytes on every run
  Bytes random(5000);
  for (std::size_t i = 10; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(engine());
  random[10] |= 1;  // the eleventh byte is the first non-zero one
  Bytes allFF(1000, 0xFF);
  const Case cases[] = {
      {"5000 random bytes after ten zero bytes", random, 10},
      {"5000 zero bytes", Bytes(5000, 0), 5000},
      {"1000 bytes FF", allFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = EncodeBase58(c.bytes);
    EXPECT_EQ(text.find_first_not_of('1'),
              c.leadingOnes == c.bytes.size() ? std::string::npos : c.leadingOnes);
    const auto decoded = DecodeBase58(text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
    EXPECT_EQ(*decoded, c.bytes);
  }

  // And the other way: a long text with no leading "1" reads back as itself.
  const std::string zs(3000, 'z');
  const auto decoded = DecodeBase58(zs);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
  EXPECT_EQ(EncodeBase58(*decoded), zs);
}

// Base58 the slow, obvious way: the number in base 256 divided by 58 one
// digit at a time, an oracle independent of how the layer splits the work.
std::string referenceBase58(const Bytes& bytes) {
  std::string out;
  std::size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  Bytes number(bytes.begin() + static_cast<std::ptrdiff_t>(zeros), bytes.end());
  while (!number.empty()) {
    unsigned rem = 0;
    Bytes quotient;
    for (const std::uint8_t b : number) {
      const unsigned cur = rem * 256 + b;
      if (!quotient.empty() || cur / 58 != 0)
        quotient.push_back(static_cast<std::uint8_t>(cur / 58));
      rem = cur % 58;
    }
    out.push_back(Base58Alphabet[rem]);
    number = quotient;
  }
  out.append(zeros, '1');
  return {out.rbegin(), out.rend()};
}

// Short numbers and long ones are converted by different means; every length
// around the point where they meet must agree with the oracle both ways.
TEST(Base58, EveryLengthAgreesWithReference) {
  std::mt19937 engine(7);
  for (std::size_t length = 0; length <= 300; ++length) {
    SCOPED_TRACE(length);
    Bytes bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(engine());
    if (length > 2) bytes[0] = 0;  // one leading zero byte as well
    const std::string want = referenceBase58(bytes);
    EXPECT_EQ(EncodeBase58(bytes), want);
    if (want.empty()) continue;
    const auto decoded = DecodeBase58(want);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
    EXPECT_EQ(*decoded, bytes);
  }
}

// The decoder on the stack gives DecodeBase58's bytes, or nothing where it
// fails, for texts up to its length: leading "1"s, every digit count, a
// character outside the alphabet; and nothing for a longer text.
TEST(Base58, DecodeIntoAgreesWithDecode) {
  std::mt19937 engine(5);
  for (std::size_t length = 0; length <= InlineBase58Digits + 1; ++length) {
    for (const std::string_view kind : {"digits", "ones first", "one bad byte"}) {
      SCOPED_TRACE(testing::Message() << length << " " << kind);
      std::string text(length, ' ');
      for (char& c : text) c = Base58Alphabet[engine() % 58];
      if (kind == "ones first") std::fill_n(text.begin(), length / 3, '1');
      if (kind == "one bad byte" && length > 0) text[engine() % length] = '0';
      std::array<std::uint8_t, InlineBase58Digits> out;
      const auto got = DecodeBase58Into(out, text);
      const auto want = DecodeBase58(text);
      if (length > InlineBase58Digits || !want) {
        EXPECT_FALSE(got.has_value());
        continue;
      }
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*got)), *want);
    }
  }
}

// Numbers of address size and a little beyond are converted by sums of
// products with tables of powers, one straight-line form for each count of
// words or digit groups: thousands of random byte strings of every length
// to 130 bytes, with up to four leading zero bytes, both ways (through
// both decoders where the text is short enough), against the oracle.
TEST(Base58, RandomBytesAgreeWithReference) {
  std::mt19937 engine(58);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = engine() % 131;
    Bytes bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(engine());
    std::fill_n(bytes.begin(), std::min<std::size_t>(length, engine() % 5), 0);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << length << " bytes");
    const std::string want = referenceBase58(bytes);
    ASSERT_EQ(EncodeBase58(bytes), want);
    if (want.empty()) continue;
    const auto decoded = DecodeBase58(want);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
    ASSERT_EQ(*decoded, bytes);
    if (want.size() > InlineBase58Digits) continue;
    std::array<std::uint8_t, InlineBase58Digits> out;
    const auto size = DecodeBase58Into(out, want);
    ASSERT_TRUE(size.has_value());
    ASSERT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*size)), bytes);
  }
}

// Numbers whose digits are known without the oracle, where carries run
// through every place: 58^k - 1 ("z" k times), 58^k ("2" and k "1"s) and
// 58^k + 1, for every k up to 180 digits; every single byte; and n bytes
// of FF for every n up to 130.
TEST(Base58, EdgeNumbersBothWays) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string text;
  };
  std::vector<Case> cases;
  Bytes power{1};  // 58^k, big-endian
  for (std::size_t k = 1; k <= 180; ++k) {
    unsigned carry = 0;
    for (auto it = power.rbegin(); it != power.rend(); ++it) {
      const unsigned cur = *it * 58U + carry;
      *it = static_cast<std::uint8_t>(cur);
      carry = cur >> 8;
    }
    if (carry != 0) power.insert(power.begin(), static_cast<std::uint8_t>(carry));
    Bytes less = power;  // 58^k - 1: no borrow past the top, which is not zero
    for (auto it = less.rbegin(); (*it)-- == 0; ++it) {
    }
    if (less.front() == 0) less.erase(less.begin());
    Bytes more = power;  // 58^k + 1: its lowest byte is even
    ++more.back();
    const std::string name = "58^" + std::to_string(k);
    std::string powerText(k + 1, '1');
    powerText.front() = '2';
    std::string moreText = powerText;
    moreText.back() = '2';
    cases.push_back({name + " - 1", less, std::string(k, 'z')});
    cases.push_back({name, power, powerText});
    cases.push_back({name + " + 1", more, moreText});
  }
  for (int b = 0; b < 256; ++b) {
    const Bytes one{static_cast<std::uint8_t>(b)};
    cases.push_back({"byte " + std::to_string(b), one, referenceBase58(one)});
  }
  for (std::size_t n = 1; n <= 130; ++n) {
    const Bytes ff(n, 0xFF);
    cases.push_back({std::to_string(n) + " bytes FF", ff, referenceBase58(ff)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeBase58(c.bytes), c.text);
    const auto decoded = DecodeBase58(c.text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
    EXPECT_EQ(*decoded, c.bytes);
  }
}

// Short texts are checked as they are read, digit group by digit group: a
// byte outside the alphabet at any place of the first, odd group or of a
// later one, is refused, and DecodeBase58To leaves its output as it was.
TEST(Base58, RejectsAForeignByteAtEveryPlace) {
  struct Foreign {
    std::string_view name;
    char byte;
  };
  const Foreign foreigns[] = {{"0", '0'},       {"l", 'l'},           {"space", ' '},
                              {"byte 0", '\0'}, {"byte 128", '\x80'}, {"byte 255", '\xFF'}};
  const std::size_t lengths[] = {1, 9, 10, 11, 34, 35, 100, 176, 177, 200};
  std::mt19937 engine(17);
  for (const Foreign& f : foreigns) {
    for (const std::size_t length : lengths) {
      std::string text(length, ' ');
      for (char& c : text) c = Base58Alphabet[engine() % 58];
      text[0] = 'z';  // no leading "1": every byte is part of the number
      for (std::size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Message() << f.name << " at " << at << " of " << length);
        std::string bad = text;
        bad[at] = f.byte;
        Bytes out{7, 7};
        const auto got = DecodeBase58To(out, bad);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().Message, "invalid base58 character");
        EXPECT_EQ(out, (Bytes{7, 7}));
        std::array<std::uint8_t, InlineBase58Digits> into;
        EXPECT_FALSE(DecodeBase58Into(into, bad).has_value());
      }
    }
  }
}

// The scan that comes before any digit is read takes sixteen bytes a
// step, the last step ending at the text's end: every byte value, in every
// lane of every step, of texts shorter than one step to three, is refused
// exactly when it is no digit.
TEST(Base58, ScanFindsEveryByteInEveryLane) {
  for (std::size_t length = 1; length <= 48; ++length) {
    const std::string text(length, 'z');
    for (std::size_t at = 0; at < length; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string probe = text;
        probe[at] = static_cast<char>(b);
        std::array<std::uint8_t, InlineBase58Digits> into;
        const bool digit = Base58Alphabet.find(static_cast<char>(b)) != std::string_view::npos;
        if (DecodeBase58Into(into, probe).has_value() != digit) {
          ADD_FAILURE() << "byte " << b << " at " << at << " of " << length;
        }
      }
    }
  }
}

// Horner's rule on 32-bit words, up to five digits a step: the plain
// oracle of the long paths, which share nothing with it.
Bytes hornerDecode(std::string_view text) {
  const std::size_t zeros = std::min(text.find_first_not_of('1'), text.size());
  const std::string_view digits = text.substr(zeros);
  std::vector<std::uint32_t> words;  // least significant first
  for (std::size_t at = 0; at < digits.size(); at += 5) {
    std::uint64_t multiplier = 1;
    std::uint64_t carry = 0;
    for (const char c : digits.substr(at, 5)) {
      multiplier *= 58;
      carry = carry * 58 + Base58Alphabet.find(c);
    }
    for (std::uint32_t& w : words) {
      const std::uint64_t cur = std::uint64_t{w} * multiplier + carry;
      w = static_cast<std::uint32_t>(cur);
      carry = cur >> 32;
    }
    if (carry != 0) words.push_back(static_cast<std::uint32_t>(carry));
  }
  Bytes out(zeros, 0);
  for (auto w = words.rbegin(); w != words.rend(); ++w) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      const auto b = static_cast<std::uint8_t>(*w >> shift);
      if (b != 0 || out.size() > zeros) out.push_back(b);
    }
  }
  return out;
}

// And the other way: the number in 32-bit words divided by 58^5 again and
// again, five digits a step.
std::string hornerEncode(const Bytes& bytes) {
  const std::size_t zeros = static_cast<std::size_t>(
      std::ranges::find_if(bytes, [](std::uint8_t b) { return b != 0; }) - bytes.begin());
  std::vector<std::uint32_t> words((bytes.size() - zeros + 3) / 4);  // most significant first
  for (std::size_t i = zeros; i < bytes.size(); ++i) {
    const std::size_t fromEnd = bytes.size() - 1 - i;
    words[words.size() - 1 - fromEnd / 4] |= std::uint32_t{bytes[i]} << (8 * (fromEnd % 4));
  }
  constexpr std::uint64_t fiveDigits = 58ULL * 58 * 58 * 58 * 58;
  std::string digits;  // least significant first
  std::size_t first = 0;
  while (first < words.size()) {
    std::uint64_t rem = 0;
    for (std::size_t i = first; i < words.size(); ++i) {
      const std::uint64_t cur = rem << 32 | words[i];
      words[i] = static_cast<std::uint32_t>(cur / fiveDigits);
      rem = cur % fiveDigits;
    }
    for (int k = 0; k < 5; ++k, rem /= 58) digits.push_back(Base58Alphabet[rem % 58]);
    while (first < words.size() && words[first] == 0) ++first;
  }
  while (!digits.empty() && digits.back() == '1') digits.pop_back();  // the last step's zeros
  digits.append(zeros, '1');
  return {digits.rbegin(), digits.rend()};
}

// Long texts are read by halves of digits down to blocks of 160, with
// Boost's products (Karatsuba's from 40 limbs, its scratch on the heap
// from 60) and the power of the lower half: lengths on either side of each
// place where the halving takes one level more (160 digits doubled), and
// of where the products change their method; digits that carry through
// every word (all "z"), runs of zero digits, whole halves of zeros (a
// power of 58) and blocks that repeat. Both ways against Horner's rule.
TEST(Base58, LongTextsAgreeWithHornerAtEveryThreshold) {
  struct Pattern {
    std::string_view name;
    char (*digit)(std::size_t i, std::mt19937& engine);
  };
  const Pattern patterns[] = {
      {"random digits",
       [](std::size_t, std::mt19937& engine) { return Base58Alphabet[1 + engine() % 57]; }},
      {"all z", [](std::size_t, std::mt19937&) { return 'z'; }},
      {"z then runs of 1 (zero digits)",
       [](std::size_t i, std::mt19937&) { return (i / 97) % 2 == 0 ? 'z' : '1'; }},
      {"2 then zero digits (a power of 58)",
       [](std::size_t i, std::mt19937&) { return i == 0 ? '2' : '1'; }},
      {"one block repeated",
       [](std::size_t i, std::mt19937&) { return Base58Alphabet[i % 160 % 57 + 1]; }},
  };
  const std::size_t lengths[] = {177,  319,  320,  321,  640,  641,   1054,  1055,  1280, 1281,
                                 2560, 2561, 5119, 5120, 5121, 10240, 10241, 20480, 20481};
  std::mt19937 engine(11);
  for (const Pattern& p : patterns) {
    for (const std::size_t length : lengths) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << length << " digits");
      std::string text(length, ' ');
      for (std::size_t i = 0; i < length; ++i) text[i] = p.digit(i, engine);
      const Bytes want = hornerDecode(text);
      const auto decoded = DecodeBase58(text);
      ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
      EXPECT_EQ(*decoded, want);
      EXPECT_EQ(EncodeBase58(want), text);
    }
  }
}

// Long byte strings are written by halves of their count of digits (1.37
// a byte, rounded up): random bytes on either side of the short path's end
// (128 bytes) and of the lengths whose digits take the halving one level
// further, with none, one or many leading zero bytes, against Horner's rule
// both ways.
TEST(Base58, LongBytesAgreeWithHornerAtEveryThreshold) {
  const std::size_t lengths[] = {129,  130,  233,  234,  467,  468,  935,   936,
                                 1868, 1870, 3737, 3740, 7475, 7480, 14950, 14960};
  std::mt19937 engine(29);
  for (const std::size_t zeros : {0, 1, 40}) {
    for (const std::size_t length : lengths) {
      SCOPED_TRACE(testing::Message() << length << " bytes, " << zeros << " of them zero first");
      Bytes bytes(length);
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(engine());
      std::fill_n(bytes.begin(), zeros, 0);
      bytes[zeros] |= 1;
      const std::string want = hornerEncode(bytes);
      EXPECT_EQ(EncodeBase58(bytes), want);
      const auto decoded = DecodeBase58(want);
      ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
      EXPECT_EQ(*decoded, bytes);
    }
  }
}

// The short paths in both forms of their products, the one of 64-bit
// targets and the one of wasm32 (from 32-bit halves), and with both sets
// of sizes that have straight-line code (every size, or only addresses',
// as in the WebAssembly module), run here whichever this build uses: byte
// strings of every length to the short path's end (128 bytes), random,
// all FF, and a single 1 after zeros, and texts of every length to
// InlineBase58Digits, random, all "z" (58^k - 1) and "2" then "1"s (58^k),
// with and without leading zeros, both ways against Horner's rule. Every
// length crosses each boundary of both sets.
TEST(Base58, BothFormsOfTheShortPathsAgreeWithHorner) {
  std::mt19937 engine(32);
  std::vector<Bytes> numbers;
  for (std::size_t length = 1; length <= 128; ++length) {
    Bytes random(length);
    for (std::uint8_t& b : random) b = static_cast<std::uint8_t>(engine());
    random[0] |= 1;
    numbers.push_back(random);
    numbers.emplace_back(length, 0xFF);
    Bytes one(length, 0);
    one.back() = 1;
    numbers.push_back(one);
  }
  for (std::size_t length = 1; length <= InlineBase58Digits; ++length) {
    std::string random(length, ' ');
    for (char& c : random) c = Base58Alphabet[1 + engine() % 57];
    std::string power(length, '1');
    power[0] = '2';
    for (const std::string& text : {random, std::string(length, 'z'), power}) {
      numbers.push_back(hornerDecode(text));
    }
  }
  for (const Base58Products form : {Base58Products::Wide, Base58Products::Halves}) {
    for (const Base58Sizes sizes : {Base58Sizes::Every, Base58Sizes::Addresses}) {
      for (const Bytes& number : numbers) {
        for (const std::size_t zeros : {0, 2}) {
          Bytes bytes(zeros, 0);
          bytes.insert(bytes.end(), number.begin(), number.end());
          SCOPED_TRACE(testing::Message()
                       << (form == Base58Products::Wide ? "wide" : "halves") << ", "
                       << (sizes == Base58Sizes::Every ? "every size" : "addresses' sizes") << ", "
                       << bytes.size() << " bytes, " << zeros << " of them zero first");
          const std::string want = hornerEncode(bytes);
          std::string text = "x";
          EncodeBase58To(text, bytes, form, sizes);
          ASSERT_EQ(text, "x" + want);
          if (want.size() > InlineBase58Digits) continue;
          std::array<std::uint8_t, InlineBase58Digits> out;
          const auto size = DecodeBase58Into(out, want, form, sizes);
          ASSERT_TRUE(size.has_value());
          ASSERT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*size)), bytes);
        }
      }
    }
  }
}

TEST(Sha256, KnownAnswers) {
  struct Case {
    std::string_view message;
    bool twice;
    std::string_view digest;
  };
  const Case cases[] = {
      // FIPS 180-4 examples
      {"", false, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", false, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", false,
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      // The Base58Check checksum of version 0 and twenty zero bytes begins
      // 94 A0 09 11.
      {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv, true,
       "94A00911C4DA27F9271727FFA7A14D8D5588FC0FFF9964340EC4065F387E622B"},
      {"", true, "5DF6E0E2761359D30A8275058E299FCC0381534545F55CF43E41983F5D4C9456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.twice ? "double " : "") << "\"" << c.message << "\" ("
                                    << c.message.size() << " bytes)");
    const Bytes message(c.message.begin(), c.message.end());
    const Digest got = c.twice ? DoubleSha256(message) : Sha256(message);
    EXPECT_EQ(Bytes(got.begin(), got.end()), FromHex(c.digest));
  }
}

// DoubleSha256Single by each of its paths, and as the CPU chooses, against
// Nettle's DoubleSha256: every length from 0 to 65 bytes (one block, the
// longest of one, two blocks). The SHA-extensions path only where the CPU
// has them.
TEST(Sha256, SingleAgreesWithDoubleSha256) {
  struct Path {
    const char* Name;
    Digest (*Single)(std::span<const std::uint8_t>);
  };
  std::vector<Path> paths = {
      {"Nettle",
       [](std::span<const std::uint8_t> data) {
         return internal::doubleSha256On(internal::Sha256Path::Nettle, data);
       }},
      {"Chosen", [](std::span<const std::uint8_t> data) { return DoubleSha256Single(data); }},
  };
  if (internal::hasShaNi()) {
    paths.push_back({"ShaNi", [](std::span<const std::uint8_t> data) {
                       return internal::doubleSha256On(internal::Sha256Path::ShaNi, data);
                     }});
  }
  for (const Path& path : paths) {
    for (std::size_t length = 0; length <= 65; ++length) {
      SCOPED_TRACE(testing::Message() << path.Name << ", " << length << " bytes");
      const Bytes data = morbex::test::Counting(length, static_cast<std::uint8_t>(length));
      EXPECT_EQ(path.Single(data), DoubleSha256(data));
    }
  }
}

// DoubleSha256Pair by each of its paths, and as the CPU running the test
// chooses. The SHA-extensions path is skipped where the CPU lacks them.
struct PairPath {
  const char* Name;
  std::array<Digest, 2> (*Pair)(std::span<const std::uint8_t>, std::span<const std::uint8_t>);
};

const PairPath pairPaths[] = {
    {"Nettle",
     [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
       return internal::doubleSha256PairOn(internal::Sha256Path::Nettle, a, b);
     }},
    {"ShaNi",
     [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
       return internal::doubleSha256PairOn(internal::Sha256Path::ShaNi, a, b);
     }},
    {"Chosen", DoubleSha256Pair},
};

// The tests of a hash's paths, each named: the SHA-NI one is skipped on a
// CPU without the SHA extensions.
template <typename Path>
class Sha256Paths : public testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (std::string_view(this->GetParam().Name) == "ShaNi" && !internal::hasShaNi())
      GTEST_SKIP() << "this CPU has no SHA extensions";
  }
};

constexpr auto pathName = [](const auto& info) { return std::string(info.param.Name); };

class Sha256Pair : public Sha256Paths<PairPath> {};

INSTANTIATE_TEST_SUITE_P(Paths, Sha256Pair, testing::ValuesIn(pairPaths), pathName);

TEST_P(Sha256Pair, KnownAnswers) {
  struct Case {
    std::string_view A;
    std::string_view B;
    std::string_view WantA;
    std::string_view WantB;
  };
  const Case cases[] = {
      // FIPS 180-4's one-block examples, hashed twice.
      {"abc", "", "4F8B42C22DD3729B519BA6F68D2DA7CC5B2D606D05DAED5AD5128CC03E6C6358",
       "5DF6E0E2761359D30A8275058E299FCC0381534545F55CF43E41983F5D4C9456"},
      // Version bytes 0 and 5 before twenty zero bytes: the checksums begin
      // 94 A0 09 11 and DC 8C 61 C4.
      {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv,
       "\5\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv,
       "94A00911C4DA27F9271727FFA7A14D8D5588FC0FFF9964340EC4065F387E622B",
       "DC8C61C4DCB6A1EDD2066B7F18613AD8D962796D9E65C6BE4223BAE9D308570C"},
      // The longest message of one block beside the shortest of two, which
      // is FIPS 180-4's two-block example.
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "566DBB7F0F129482D449B7A4B971B1302F13A1A5E1FAEE904A0A270B2B6F5A7D",
       "0CFFE17F68954DAC3A84FB1458BD5EC99209449749B2B308B7CB55812F9563AF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.A.size() << " and " << c.B.size() << " bytes");
    const Bytes a(c.A.begin(), c.A.end());
    const Bytes b(c.B.begin(), c.B.end());
    const auto [gotA, gotB] = GetParam().Pair(a, b);
    EXPECT_EQ(Bytes(gotA.begin(), gotA.end()), FromHex(c.WantA));
    EXPECT_EQ(Bytes(gotB.begin(), gotB.end()), FromHex(c.WantB));
  }
}

// Every pair of lengths from 0 to 65 (one block, two blocks, and one of
// each), with the two messages distinct and equal, against DoubleSha256.
TEST_P(Sha256Pair, AgreesWithDoubleSha256) {
  constexpr std::size_t longest = 65;
  for (std::size_t lengthA = 0; lengthA <= longest; ++lengthA) {
    const Bytes a = morbex::test::Counting(lengthA, 1);
    const Digest wantA = DoubleSha256(a);
    {
      SCOPED_TRACE(testing::Message() << "twice the same " << lengthA << " bytes");
      const auto [gotA, gotB] = GetParam().Pair(a, a);
      EXPECT_EQ(gotA, wantA);
      EXPECT_EQ(gotB, wantA);
    }
    for (std::size_t lengthB = 0; lengthB <= longest; ++lengthB) {
      SCOPED_TRACE(testing::Message() << lengthA << " and " << lengthB << " bytes");
      const Bytes b = morbex::test::Counting(lengthB, static_cast<std::uint8_t>(0x80 + lengthA));
      const auto [gotA, gotB] = GetParam().Pair(a, b);
      EXPECT_EQ(gotA, wantA);
      EXPECT_EQ(gotB, DoubleSha256(b));
    }
  }
}

// DoubleSha256Quad by each of its paths, and as the build chooses, against
// Nettle's DoubleSha256: four different messages of every length from 0 to
// 55 bytes (one block), lengths that differ from lane to lane, and one
// message of two blocks among three of one, which leaves the lanes.
struct QuadPath {
  const char* Name;
  std::array<Digest, 4> (*Quad)(const std::array<std::span<const std::uint8_t>, 4>&);
};

const QuadPath quadPaths[] = {
    {"Lanes",
     [](const std::array<std::span<const std::uint8_t>, 4>& m) {
       return internal::doubleSha256QuadOn(internal::Sha256Path::Lanes, m);
     }},
    {"Nettle",
     [](const std::array<std::span<const std::uint8_t>, 4>& m) {
       return internal::doubleSha256QuadOn(internal::Sha256Path::Nettle, m);
     }},
    {"ShaNi",
     [](const std::array<std::span<const std::uint8_t>, 4>& m) {
       return internal::doubleSha256QuadOn(internal::Sha256Path::ShaNi, m);
     }},
    {"Chosen", DoubleSha256Quad},
};

class Sha256Quad : public Sha256Paths<QuadPath> {};

INSTANTIATE_TEST_SUITE_P(Paths, Sha256Quad, testing::ValuesIn(quadPaths), pathName);

TEST_P(Sha256Quad, AgreesWithDoubleSha256) {
  struct Case {
    std::array<std::size_t, 4> Lengths;
  };
  std::vector<Case> cases;
  for (std::size_t length = 0; length <= 55; ++length)
    cases.push_back({{length, length, length, length}});
  cases.push_back({{0, 21, 54, 55}});
  cases.push_back({{55, 1, 25, 33}});
  cases.push_back({{21, 21, 56, 21}});
  cases.push_back({{65, 0, 55, 64}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Lengths[0] << ", " << c.Lengths[1] << ", " << c.Lengths[2]
                                    << " and " << c.Lengths[3] << " bytes");
    std::array<Bytes, 4> messages;
    std::array<std::span<const std::uint8_t>, 4> views;
    for (std::size_t lane = 0; lane < messages.size(); ++lane) {
      // A different first byte in each lane, as the version bytes differ.
      messages[lane] =
          morbex::test::Counting(c.Lengths[lane], static_cast<std::uint8_t>(0x40 * lane + 3));
      views[lane] = messages[lane];
    }
    const auto got = GetParam().Quad(views);
    for (std::size_t lane = 0; lane < messages.size(); ++lane) {
      SCOPED_TRACE(testing::Message() << "lane " << lane);
      EXPECT_EQ(got[lane], DoubleSha256(messages[lane]));
    }
  }
}

// Bytes as digit pairs, in the order given and in either case.
TEST(Hex, BytesAsPairs) {
  struct Case {
    Bytes Input;
    HexCase Letters;
    std::string_view Want;
  };
  const Case cases[] = {
      {{}, HexCase::Lower, ""},
      {{0x00}, HexCase::Upper, "00"},
      {{0x00, 0x0A, 0xF1}, HexCase::Lower, "000af1"},
      {{0x00, 0x0A, 0xF1}, HexCase::Upper, "000AF1"},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, HexCase::Lower, "0123456789abcdef"},
      {{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}, HexCase::Upper, "FEDCBA9876543210"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Want);
    std::string out = "before ";
    AppendHexBytes(out, c.Input, c.Letters);
    EXPECT_EQ(out, "before " + std::string(c.Want));
  }
  // A reversed view writes the last byte first.
  std::string reversed;
  const Bytes bytes = {0x01, 0x02, 0xFF};
  AppendHexBytes(reversed, bytes | std::views::reverse, HexCase::Lower);
  EXPECT_EQ(reversed, "ff0201");
  // Every byte, against the standard library's formatting.
  for (int b = 0; b < 256; ++b) {
    std::string out;
    AppendHexBytes(out, Bytes{static_cast<std::uint8_t>(b)}, HexCase::Upper);
    std::ostringstream os;
    os << std::hex << std::uppercase << (b >> 4) << (b & 0xF);
    EXPECT_EQ(out, os.str()) << b;
  }
}

// A number as a fixed count of digits: the escapes \xNN, \uNNNN and
// \UNNNNNNNN of quoted and JSON strings.
TEST(Hex, NumberAsFixedDigits) {
  struct Case {
    std::uint32_t Value;
    int Count;
    HexCase Letters;
    std::string_view Want;
  };
  const Case cases[] = {
      {0x00, 2, HexCase::Lower, "00"},
      {0x1F, 2, HexCase::Lower, "1f"},
      {0xFF, 2, HexCase::Upper, "FF"},
      {0x3C, 4, HexCase::Lower, "003c"},
      {0x2028, 4, HexCase::Lower, "2028"},
      {0xFFFD, 4, HexCase::Upper, "FFFD"},
      {0x1F601, 8, HexCase::Lower, "0001f601"},
      {0x10FFFF, 8, HexCase::Lower, "0010ffff"},
      {0xFFFFFFFF, 8, HexCase::Upper, "FFFFFFFF"},
      // Only the lowest digits are written.
      {0x12345, 4, HexCase::Lower, "2345"},
      {0xABC, 1, HexCase::Lower, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Want);
    std::string out = "\\u";
    AppendHexNumber(out, c.Value, c.Count, c.Letters);
    EXPECT_EQ(out, "\\u" + std::string(c.Want));
  }
}

}  // namespace
}  // namespace morbex::platform
