// Error codes and messages: one message per code and one code per message,
// and each operation's failure carries the code of its message.
#include "morbex/error.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/address/describe.hpp"
#include "morbex/address/diagnose.hpp"
#include "morbex/address/script.hpp"
#include "morbex/baseconv/baseconv.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/convert.hpp"
#include "morbex/legacy/legacy.hpp"
#include "support/support.hpp"

namespace morbex {
namespace {

// Pins down how errors are reported: the fixed text of a code, the code and message that a failing
// call returns, and the two helpers that build a failure (Fail) and carry it through a chain
// (Then). A shared table runs one failing call per row, and two tests read it, one against
// expected values and one for consistency between codes and messages. The other tests stand alone
// and cover the length limit and the helpers. The constant below bounds the walk over the codes,
// which run from 1 without gaps.
constexpr int lastCode = static_cast<int>(LastErrorCode);

TEST(ErrorText, OneFixedLowerCaseTextPerCode) {
  std::set<std::string_view> texts;
  for (int c = 1; c <= lastCode; ++c) {
    SCOPED_TRACE(c);
    const std::string_view text = ErrorText(static_cast<ErrorCode>(c));
    // The fallback text would mean that a number inside the range has no text of its own, for
    // instance after a code was added without one.
    EXPECT_NE(text, "unknown error");
    // ASSERT rather than EXPECT: calling back() on an empty view is undefined, so the test must
    // stop here.
    ASSERT_FALSE(text.empty());
    // No closing full stop, because a detail such as ": 48" may be appended to the text.
    EXPECT_NE(text.back(), '.');
    for (const char ch : text) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << text;
    // insert reports false in second when the set already holds an equal text, which exposes a
    // duplicate.
    EXPECT_TRUE(texts.insert(text).second) << "two codes share " << text;
  }
  // The numbers just outside both ends of the range, 0 and lastCode + 1, get the fallback text.
  EXPECT_EQ(ErrorText(static_cast<ErrorCode>(0)), "unknown error");
  EXPECT_EQ(ErrorText(static_cast<ErrorCode>(lastCode + 1)), "unknown error");
}

// The failure of one call; empty when it succeeded.
template <typename T>
Error failure(const Result<T>& result) {
  // An unexpected success gives an empty message, which cannot match a row of the table since each
  // row expects a non-empty one.
  return result ? Error{} : result.error();
}

// The code of a failure; none when the call succeeded.
template <typename T>
std::optional<ErrorCode> failureCode(const Result<T>& result) {
  // An empty optional is unequal to every code, so a caller comparing with != must also check
  // has_value().
  if (result) return std::nullopt;
  return result.error().Code;
}

// A failure of each code, from the operation that first gives it.
struct Case {
  // Shown in the trace to tell which row failed; it plays no part in the comparisons.
  std::string Name;
  Error Got;
  ErrorCode Code;
  // The whole expected message with any detail, as in "unknown address type: 48", where ErrorText
  // gives only the part before the colon.
  std::string Message;
};
// Runs all the calls anew each time it is called. OutOfMemory has no row here; the Fail test
// covers its text.
std::vector<Case> everyFailure() {
  // Twenty bytes is a regular hash size, so the rows built on it fail for their version, prefix or
  // type and not for their length.
  const std::vector<std::uint8_t> hash(20, 1);
  // Decodable as it stands. The checksum row swaps its last symbol, w, for q, and the form row
  // converts it unchanged so that only the form is at fault.
  const std::string valid = "bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw";
  return {
      {"no decoder", failure(address::NewFromString("hello")), ErrorCode::UnableToDecodeAddress,
       "unable to decode address"},
      {"version 48", failure(address::NewFromString(legacy::Encode({48, hash}).value())),
       ErrorCode::UnknownAddressType, "unknown address type: 48"},
      {"prefix", failure(address::NewFromString(test::CashText("pref", 0, hash))),
       ErrorCode::InvalidAddressNetwork, "invalid address network"},
      {"type 2", failure(address::NewFromString(test::CashText("ecash", 2, hash))),
       ErrorCode::InvalidAddressType, "invalid address type"},
      {"size", failure(common::Convert("1Wh4bh", common::Form::Legacy)),
       ErrorCode::InvalidAddressSize, "invalid address size"},
      {"no prefix", failure(cashaddress::Decode(":qq", "")), ErrorCode::NoViablePrefix,
       "no viable prefix found in address"},
      {"mixed case", failure(cashaddress::Decode("bitcoincash:Qq", "")), ErrorCode::MixedCase,
       "cashaddress contains mixed upper and lowercase characters"},
      {"base32", failure(cashaddress::Decode("bitcoincash:b", "")), ErrorCode::InvalidBase32,
       "invalid base32 input string"},
      {"byte", failure(baseconv::ToBase32(std::vector<std::uint8_t>{32})), ErrorCode::InvalidByte,
       "invalid byte in input array"},
      {"checksum", failure(cashaddress::Decode(valid.substr(0, valid.size() - 1) + "q", "")),
       ErrorCode::ChecksumFailed, "checksum verification failed"},
      // Eight checksum symbols over no data, one group, two zero groups.
      {"packed data", failure(cashaddress::Decode("bitcoincash:a5a8yrhz", "")),
       ErrorCode::InsufficientPackedData, "insufficient packed data to decode"},
      {"padding", failure(cashaddress::Decode("bitcoincash:q0n354ecu", "")),
       ErrorCode::NonZeroPadding, "non-zero padding"},
      {"size information", failure(cashaddress::Decode("bitcoincash:qqyq78nf2w", "")),
       ErrorCode::InvalidSizeInformation, "invalid size information (20 != 0)"},
      {"decoded data", failure(legacy::Decode("1111")), ErrorCode::InsufficientDecodedData,
       "insufficient decoded data"},
      {"empty base58", failure(legacy::Decode("")), ErrorCode::EmptyBase58Input,
       "empty base58 input"},
      {"base58 character", failure(legacy::Decode("10")), ErrorCode::InvalidBase58Character,
       "invalid base58 character"},
      {"bytecode of a size", failure(address::LockingBytecode({"bitcoincash", 0, {}})),
       ErrorCode::NoLockingBytecode, "no standard locking bytecode for this address"},
      {"bytecode pattern",
       failure(address::FromLockingBytecode(std::vector<std::uint8_t>{0x51}, "bitcoincash")),
       ErrorCode::UnsupportedLockingBytecode, "unsupported locking bytecode"},
      {"form", failure(common::Convert(valid, static_cast<common::Form>(200))),
       ErrorCode::InvalidArgument, "invalid argument"},
      {"text length", failure(address::NewFromString(std::string(MaxTextLength + 1, '1'))),
       ErrorCode::TextTooLong, "text too long"},
  };
}

TEST(ErrorCode, EachFailureCarriesTheCodeOfItsMessage) {
  for (const Case& c : everyFailure()) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Got.Code, c.Code);
    EXPECT_EQ(c.Got.Message, c.Message);
    // A detail may only follow the fixed text, never replace or precede it.
    EXPECT_TRUE(c.Got.Message.starts_with(ErrorText(c.Code))) << c.Got.Message;
  }
}

