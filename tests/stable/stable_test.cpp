// <morbex/stable.hpp> on the known answers of cases.hpp, built as C++17
// (and C++20, C++23) against the shared library alone.
#include <morbex/stable.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cases.hpp"

namespace morbex::stable {
namespace {

using cases::FromHex;
using cases::ToHex;

// The Error that `call` throws: its code and message; {0, ""} when it
// returns.
template <typename Call>
std::pair<int, std::string> failure(const Call& call) {
  // The value of the call is dropped here, so callers capture a variable by reference and assign
  // to it inside the lambda. An exception that is no Error passes through and ends the test as a
  // failure.
  try {
    call();
  } catch (const Error& e) {
    // The message is copied into the pair's string, which outlives the exception that holds the
    // original.
    return {e.code(), e.what()};
  }
  return {MORBEX_OK, ""};
}

TEST(Stable, Version) {
  EXPECT_EQ(Version(), MORBEX_VERSION_TEXT);
  // The version text and the three numbers are separate macros, so they are checked against each
  // other: 1, 2 and 3 would require "1.2.3".
  EXPECT_EQ(Version(), std::to_string(MORBEX_VERSION_MAJOR) + "." +
                           std::to_string(MORBEX_VERSION_MINOR) + "." +
                           std::to_string(MORBEX_VERSION_PATCH));
}

TEST(Stable, ErrorIsARuntimeErrorWithTheCodeAndTheWholeMessage) {
  try {
    (void)Convert("LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", Form::ECash);
    // FAIL also returns from the test, so a call that does not throw ends it here.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unknown address type: 48");
    // This must be an ASSERT: the reference cast on the next line would throw std::bad_cast for
    // any other exception type.
    ASSERT_NE(dynamic_cast<const Error*>(&e), nullptr);
    EXPECT_EQ(dynamic_cast<const Error&>(e).code(), MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE);
  }
  EXPECT_EQ(ErrorText(MORBEX_ERROR_INVALID_PREFIX), "invalid prefix");
}

TEST(Stable, TheLibraryIsOfTheHeadersAbiVersion) {
  EXPECT_NO_THROW(CheckAbiVersion());
  // The function answers for the library that was loaded, the macro for the header this test was
  // compiled with.
  EXPECT_EQ(morbex_abi_version(), MORBEX_ABI_VERSION);
}

// The names these headers hold (the fields of Formats, the enumerators of
// Currency, the error codes) are the library's tables.
TEST(Stable, NamesAreTheLibrarysTables) {
  const std::vector<std::string> keys = ReportKeys();
#define MORBEX_TEST_KEY(key, Name) #key,
  // Comparing whole vectors checks the order as well as the names, so two swapped keys fail.
  EXPECT_EQ(keys, (std::vector<std::string>{MORBEX_REPORT_MEMBERS(MORBEX_TEST_KEY)}));
#undef MORBEX_TEST_KEY
  // Catches a field of Formats that has no key: with five keys and six strings, the sizes would be
  // those of six and five strings.
  EXPECT_EQ(sizeof(Formats), keys.size() * sizeof(std::string));

  const std::vector<std::pair<Currency, std::string>> currencies = {
#define MORBEX_TEST_CURRENCY(NAME, Name) {Currency::Name, #NAME},
      MORBEX_CURRENCIES(MORBEX_TEST_CURRENCY)
#undef MORBEX_TEST_CURRENCY
  };
  // The loop below sees only the currencies of the header; the count shows whether the library has
  // more of them.
  ASSERT_EQ(currencies.size(), std::size_t(morbex_currency_count()));
  for (const auto& [currency, name] : currencies) {
    SCOPED_TRACE(name);
    // The enumerator's number is the index the library is asked for, so a different order on
    // either side fails here.
    EXPECT_STREQ(morbex_currency_name(static_cast<int>(currency)), name.c_str());
    // The main-network prefix is the name in lower case.
    std::string lower = name;
    // This is right only for the letters A to Z ('E', 69, becomes 'e', 101); a digit or an
    // underscore in a name would turn into another character.
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(Prefix(currency, Network::Main), lower);
    // A text with each of its prefixes is of that currency and network.
    for (const Network network : {Network::Main, Network::Test, Network::Regtest}) {
      // The payload is twenty zero bytes, since only the prefix matters here. Two pairs of
      // currency and network cannot share a prefix: the texts would be equal, and Describe could
      // name only one of the pairs.
      const auto d =
          Describe(Encode(Prefix(currency, network), P2KH, std::vector<unsigned char>(20)));
      EXPECT_EQ(d.Prefix, Prefix(currency, network));
      EXPECT_EQ(d.Currency, currency);
      EXPECT_EQ(d.Network, network);
    }
  }
  EXPECT_EQ(ErrorName(MORBEX_ERROR_CHECKSUM_FAILED), "CHECKSUM_FAILED");
  EXPECT_EQ(ErrorName(MORBEX_OK), "OK");
  EXPECT_EQ(ErrorName(-1), "");
  // The cast lets a number through that is no enumerator used above; it has to come back as an
  // error code.
  EXPECT_EQ(failure([] { (void)Prefix(Currency::ECash, static_cast<Network>(7)); }).first,
            MORBEX_ERROR_INVALID_ARGUMENT);
}

TEST(Stable, GetAllFormats) {
  for (const auto& c : cases::reportCases) {
    SCOPED_TRACE(c.Text);
    Formats got;
    // When the call throws, the assignment never happens and `got` keeps its empty strings. The
    // checks below still run, so a failing row must hold empty forms.
    EXPECT_EQ(failure([&] { got = GetAllFormats(c.Text); }),
              std::make_pair(c.Code, std::string(c.Code == MORBEX_OK ? "" : c.Message)));
    EXPECT_EQ(got.ECashAddr, c.ECashAddr);
    EXPECT_EQ(got.BitcoinCashAddr, c.BitcoinCashAddr);
    EXPECT_EQ(got.Legacy, c.Legacy);
    EXPECT_EQ(got.Copay, c.Copay);
    EXPECT_EQ(got.Hash, c.Hash);
    EXPECT_EQ(IsValid(c.Text), c.Code == MORBEX_OK);
  }
}

TEST(Stable, GetAllFormatsManyGivesEachTextsReport) {
  std::vector<std::string_view> texts;
  for (const auto& c : cases::reportCases) texts.emplace_back(c.Text);
  const auto got = GetAllFormatsMany(texts);
  // The loop uses one index for both lists, so unequal sizes must stop the test first.
  ASSERT_EQ(got.size(), cases::reportCases.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const auto& c = cases::reportCases.at(i);
    SCOPED_TRACE(c.Text);
    // A bad text is reported in its own entry, not by an exception, and the entries around it keep
    // their results.
    EXPECT_EQ(got[i].Code, c.Code);
    EXPECT_EQ(got[i].Message, c.Message);
    EXPECT_EQ(got[i].Forms.ECashAddr, c.ECashAddr);
    EXPECT_EQ(got[i].Forms.Hash, c.Hash);
  }
  EXPECT_TRUE(GetAllFormatsMany(std::vector<std::string_view>()).empty());
  // Strings as well as views.
  const auto strings = GetAllFormatsMany(std::vector<std::string>{cases::ecash, "hello"});
  ASSERT_EQ(strings.size(), 2U);
  EXPECT_EQ(strings[0].Forms.Legacy, "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu");
  EXPECT_EQ(strings[1].Code, MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS);
}

TEST(Stable, Convert) {
  for (const auto& c : cases::convertCases) {
    SCOPED_TRACE(std::string(c.Text) + " to " + std::to_string(c.Form));
    std::string got;
    // `Want` has two roles: the converted text when the row's code is MORBEX_OK, the error message
    // otherwise.
    EXPECT_EQ(failure([&] { got = Convert(c.Text, static_cast<Form>(c.Form)); }),
              std::make_pair(c.Code, std::string(c.Code == MORBEX_OK ? "" : c.Want)));
    EXPECT_EQ(got, c.Code == MORBEX_OK ? c.Want : "");
  }
}

TEST(Stable, Describe) {
  for (const auto& c : cases::describeCases) {
    SCOPED_TRACE(c.Text);
    Description d;
    EXPECT_EQ(failure([&] { d = Describe(c.Text); }),
              std::make_pair(c.Code, std::string(c.Code == MORBEX_OK ? "" : c.Payload)));
    // In a failing row `Payload` holds the error message, so there is no description to compare.
    if (c.Code != MORBEX_OK) continue;
    EXPECT_EQ(d.Form, static_cast<TextForm>(c.Form));
    EXPECT_EQ(d.Prefix.has_value(), c.Prefix != nullptr);
    if (c.Prefix != nullptr) {
      // value_or keeps a missing prefix a plain mismatch; value() would throw and end the test
      // before the remaining rows.
      EXPECT_EQ(d.Prefix.value_or(""), c.Prefix);
    }
    EXPECT_EQ(d.Currency.has_value(), c.Currency != MORBEX_CURRENCY_NONE);
    // The guard tests the result, not the row, so a missing currency fails the check above without
    // an empty optional being read.
    if (d.Currency) {
      EXPECT_EQ(static_cast<int>(*d.Currency), c.Currency);
    }
    EXPECT_EQ(d.UpperCase, c.UpperCase);
    EXPECT_EQ(d.Network, static_cast<Network>(c.Network));
    EXPECT_EQ(d.Type, c.Type);
    EXPECT_EQ(ToHex(d.Payload), c.Payload);
  }
}

TEST(Stable, ScriptsAndPayload) {
  for (const auto& c : cases::scriptCases) {
    SCOPED_TRACE(c.Text);
    const auto message = std::string(c.Code == MORBEX_OK ? "" : c.Bytecode);
    std::vector<unsigned char> bytecode;
    EXPECT_EQ(failure([&] { bytecode = LockingBytecode(c.Text); }),
              std::make_pair(c.Code, message));
    EXPECT_EQ(ToHex(bytecode), c.Code == MORBEX_OK ? c.Bytecode : "");
    std::string hash;
    EXPECT_EQ(failure([&] { hash = ElectrumScriptHash(c.Text); }), std::make_pair(c.Code, message));
    if (c.ScriptHash != nullptr) {
      EXPECT_EQ(hash, c.ScriptHash);
    }
    // The hash is 32 bytes written as 64 hexadecimal digits; after an error the string is still
    // empty.
    EXPECT_EQ(hash.size(), c.Code == MORBEX_OK ? 64U : 0U);
    std::string hex;
    // The payload has a code of its own in the row, so its outcome can differ from that of the two
    // script calls.
    EXPECT_EQ(
        failure([&] { hex = PayloadHex(c.Text); }),
        std::make_pair(c.PayloadCode, std::string(c.PayloadCode == MORBEX_OK ? "" : c.PayloadHex)));
    EXPECT_EQ(hex, c.PayloadCode == MORBEX_OK ? c.PayloadHex : "");
  }
}

TEST(Stable, FromLockingBytecode) {
  for (const auto& c : cases::fromBytecodeCases) {
    SCOPED_TRACE(c.Bytecode);
    std::string got;
    EXPECT_EQ(failure([&] {
                got = FromLockingBytecode(FromHex(c.Bytecode), static_cast<Network>(c.Network),
                                          static_cast<Form>(c.Form));
              }),
              std::make_pair(c.Code, std::string(c.Code == MORBEX_OK ? "" : c.Want)));
    EXPECT_EQ(got, c.Code == MORBEX_OK ? c.Want : "");
  }
  // The defaults: the main network, the eCash form.
  EXPECT_EQ(FromLockingBytecode(FromHex("76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac")),
            Convert(cases::genesis, Form::ECash));
}

TEST(Stable, EncodeFromParts) {
  for (const auto& c : cases::encodeCases) {
    SCOPED_TRACE(c.Want);
    std::string got;
    EXPECT_EQ(failure([&] {
                // This overload takes the type first and picks the prefix by network and form; the
                // one in the next test takes the prefix itself.
                got = Encode(c.Type, FromHex(c.Payload), static_cast<Network>(c.Network),
                             static_cast<Form>(c.Form));
              }),
              std::make_pair(c.Code, std::string(c.Code == MORBEX_OK ? "" : c.Want)));
    EXPECT_EQ(got, c.Code == MORBEX_OK ? c.Want : "");
  }
}

TEST(Stable, AnyPrefixBothWays) {
  for (const auto& c : cases::prefixCases) {
    SCOPED_TRACE(c.Prefix);
    std::string got;
    EXPECT_EQ(failure([&] { got = Encode(c.Prefix, c.Type, FromHex(c.Payload)); }),
              std::make_pair(c.Code, std::string(c.Code == MORBEX_OK ? "" : c.Text)));
    if (c.Code != MORBEX_OK) continue;
    EXPECT_EQ(got, c.Text);
    // This call is not wrapped in `failure`: a text just encoded must decode, and an exception
    // here ends the whole test.
    const CashAddr back = DecodeAnyPrefix(got);
    EXPECT_EQ(back.Prefix, c.Prefix);
    EXPECT_EQ(back.Type, c.Type);
    EXPECT_EQ(ToHex(back.Payload), c.Payload);
  }
  for (const auto& c : cases::decodeCases) {
    SCOPED_TRACE(c.Text);
    CashAddr got;
    EXPECT_EQ(failure([&] { got = DecodeAnyPrefix(c.Text); }),
              std::make_pair(c.Code, std::string(c.Code == MORBEX_OK ? "" : c.Payload)));
    // Prefix and type are compared in failing rows too, where `got` is still as it was
    // default-constructed.
    EXPECT_EQ(got.Prefix, c.Prefix);
    EXPECT_EQ(got.Type, c.Type);
    EXPECT_EQ(ToHex(got.Payload), c.Code == MORBEX_OK ? c.Payload : "");
  }
}

TEST(Stable, Diagnose) {
  for (const auto& c : cases::diagnoseCases) {
    SCOPED_TRACE(c.Text);
    Diagnosis got;
    // Diagnose must return for every row, including invalid texts: what is wrong with a text is in
    // the result, not in an exception.
    EXPECT_EQ(failure([&] { got = Diagnose(c.Text); }), std::make_pair(MORBEX_OK, std::string()));
    EXPECT_EQ(got.Form, static_cast<DiagnosedForm>(c.Form));
    EXPECT_EQ(got.Reason, c.Reason);
    // Only the first `PositionCount` entries of the row count: 3, 9, 0, 0 with a count of 2 stands
    // for the positions 3 and 9.
    EXPECT_EQ(got.Positions,
              std::vector<std::size_t>(c.Positions.begin(), c.Positions.begin() + c.PositionCount));
    EXPECT_EQ(got.Detail, c.Detail);
    // The two functions must agree: a text is valid exactly when its diagnosis gives MORBEX_OK as
    // the reason.
    EXPECT_EQ(IsValid(c.Text), c.Reason == MORBEX_OK);
  }
}

}  // namespace
}  // namespace morbex::stable
