// The known answers of <morbex/stable.hpp>'s tests (stable/cases.hpp) from
// the C++23 interface: the two interfaces agree on every row the C++23
// interface can express.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>

#include "morbex/address/describe.hpp"
#include "morbex/address/diagnose.hpp"
#include "morbex/address/script.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/convert.hpp"
#include "stable/cases.hpp"

namespace morbex {
namespace {

using cases::FromHex;
using cases::ToHex;

// A failure as the tables write it: the C number and the message; {0, ""}
// for a value.
template <typename T>
std::pair<int, std::string> failure(const Result<T>& result) {
  if (result) return {MORBEX_OK, ""};
  return {static_cast<int>(result.error().Code), result.error().Message};
}

// The tables keep a successful result and an error message in the same column. For MORBEX_OK the
// text is dropped, to match the empty message `failure` gives for a value, and each test compares
// the value itself afterwards. A failing row needs a non-null message, since it becomes a
// std::string; a passing row's is not read.
std::pair<int, std::string> want(int code, const char* message) {
  return {code, code == MORBEX_OK ? "" : message};
}

std::vector<std::uint8_t> bytes(const char* hex) {
  const auto b = FromHex(hex);
  return {b.begin(), b.end()};
}

std::string hex(std::span<const std::uint8_t> b) { return ToHex({b.begin(), b.end()}); }

TEST(StableAgrees, GetAllFormats) {
  for (const auto& c : cases::reportCases) {
    SCOPED_TRACE(c.Text);
    // Parsing and formatting are chained into one Result, so the row's code and message apply to
    // whichever step fails first.
    const auto got = [&] {
      auto a = address::NewFromString(c.Text);
      if (!a) return Result<common::Output>(std::unexpected(a.error()));
      return common::GetAllFormats(*a);
    }();
    EXPECT_EQ(failure(got), want(c.Code, c.Message));
    // Validity has to match the outcome of the whole chain: true exactly for the rows that expect
    // MORBEX_OK.
    EXPECT_EQ(address::IsValid(c.Text), c.Code == MORBEX_OK);
    if (!got) continue;
    EXPECT_EQ(got->ECashAddr, c.ECashAddr);
    EXPECT_EQ(got->BitcoinCashAddr, c.BitcoinCashAddr);
    EXPECT_EQ(got->Legacy, c.Legacy);
    EXPECT_EQ(got->Copay, c.Copay);
    EXPECT_EQ(got->Hash, c.Hash);
  }
}

TEST(StableAgrees, Convert) {
  for (const auto& c : cases::convertCases) {
    SCOPED_TRACE(c.Text);
    // The row's number is cast unchanged, so both interfaces must number the forms alike.
    const auto got = common::Convert(c.Text, static_cast<common::Form>(c.Form));
    EXPECT_EQ(failure(got), want(c.Code, c.Want));
    if (got) {
      EXPECT_EQ(*got, c.Want);
    }
  }
}

TEST(StableAgrees, Describe) {
  for (const auto& c : cases::describeCases) {
    SCOPED_TRACE(c.Text);
    const auto d = address::Describe(c.Text);
    EXPECT_EQ(failure(d), want(c.Code, c.Payload));
    if (!d) continue;
    EXPECT_EQ(static_cast<int>(d->Form), c.Form);
    // A null prefix in the row stands for an empty optional. Presence is compared first; as a
    // failed EXPECT does not stop the test, value_or then avoids reading an absent prefix.
    EXPECT_EQ(d->Prefix.has_value(), c.Prefix != nullptr);
    if (c.Prefix != nullptr) {
      EXPECT_EQ(d->Prefix.value_or(""), c.Prefix);
    }
    EXPECT_EQ(d->Currency.has_value(), c.Currency != MORBEX_CURRENCY_NONE);
    if (d->Currency) {
      // Compares two yes-or-no answers, ECash or not, so the two currency enums need not share
      // their numbering.
      EXPECT_EQ(*d->Currency == address::Currency::ECash, c.Currency == MORBEX_CURRENCY_ECASH);
    }
    EXPECT_EQ(d->UpperCase, c.UpperCase);
    EXPECT_EQ(d->Network, cases::networkNames.at(c.Network));
    EXPECT_EQ(d->Type, c.Type);
    EXPECT_EQ(hex(d->Payload), c.Payload);
  }
}

TEST(StableAgrees, ScriptsAndPayload) {
  for (const auto& c : cases::scriptCases) {
    SCOPED_TRACE(c.Text);
    const auto d = address::Describe(c.Text);
    // Each step passes on the error of the one before, so a text that Describe rejects reaches all
    // three checks below with its first error.
    const auto a = d ? Result<address::Address>(address::ToAddress(*d))
                     : Result<address::Address>(std::unexpected(d.error()));
    const auto bytecode = a ? address::LockingBytecode(*a)
                            : Result<std::vector<std::uint8_t>>(std::unexpected(a.error()));
    EXPECT_EQ(failure(bytecode), want(c.Code, c.Bytecode));
    if (bytecode) {
      EXPECT_EQ(hex(*bytecode), c.Bytecode);
    }
    const auto hash =
        a ? address::ElectrumScriptHash(*a) : Result<std::string>(std::unexpected(a.error()));
    // The script hash must fail with the same code and message as the locking bytecode. On success
    // `want` ignores the text, so passing c.Bytecode here is harmless.
    EXPECT_EQ(failure(hash), want(c.Code, c.Bytecode));
    if (hash && c.ScriptHash != nullptr) {
      EXPECT_EQ(*hash, c.ScriptHash);
    }
    // The address has its own expected code, because a row can yield a payload and still fail at
    // the script step.
    EXPECT_EQ(failure(a), want(c.PayloadCode, c.PayloadHex));
    if (a) {
      EXPECT_EQ(address::PayloadHex(*a), c.PayloadHex);
    }
  }
}

TEST(StableAgrees, FromLockingBytecode) {
  for (const auto& c : cases::fromBytecodeCases) {
    SCOPED_TRACE(c.Bytecode);
    const auto code = bytes(c.Bytecode);
    const auto a = address::FromLockingBytecode(code, cases::networkNames.at(c.Network));
    const auto got = a ? common::ConvertAddress(*a, static_cast<common::Form>(c.Form))
                       : Result<std::string>(std::unexpected(a.error()));
    EXPECT_EQ(failure(got), want(c.Code, c.Want));
    if (got) {
      EXPECT_EQ(*got, c.Want);
    }
  }
}

TEST(StableAgrees, EncodeFromParts) {
  for (const auto& c : cases::encodeCases) {
    SCOPED_TRACE(c.Want);
    // The address is assembled directly, without parsing, so the expected errors have to come from
    // ConvertAddress.
    const address::Address a{std::string(cases::networkNames.at(c.Network)),
                             static_cast<address::AddressType>(c.Type), bytes(c.Payload)};
    const auto got = common::ConvertAddress(a, static_cast<common::Form>(c.Form));
    EXPECT_EQ(failure(got), want(c.Code, c.Want));
    if (got) {
      EXPECT_EQ(*got, c.Want);
    }
  }
}

TEST(StableAgrees, AnyPrefix) {
  for (const auto& c : cases::prefixCases) {
    // Skipped before the cast below, which keeps only the low eight bits: a type of 256 would be
    // tested as 0.
    if (c.COnly) continue;
    SCOPED_TRACE(c.Prefix);
    const auto got =
        cashaddress::Encode({c.Prefix, static_cast<std::uint8_t>(c.Type), bytes(c.Payload)});
    EXPECT_EQ(failure(got), want(c.Code, c.Text));
    if (got) {
      EXPECT_EQ(*got, c.Text);
    }
  }
  for (const auto& c : cases::decodeCases) {
    SCOPED_TRACE(c.Text);
    const auto got = cashaddress::Decode(c.Text, "");
    EXPECT_EQ(failure(got), want(c.Code, c.Payload));
    if (!got) continue;
    EXPECT_EQ(got->Prefix, c.Prefix);
    EXPECT_EQ(got->Version, c.Type);
    EXPECT_EQ(hex(got->Payload), c.Payload);
  }
}

TEST(StableAgrees, Diagnose) {
  for (const auto& c : cases::diagnoseCases) {
    SCOPED_TRACE(c.Text);
    const address::Diagnosis got = address::Diagnose(c.Text);
    EXPECT_EQ(static_cast<int>(got.Form), c.Form);
    // Diagnose returns a plain value, not a Result, so every row gets all four checks. An absent
    // reason corresponds to MORBEX_OK in the table.
    EXPECT_EQ(got.Reason ? static_cast<int>(*got.Reason) : MORBEX_OK, c.Reason);
    // Only the first PositionCount entries of the row count. With a count of 2, the result must
    // hold exactly those two positions, in that order.
    EXPECT_EQ(got.Positions,
              std::vector<std::size_t>(c.Positions.begin(), c.Positions.begin() + c.PositionCount));
    EXPECT_EQ(got.Detail, c.Detail);
  }
}

}  // namespace
}  // namespace morbex
