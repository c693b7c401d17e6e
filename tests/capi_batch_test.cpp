// The C interface's batch call, morbex_get_all_formats_joined, on both of
// its ways (one text after another, and the checksums of several texts
// hashed together in four lanes), against one call per text: the same
// fields, codes, sizes and last message on mixed tables of texts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/capi/internal.hpp"
#include "morbex/cmd/common/convert.hpp"
#include "morbex/morbex.h"
#include "morbex/platform/base58.hpp"

namespace {

using morbex::common::Form;

// Every form the batch reads, of addresses on the three networks, of both
// types, of payloads of 20, 32 and 64 bytes (the last too long for one
// block of SHA-256 under a version byte); CashAddr also without its
// prefix and in upper case, and both.
std::vector<std::string> validTexts() {
  std::vector<std::string> texts;
  const std::string_view networks[] = {morbex::address::MainNet, morbex::address::TestNet,
                                       morbex::address::RegTest};
  const Form forms[] = {Form::ECash, Form::BitcoinCash, Form::Legacy, Form::Copay};
  for (const std::string_view network : networks) {
    for (const morbex::address::AddressType type : {morbex::address::P2KH, morbex::address::P2SH}) {
      for (const std::size_t size : {20U, 32U, 64U}) {
        std::vector<std::uint8_t> payload(size);
        for (std::size_t i = 0; i < size; ++i) {
          payload[i] = static_cast<std::uint8_t>(i * 37 + size + network.size() + type);
        }
        const morbex::address::Address addr{std::string(network), type, payload};
        for (const Form form : forms) {
          const auto text = morbex::common::ConvertAddress(addr, form);
          if (!text) continue;
          texts.push_back(*text);
          if (form == Form::ECash || form == Form::BitcoinCash) {
            std::string upper = *text;
            for (char& c : upper)
              c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            texts.push_back(upper);
            texts.push_back(text->substr(text->find(':') + 1));
            texts.push_back(upper.substr(upper.find(':') + 1));
          }
        }
      }
    }
  }
  // CashAddr without its prefix, of Base58 symbols alone: read as Base58
  // first, whose checksum does not match (bitcoincash, ecash).
  for (const std::string_view text : {"PP33EEMGQ5839HVP7Q5VS8Q7WF2HUT6UJS5Y3J5ACM",
                                      "pqhrf22pwjgwga9p8ra9372a3uqvxgdaduh3us3w8a"}) {
    EXPECT_EQ(text.find_first_not_of(morbex::platform::Base58Alphabet), std::string_view::npos);
    texts.emplace_back(text);
  }
  return texts;
}

// Texts that fail, each its own way.
const std::vector<std::string> failing = {
    "",
    "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggv",  // a legacy text with a wrong checksum
    "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6b",  // a CashAddr checksum
    "bitcoincash:qqqq",
    "0x00112233",
    "1111111111111111111114oLvT2",  // a valid Base58Check text of an unknown version
    std::string(200, '1'),
};

struct Joined {
  int Status = 0;
  std::size_t Used = 0;
  std::string Out;
  std::vector<int> Codes;
  std::string Message;
};

// The batch call on `texts`, in `size` bytes of output (all it may need
// where 0): `way` 0 the public call, 1 one text after another, 2 in lanes.
Joined joined(int way, const std::vector<const char*>& texts,
              const std::vector<std::size_t>& lengths, std::size_t members, std::size_t size) {
  if (size == 0) size = morbex_joined_size(texts.size(), members);
  Joined j;
  j.Out.assign(size, '\x7f');
  j.Codes.assign(texts.size(), -1);
  // A message left over from before must be replaced alike.
  EXPECT_NE(morbex_get_all_formats_joined(nullptr, nullptr, 1, 0, nullptr, 0, nullptr, nullptr), 0);
  j.Status =
      way == 0 ? morbex_get_all_formats_joined(texts.data(), lengths.data(), texts.size(), members,
                                               j.Out.data(), size, &j.Used, j.Codes.data())
               : morbex::capi::internal::joinedFormats(way == 2, texts.data(), lengths.data(),
                                                       texts.size(), members, j.Out.data(), size,
                                                       &j.Used, j.Codes.data());
  j.Message = morbex_last_error_message();
  return j;
}

void expectSame(const Joined& got, const Joined& want) {
  EXPECT_EQ(got.Status, want.Status);
  EXPECT_EQ(got.Used, want.Used);
  EXPECT_EQ(got.Out, want.Out);
  EXPECT_EQ(got.Codes, want.Codes);
  EXPECT_EQ(got.Message, want.Message);
}

// Picks of the texts: successes alone, failures between and around them,
// odd counts, the test network's texts (one checksum each) together.
std::vector<std::vector<std::string>> batches() {
  const std::vector<std::string> valid = validTexts();
  std::vector<std::vector<std::string>> picks;
  picks.push_back(valid);
  for (const std::size_t count : {1U, 2U, 3U, 5U, 7U}) {
    picks.emplace_back(valid.begin() + 3, valid.begin() + 3 + count);
  }
  std::vector<std::string> mixed;
  for (std::size_t i = 0; i < valid.size(); ++i) {
    mixed.push_back(valid[i]);
    if (i % 3 == 1) mixed.push_back(failing[(i / 3) % failing.size()]);
  }
  picks.push_back(mixed);
  std::vector<std::string> test;
  for (const std::string& text : valid) {
    if (text.starts_with("bchtest:") || text.starts_with("m") || text.starts_with("n")) {
      test.push_back(text);
    }
  }
  picks.push_back(test);
  picks.push_back(failing);
  std::vector<std::string> around = failing;
  around.insert(around.begin() + 1, valid.begin(), valid.begin() + 9);
  picks.push_back(around);
  return picks;
}

TEST(JoinedBatch, BothWaysAgreeWithOneCallPerText) {
  const auto picks = batches();
  for (std::size_t p = 0; p < picks.size(); ++p) {
    std::vector<const char*> texts;
    std::vector<std::size_t> lengths;
    for (const std::string& text : picks[p]) {
      texts.push_back(text.data());
      lengths.push_back(text.size());
    }
    for (const std::size_t members : {0U, 2U, 5U}) {
      SCOPED_TRACE(testing::Message() << "batch " << p << " of " << texts.size() << " texts, "
                                      << members << " members");
      // One call per text, its fields one after another.
      Joined each;
      // Successes leave the last message as it was.
      each.Message = joined(1, {nullptr}, {1}, members, 0).Message;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const Joined one = joined(1, {texts[i]}, {lengths[i]}, members, 0);
        each.Out += one.Out.substr(0, one.Used);
        each.Used += one.Used;
        each.Codes.push_back(one.Codes[0]);
        if (one.Codes[0] != 0) each.Message = one.Message;
      }
      for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "way " << way);
        Joined got = joined(way, texts, lengths, members, 0);
        EXPECT_EQ(got.Status, 0);
        got.Out.resize(got.Used);
        EXPECT_EQ(got.Used, each.Used);
        EXPECT_EQ(got.Out, each.Out);
        EXPECT_EQ(got.Codes, each.Codes);
        EXPECT_EQ(got.Message, each.Message);
      }
      // Output that ends part of the way through: the ways stop at the
      // same text.
      const std::size_t full = joined(1, texts, lengths, members, 0).Used;
      for (const std::size_t size : {full / 3, full / 2 + 7, full - 1}) {
        if (size == 0) continue;
        SCOPED_TRACE(testing::Message() << size << " bytes of output");
        expectSame(joined(2, texts, lengths, members, size),
                   joined(1, texts, lengths, members, size));
      }
    }
  }
}

// A NULL text of some length among valid ones is the caller's fault, and
// only that text's.
TEST(JoinedBatch, InvalidTextAmongValidOnes) {
  const auto valid = validTexts();
  std::vector<const char*> texts;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < 6; ++i) {
    texts.push_back(valid[i].data());
    lengths.push_back(valid[i].size());
  }
  texts[2] = nullptr;
  expectSame(joined(2, texts, lengths, 5, 0), joined(1, texts, lengths, 5, 0));
  EXPECT_EQ(joined(2, texts, lengths, 5, 0).Codes[2], MORBEX_ERROR_INVALID_ARGUMENT);
}

}  // namespace
