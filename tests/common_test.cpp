// The report record of one address and the JSON text of the whole report.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cmd/common/common.hpp"
#include "support/support.hpp"

namespace {

using morbex::address::Address;
using morbex::common::Entry;
using morbex::common::Output;
using morbex::test::Bytes;
// The first argument is the length and the second the value of the first byte, each later byte
// being one higher: (20, 1) gives 01 to 14 and (32, 0xA0) gives A0 to BF, as the expected hash
// texts below show.
constexpr auto counting = morbex::test::Counting;

// The address of the worked example: main network, public-key hash, the
// twenty bytes 01 to 14.
const Output example = {
    "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se",
    "bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw",
    "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
    "CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU",
    "0x0102030405060708090A0B0C0D0E0F1011121314",
};

// Builds table inputs from address text. ASSERT_TRUE needs a function returning void, so a failed
// decode is recorded with EXPECT_TRUE and an empty Address takes its place; the table is still
// built and the test is already marked as failed.
Address decoded(std::string_view text) {
  auto addr = morbex::address::NewFromString(text);
  EXPECT_TRUE(addr.has_value()) << addr.error().Message;
  return addr.value_or(Address{});
}

// Compares all five texts of a record at once. The first three rows start from different spellings
// of one address and must give the same record, so the result may not depend on the format that
// was read.
TEST(GetAllFormats, Records) {
  struct Case {
    std::string Name;
    Address Input;
    Output Want;
  };
  // The rows pin differences between networks: for "bchtest" the legacy and Copay texts are equal,
  // while for "bchreg" they differ. In the hash text a leading zero digit is kept, as in 0x01...,
  // but twenty zero bytes shrink to "0x00" instead of forty zeros.
  const std::vector<Case> cases = {
      {"worked example, from its legacy text", decoded("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"),
       example},
      {"worked example, from its eCash text",
       decoded("ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se"), example},
      {"worked example, from its Copay text", decoded("CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU"),
       example},
      {"main network, script hash",
       {"bitcoincash", 1, counting(20, 1)},
       {"ecash:pqqsyqcyq5rqwzqfpg9scrgwpugpzysnzs9ms3fkty",
        "bitcoincash:pqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsuky6jvdn",
        "31nM1WuowNDzocNxPPW9NQWJEtwWpjfcLj", "H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w",
        "0x0102030405060708090A0B0C0D0E0F1011121314"}},
      {"test network, public-key hash",
       {"bchtest", 0, Bytes(20, 0xFF)},
       {"ectest:qrlllllllllllllllllllllllllllllllutz52rdyy",
        "bchtest:qrlllllllllllllllllllllllllllllllusk6xadx7", "n4rZHAPGXCu8bYchjzJhK3V7VVreascJxe",
        "n4rZHAPGXCu8bYchjzJhK3V7VVreascJxe", "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}},
      {"test network, script hash",
       {"bchtest", 1, Bytes(20, 0xFF)},
       {"ectest:prllllllllllllllllllllllllllllllluu8f9ywle",
        "bchtest:prlllllllllllllllllllllllllllllllu8n8f6war", "2NGapyPiksYHc7PU4pecnXhcyzNkq1wvz5p",
        "2NGapyPiksYHc7PU4pecnXhcyzNkq1wvz5p", "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}},
      {"regression-test network, zero hash",
       {"bchreg", 0, Bytes(20, 0)},
       {"ecregtest:qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqcrl5mqkt",
        "bchreg:qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqha9s37tt", "1111111111111111111114oLvT2",
        "CGTta3M4t3yXu8uRgkKvaWd2d8DQvDPnpL", "0x00"}},
      {"32-byte hash",
       {"bitcoincash", 1, counting(32, 0xA0)},
       {"ecash:pws2rg4r5jj6dfag4x42ht9d46hmpvdjkw6ttd4hhzum4wauhklt7ejjrcr3j",
        "bitcoincash:pws2rg4r5jj6dfag4x42ht9d46hmpvdjkw6ttd4hhzum4wauhklt7r04gsyfc",
        "BwTzj6faQt71yZGtVo5rmkkFMU5EEELMnAvvmAKHHvxDkT4hCP",
        "2MyXAqonQJZ2jgtxcnX4EzjrJM2Cysiyu9ehU1Eh5EAXVV7Mvkg",
        "0xA0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto got = morbex::common::GetAllFormats(c.Input);
    // Reading the value of a failed result is not allowed, so this check must leave the test
    // before the comparison. A mismatch in the comparison itself lets the remaining rows run.
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, c.Want);
  }
}

// Pins which error is reported when several apply: the "foo" rows with type 2 or an empty payload
// still name the network, so that check has to win over those of type and size.
TEST(GetAllFormats, Failures) {
  struct Case {
    std::string Name;
    Address Input;
    std::string Message;
  };
  // The lengths sit just outside what CashAddr can encode: 21 falls between the sizes 20 and 24,
  // and 65 is one more than the largest, 64.
  const std::vector<Case> cases = {
      // The legacy text with version byte 0 and an empty payload decodes,
      // but no CashAddr text holds an empty payload.
      {"legacy text with an empty payload", decoded("1Wh4bh"), "invalid address size"},
      {"21-byte payload", {"bitcoincash", 0, Bytes(21, 7)}, "invalid address size"},
      {"65-byte payload on the test network", {"bchtest", 1, Bytes(65, 7)}, "invalid address size"},
      {"unknown network", {"foo", 0, counting(20, 1)}, "invalid address network"},
      {"unknown network and type", {"foo", 2, counting(20, 1)}, "invalid address network"},
      {"unknown network and size", {"foo", 0, {}}, "invalid address network"},
      {"type 2", {"bitcoincash", 2, counting(20, 1)}, "invalid address type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto got = morbex::common::GetAllFormats(c.Input);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Message, c.Message);
  }
}

// The one call on a text against its two steps, NewFromString then
// GetAllFormats: the same record or the same Error, for every form a text
// comes in and for texts that fail at either step.
TEST(GetAllFormatsFromString, AgreesWithItsSteps) {
  std::vector<std::string> texts = {
      "",
      "1Wh4bh",                             // decodes, but no CashAddr text holds an empty payload
      "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAv",  // a checksum that fails
      "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzySnzsj7d7w4se",  // mixed case
      std::string(morbex::MaxTextLength + 1, '1'),
  };
  // Every form of addresses on the three networks, of both types and
  // three sizes, also in upper case and without prefix.
  const std::vector<Address> addresses = {
      {"bitcoincash", 0, counting(20, 1)}, {"bitcoincash", 1, counting(32, 0xA0)},
      {"bchtest", 1, Bytes(20, 0xFF)},     {"bchreg", 0, Bytes(20, 0)},
      {"bchtest", 0, counting(64, 3)},
  };
  for (const Address& a : addresses) {
    const auto forms = morbex::common::GetAllFormats(a);
    ASSERT_TRUE(forms.has_value()) << forms.error().Message;
    for (const std::string& form :
         {forms->ECashAddr, forms->BitcoinCashAddr, forms->Legacy, forms->Copay, forms->Hash}) {
      texts.push_back(form);
      if (const std::size_t colon = form.find(':'); colon != std::string::npos) {
        texts.push_back(form.substr(colon + 1));
        std::string upper = form;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        texts.push_back(upper);
      }
    }
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 64));
    const auto want = morbex::Then(morbex::address::NewFromString(text), [](const Address& a) {
      return morbex::common::GetAllFormats(a);
    });
    const auto got = morbex::common::GetAllFormatsFromString(text);
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) {
      EXPECT_EQ(*got, *want);
    } else {
      EXPECT_EQ(got.error().Code, want.error().Code);
      EXPECT_EQ(got.error().Message, want.error().Message);
    }
  }
}

// Compares the raw text, since parsing it would hide indentation, field order and the final line
// feed. The fields are not in alphabetical order, so a JSON object that sorts its keys could not
// produce this layout.
TEST(FormatReport, Layout) {
  // Short made-up texts are enough here, because the report is expected to print the fields as
  // given without checking that they are addresses.
  const Output other = {"ectest:a", "bchtest:b", "c", "d", "0x00"};
  struct Case {
    std::string Name;
    std::vector<Entry> Entries;
    std::string Want;
  };
  // Commas depend on the fields actually written: in the last table row "a" ends with "copay",
  // which therefore has no comma after it, and "c", with nothing to write, closes on the same line
  // as "{}".
  const std::vector<Case> cases = {
      {"no entries", {}, "{}\n"},
      {"one entry",
       {{"k", other}},
       "{\n"
       "  \"k\": {\n"
       "    \"ecashaddr\": \"ectest:a\",\n"
       "    \"bitcoincashaddr\": \"bchtest:b\",\n"
       "    \"legacy\": \"c\",\n"
       "    \"copay\": \"d\",\n"
       "    \"hash\": \"0x00\"\n"
       "  }\n"
       "}\n"},
      // The entries stand in the order given.
      {"two entries",
       {{"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", example}, {"another", other}},
       "{\n"
       "  \"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu\": {\n"
       "    \"ecashaddr\": \"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se\",\n"
       "    \"bitcoincashaddr\": \"bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw\",\n"
       "    \"legacy\": \"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu\",\n"
       "    \"copay\": \"CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU\",\n"
       "    \"hash\": \"0x0102030405060708090A0B0C0D0E0F1011121314\"\n"
       "  },\n"
       "  \"another\": {\n"
       "    \"ecashaddr\": \"ectest:a\",\n"
       "    \"bitcoincashaddr\": \"bchtest:b\",\n"
       "    \"legacy\": \"c\",\n"
       "    \"copay\": \"d\",\n"
       "    \"hash\": \"0x00\"\n"
       "  }\n"
       "}\n"},
      // A field whose text is empty is left out.
      {"empty fields",
       {{"a", Output{"e", "", "", "c", ""}},
        {"b", Output{"", "", "", "", "0x00"}},
        {"c", Output{}}},
       "{\n"
       "  \"a\": {\n"
       "    \"ecashaddr\": \"e\",\n"
       "    \"copay\": \"c\"\n"
       "  },\n"
       "  \"b\": {\n"
       "    \"hash\": \"0x00\"\n"
       "  },\n"
       "  \"c\": {}\n"
       "}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string got = morbex::common::FormatReport(c.Entries);
    EXPECT_EQ(got, c.Want);
  }
}

// Keys and values are JSON strings; "<", ">", "&", U+2028 and U+2029 are
// escaped too, and every byte that does not begin a valid UTF-8 sequence
// becomes U+FFFD.
TEST(FormatReport, Escaping) {
  struct Case {
    std::string Name;
    std::string Text;
    std::string Escaped;  // between the quotes
  };
  const std::vector<Case> cases = {
      {"plain", "ecash:qqq 123", "ecash:qqq 123"},
      {"double quote", "a\"b", "a\\\"b"},
      {"backslash", "a\\b", "a\\\\b"},
      {"line feed, carriage return, tab", "\n\r\t", "\\n\\r\\t"},
      {"other control characters", std::string("\x01\x1f\x00", 3) + "\x1b",
       "\\u0001\\u001f\\u0000\\u001b"},
      {"HTML characters", "<a>&", "\\u003ca\\u003e\\u0026"},
      {"line and paragraph separators", "\u2028x\u2029", "\\u2028x\\u2029"},
      {"DEL and other characters stay", "\x7f\u00e9\u00a0\U0001F600", "\x7f\u00e9\u00a0\U0001F600"},
      {"invalid byte",
       "a\xff"
       "b",
       "a\\ufffdb"},
      {"truncated sequence", "a\xc3", "a\\ufffd"},
      {"overlong form", "\xc0\xaf", "\\ufffd\\ufffd"},
      {"surrogate", "\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},
      {"lone continuation byte", "\x80z", "\\ufffdz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string quoted = "\"" + c.Escaped + "\"";
    // The same text serves as key and as value, so one report covers the escaping of both. The
    // other four fields are empty and drop out, leaving "hash" alone.
    const std::vector<Entry> entries = {{c.Text, Output{"", "", "", "", c.Text}}};
    const std::string got = morbex::common::FormatReport(entries);
    EXPECT_EQ(got, "{\n  " + quoted + ": {\n    \"hash\": " + quoted + "\n  }\n}\n");
    // Whatever went in, a JSON reader reads the text back.
    const auto json = nlohmann::json::parse(got);
    // Guards the begin() calls below, which may not be dereferenced on an empty object.
    ASSERT_EQ(json.size(), 1u);
    // The value is compared with the parsed key, not with c.Text, because invalid bytes come back
    // as U+FFFD: "a\xff" followed by "b" no longer equals its input.
    EXPECT_EQ(json.begin().value().at("hash"), json.begin().key());
  }
}

// The control characters that JSON may write either in short form or as
// \u escapes: the report holds no raw control byte and reads back exactly.
// Plain bytes are found sixteen at a time, then four, then one: every byte
// value in every place of a text of forty bytes is escaped as it is alone
// between two plain bytes, which takes the byte-a-step loop only.
TEST(FormatReport, EscapesEveryByteInEveryPlace) {
  const auto escaped = [](const std::string& text) {
    const std::vector<Entry> entries = {{text, Output{"", "", "", "", "x"}}};
    const std::string got = morbex::common::FormatReport(entries);
    const std::string head = "{\n  \"";
    const std::string tail = "\": {\n    \"hash\": \"x\"\n  }\n}\n";
    EXPECT_TRUE(got.starts_with(head) && got.ends_with(tail)) << got;
    return got.substr(head.size(), got.size() - head.size() - tail.size());
  };
  constexpr std::size_t size = 40;
  for (int b = 0; b < 256; ++b) {
    const std::string alone = escaped(std::string("a") + static_cast<char>(b) + "a");
    const std::string want = alone.substr(1, alone.size() - 2);
    for (std::size_t at = 0; at < size; ++at) {
      std::string text(size, 'a');
      text[at] = static_cast<char>(b);
      const std::string got = escaped(text);
      if (got != std::string(at, 'a') + want + std::string(size - 1 - at, 'a')) {
        ADD_FAILURE() << "byte " << b << " at " << at << ": " << got;
      }
    }
  }
}

TEST(FormatReport, BackspaceAndFormFeed) {
  const std::string key = "\b\f";
  const std::vector<Entry> entries = {{key, Output{"x", "", "", "", ""}}};
  const std::string got = morbex::common::FormatReport(entries);
  // find_first_of treats the key as a set of characters, so this one call finds either raw byte
  // anywhere in the report.
  EXPECT_EQ(got.find_first_of(key), std::string::npos);
  const auto json = nlohmann::json::parse(got);
  ASSERT_EQ(json.size(), 1u);
  // Both characters are valid UTF-8, so unlike in the table above the key must come back
  // unchanged, whichever escape form was written.
  EXPECT_EQ(json.begin().key(), key);
}

}  // namespace
