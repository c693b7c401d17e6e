// Published known-answer vectors (tests/data/README.md names their origin),
// read by the codecs and by the address model.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/platform/base58.hpp"
#include "support/data.hpp"
#include "support/support.hpp"

namespace morbex {
namespace {

using morbex::test::Bytes;
using nlohmann::json;

using morbex::test::FromHex;
using morbex::test::Load;

struct CashAddrVector {
  std::string text;
  std::string prefix;
  std::uint8_t type;
  Bytes payload;
};

std::vector<CashAddrVector> CashAddrVectors() {
  std::vector<CashAddrVector> out;
  for (const json& entry : Load("cashaddr.json")) {
    CashAddrVector v;
    v.text = entry.at("cashaddr").get<std::string>();
    // The prefix is taken from the text itself: "bchtest:qq" gives "bchtest". A text without a
    // colon would become the prefix whole, as find then returns npos.
    v.prefix = v.text.substr(0, v.text.find(':'));
    v.type = entry.at("type").get<std::uint8_t>();
    v.payload = FromHex(entry.at("payload").get<std::string>());
    // FromHex drops an odd last digit without an error; the separate size in the file reveals a
    // payload shortened that way.
    EXPECT_EQ(v.payload.size(), entry.at("payloadSize").get<std::size_t>()) << v.text;
    out.push_back(std::move(v));
  }
  return out;
}

TEST(CashAddrVectors, FileHoldsEveryPayloadSize) {
  const auto vectors = CashAddrVectors();
  // The tests below loop over the vectors and would pass on an empty or shortened list, so the
  // exact count is fixed here.
  EXPECT_EQ(vectors.size(), 67U);
  std::set<std::size_t> sizes;
  for (const auto& v : vectors) sizes.insert(v.payload.size());
  EXPECT_EQ(sizes, (std::set<std::size_t>{20, 24, 28, 32, 40, 48, 56, 64}));
}

TEST(CashAddrVectors, DecodeAndEncodeAtTheCodecLevel) {
  for (const auto& v : CashAddrVectors()) {
    SCOPED_TRACE(v.text);
    const cashaddress::Address want{v.prefix, v.type, v.payload};
    // The prefix in the text must win over the one passed here: a "bchtest" text has to decode to
    // "bchtest" for the comparison with `want` to hold.
    const auto decoded = cashaddress::Decode(v.text, "bitcoincash");
    // ASSERT leaves the test at once, so an absent value is never dereferenced; the remaining
    // vectors are then not tried.
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
    EXPECT_EQ(*decoded, want);
    const auto encoded = cashaddress::Encode(want);
    ASSERT_TRUE(encoded.has_value()) << encoded.error().Message;
    EXPECT_EQ(*encoded, v.text);
  }
}

// The address model knows six prefixes and the types 0 and 1; the network
// is named by the Bitcoin Cash prefix whatever the currency.
TEST(CashAddrVectors, AddressModelAcceptsKnownPrefixesAndTypes) {
  const std::map<std::string, std::string_view> network = {
      {"bitcoincash", address::MainNet}, {"ecash", address::MainNet},
      {"bchtest", address::TestNet},     {"ectest", address::TestNet},
      {"bchreg", address::RegTest},      {"ecregtest", address::RegTest},
  };
  for (const auto& v : CashAddrVectors()) {
    SCOPED_TRACE(v.text);
    const auto got = address::NewFromString(v.text);
    const auto known = network.find(v.prefix);
    // The order of the branches fixes which error wins: a vector with both an unknown prefix and a
    // type of 2 or more must report the network, not the type.
    if (known == network.end()) {
      // The streamed text is evaluated only if the assertion fails, which is when `got` holds an
      // address to read.
      ASSERT_FALSE(got.has_value()) << "accepted on network " << got->Network;
      EXPECT_EQ(got.error().Message, "invalid address network");
    } else if (v.type >= 2) {
      ASSERT_FALSE(got.has_value()) << "accepted on network " << got->Network;
      EXPECT_EQ(got.error().Message, "invalid address type");
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().Message;
      EXPECT_EQ(*got, (address::Address{std::string(known->second), v.type, v.payload}));
    }
  }
}

TEST(Base58Vectors, EncodeAndDecode) {
  const json pairs = Load("base58_encode_decode.json");
  // Keeps the loop from passing without comparing anything when the file yields few or no pairs.
  EXPECT_GE(pairs.size(), 10U);
  for (const json& pair : pairs) {
    const Bytes bytes = FromHex(pair.at(0).get<std::string>());
    const std::string text = pair.at(1).get<std::string>();
    SCOPED_TRACE(pair.dump());
    // Encoding is checked before the branch, so the pair with the empty text is still tested in
    // this direction.
    EXPECT_EQ(platform::EncodeBase58(bytes), text);
    const auto decoded = platform::DecodeBase58(text);
    if (text.empty()) {
      // The one pair the decoder departs from: the empty text is an error.
      ASSERT_FALSE(decoded.has_value());
      EXPECT_EQ(decoded.error().Message, "empty base58 input");
    } else {
      ASSERT_TRUE(decoded.has_value()) << decoded.error().Message;
      EXPECT_EQ(*decoded, bytes);
    }
  }
}

}  // namespace
}  // namespace morbex
