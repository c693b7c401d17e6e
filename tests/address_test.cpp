// The network-neutral address: reading every text form, the tables between
// prefixes, version bytes, networks and types, and the hexadecimal hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/legacy/legacy.hpp"
#include "support/support.hpp"

namespace {

using morbex::address::Address;
using morbex::test::Bytes;
using morbex::test::CashText;
using morbex::test::Counting;
using morbex::test::LegacyText;
using morbex::test::UpperCase;

const Bytes hash20 = Counting(20, 1);
const Bytes hash32 = Counting(32, 0xA0);

// The data text alone, without prefix and colon.
std::string withoutPrefix(const std::string& text) { return text.substr(text.find(':') + 1); }

struct ReadCase {
  std::string Name;
  std::string Text;
  Address Want;
};

TEST(NewFromString, ReadsCashAddrUnderEveryPrefix) {
  const std::vector<ReadCase> cases = {
      {"bitcoincash", CashText("bitcoincash", 0, hash20), {"bitcoincash", 0, hash20}},
      {"ecash", CashText("ecash", 1, hash20), {"bitcoincash", 1, hash20}},
      {"bchtest", CashText("bchtest", 1, hash32), {"bchtest", 1, hash32}},
      {"ectest", CashText("ectest", 0, hash20), {"bchtest", 0, hash20}},
      {"bchreg", CashText("bchreg", 0, hash32), {"bchreg", 0, hash32}},
      {"ecregtest", CashText("ecregtest", 1, hash20), {"bchreg", 1, hash20}},
      {"known text",
       "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se",
       {"bitcoincash", 0, hash20}},
      {"upper-case text", UpperCase(CashText("ectest", 1, hash20)), {"bchtest", 1, hash20}},
      // Without a prefix only the two main-network defaults can apply:
      // "bitcoincash" first, then "ecash".
      {"no prefix, Bitcoin Cash data",
       withoutPrefix(CashText("bitcoincash", 1, hash32)),
       {"bitcoincash", 1, hash32}},
      {"no prefix, eCash data",
       withoutPrefix(CashText("ecash", 0, hash20)),
       {"bitcoincash", 0, hash20}},
      {"no prefix, upper case",
       UpperCase(withoutPrefix(CashText("ecash", 1, hash20))),
       {"bitcoincash", 1, hash20}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.Name + ": " + c.Text);
    const auto got = morbex::address::NewFromString(c.Text);
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, c.Want);
  }
}

TEST(NewFromString, ReadsLegacyUnderEveryVersionByte) {
  const Bytes ff(20, 0xFF);
  const std::vector<ReadCase> cases = {
      {"0", LegacyText(0, hash20), {"bitcoincash", 0, hash20}},
      {"5", "31nM1WuowNDzocNxPPW9NQWJEtwWpjfcLj", {"bitcoincash", 1, hash20}},
      {"28", "CGTta3M4t3yXu8uRgkKvaWd2d8DQvDPnpL", {"bitcoincash", 0, Bytes(20, 0)}},
      {"40", "H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w", {"bitcoincash", 1, hash20}},
      {"111", "n4rZHAPGXCu8bYchjzJhK3V7VVreascJxe", {"bchtest", 0, ff}},
      {"196", "2NGapyPiksYHc7PU4pecnXhcyzNkq1wvz5p", {"bchtest", 1, ff}},
      // No length is imposed on the payload here.
      {"0, empty payload", "1Wh4bh", {"bitcoincash", 0, {}}},
      {"196, 32 bytes", LegacyText(196, hash32), {"bchtest", 1, hash32}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.Name + ": " + c.Text);
    const auto got = morbex::address::NewFromString(c.Text);
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, c.Want);
  }
}

// Every one of the 256 version bytes: the six known ones give a record (the
// table above checks which), every other one its decimal number.
TEST(NewFromString, RejectsEveryOtherVersionByte) {
  const std::vector<int> known = {0, 5, 28, 40, 111, 196};
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const auto version = static_cast<std::uint8_t>(byte);
    const auto got = morbex::address::NewFromString(LegacyText(version, hash20));
    if (std::ranges::find(known, byte) != known.end()) {
      EXPECT_TRUE(got.has_value());
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().Message, "unknown address type: " + std::to_string(byte));
    }
  }
}

