// Describe and IsValid: every text form, network and type, the token-aware
// CashAddr types, agreement with NewFromString, and what the command
// converts.
#include "morbex/address/describe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/address/script.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/unicode.hpp"
#include "support/data.hpp"
#include "support/support.hpp"

namespace morbex::address {
namespace {

using morbex::test::Bytes;
using morbex::test::CashText;
using morbex::test::Counting;
using morbex::test::LegacyText;
using morbex::test::UpperCase;

// The six prefixes with the currency and the network each names.
struct PrefixCase {
  std::string_view Prefix;
  address::Currency Currency;
  std::string_view Network;
};
constexpr std::array<PrefixCase, 6> prefixes = {{
    {"bitcoincash", Currency::BitcoinCash, MainNet},
    {"bchtest", Currency::BitcoinCash, TestNet},
    {"bchreg", Currency::BitcoinCash, RegTest},
    {"ecash", Currency::ECash, MainNet},
    {"ectest", Currency::ECash, TestNet},
    {"ecregtest", Currency::ECash, RegTest},
}};

// The table above names every prefix of cashaddress::Currencies: a
// currency added there fails here until its prefixes are in it.
TEST(Describe, PrefixTableHasEveryCurrency) {
  std::size_t rows = 0;
  for (const cashaddress::KnownCurrency& currency : cashaddress::Currencies) {
    const cashaddress::CurrencyPrefix& p = currency.Prefix;
    for (const auto& [prefix, network] :
         {std::pair{p.MainNet, MainNet}, std::pair{p.TestNet, TestNet},
          std::pair{p.RegTest, RegTest}}) {
      SCOPED_TRACE(prefix);
      ++rows;
      const auto* row = std::ranges::find(prefixes, prefix, &PrefixCase::Prefix);
      ASSERT_NE(row, prefixes.end());
      EXPECT_EQ(row->Currency, currency.Currency);
      EXPECT_EQ(row->Network, network);
    }
  }
  EXPECT_EQ(rows, prefixes.size());
}

struct DescribeCase {
  std::string Text;
  Description Want;
};

// Every legacy version byte: its form, network and type.
struct LegacyCase {
  std::uint8_t Version;
  TextForm Form;
  std::string_view Network;
  std::uint8_t Type;
};
constexpr std::array<LegacyCase, 6> legacyVersions = {{
    {legacy::P2KH, TextForm::Legacy, MainNet, P2KH},
    {legacy::P2SH, TextForm::Legacy, MainNet, P2SH},
    {legacy::P2KHCopay, TextForm::Copay, MainNet, P2KH},
    {legacy::P2SHCopay, TextForm::Copay, MainNet, P2SH},
    {legacy::P2KHTestnet, TextForm::Legacy, TestNet, P2KH},
    {legacy::P2SHTestnet, TextForm::Legacy, TestNet, P2SH},
}};

// Every prefix and CashAddr type 0 to 3, written in lower case, in upper
// case, and (for the main network, whose prefixes are the defaults)
// without a prefix; and every legacy version byte. The payload sizes vary
// with the case so that more than one size code is read.
std::vector<DescribeCase> everyFormNetworkAndType() {
  std::vector<DescribeCase> cases;
  const std::array<Bytes, 2> payloads = {Counting(20, 1), Counting(32, 0xE0)};
  for (const PrefixCase& p : prefixes) {
    for (std::uint8_t type = 0; type <= TokenP2SH; ++type) {
      const Bytes& payload = payloads[type % 2];
      const std::string text = CashText(p.Prefix, type, payload);
      const Description lower{TextForm::CashAddr,
                              std::string(p.Prefix),
                              p.Currency,
                              false,
                              std::string(p.Network),
                              type,
                              payload};
      cases.push_back({text, lower});
      Description upper = lower;
      upper.Prefix = UpperCase(std::string(p.Prefix));
      upper.UpperCase = true;
      cases.push_back({UpperCase(text), upper});
      if (p.Network == MainNet) {
        Description bare = lower;
        bare.Prefix.reset();
        cases.push_back({text.substr(text.find(':') + 1), bare});
      }
    }
  }
  for (const LegacyCase& v : legacyVersions) {
    const Bytes& payload = payloads[v.Type];
    cases.push_back(
        {LegacyText(v.Version, payload),
         {v.Form, std::nullopt, std::nullopt, false, std::string(v.Network), v.Type, payload}});
  }
  return cases;
}

TEST(Describe, EveryFormNetworkAndType) {
  const auto cases = everyFormNetworkAndType();
  // Each prefix and type twice (lower and upper case), each main-network
  // prefix's types once more without it, and each legacy version byte.
  constexpr std::size_t types = TokenP2SH + 1;
  const auto mainNet = std::size_t(std::ranges::count(prefixes, MainNet, &PrefixCase::Network));
  ASSERT_EQ(mainNet, morbex::cashaddress::Currencies.size());
  ASSERT_EQ(cases.size(), prefixes.size() * types * 2 + mainNet * types + legacyVersions.size());
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto got = Describe(c.Text);
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, c.Want);
  }
}

