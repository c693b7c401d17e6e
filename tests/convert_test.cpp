// Convert and ConvertAddress: every input form, network and type to every
// target form, against the report of the existing functions; the
// token-aware forms against the published CashAddr vectors; the errors.
#include "morbex/cmd/common/convert.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/address/describe.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/legacy/legacy.hpp"
#include "support/data.hpp"
#include "support/support.hpp"

namespace morbex::common {
namespace {

using morbex::test::Bytes;
using morbex::test::CashText;
using morbex::test::Counting;
using morbex::test::LegacyText;
using morbex::test::UpperCase;

constexpr std::array<Form, 7> forms = {
    Form::ECash, Form::BitcoinCash, Form::Legacy,           Form::Copay,
    Form::Hash,  Form::ECashTokens, Form::BitcoinCashTokens};
static_assert(forms.size() == static_cast<std::size_t>(LastForm) + 1);

// Texts of every form, network and type: CashAddr under the six prefixes
// (types 0 to 3, lower and upper case, main network also without prefix),
// and legacy under the six version bytes.
std::vector<std::string> everyInput() {
  const Bytes hash20 = Counting(20, 1);
  const Bytes hash32 = Counting(32, 0xC0);
  std::vector<std::string> texts;
  for (const std::string_view prefix :
       {"bitcoincash", "bchtest", "bchreg", "ecash", "ectest", "ecregtest"}) {
    for (std::uint8_t type = 0; type <= address::TokenP2SH; ++type) {
      const std::string text = CashText(prefix, type, type < 2 ? hash20 : hash32);
      texts.push_back(text);
      texts.push_back(UpperCase(text));
      if (prefix == "bitcoincash" || prefix == "ecash")
        texts.push_back(text.substr(prefix.size() + 1));
    }
  }
  for (const std::uint8_t version : {0, 5, 28, 40, 111, 196}) {
    texts.push_back(LegacyText(version, hash20));
    texts.push_back(LegacyText(version, hash32));
  }
  return texts;
}

// What each form must give for the plain address `addr` (a description's
// address, token awareness dropped): the report's member for the first
// five, the CashAddr encoder's text with type 2 or 3 for the other two.
std::string expected(const address::Address& addr, Form form, const Output& report) {
  const auto tokenText = [&](const cashaddress::CurrencyPrefix& currency) {
    auto record = address::CashAddress(addr, currency).value();
    record.Version = static_cast<std::uint8_t>(record.Version + address::TokenP2KH);
    return cashaddress::Encode(record).value();
  };
  switch (form) {
    case Form::ECash: return report.ECashAddr;
    case Form::BitcoinCash: return report.BitcoinCashAddr;
    case Form::Legacy: return report.Legacy;
    case Form::Copay: return report.Copay;
    case Form::Hash: return report.Hash;
    case Form::ECashTokens: return tokenText(cashaddress::ECash);
    case Form::BitcoinCashTokens: return tokenText(cashaddress::BitcoinCash);
  }
  return {};
}

TEST(Convert, EveryInputToEveryForm) {
  const auto inputs = everyInput();
  ASSERT_EQ(inputs.size(), 6U * 4 * 2 + 2 * 4 + 12);
  for (const std::string& text : inputs) {
    const auto description = address::Describe(text);
    ASSERT_TRUE(description.has_value()) << text;
    const address::Address addr = address::ToAddress(*description);
    const auto report = GetAllFormats(addr);
    ASSERT_TRUE(report.has_value()) << text;
    for (const Form form : forms) {
      SCOPED_TRACE(text + " to form " + std::to_string(static_cast<int>(form)));
      const auto got = Convert(text, form);
      ASSERT_TRUE(got.has_value()) << got.error().Message;
      EXPECT_EQ(*got, expected(addr, form, *report));
      EXPECT_EQ(ConvertAddress(addr, form), got);
      if (form == Form::Hash) continue;
      // The result reads back as the same address, token-aware exactly
      // when the form is; a legacy text of a regression-test address reads
      // as the main network, which no version byte tells apart.
      const auto again = address::Describe(*got);
      ASSERT_TRUE(again.has_value()) << *got;
      const bool tokens = form == Form::ECashTokens || form == Form::BitcoinCashTokens;
      const bool legacyForm = form == Form::Legacy || form == Form::Copay;
      EXPECT_EQ(address::IsTokenAware(again->Type), tokens);
      EXPECT_EQ(again->Type % 2, addr.Version);
      EXPECT_EQ(again->Payload, addr.Payload);
      EXPECT_EQ(again->Network, legacyForm && addr.Network == address::RegTest
                                    ? std::string(address::MainNet)
                                    : addr.Network);
    }
  }
}

// For a text the command converts, each form is the command's member.
TEST(Convert, IsTheCommandsReportForPlainTexts) {
  for (const std::string& text : everyInput()) {
    const auto addr = address::NewFromString(text);
    if (!addr) continue;  // the token-aware texts
    const auto report = GetAllFormats(*addr).value();
    SCOPED_TRACE(text);
    EXPECT_EQ(Convert(text, Form::ECash), report.ECashAddr);
    EXPECT_EQ(Convert(text, Form::BitcoinCash), report.BitcoinCashAddr);
    EXPECT_EQ(Convert(text, Form::Legacy), report.Legacy);
    EXPECT_EQ(Convert(text, Form::Copay), report.Copay);
    EXPECT_EQ(Convert(text, Form::Hash), report.Hash);
  }
}

TEST(Convert, KnownTexts) {
  const struct {
    std::string Text;
    common::Form Form;
    std::string Want;
  } cases[] = {
      {"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", Form::BitcoinCash,
       "bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw"},
      {"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", Form::Legacy,
       "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"},
      {"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", Form::ECash,
       "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se"},
      {"31nM1WuowNDzocNxPPW9NQWJEtwWpjfcLj", Form::Copay, "H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w"},
      {"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", Form::Hash,
       "0x0102030405060708090A0B0C0D0E0F1011121314"},
      // Published token-aware vectors: the target decides the type.
      {"bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe", Form::BitcoinCash,
       "bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2"},
      {"bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2", Form::BitcoinCashTokens,
       "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe"},
      {"bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe", Form::BitcoinCashTokens,
       "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text + " to form " + std::to_string(static_cast<int>(c.Form)));
    const auto got = Convert(c.Text, c.Form);
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, c.Want);
  }
}

// The errors of Describe and Convert, one table: Convert fails with the
// Error of Describe, then with that of ConvertAddress (for a text Describe
// reads), whatever the form.
TEST(Convert, ErrorsAfterThoseOfDescribe) {
  const Bytes hash = Counting(20, 1);
  constexpr std::string_view decode = "unable to decode address";
  constexpr std::string_view network = "invalid address network";
  constexpr std::string_view type = "invalid address type";
  constexpr std::string_view size = "invalid address size";
  const struct {
    std::string Name;
    std::string Text;
    std::string_view Message;
    bool Described;  // Describe reads the text; only Convert fails
  } cases[] = {
      {"no address", "hello", decode, false},
      {"empty", "", decode, false},
      {"mixed case", "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4sE", decode, false},
      {"legacy version 48", LegacyText(48, hash), "unknown address type: 48", false},
      {"unknown prefix", CashText("pref", 0, hash), network, false},
      {"unknown prefix, P2SH", CashText("pref", 1, hash), network, false},
      {"unknown prefix, token-aware", CashText("pref", 2, hash), network, false},
      {"type 4", CashText("bitcoincash", 4, hash), type, false},
      {"type 15", CashText("ectest", 15, hash), type, false},
      {"type 31", CashText("ecash", 31, hash), type, false},
      {"empty payload", "1Wh4bh", size, true},
      {"legacy, 21-byte payload", LegacyText(legacy::P2SH, Counting(21, 0)), size, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + ": " + c.Text);
    const auto description = address::Describe(c.Text);
    if (c.Described) {
      EXPECT_TRUE(description.has_value()) << description.error().Message;
    } else {
      ASSERT_FALSE(description.has_value());
      EXPECT_EQ(description.error().Message, c.Message);
    }
    for (const Form form : forms) {
      SCOPED_TRACE(testing::Message() << "to form " << static_cast<int>(form));
      const auto got = Convert(c.Text, form);
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error().Message, c.Message);
    }
  }
}

TEST(Convert, RejectsAFormOutsideTheEnumeration) {
  const auto badForm = Convert("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", static_cast<Form>(7));
  ASSERT_FALSE(badForm.has_value());
  EXPECT_EQ(badForm.error().Message, "invalid argument");
}

// Records made by hand fail as GetAllFormats does, for every form.
TEST(ConvertAddress, FailsLikeGetAllFormats) {
  const Bytes hash = Counting(20, 1);
  const std::vector<address::Address> records = {
      {"nonet", address::P2KH, hash},
      {"nonet", 2, hash},
      {"bchtest", 2, hash},
      {"bchreg", address::P2SH, Counting(65, 0)},
      {"bitcoincash", address::P2KH, {}},
  };
  for (const address::Address& addr : records) {
    const auto report = GetAllFormats(addr);
    ASSERT_FALSE(report.has_value());
    for (const Form form : forms) {
      SCOPED_TRACE(addr.Network + " type " + std::to_string(addr.Version) + " size " +
                   std::to_string(addr.Payload.size()) + " form " +
                   std::to_string(static_cast<int>(form)));
      const auto got = ConvertAddress(addr, form);
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), report.error());
    }
  }
}

