// The CashAddr codec: Encode, Decode and their checksum helpers.
#include "morbex/cashaddress/cashaddress.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/baseconv/baseconv.hpp"
#include "morbex/cashaddress/checksum.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "support/support.hpp"

namespace morbex::cashaddress {

// Readable failure output for records.
void PrintTo(const Address& addr, std::ostream* os) {
  *os << "{\"" << addr.Prefix << "\", " << static_cast<int>(addr.Version) << ", ";
  *os << morbex::test::ToHex(addr.Payload);
  *os << " (" << addr.Payload.size() << " bytes)}";
}

namespace {

using internal::calculateChecksum;
using morbex::test::Bytes;
using morbex::test::Counting;
using morbex::test::UpperCase;

constexpr std::string_view noPrefix = "no viable prefix found in address";
constexpr std::string_view mixedCase = "cashaddress contains mixed upper and lowercase characters";
constexpr std::string_view badSymbol = "invalid base32 input string";
constexpr std::string_view checksumFailed = "checksum verification failed";
constexpr std::string_view insufficientData = "insufficient packed data to decode";
constexpr std::string_view nonZeroPadding = "non-zero padding";
constexpr std::string_view badSize = "invalid address size";

// The two worked addresses.
constexpr std::string_view zeroText = "bitcoincash:qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqfnhks603";
constexpr std::string_view zeroData = "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqfnhks603";
constexpr std::string_view eCashText = "ecash:pqqqzqsrqszsvpcgpy9qkrqdpc83qygjzvkm4ar5kg";
constexpr std::string_view eCashData = "pqqqzqsrqszsvpcgpy9qkrqdpc83qygjzvkm4ar5kg";

const Address zeroRecord{"bitcoincash", P2KH, Bytes(20, 0)};
const Address eCashRecord{"ecash", P2SH, Counting(20, 0)};

Bytes GroupsOf(std::string_view symbols) {
  Bytes out;
  for (const char c : symbols) out.push_back(static_cast<std::uint8_t>(baseconv::charset.find(c)));
  return out;
}

// Data text for `groups` under `prefix`, ended by the eight checksum groups
// that make it verify.
std::string WithChecksum(std::string_view prefix, Bytes groups) {
  const std::size_t packed = groups.size();
  groups.resize(packed + internal::checksumGroups, 0);
  const std::uint64_t poly = calculateChecksum(prefix, groups);
  for (std::size_t i = 0; i < internal::checksumGroups; ++i) {
    groups[packed + i] = static_cast<std::uint8_t>((poly >> (35 - 5 * i)) & 31);
  }
  std::string text;
  for (const std::uint8_t g : groups) text.push_back(baseconv::charset[g]);
  return text;
}

// Data text for a version byte and payload regrouped into 5-bit groups,
// whatever the size code says.
std::string Packed(std::string_view prefix, std::uint8_t versionByte, const Bytes& payload) {
  Bytes raw{versionByte};
  raw.insert(raw.end(), payload.begin(), payload.end());
  return WithChecksum(prefix, baseconv::ConvertBits(8, 5, raw, true).Values);
}

TEST(CashAddressEncode, WorkedExamplesBothWays) {
  struct Case {
    Address record;
    std::string_view text;
    std::string_view data;
  };
  const Case cases[] = {
      {zeroRecord, zeroText, zeroData},
      {eCashRecord, eCashText, eCashData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto encoded = Encode(c.record);
    ASSERT_TRUE(encoded.has_value()) << encoded.error().Message;
    EXPECT_EQ(*encoded, c.text);

    // The prefix in the text wins over any default, in either case.
    for (const std::string& text : {std::string(c.text), UpperCase(std::string(c.text))}) {
      for (const std::string_view defaultPrefix : {"bitcoincash", "ecash", "bchtest", ""}) {
        SCOPED_TRACE(testing::Message() << text << " with default \"" << defaultPrefix << "\"");
        const auto decoded = Decode(text, defaultPrefix);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
        EXPECT_EQ(*decoded, c.record);
      }
    }
    const auto dataOnly = Decode(c.data, c.record.Prefix);
    ASSERT_TRUE(dataOnly.has_value()) << dataOnly.error().Message;
    EXPECT_EQ(*dataOnly, c.record);
  }
}

// Every size code with type numbers below and above 16 (the top bit of the
// version byte) survives Encode then Decode.
TEST(CashAddressEncode, EverySizeAndTypeRoundTrips) {
  struct Size {
    std::size_t bytes;
    std::uint8_t code;
    std::size_t symbols;  // data text, checksum included
  };
  const Size sizes[] = {{20, 0, 42}, {24, 1, 48}, {28, 2, 55},  {32, 3, 61},
                        {40, 4, 74}, {48, 5, 87}, {56, 6, 100}, {64, 7, 112}};
  const std::uint8_t types[] = {0, 1, 2, 3, 15, 16, 17, 30, 31};
  for (const Size& size : sizes) {
    for (const std::uint8_t type : types) {
      SCOPED_TRACE(testing::Message() << size.bytes << " bytes, type " << static_cast<int>(type));
      Address record{"bchtest", type, Bytes(size.bytes)};
      for (std::size_t i = 0; i < size.bytes; ++i) {
        record.Payload[i] = static_cast<std::uint8_t>(0xFF - i * 7 - type);
      }
      const auto text = Encode(record);
      ASSERT_TRUE(text.has_value()) << text.error().Message;
      ASSERT_EQ(text->size(), std::string_view("bchtest:").size() + size.symbols) << *text;
      // The first group spells the type; the second begins with the size code.
      const Bytes groups = GroupsOf(std::string_view(*text).substr(8, 2));
      EXPECT_EQ(groups[0], type) << *text;
      EXPECT_EQ(groups[1] >> 2, size.code) << *text;

      const auto decoded = Decode(*text, "ecash");
      ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
      EXPECT_EQ(*decoded, record);
    }
  }
}

// The path for 20-byte payloads against its twin, the path for any size:
// the same symbols, size and data state for every type number and for
// payloads of zeros, of ones, of a count and of single bits; other sizes
// take the general path whichever is asked for.
TEST(CashAddressEncode, FixedPackPathAgreesWithTheGeneral) {
  std::vector<Bytes> payloads = {Bytes(20, 0), Bytes(20, 0xFF), Counting(20, 0), Counting(24, 9),
                                 Bytes(64, 0xA5)};
  for (std::size_t bit = 0; bit < 20 * 8; bit += 3) {
    Bytes one(20, 0);
    one[bit / 8] = static_cast<std::uint8_t>(1U << (bit % 8));
    payloads.push_back(one);
  }
  for (const Bytes& payload : payloads) {
    for (unsigned type = 0; type < 32; ++type) {
      SCOPED_TRACE(testing::Message() << payload.size() << " bytes from "
                                      << static_cast<int>(payload.front()) << ", type " << type);
      internal::Packed fixed;
      internal::Packed general;
      ASSERT_TRUE(internal::packInto(fixed, static_cast<std::uint8_t>(type), payload,
                                     internal::PackPath::Fixed));
      ASSERT_TRUE(internal::packInto(general, static_cast<std::uint8_t>(type), payload,
                                     internal::PackPath::General));
      EXPECT_EQ(fixed.Size, general.Size);
      EXPECT_EQ(fixed.SizeCode, general.SizeCode);
      EXPECT_EQ(fixed.DataState, general.DataState);
      const std::size_t symbols = general.Size - internal::checksumGroups;
      EXPECT_EQ(std::string_view(fixed.Symbols.data(), symbols),
                std::string_view(general.Symbols.data(), symbols));
    }
  }
}

TEST(CashAddressEncode, RejectsPayloadLengthsOutsideTheSizeTable) {
  for (const std::size_t length : {0, 1, 19, 21, 23, 33, 39, 63, 65, 128}) {
    SCOPED_TRACE(testing::Message() << length << " bytes");
    const auto got = Encode({"bitcoincash", P2KH, Bytes(length, 0)});
    ASSERT_FALSE(got.has_value()) << *got;
    EXPECT_EQ(got.error().Message, badSize);
  }
}

TEST(CashAddressEncode, WritesThePrefixAsStored) {
  struct Case {
    Address record;
    std::string_view text;
    std::string_view decodeError;  // of the text, with any default prefix
  };
  const Case cases[] = {
      {{"", P2KH, Bytes(20, 0)}, ":qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqne5u5sf9", noPrefix},
      // Only the low five bits of a prefix code point count, so the data is
      // that of the lower-case prefix; the text is then of mixed case.
      {{"BITCOINCASH", P2KH, Bytes(20, 0)},
       "BITCOINCASH:qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqfnhks603",
       mixedCase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto encoded = Encode(c.record);
    ASSERT_TRUE(encoded.has_value()) << encoded.error().Message;
    EXPECT_EQ(*encoded, c.text);
    const auto decoded = Decode(c.text, "bitcoincash");
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().Message, c.decodeError);
  }
}

TEST(CashAddressEncode, KeepsTheLowEightBitsOfTheShiftedType) {
  // 32 << 3 is 256, whose low eight bits are those of type 0.
  const auto got = Encode({"bitcoincash", 32, Bytes(20, 0)});
  ASSERT_TRUE(got.has_value()) << got.error().Message;
  EXPECT_EQ(*got, zeroText);
}

TEST(CashAddressDecode, Accepts) {
  struct Case {
    std::string name;
    std::string input;
    std::string defaultPrefix;
    Address want;
  };
  Bytes zeroGroups = GroupsOf(zeroData.substr(0, 34));
  zeroGroups.back() = 3;  // the two leftover bits, both set
  const Case cases[] = {
      {"text without a colon takes the default prefix", std::string(eCashData), "ecash",
       eCashRecord},
      {"default prefix given back in lower case", std::string(eCashData), "ECASH", eCashRecord},
      {"upper-case text with a lower-case default prefix", UpperCase(std::string(eCashData)),
       "ecash", eCashRecord},
      {"upper-case text with an upper-case default prefix", UpperCase(std::string(eCashData)),
       "ECASH", eCashRecord},
      {"prefix in the text wins over the default", std::string(eCashText), "bitcoincash",
       eCashRecord},
      {"leftover bits are dropped whatever they hold",
       "bitcoincash:" + WithChecksum("bitcoincash", zeroGroups), "ecash", zeroRecord},
      {"non-ASCII prefix mapped to lower case",
       "\xC3\x89:" + UpperCase(Packed("\xC3\x89", 0x08, Counting(20, 0))),
       "ecash",
       {"\xC3\xA9", P2SH, Counting(20, 0)}},
      {"default prefix that is not UTF-8 comes back as U+FFFD",
       Packed("\xFF", 0x00, Bytes(20, 0)),
       "\xFF",
       {"\xEF\xBF\xBD", P2KH, Bytes(20, 0)}},
      {"top bit of the version byte gives type 16 or more",
       "prefix:" + Packed("prefix", 0x83, Counting(32, 0)),
       "",
       {"prefix", 16, Counting(32, 0)}},
      // Longer than the room a string holds inline: the prefix is lowered
      // into room of its own and keeps its length.
      {"upper-case prefix of twenty characters",
       UpperCase("a1234567890123456789:" + Packed("a1234567890123456789", 0xF8, Counting(20, 0))),
       "",
       {"a1234567890123456789", 31, Counting(20, 0)}},
      {"upper-case default prefix of twenty characters",
       UpperCase(Packed("a1234567890123456789", 0x00, Counting(20, 0))),
       "A1234567890123456789",
       {"a1234567890123456789", P2KH, Counting(20, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.name << ": \"" << c.input << "\" with default \"" << c.defaultPrefix << "\"");
    const auto got = Decode(c.input, c.defaultPrefix);
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, c.want);
  }
}

// The failure tests run in a fixed order; an input that would fail several
// of them reports the first.
TEST(CashAddressDecode, FailsWithTheFirstFailingTest) {
  struct Case {
    std::string input;
    std::string defaultPrefix;
    std::string_view want;
  };
  const std::string bch = "bitcoincash";
  const Case cases[] = {
      // 1. empty prefix
      {":" + std::string(zeroData), bch, noPrefix},
      {":", bch, noPrefix},
      {std::string(zeroData), "", noPrefix},
      {"", "", noPrefix},
      {":Qq1b:", "ecash", noPrefix},  // also mixed case and bad symbols
      // 2. mixed case, over the whole text as given
      {UpperCase(std::string(zeroData)).insert(0, "bitcoincash:"), "ecash", mixedCase},
      {"Bitcoincash:" + std::string(zeroData), "ecash", mixedCase},
      {"bitcoincash:Qb1", "ecash", mixedCase},  // also a bad symbol
      {"\xC3\xA9:Q", bch, mixedCase},           // U+00E9 is lower case
      {"\xC7\x85", bch, mixedCase},             // U+01C5 is title case
      {"bitcoincash:qq\x80", bch, mixedCase},   // not UTF-8
      {"\xFF", bch, mixedCase},
      {"BITCOINCASH:Q\xC3", bch, mixedCase},
      // 3. a symbol outside the alphabet
      {"bitcoincash:qqqq1", "ecash", badSymbol},
      {"bitcoincash:qq:qq", "ecash", badSymbol},
      {"BITCOINCASH:QQQB", "ecash", badSymbol},
      {"bitcoincash: " + std::string(zeroData), "ecash", badSymbol},
      {"qqqqo", bch, badSymbol},
      {"bitcoincash:\xC3\xB1", "ecash", badSymbol},  // U+00F1, lower case
      // U+00DF has no simple upper-case mapping, so the text is not mixed.
      {"BITCOINCASH:QQ\xC3\x9F", "ecash", badSymbol},
      // 4. checksum
      {"bitcoincash:", "ecash", checksumFailed},
      {"", "bitcoincash", checksumFailed},
      {"", "bchtest", checksumFailed},
      {"", "bchreg", checksumFailed},
      {"", "ecash", checksumFailed},
      {"", "ectest", checksumFailed},
      {"", "ecregtest", checksumFailed},
      {"bitcoincash:qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqfnhks602", "ecash", checksumFailed},
      {"bchtest:" + std::string(zeroData), "bitcoincash", checksumFailed},
      {std::string(zeroData), "ecash", checksumFailed},
      {"\xC3\x89:Q", bch, checksumFailed},          // U+00C9 and Q, both upper case
      {"bitcoincash:qq", "ecash", checksumFailed},  // also too short
      // 5. only the checksum groups
      {"bitcoincash:" + WithChecksum("bitcoincash", {}), "ecash", insufficientData},
      {WithChecksum("ecash", {}), "ecash", insufficientData},
      // 6. five or more leftover bits
      {"bitcoincash:" + WithChecksum("bitcoincash", {0}), "ecash", nonZeroPadding},
      {"bitcoincash:" + WithChecksum("bitcoincash", {0, 0, 0}), "ecash", nonZeroPadding},
      {"bitcoincash:" + WithChecksum("bitcoincash", Bytes(6, 0)), "ecash", nonZeroPadding},
      // The groups of a good address and one more: the count fails first.
      {"bitcoincash:" +
           WithChecksum("bitcoincash", GroupsOf(std::string(zeroData.substr(0, 34)) + "q")),
       "ecash", nonZeroPadding},
      // 7. payload length against the size code
      {"bitcoincash:" + WithChecksum("bitcoincash", {0, 0}), "ecash",
       "invalid size information (20 != 0)"},
      {"bitcoincash:" + Packed("bitcoincash", 0x07, Bytes(20, 0)), "ecash",
       "invalid size information (64 != 20)"},
      {"bitcoincash:" + Packed("bitcoincash", 0x00, Bytes(21, 0)), "ecash",
       "invalid size information (20 != 21)"},
      {"bitcoincash:" + Packed("bitcoincash", 0x83, Bytes(20, 0)), "ecash",
       "invalid size information (32 != 20)"},
      {Packed("ecash", 0x08, Bytes(64, 0)), "ecash", "invalid size information (20 != 64)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "\"" << c.input << "\" with default \"" << c.defaultPrefix << "\"");
    const auto got = Decode(c.input, c.defaultPrefix);
    ASSERT_FALSE(got.has_value()) << "decoded with prefix " << got->Prefix;
    EXPECT_EQ(got.error().Message, c.want);
  }
}

// Zero groups with a valid checksum, for every count up to 120: the count
// alone decides between padding and size failures.
TEST(CashAddressDecode, EveryGroupCountOfZeros) {
  for (std::size_t n = 1; n <= 120; ++n) {
    SCOPED_TRACE(testing::Message() << n << " groups");
    const auto got = Decode(WithChecksum("bchreg", Bytes(n, 0)), "bchreg");
    const std::size_t bytes = n * 5 / 8;  // the version byte included
    if (n * 5 % 8 >= 5) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().Message, nonZeroPadding);
    } else if (bytes - 1 != 20) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().Message,
                "invalid size information (20 != " + std::to_string(bytes - 1) + ")");
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().Message;
      EXPECT_EQ(*got, (Address{"bchreg", P2KH, Bytes(20, 0)}));
    }
  }
}