// NewFromString reads the plain types to the same address, and refuses the
// token-aware ones as before.
TEST(Describe, AgreesWithNewFromString) {
  for (const DescribeCase& c : everyFormNetworkAndType()) {
    SCOPED_TRACE(c.Text);
    const auto addr = NewFromString(c.Text);
    if (IsTokenAware(c.Want.Type)) {
      ASSERT_FALSE(addr.has_value());
      EXPECT_EQ(addr.error().Message, "invalid address type");
      continue;
    }
    ASSERT_TRUE(addr.has_value()) << addr.error().Message;
    EXPECT_EQ(*addr, ToAddress(c.Want));
  }
}

TEST(Describe, KnownTexts) {
  const std::vector<DescribeCase> cases = {
      {"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se",
       {TextForm::CashAddr, "ecash", Currency::ECash, false, "bitcoincash", P2KH, Counting(20, 1)}},
      {"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
       {TextForm::Legacy, std::nullopt, std::nullopt, false, "bitcoincash", P2KH, Counting(20, 1)}},
      {"H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w",
       {TextForm::Copay, std::nullopt, std::nullopt, false, "bitcoincash", P2SH, Counting(20, 1)}},
      // Read, as by NewFromString, though the command cannot convert it.
      {"1Wh4bh", {TextForm::Legacy, std::nullopt, std::nullopt, false, "bitcoincash", P2KH, {}}},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto got = Describe(c.Text);
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, c.Want);
  }
}

// A CashAddr text in upper case whose prefix is `written`: the checksum is
// over the code points as written, whose low five bits the case leaves.
std::string UpperCashText(std::string_view written, const Bytes& payload) {
  const std::string text = CashText(written, P2KH, payload);
  return std::string(written) + UpperCase(text.substr(written.size()));
}

// The prefix as written, where a code point of it lowers to a letter of
// another UTF-8 length: every such code point (all of them looked up), at
// each place where its letter stands in each of the six prefixes, and at
// all those places at once. Such a code point counts as upper case, so the
// texts are upper case.
TEST(Describe, PrefixAsWrittenWhenLoweringChangesItsLength) {
  struct Case {
    std::string Written;
    const PrefixCase* Known;
  };
  std::vector<Case> cases;
  std::vector<char32_t> used;
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    const char32_t lower = platform::SimpleLower(cp);
    std::string asWritten;
    std::string lowered;
    platform::AppendUtf8(asWritten, cp);
    platform::AppendUtf8(lowered, lower);
    if (asWritten.size() == lowered.size() || lowered.size() != 1) continue;
    for (const PrefixCase& known : prefixes) {
      const std::string upper = UpperCase(std::string(known.Prefix));
      std::string everywhere;
      for (std::size_t i = 0; i < upper.size(); ++i) {
        const bool here = known.Prefix[i] == lowered[0];
        everywhere += here ? asWritten : upper.substr(i, 1);
        if (!here) continue;
        cases.push_back({upper.substr(0, i) + asWritten + upper.substr(i + 1), &known});
        if (std::ranges::find(used, cp) == used.end()) used.push_back(cp);
      }
      if (everywhere != upper) cases.push_back({everywhere, &known});
    }
  }
  // U+0130 (LATIN CAPITAL LETTER I WITH DOT ABOVE), in "bitcoincash" twice.
  EXPECT_EQ(used, std::vector<char32_t>{0x130});
  EXPECT_EQ(cases.size(), 3U);

  const Bytes hash = Counting(20, 1);
  for (const Case& c : cases) {
    const std::string text = UpperCashText(c.Written, hash);
    SCOPED_TRACE(text);
    const auto got = Describe(text);
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, (Description{TextForm::CashAddr, c.Written, c.Known->Currency, true,
                                 NetworkType(c.Known->Network), P2KH, hash}));
    EXPECT_TRUE(IsValid(text));
    const auto addr = NewFromString(text);
    ASSERT_TRUE(addr.has_value()) << addr.error().Message;
    EXPECT_EQ(addr->Network, c.Known->Network);
  }
}

// Describe's errors are in convert_test.cpp, in one table with those of
// Convert, which gives them first.