struct FailCase {
  std::string Name;
  std::string Text;
  std::string Message;
};

TEST(NewFromString, Failures) {
  const std::vector<FailCase> cases = {
      {"no codec reads it", "hello", "unable to decode address"},
      {"empty text", "", "unable to decode address"},
      {"mixed case", "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4sE",
       "unable to decode address"},
      {"bad checksum", "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4sq",
       "unable to decode address"},
      // A valid Base58Check text decides; the CashAddr codec is not asked.
      {"version byte 48", "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", "unknown address type: 48"},
      {"version byte 48, empty payload", LegacyText(48, {}), "unknown address type: 48"},
      {"unknown prefix", CashText("foo", 0, hash20), "invalid address network"},
      {"unknown prefix, type 2", CashText("foo", 2, hash20), "invalid address network"},
      {"prefix with a known one inside", CashText("ecash2", 1, hash20), "invalid address network"},
      {"type 2 under ecash", CashText("ecash", 2, hash20), "invalid address type"},
      {"type 3 under bchtest", CashText("bchtest", 3, hash20), "invalid address type"},
      {"type 31 under ecregtest", CashText("ecregtest", 31, hash32), "invalid address type"},
      {"type 2 without prefix, eCash data", withoutPrefix(CashText("ecash", 2, hash20)),
       "invalid address type"},
      // Without a prefix the defaults are tried; neither matches the
      // checksum made over "foo".
      {"unknown prefix left off", withoutPrefix(CashText("foo", 0, hash20)),
       "unable to decode address"},
      {"test network data left off", withoutPrefix(CashText("bchtest", 0, hash20)),
       "unable to decode address"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.Name + ": " + c.Text);
    const auto got = morbex::address::NewFromString(c.Text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Message, c.Message);
  }
}

// NewFromCashAddress under every type number for each prefix: a prefix
// outside the six fails on the network whatever the type; under a known
// prefix only the types 0 and 1 pass.
TEST(NewFromCashAddress, EveryTypeUnderEachPrefix) {
  struct Case {
    std::string Prefix;
    std::string Network;  // empty: not a known prefix
  };
  const std::vector<Case> cases = {
      {"bitcoincash", "bitcoincash"},
      {"ecash", "bitcoincash"},
      {"bchtest", "bchtest"},
      {"ectest", "bchtest"},
      {"bchreg", "bchreg"},
      {"ecregtest", "bchreg"},
      {"ECASH", ""},
      {"bitcoincash ", ""},
      {"", ""},
      {"foo", ""},
  };
  for (const Case& c : cases) {
    for (int type = 0; type < 256; ++type) {
      SCOPED_TRACE("prefix \"" + c.Prefix + "\", type " + std::to_string(type));
      const auto version = static_cast<std::uint8_t>(type);
      const auto got = morbex::address::NewFromCashAddress({c.Prefix, version, hash20});
      if (c.Network.empty()) {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().Message, "invalid address network");
      } else if (type > 1) {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().Message, "invalid address type");
      } else {
        ASSERT_TRUE(got.has_value()) << got.error().Message;
        EXPECT_EQ(*got, (Address{c.Network, version, hash20}));
      }
    }
  }
}

// What a conversion gave, in a form a table can hold: "prefix type" for a
// CashAddr record, the version byte for a legacy record, or the message.
// The payload must come through unchanged.
std::string outcome(const morbex::Result<morbex::cashaddress::Address>& got, const Bytes& payload) {
  if (!got) return got.error().Message;
  EXPECT_EQ(got->Payload, payload);
  return got->Prefix + " " + std::to_string(got->Version);
}

std::string outcome(const morbex::Result<morbex::legacy::Address>& got, const Bytes& payload) {
  if (!got) return got.error().Message;
  EXPECT_EQ(got->Payload, payload);
  return std::to_string(got->Version);
}