// decodeInto names the prefix by its row among the known prefixes, found
// from the prefix as written where the table holds it so (in lower or
// upper case), else from the prefix lowered code point by code point: the
// row of the lower-case prefix that Decode gives, in either case.
TEST(CashAddressDecode, DecodeIntoFindsThePrefixRow) {
  struct Case {
    std::string input;
    std::string_view defaultPrefix;
  };
  const std::string bchTest = Packed("bchtest", 0x08, Counting(20, 3));
  const Case cases[] = {
      {std::string(zeroText), "ecash"},
      {std::string(eCashData), "ecash"},
      {UpperCase(std::string(eCashData)), "ecash"},
      {std::string(eCashData), "ECASH"},
      {"bchtest:" + bchTest, "bitcoincash"},
      {UpperCase("bchtest:" + bchTest), "bitcoincash"},
      {"ecregtest:" + Packed("ecregtest", 0x00, Counting(20, 1)), "ecash"},
      // Lowered to a known prefix: U+0130 lowers to "i".
      {"b\xC4\xB0tcoincash:" + Packed("b\xC4\xB0tcoincash", 0x00, Counting(20, 5)), "ecash"},
      {"BITCOINCASh:" + Packed("bitcoincash", 0x00, Counting(20, 5)), "ecash"},
      // Not a known prefix, in either case.
      {"prefix:" + Packed("prefix", 0x00, Counting(20, 0)), "ecash"},
      {UpperCase("a1234567890123456789:" + Packed("a1234567890123456789", 0xF8, Counting(20, 0))),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "\"" << c.input << "\" with default \"" << c.defaultPrefix << "\"");
    const auto decoded = Decode(c.input, c.defaultPrefix);
    internal::Decoded into;
    const bool read = internal::decodeInto(into, c.input, c.defaultPrefix);
    ASSERT_EQ(read, decoded.has_value());
    if (!read) continue;
    const auto row = std::ranges::find(internal::lowerCasePrefixes, decoded->Prefix);
    const std::optional<std::size_t> wantRow =
        row == internal::lowerCasePrefixes.end()
            ? std::nullopt
            : std::optional<std::size_t>(row - internal::lowerCasePrefixes.begin());
    EXPECT_EQ(into.PrefixRow, wantRow);
    EXPECT_EQ(into.Version, decoded->Version);
    const auto payload = into.PayloadBytes();
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), decoded->Payload);
  }
}