// The CashTokens document's CashAddr vectors pair each token-aware text with
// the plain text of the same prefix and payload. Converting either to the
// plain or the token-aware Bitcoin Cash form gives the vector of that type.
TEST(Convert, TokenAwarePublishedVectors) {
  using Key = std::tuple<std::string, std::uint8_t, std::string>;  // prefix, type, payload
  std::map<Key, std::string> texts;
  for (const auto& entry : morbex::test::Load("cashaddr.json")) {
    const auto text = entry.at("cashaddr").get<std::string>();
    texts[{text.substr(0, text.find(':')), entry.at("type").get<std::uint8_t>(),
           entry.at("payload").get<std::string>()}] = text;
  }
  int pairs = 0;
  for (const auto& [key, text] : texts) {
    const auto& [prefix, type, payload] = key;
    if (prefix != "bitcoincash" && prefix != "bchtest" && prefix != "bchreg") continue;
    if (type != address::P2KH && type != address::P2SH) continue;
    const auto token = texts.find({prefix, static_cast<std::uint8_t>(type + 2), payload});
    if (token == texts.end()) continue;
    ++pairs;
    SCOPED_TRACE(text + " and " + token->second);
    EXPECT_EQ(Convert(text, Form::BitcoinCashTokens), token->second);
    EXPECT_EQ(Convert(token->second, Form::BitcoinCash), text);
    EXPECT_EQ(Convert(token->second, Form::BitcoinCashTokens), token->second);
    EXPECT_EQ(Convert(token->second, Form::ECash), Convert(text, Form::ECash));
    EXPECT_EQ(Convert(token->second, Form::Legacy), Convert(text, Form::Legacy));
  }
  // Token-aware P2KH and P2SH (types 2 and 3) on all three networks.
  EXPECT_GE(pairs, 10);
}

}  // namespace
}  // namespace morbex::common