TEST(Address, Conversions) {
  constexpr std::string_view network = "invalid address network";
  constexpr std::string_view type = "invalid address type";
  struct Case {
    std::string Network;
    std::uint8_t Type;
    std::string_view ECash;
    std::string_view BitcoinCash;
    std::string_view Legacy;
    std::string_view Copay;
    std::string_view Custom;  // CashAddress with the prefixes {"r", "t", "m"}
  };
  const std::vector<Case> cases = {
      {"bitcoincash", 0, "ecash 0", "bitcoincash 0", "0", "28", "m 0"},
      {"bitcoincash", 1, "ecash 1", "bitcoincash 1", "5", "40", "m 1"},
      {"bchtest", 0, "ectest 0", "bchtest 0", "111", "111", "t 0"},
      {"bchtest", 1, "ectest 1", "bchtest 1", "196", "196", "t 1"},
      // The regression-test network takes the main-network version bytes.
      {"bchreg", 0, "ecregtest 0", "bchreg 0", "0", "28", "r 0"},
      {"bchreg", 1, "ecregtest 1", "bchreg 1", "5", "40", "r 1"},
      // Records filled in by hand: any other network takes the main-network
      // bytes but has no CashAddr prefix; the network error comes first.
      {"foo", 0, network, network, "0", "28", network},
      {"foo", 1, network, network, "5", "40", network},
      {"BCHTEST", 1, network, network, "5", "40", network},
      {"ecash", 0, network, network, "0", "28", network},
      {"", 1, network, network, "5", "40", network},
      {"foo", 2, network, network, type, type, network},
      {"bitcoincash", 2, type, type, type, type, type},
      {"bchtest", 2, type, type, type, type, type},
      {"bchreg", 255, type, type, type, type, type},
  };
  constexpr morbex::cashaddress::CurrencyPrefix custom{"r", "t", "m"};
  // The conversions impose no payload length.
  for (const Bytes& payload : {hash20, Bytes{}, Bytes{1, 2, 3}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("network \"" + c.Network + "\", type " + std::to_string(c.Type) + ", " +
                   std::to_string(payload.size()) + " bytes");
      const Address addr{c.Network, c.Type, payload};
      EXPECT_EQ(outcome(morbex::address::ECashAddress(addr), payload), c.ECash);
      EXPECT_EQ(outcome(morbex::address::BitcoinCashAddress(addr), payload), c.BitcoinCash);
      EXPECT_EQ(outcome(morbex::address::Legacy(addr), payload), c.Legacy);
      EXPECT_EQ(outcome(morbex::address::Copay(addr), payload), c.Copay);
      EXPECT_EQ(outcome(morbex::address::CashAddress(addr, custom), payload), c.Custom);
      // No conversion changes its input.
      EXPECT_EQ(addr, (Address{c.Network, c.Type, payload}));
    }
  }
}

TEST(Address, Hex) {
  struct Case {
    Bytes Payload;
    std::string Want;
  };
  const std::vector<Case> cases = {
      {{0xAB, 0xCD}, "0xABCD"},
      {{0x0A}, "0x0A"},
      {{0x00, 0x12, 0x34}, "0x1234"},
      {{0x01, 0x23}, "0x0123"},
      {{}, "0x00"},
      {{0x00, 0x00}, "0x00"},
      {{0x00}, "0x00"},
      {{0x10}, "0x10"},
      {{0x00, 0x00, 0x01}, "0x01"},
      {{0xFF, 0x00, 0x00}, "0xFF0000"},
      {hash20, "0x0102030405060708090A0B0C0D0E0F1011121314"},
      {Bytes(64, 0xFF), "0x" + std::string(128, 'F')},
  };
  for (const Case& c : cases) {
    // Network and type play no part.
    for (const Address& addr :
         {Address{"bitcoincash", 0, c.Payload}, Address{"foo", 7, c.Payload}}) {
      SCOPED_TRACE(c.Want + " under \"" + addr.Network + "\"");
      EXPECT_EQ(morbex::address::Hex(addr), c.Want);
    }
  }
}

}  // namespace