// Messages and codes determine each other over all the failures above.
TEST(ErrorCode, OneToOneWithMessages) {
  std::map<std::string, ErrorCode> codeOf;
  std::map<ErrorCode, std::string> messageOf;
  for (const Case& c : everyFailure()) {
    // emplace keeps an existing entry, so m->second is the code first seen with this message; a
    // later row with the same message and another code fails the next check.
    const auto [m, newMessage] = codeOf.emplace(c.Got.Message, c.Got.Code);
    EXPECT_EQ(m->second, c.Got.Code) << c.Got.Message;
    // Another version number would give another message under the same code, so this direction
    // does not hold for it.
    if (c.Code == ErrorCode::UnknownAddressType) continue;  // its message holds a number
    const auto [k, newCode] = messageOf.emplace(c.Got.Code, c.Got.Message);
    EXPECT_EQ(k->second, c.Got.Message) << static_cast<int>(c.Got.Code);
  }
}

// Every public function that takes a text refuses one longer than
// MaxTextLength before reading it, and reads one of that length to the end:
// Base58 digits (the costliest to read), CashAddr symbols after a prefix,
// and control bytes.
TEST(TextTooLong, EveryFunctionThatTakesAText) {
  struct Call {
    std::string Name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // It brings calls with different result types to one signature.
    std::optional<ErrorCode> (*Run)(std::string_view text);
  };
  const Call calls[] = {
      {"NewFromString", [](std::string_view t) { return failureCode(address::NewFromString(t)); }},
      {"Describe", [](std::string_view t) { return failureCode(address::Describe(t)); }},
      {"Convert",
       [](std::string_view t) { return failureCode(common::Convert(t, common::Form::Hash)); }},
      {"legacy::Decode", [](std::string_view t) { return failureCode(legacy::Decode(t)); }},
      {"cashaddress::Decode",
       [](std::string_view t) { return failureCode(cashaddress::Decode(t, "bitcoincash")); }},
      {"Diagnose", [](std::string_view t) { return address::Diagnose(t).Reason; }},
  };
  // Each text is exactly MaxTextLength long; the prefix "bitcoincash:" takes 12 characters, hence
  // the subtraction in the second.
  const std::string texts[] = {
      std::string(MaxTextLength, 'z'),
      "bitcoincash:" + std::string(MaxTextLength - 12, 'q'),
      std::string(MaxTextLength, '\x01'),
  };
  for (const std::string& atBound : texts) {
    // Repeating the last character goes one past the limit without changing the kind of text.
    const std::string over = atBound + atBound.back();
    for (const Call& c : calls) {
      SCOPED_TRACE(c.Name + ", text of " + atBound.substr(0, 12));
      EXPECT_EQ(c.Run(over), ErrorCode::TextTooLong);
      const auto got = c.Run(atBound);
      // At the limit the call must still fail, but for its content. Without this check a success
      // would slip through the next line, as an empty optional also differs from TextTooLong.
      EXPECT_TRUE(got.has_value());
      EXPECT_NE(got, ErrorCode::TextTooLong);
    }
    // IsValid gives no reason, so both lengths simply come out as false.
    EXPECT_FALSE(address::IsValid(over));
    EXPECT_FALSE(address::IsValid(atBound));
  }
  // The z's are Base58 digits, yet no form is reported for a text over the limit.
  EXPECT_EQ(address::Diagnose(std::string(MaxTextLength + 1, 'z')).Form,
            address::DiagnosedForm::Unknown);
}

