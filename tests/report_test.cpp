// The command's run over many addresses against the public functions, end
// to end: the report cmd::Run writes equals what FormatReport gives for the
// records of NewFromString and GetAllFormats, sorted and one per key (the
// key set, the arena and the sort at scale), and its error lines are the
// ones those functions' Errors give, in argument order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/legacy/legacy.hpp"
#include "support/support.hpp"

namespace morbex {
namespace {

using morbex::test::Bytes;
using morbex::test::MemoryFile;
using morbex::test::UpperCase;

// 40,000 arguments: random hashes of every size the CashAddr format has
// (and two it has not) in the legacy form under the six version bytes, and
// in the CashAddr form under the six prefixes, in both cases and without a
// prefix; every ninth argument repeats an earlier one, and a few texts that
// fail to decode or to convert are mixed in, some of them again and again.
std::vector<std::string> Arguments() {
  constexpr std::size_t count = 40000;
  constexpr std::uint8_t versions[] = {legacy::P2KH,      legacy::P2KHCopay,   legacy::P2SH,
                                       legacy::P2SHCopay, legacy::P2KHTestnet, legacy::P2SHTestnet};
  constexpr std::string_view prefixes[] = {
      cashaddress::BitcoinCash.MainNet, cashaddress::BitcoinCash.TestNet,
      cashaddress::BitcoinCash.RegTest, cashaddress::ECash.MainNet,
      cashaddress::ECash.TestNet,       cashaddress::ECash.RegTest};
  constexpr std::size_t sizes[] = {20, 24, 28, 32, 40, 48, 56, 64};
  const std::string failing[] = {"hello", "1Wh4bh", "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", "-h", ""};
  std::mt19937_64 gen(2024);
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; out.size() < count; ++i) {
    if (i % 9 == 8) {
      out.push_back(out[gen() % out.size()]);
      continue;
    }
    if (i % 101 == 100) {
      out.push_back(failing[gen() % std::size(failing)]);
      continue;
    }
    // One in sixteen legacy payloads has a length no CashAddr text has.
    const std::size_t form = gen() % 20;
    std::size_t size = sizes[gen() % std::size(sizes)];
    if (form < 6 && gen() % 16 == 0) size = gen() % 2 == 0 ? 21 : 0;
    Bytes payload(size);
    for (auto& b : payload) b = static_cast<std::uint8_t>(gen());
    const auto type = static_cast<std::uint8_t>(gen() % 2);
    if (form < 6) {
      out.push_back(*legacy::Encode({versions[form], payload}));
    } else if (form < 18) {
      const std::string text =
          *cashaddress::Encode({std::string(prefixes[(form - 6) / 2]), type, payload});
      out.push_back(form % 2 == 0 ? text : UpperCase(text));
    } else {
      const std::string text = *cashaddress::Encode(
          {std::string(form == 18 ? cashaddress::BitcoinCash.MainNet : cashaddress::ECash.MainNet),
           type, payload});
      out.push_back(text.substr(text.find(':') + 1));
    }
  }
  return out;
}

TEST(CommandReport, FortyThousandAddressesEqualFormatReport) {
  const std::vector<std::string> args = Arguments();

  // What the public functions give: the records by key, and an error line
  // per failing argument (the failing texts here need no quoting escapes).
  std::map<std::string, common::Output> records;
  std::string wantErrors;
  for (const std::string& arg : args) {
    const auto addr = address::NewFromString(arg);
    if (!addr) {
      wantErrors += "unable to decode address \"" + arg + "\": " + addr.error().Message + "\n";
      continue;
    }
    const auto record = common::GetAllFormats(*addr);
    if (!record) {
      wantErrors += "unable to convert address \"" + arg + "\": " + record.error().Message + "\n";
      continue;
    }
    records[arg] = *record;
  }
  std::vector<common::Entry> entries;
  for (const auto& [key, record] : records) entries.push_back({key, record});
  const std::string wantReport = common::FormatReport(entries) + "\n";
  ASSERT_GT(entries.size(), 30000U);
  ASSERT_GT(wantErrors.size(), 0U);

  std::vector<std::string_view> argv{"morbex"};
  argv.insert(argv.end(), args.begin(), args.end());
  const MemoryFile out("morbex-report-out");
  const MemoryFile err("morbex-report-err");
  EXPECT_EQ(cmd::Run(argv, out.Fd(), err.Fd()), 0);
  // Compared without printing megabytes on a failure.
  const std::string gotReport = out.Read();
  EXPECT_EQ(gotReport.size(), wantReport.size());
  EXPECT_TRUE(gotReport == wantReport) << "the reports differ";
  EXPECT_EQ(err.Read(), wantErrors);
}

}  // namespace
}  // namespace morbex
