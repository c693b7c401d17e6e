// The CashAddr alphabet (ToBase32, FromBase32) and the regrouping of bit
// strings between value widths (ConvertBits).
#include "morbex/baseconv/baseconv.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morbex::baseconv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_view_literals;

constexpr std::string_view invalidByte = "invalid byte in input array";
constexpr std::string_view invalidString = "invalid base32 input string";

// Groups written as alphabet text, so that long group strings stay readable.
Bytes Groups(std::string_view symbols) {
  Bytes out;
  for (const char c : symbols) out.push_back(static_cast<std::uint8_t>(charset.find(c)));
  return out;
}

// The bytes 0, 1, ..., n - 1.
Bytes Iota(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

TEST(ToBase32, WritesGroupsOrFailsAtTheFirstValueOutsideTheAlphabet) {
  struct Case {
    std::string_view name;
    Bytes input;
    std::optional<std::string_view> text;  // nullopt: invalidByte
  };
  const Case cases[] = {
      {"empty", {}, ""},
      {"lowest and highest value", {0, 31}, "ql"},
      {"every value in order", Iota(32), "qpzry9x8gf2tvdw0s3jn54khce6mua7l"},
      {"value 32", {32}, std::nullopt},
      {"value 255", {255}, std::nullopt},
      {"bad value after good ones, no partial text", {0, 1, 2, 32, 3}, std::nullopt},
      {"bad value first", {64, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ToBase32(c.input);
    if (c.text) {
      ASSERT_TRUE(got.has_value()) << got.error().Message;
      EXPECT_EQ(*got, *c.text);
    } else {
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error().Message, invalidByte);
    }
  }
}

TEST(FromBase32, ReadsSymbolsOfEitherCaseAndRejectsEverythingElse) {
  struct Case {
    std::string_view input;
    std::optional<Bytes> groups;  // nullopt: invalidString
  };
  const Case cases[] = {
      {"", Bytes{}},
      {"Qq", Bytes{0, 0}},
      {"ql", Bytes{0, 31}},
      {"qpzry9x8gf2tvdw0s3jn54khce6mua7l", Iota(32)},
      {"QPZRY9X8GF2TVDW0S3JN54KHCE6MUA7L", Iota(32)},
      // Mixed case is the CashAddr decoder's concern, not this one's.
      {"qPzRy9X8", Iota(8)},
      {"1", std::nullopt},
      {"b", std::nullopt},
      {"i", std::nullopt},
      {"o", std::nullopt},
      {"B", std::nullopt},
      {"I", std::nullopt},
      {"O", std::nullopt},
      {":", std::nullopt},
      {" q", std::nullopt},
      {"q\0"sv, std::nullopt},
      {"qqqqqqqq1", std::nullopt},
      // U+00F1 and U+0171 have 'q' in their low seven bits.
      {"\xC3\xB1", std::nullopt},
      {"\xC5\xB1", std::nullopt},
      {"\xEF\xBC\xB1", std::nullopt},  // U+FF31 FULLWIDTH LATIN CAPITAL LETTER Q
      {"q\xF0\x9F\x98\x80", std::nullopt},
      // Bytes that are not UTF-8 count as U+FFFD; 0xF1 also has 'q' below.
      {"\xF1", std::nullopt},
      {"q\x80", std::nullopt},
      {"\xC3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
    const auto got = FromBase32(c.input);
    if (c.groups) {
      ASSERT_TRUE(got.has_value()) << got.error().Message;
      EXPECT_EQ(*got, *c.groups);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().Message, invalidString);
    }
  }
}

// Every ASCII code point as a one-character text: a symbol of the alphabet
// after an upper-case letter A-Z is taken as its lower-case form gives its
// position, anything else is rejected.
TEST(FromBase32, EveryAsciiCodePointFollowsTheReverseTableRule) {
  int accepted = 0;
  for (int cp = 0; cp < 128; ++cp) {
    SCOPED_TRACE(testing::Message() << "code point " << cp);
    const char c = static_cast<char>(cp);
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::size_t position = charset.find(lower);
    const auto got = FromBase32(std::string_view(&c, 1));
    if (position == std::string_view::npos) {
      ASSERT_FALSE(got.has_value()) << "gave " << static_cast<int>(got->front());
      EXPECT_EQ(got.error().Message, invalidString);
    } else {
      ++accepted;
      ASSERT_TRUE(got.has_value()) << got.error().Message;
      EXPECT_EQ(*got, Bytes{static_cast<std::uint8_t>(position)});
    }
  }
  // The digits 0 and 2-9 and the letters but b, i and o in both cases.
  EXPECT_EQ(accepted, 55);
}

TEST(ConvertBits, RegroupsAndReportsLeftoverBits) {
  struct Case {
    std::string_view name;
    std::uint8_t frombits;
    std::uint8_t tobits;
    Bytes input;
    bool pad;
    Bytes values;
    bool ok;
  };
  // The eCash worked address: version byte 0x08 and the bytes 0x00 to 0x13,
  // 168 bits in 34 groups with two zero bits below.
  Bytes ecashRaw{0x08};
  const Bytes payload = Iota(20);
  ecashRaw.insert(ecashRaw.end(), payload.begin(), payload.end());
  const Bytes ecashGroups = Groups("pqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv");
  const Case cases[] = {
      {"worked example packed", 8, 5, {0xFF, 0x01}, true, {31, 28, 0, 16}, true},
      {"worked example unpacked", 5, 8, {31, 28, 0, 16}, false, {0xFF, 0x01}, false},
      {"leftover 1111 dropped", 5, 8, {31, 28, 0, 31}, false, {0xFF, 0x01}, false},
      {"leftover 0001 dropped", 5, 8, {31, 28, 0, 17}, false, {0xFF, 0x01}, false},
      {"one group gives no byte", 5, 8, {31}, false, {}, false},
      {"frombits 9", 9, 5, {1, 2, 3}, true, {}, false},
      {"frombits 9, empty input", 9, 8, {}, false, {}, false},
      {"frombits 255", 255, 8, {0xFF}, true, {}, false},
      {"empty input padded", 8, 5, {}, true, {}, true},
      {"empty input unpadded", 5, 8, {}, false, {}, true},
      {"eight groups are five bytes", 5, 8, Iota(8), false, {0x00, 0x44, 0x32, 0x14, 0xC7}, true},
      {"eight groups of 31", 5, 8, Bytes(8, 31), false, Bytes(5, 0xFF), true},
      {"five bytes are eight groups", 8, 5, {0x00, 0x44, 0x32, 0x14, 0xC7}, true, Iota(8), true},
      {"five bytes unpadded", 8, 5, {0x00, 0x44, 0x32, 0x14, 0xC7}, false, Iota(8), true},
      {"one byte padded", 8, 5, {0xFF}, true, {31, 28}, true},
      {"one byte unpadded drops three bits", 8, 5, {0xFF}, false, {31}, false},
      {"to single bits", 8, 1, {0xA5}, true, {1, 0, 1, 0, 0, 1, 0, 1}, true},
      {"from single bits", 1, 8, {1, 0, 1, 0, 0, 1, 0, 1}, false, {0xA5}, true},
      {"eight to eight", 8, 8, {0x00, 0x7F, 0xFF}, false, {0x00, 0x7F, 0xFF}, true},
      {"to three bits, padded", 8, 3, {0xFF}, true, {7, 7, 6}, true},
      {"a whole address packed", 8, 5, ecashRaw, true, ecashGroups, true},
      {"a whole address unpacked", 5, 8, ecashGroups, false, ecashRaw, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Regrouped got = ConvertBits(c.frombits, c.tobits, c.input, c.pad);
    EXPECT_EQ(got.Values, c.values);
    EXPECT_EQ(got.Ok, c.ok);
  }
}

}  // namespace
}  // namespace morbex::baseconv