// The CashTokens document's CashAddr vectors, token-aware ones included:
// under a known prefix every type up to 3 is read with its payload; under
// another prefix the network is unknown, whatever the type.
TEST(Describe, PublishedCashAddrVectors) {
  int tokenAware = 0;
  for (const auto& entry : morbex::test::Load("cashaddr.json")) {
    const auto text = entry.at("cashaddr").get<std::string>();
    const auto type = entry.at("type").get<std::uint8_t>();
    SCOPED_TRACE(text);
    const std::string prefix = text.substr(0, text.find(':'));
    const auto known = std::ranges::find(prefixes, prefix, &PrefixCase::Prefix);
    const auto got = Describe(text);
    if (known == prefixes.end()) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().Message, "invalid address network");
      continue;
    }
    if (type > TokenP2SH) continue;  // none under a known prefix
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(got->Type, type);
    EXPECT_EQ(got->Network, known->Network);
    // The vectors write payloads in either case.
    std::string payload = entry.at("payload").get<std::string>();
    std::ranges::transform(payload, payload.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    EXPECT_EQ(PayloadHex(ToAddress(*got)), payload);
    tokenAware += IsTokenAware(type) ? 1 : 0;
  }
  // Types 2 and 3 under "bitcoincash" (6 and 9), type 2 under "bchtest" and "bchreg".
  EXPECT_EQ(tokenAware, 17);
}

TEST(ToAddress, DropsTheTokenAwareness) {
  const Bytes hash = Counting(20, 1);
  for (std::uint8_t type = 0; type <= TokenP2SH; ++type) {
    SCOPED_TRACE(type);
    const Description d{
        TextForm::CashAddr, std::nullopt, Currency::ECash, false, "bchtest", type, hash};
    EXPECT_EQ(ToAddress(d), (Address{"bchtest", static_cast<AddressType>(type % 2), hash}));
  }
}

// The longest addresses of each form have the lengths the constant is made
// of; any longer text is no address.
TEST(IsValid, LongestAddressTexts) {
  const std::string cash = UpperCashText("BİTCOİNCASH", Counting(64, 0));
  EXPECT_EQ(cash.size(), MaxAddressTextLength);
  EXPECT_TRUE(IsValid(cash));
  const std::string legacy = LegacyText(legacy::P2SHTestnet, Bytes(64, 0xFF));
  EXPECT_EQ(legacy.size(), 95U);
  EXPECT_TRUE(IsValid(legacy));
  // One more byte: a "1" before the legacy text (a zero byte too many)
  // and a CashAddr text that stays readable by Describe.
  EXPECT_FALSE(IsValid("1" + legacy));
  EXPECT_FALSE(IsValid(std::string(MaxAddressTextLength + 1, 'q')));
  EXPECT_FALSE(IsValid(std::string(MaxTextLength + 1, 'q')));
}

// IsValid says whether the command prints a report for the text.
TEST(IsValid, ExactlyWhatTheCommandConverts) {
  const Bytes hash = Counting(20, 1);
  const struct {
    std::string Name;
    std::string Text;
    bool Valid;
  } cases[] = {
      {"CashAddr", "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", true},
      {"upper case", "ECASH:QQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSNZSJ7D7W4SE", true},
      {"no prefix", "qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", true},
      {"legacy", "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", true},
      {"64-byte payload", CashText("bchreg", 1, Counting(64, 0)), true},
      {"legacy, 64-byte payload", LegacyText(legacy::P2SHTestnet, Counting(64, 0)), true},
      {"empty payload", "1Wh4bh", false},
      {"legacy, 21-byte payload", LegacyText(legacy::P2KH, Counting(21, 0)), false},
      {"token-aware", CashText("bitcoincash", TokenP2KH, hash), false},
      {"mixed case", "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4sE", false},
      {"legacy version 48", LegacyText(48, hash), false},
      {"no address", "hello", false},
      {"prefix lowered code point by code point", UpperCashText("BİTCOİNCASH", hash), true},
      {"prefix lowered to none of the six", UpperCashText("BİTCOİNCASHX", hash), false},
      {"the longest address", UpperCashText("BİTCOİNCASH", Counting(64, 0)), true},
      {"data one symbol too long", UpperCashText("ECASH", Counting(64, 0)) + "Q", false},
      {"longest legacy", LegacyText(legacy::P2SHTestnet, Bytes(64, 0xFF)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + ": " + c.Text);
    EXPECT_EQ(IsValid(c.Text), c.Valid);
    const auto addr = NewFromString(c.Text);
    EXPECT_EQ(addr.has_value() && common::GetAllFormats(*addr).has_value(), c.Valid);
  }
}

}  // namespace
}  // namespace morbex::address