// The message is the code's text with the detail after it.
TEST(Fail, TextOfTheCodeThenTheDetail) {
  struct Case {
    ErrorCode Code;
    // Brings its own separator, ": " or " (", since Fail joins the two parts without adding
    // anything.
    std::string_view Detail;
    std::string Want;
  };
  const Case cases[] = {
      {ErrorCode::UnknownAddressType, ": 48", "unknown address type: 48"},
      {ErrorCode::InvalidSizeInformation, " (20 != 0)", "invalid size information (20 != 0)"},
      {ErrorCode::ChecksumFailed, "", "checksum verification failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Want);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Fail(c.Code, c.Detail).error(), (Error{c.Code, c.Want}));
  }
  EXPECT_EQ(Fail(ErrorCode::OutOfMemory).error(), (Error{ErrorCode::OutOfMemory, "out of memory"}));
}

// Then calls `next` with the value and gives what it gives, a Result or a
// plain value; an Error goes on unchanged and `next` is not called.
TEST(Then, GivesNextOfTheValueOrPassesTheErrorOn) {
  const Error bad{ErrorCode::UnknownAddressType, "unknown address type: 48"};
  struct Case {
    std::string Name;
    Result<int> Input;
    Result<std::string> Want;
    // Calls of next expected from a single Then; the loop makes two.
    int Calls;
  };
  const Case cases[] = {
      {"value", 7, "7", 1},
      {"value that next refuses", -1,
       std::unexpected(Error{ErrorCode::InvalidArgument, "invalid argument"}), 1},
      {"error", std::unexpected(bad), std::unexpected(bad), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int calls = 0;
    // The return type is spelled out because the two return statements have different types.
    const auto refusing = [&](int v) -> Result<std::string> {
      ++calls;
      if (v < 0) return Fail(ErrorCode::InvalidArgument);
      return std::to_string(v);
    };
    // Works on a copy, so the second Then below starts from the same input.
    EXPECT_EQ(Then(Result<int>(c.Input), refusing), c.Want);
    // A plain value becomes the value of the Result.
    const auto plain = [&](int v) {
      ++calls;
      return std::to_string(v);
    };
    const auto got = Then(Result<int>(c.Input), plain);
    // Branches on Input and not on Want, because plain refuses nothing: for -1 it gives "-1",
    // where refusing gives InvalidArgument.
    if (c.Input) {
      EXPECT_EQ(got, std::to_string(*c.Input));
    } else {
      EXPECT_EQ(got, c.Want);
    }
    // Both lambdas share the counter: a value gives 2 * 1 = 2 calls, an error 0.
    EXPECT_EQ(calls, 2 * c.Calls);
  }
  // Result<void> in, nothing out.
  EXPECT_EQ(Then(Result<void>(), [] { return 1; }), 1);
  // The error crosses from Result<void> to Result<int> with its code and message intact.
  EXPECT_EQ(Then(Result<void>(std::unexpected(bad)), [] { return 1; }),
            Result<int>(std::unexpected(bad)));
  // A next that returns nothing still leaves a Result to test for success.
  EXPECT_TRUE(Then(Result<int>(1), [](int) {}).has_value());
}

}  // namespace
}  // namespace morbex
