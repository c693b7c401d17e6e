// The encoders that append to the caller's buffer against the ones that
// return a new text, over the published vectors (tests/data/README.md names
// their origin) and the legacy pairs: the same text after what the buffer
// held, or the same Error with the buffer unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "support/data.hpp"
#include "support/support.hpp"

namespace morbex {
namespace {

using morbex::test::Bytes;
using morbex::test::Counting;
using morbex::test::FromHex;
using morbex::test::Load;
using nlohmann::json;

// What the buffer holds before the append; it must stay in front.
constexpr std::string_view heldBefore = "held before: ";

// One encoding both ways: the returning form and the appending one.
struct Case {
  std::string name;
  std::function<Result<std::string>()> returning;
  std::function<Result<void>(std::string&)> appending;
};

void ExpectAgree(const Case& c) {
  SCOPED_TRACE(c.name);
  const Result<std::string> whole = c.returning();
  std::string out(heldBefore);
  const Result<void> appended = c.appending(out);
  ASSERT_EQ(appended.has_value(), whole.has_value());
  if (whole) {
    EXPECT_EQ(out, std::string(heldBefore) + *whole);
  } else {
    EXPECT_EQ(appended.error(), whole.error());
    EXPECT_EQ(out, heldBefore);
  }
}

Case CashAddrCase(std::string name, cashaddress::Address addr) {
  return {std::move(name), [addr] { return cashaddress::Encode(addr); },
          [addr](std::string& out) { return cashaddress::EncodeTo(out, addr); }};
}

Case LegacyCase(std::string name, legacy::Address addr) {
  return {std::move(name), [addr] { return legacy::Encode(addr); },
          [addr](std::string& out) { return legacy::EncodeTo(out, addr); }};
}

Case Base58Case(std::string name, Bytes bytes) {
  return {std::move(name),
          [bytes]() -> Result<std::string> { return platform::EncodeBase58(bytes); },
          [bytes](std::string& out) -> Result<void> {
            platform::EncodeBase58To(out, bytes);
            return {};
          }};
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const json& entry : Load("cashaddr.json")) {
    const std::string text = entry.at("cashaddr").get<std::string>();
    const cashaddress::Address addr{text.substr(0, text.find(':')),
                                    entry.at("type").get<std::uint8_t>(),
                                    FromHex(entry.at("payload").get<std::string>())};
    cases.push_back(CashAddrCase("CashAddr " + text, addr));
    // The same data as a legacy record, under every version byte there.
    for (const std::uint8_t version : {legacy::P2KH, legacy::P2SHTestnet}) {
      cases.push_back(LegacyCase("legacy version " + std::to_string(version) + " of " + text,
                                 {version, addr.Payload}));
    }
  }
  // Records the CashAddr encoder rejects, and ones of unusual prefixes.
  cases.push_back(CashAddrCase("CashAddr, empty payload", {"bitcoincash", 0, {}}));
  cases.push_back(CashAddrCase("CashAddr, 21 bytes", {"ecash", 1, Counting(21, 1)}));
  cases.push_back(CashAddrCase("CashAddr, 65 bytes", {"ecash", 1, Counting(65, 1)}));
  cases.push_back(CashAddrCase("CashAddr, empty prefix", {"", 0, Counting(20, 0)}));
  cases.push_back(CashAddrCase("CashAddr, upper-case prefix", {"BCHTEST", 1, Counting(32, 9)}));
  cases.push_back(
      CashAddrCase("CashAddr, non-ASCII prefix", {"\xC3\xA9t\xFF", 31, Counting(64, 3)}));

  // The legacy pairs: every version byte the address model uses, a byte it
  // rejects, an empty payload and leading zero bytes.
  const std::uint8_t versions[] = {legacy::P2KH,
                                   legacy::P2KHCopay,
                                   legacy::P2SH,
                                   legacy::P2SHCopay,
                                   legacy::P2KHTestnet,
                                   legacy::P2SHTestnet,
                                   48};
  for (const std::uint8_t version : versions) {
    cases.push_back(
        LegacyCase("legacy version " + std::to_string(version), {version, Counting(20, 1)}));
  }
  cases.push_back(LegacyCase("legacy, empty payload", {0, {}}));
  cases.push_back(LegacyCase("legacy, zeros then FF", {0, {0, 0, 0xFF, 0xFF, 0xFF}}));
  cases.push_back(LegacyCase("legacy, 300-byte payload", {5, Counting(300, 7)}));

  for (const json& pair : Load("base58_encode_decode.json")) {
    cases.push_back(Base58Case("Base58 " + pair.dump(), FromHex(pair.at(0).get<std::string>())));
  }
  return cases;
}

TEST(AppendingEncoders, AgreeWithTheReturningOnes) {
  const std::vector<Case> cases = Cases();
  EXPECT_GE(cases.size(), 67U * 3 + 10);
  for (const Case& c : cases) ExpectAgree(c);
}

// Decoding into a buffer appends the bytes after what it held; a failure
// leaves it as it was.
TEST(AppendingDecoders, Base58AgreesWithTheReturningOne) {
  const Bytes before = {0xAA, 0xBB};
  for (const json& pair : Load("base58_encode_decode.json")) {
    const std::string text = pair.at(1).get<std::string>();
    SCOPED_TRACE(pair.dump());
    const auto whole = platform::DecodeBase58(text);
    Bytes out = before;
    const auto appended = platform::DecodeBase58To(out, text);
    ASSERT_EQ(appended.has_value(), whole.has_value());
    if (!whole) {
      EXPECT_EQ(appended.error(), whole.error());
      EXPECT_EQ(out, before);
      continue;
    }
    Bytes want = before;
    want.insert(want.end(), whole->begin(), whole->end());
    EXPECT_EQ(out, want);
  }
}

// FormatReportTo after other text gives that text and FormatReport's.
TEST(AppendingReport, AgreesWithFormatReport) {
  const common::Output record{"ecash:a", "bitcoincash:b", "1c", "Cd", "0x0E"};
  const std::vector<common::Entry> reports[] = {
      {},
      {{"key", record}},
      {{"<a>", record}, {"b\"", {"x", "", "y", "", ""}}, {"c", {}}},
  };
  for (const auto& entries : reports) {
    SCOPED_TRACE(entries.size());
    std::string out(heldBefore);
    common::FormatReportTo(out, entries);
    EXPECT_EQ(out, std::string(heldBefore) + common::FormatReport(entries));
  }
}

}  // namespace
}  // namespace morbex