// A decoded text is marked canonical exactly when Encode gives it back from
// the record: lower case, its prefix written and its padding bits zero.
// Every payload size and both types, each with every padding bit set in
// turn, in upper case and without the prefix.
TEST(CashAddressDecode, CanonicalExactlyWhenEncodeGivesTheTextBack) {
  struct Case {
    std::string Text;
    std::string_view DefaultPrefix;
  };
  std::vector<Case> cases = {
      {"BITCOINCASH:QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQFNHKS603", "ecash"},
      {std::string(zeroData), "bitcoincash"},
      {UpperCase(std::string(eCashData)), "ecash"},
      {std::string(eCashText), "bitcoincash"},
  };
  for (const std::size_t size : {20, 24, 28, 32, 40, 48, 56, 64}) {
    for (const std::uint8_t type : {P2KH, P2SH}) {
      const Bytes payload = Counting(size, static_cast<std::uint8_t>(size));
      const auto text = Encode({"bchtest", type, payload});
      ASSERT_TRUE(text.has_value());
      cases.push_back({*text, "ecash"});
      cases.push_back({UpperCase(*text), "ecash"});
      cases.push_back({text->substr(text->find(':') + 1), "bchtest"});
      Bytes raw{static_cast<std::uint8_t>(type << 3 | *internal::sizeCode(size))};
      raw.insert(raw.end(), payload.begin(), payload.end());
      const std::size_t padding = (raw.size() * 8) % 5 == 0 ? 0 : 5 - (raw.size() * 8) % 5;
      for (std::size_t bit = 0; bit < padding; ++bit) {
        Bytes groups = baseconv::ConvertBits(8, 5, raw, true).Values;
        groups.back() = static_cast<std::uint8_t>(groups.back() | 1U << bit);
        cases.push_back({"bchtest:" + WithChecksum("bchtest", groups), "ecash"});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto decoded = internal::decode(c.Text, c.DefaultPrefix);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
    const Address record{decoded->Prefix, decoded->Version,
                         Bytes(decoded->PayloadBytes().begin(), decoded->PayloadBytes().end())};
    EXPECT_EQ(decoded->Canonical, Encode(record) == c.Text);
  }
}

// The prefix counts through the low five bits of each code point and a 0
// after them: the checksum over a prefix and some groups equals the
// polynomial over those values followed by the groups.
TEST(CashAddressChecksum, PrefixCountsTheLowFiveBitsOfEachCodePoint) {
  struct Case {
    std::string_view prefix;
    Bytes want;
  };
  const Bytes bitcoincash{2, 9, 20, 3, 15, 9, 14, 3, 1, 19, 8, 0};
  const Case cases[] = {
      {"", {0}},
      {"bitcoincash", bitcoincash},
      {"BITCOINCASH", bitcoincash},
      {"BitCoinCash", bitcoincash},
      {":", {26, 0}},
      {"\xC3\xA9", {0xE9 & 31, 0}},             // U+00E9
      {"\xE2\x82\xAC", {0x20AC & 31, 0}},       // U+20AC
      {"\xF0\x9F\x98\x81", {0x1F601 & 31, 0}},  // U+1F601
      {"\xFF", {0xFFFD & 31, 0}},               // not UTF-8: U+FFFD
      {"a\xC3z", {1, 0xFFFD & 31, 26, 0}},      // truncated sequence
      {"\xED\xA0\x80", {29, 29, 29, 0}},        // a surrogate: three bytes, three U+FFFD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "prefix \"" << c.prefix << "\"");
    for (const Bytes& groups : {Bytes{}, GroupsOf("qpzry9x8gf2tvdw0s3jn54khce6mua7l")}) {
      internal::PolyMod want;
      for (const std::uint8_t v : c.want) want.Update(v);
      want.Update(groups);
      EXPECT_EQ(calculateChecksum(c.prefix, groups), want.Final());
    }
  }
}

// Published texts: over all their groups the checksum is 0; with the last
// eight groups zeroed it is the 40-bit value those groups spell.
TEST(CashAddressChecksum, PublishedTextsVerify) {
  struct Case {
    std::string_view prefix;
    std::string_view data;
  };
  const Case cases[] = {
      {"bitcoincash", zeroData},
      {"BITCOINCASH", zeroData},
      {"ecash", eCashData},
      {"", "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqne5u5sf9"},
      {"bchtest", "pr6m7j9njldwwzlg9v7v53unlr4jkmx6eyvwc0uz5t"},
      {"prefix", "0nq8zwpj8cq05n7pytfmskuk9r4gzzel8qtsvwz79zdskftrzxtar994cgutavfklvwsvctzqy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.prefix << ":" << c.data);
    Bytes groups = GroupsOf(c.data);
    EXPECT_EQ(calculateChecksum(c.prefix, groups), 0U);
    std::uint64_t spelled = 0;
    for (std::size_t i = groups.size() - 8; i < groups.size(); ++i) {
      spelled = (spelled << 5) | groups[i];
      groups[i] = 0;
    }
    EXPECT_EQ(calculateChecksum(c.prefix, groups), spelled);
  }
}

// The code detects every change of one symbol, in the data or the prefix.
TEST(CashAddressChecksum, DetectsEverySingleSymbolChange) {
  const Bytes groups = GroupsOf(eCashData);
  for (std::size_t at = 0; at < groups.size(); ++at) {
    for (std::uint8_t delta = 1; delta < 32; ++delta) {
      Bytes changed = groups;
      changed[at] ^= delta;
      ASSERT_NE(calculateChecksum("ecash", changed), 0U) << "group " << at << " xor " << +delta;
    }
  }
  const std::string prefix = "ecash";
  for (std::size_t at = 0; at < prefix.size(); ++at) {
    for (char c = 'a'; c <= 'z'; ++c) {
      std::string changed = prefix;
      if (changed[at] == c) continue;
      changed[at] = c;
      ASSERT_NE(calculateChecksum(changed, groups), 0U) << changed;
    }
  }
}

// The states computed at compile time for every prefix of the currencies,
// in either case, are those of the prefix expanded at run time: a prefix
// with one letter's case changed is not in the table and expands alike.
TEST(CashAddressChecksum, KnownPrefixStatesAgreeWithTheExpansion) {
  const Bytes groups = GroupsOf(eCashData);
  int prefixes = 0;
  for (const KnownCurrency& currency : Currencies) {
    for (const internal::Network network : internal::networks) {
      const std::string lower(internal::prefixOn(currency.Prefix, network));
      for (const std::string& prefix : {lower, UpperCase(lower)}) {
        SCOPED_TRACE(prefix);
        ++prefixes;
        std::string other = prefix;
        other[0] = static_cast<char>(other[0] ^ 0x20);
        ASSERT_NE(internal::findKnownPrefix(prefix), internal::knownPrefixes.end());
        ASSERT_EQ(internal::findKnownPrefix(other), internal::knownPrefixes.end());
        EXPECT_EQ(calculateChecksum(prefix, groups), calculateChecksum(other, groups));
        for (std::uint8_t code = 0; code < 8; ++code) {
          EXPECT_EQ(internal::prefixAfterData(prefix, code), internal::prefixAfterData(other, code))
              << "size code " << +code;
        }
      }
    }
  }
  EXPECT_EQ(prefixes, static_cast<int>(internal::knownPrefixes.size()));
}

}  // namespace
}  // namespace morbex::cashaddress
