// The command's run over many addresses against the public functions, end
// to end: the report cmd::Run writes equals what FormatReport gives for the
// records of NewFromString and GetAllFormats, sorted and one per key (the
// sort, the merge of the sorted slices and the report's blocks at scale),
// and its error lines are the ones those functions' Errors give, in
// argument order, whatever the number of threads that sort and write.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/cmd/morbex/output.hpp"
#include "morbex/cmd/morbex/run.hpp"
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

// What the public functions give for the arguments: the report of the
// records by key, and an error line per failing argument (the failing
// texts here need no quoting escapes).
struct Expected {
  std::vector<std::string> Args;
  std::string Report;
  std::string Errors;
};

const Expected& Want() {
  static const Expected want = [] {
    Expected w{Arguments(), {}, {}};
    std::map<std::string, common::Output> records;
    for (const std::string& arg : w.Args) {
      const auto addr = address::NewFromString(arg);
      if (!addr) {
        w.Errors += "unable to decode address \"" + arg + "\": " + addr.error().Message + "\n";
        continue;
      }
      const auto record = common::GetAllFormats(*addr);
      if (!record) {
        w.Errors += "unable to convert address \"" + arg + "\": " + record.error().Message + "\n";
        continue;
      }
      records[arg] = *record;
    }
    std::vector<common::Entry> entries;
    for (const auto& [key, record] : records) entries.push_back({key, record});
    w.Report = common::FormatReport(entries) + "\n";
    EXPECT_GT(entries.size(), 30000U);
    EXPECT_GT(w.Errors.size(), 0U);
    return w;
  }();
  return want;
}

// The threads of a run: 0 is cmd::Run's own choice (by the CPUs it may
// use), the others are forced, the slices cut at different places.
class CommandReport : public testing::TestWithParam<std::size_t> {};

TEST_P(CommandReport, FortyThousandAddressesEqualFormatReport) {
  const Expected& want = Want();
  std::vector<std::string_view> argv{"morbex"};
  argv.insert(argv.end(), want.Args.begin(), want.Args.end());
  const MemoryFile out("morbex-report-out");
  const MemoryFile err("morbex-report-err");
  const int status = GetParam() == 0 ? cmd::Run(argv, out.Fd(), err.Fd())
                                     : cmd::internal::run(argv, out.Fd(), err.Fd(), GetParam());
  EXPECT_EQ(status, 0);
  // Compared without printing megabytes on a failure.
  const std::string gotReport = out.Read();
  EXPECT_EQ(gotReport.size(), want.Report.size());
  EXPECT_TRUE(gotReport == want.Report) << "the reports differ";
  EXPECT_EQ(err.Read(), want.Errors);
}

INSTANTIATE_TEST_SUITE_P(Threads, CommandReport, testing::Values(0, 1, 2, 3, 7, 16),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return info.param == 0 ? std::string("ByTheCpus")
                                                  : std::to_string(info.param);
                         });

// Few arguments on many threads: slices of one argument, repeats across
// slices (accepted: one member; failing: a line each time), no member and
// no argument at all.
TEST(CommandReportSlices, RepeatsAcrossSlicesAsInOneRun) {
  const std::string legacyText = *legacy::Encode({legacy::P2KH, Bytes(20, 7)});
  const std::string cashText =
      *cashaddress::Encode({std::string(cashaddress::ECash.MainNet), 1, Bytes(20, 9)});
  const std::vector<std::vector<std::string_view>> cases = {
      {"morbex"},
      {"morbex", "hello", "1Wh4bh", "hello"},
      {"morbex", legacyText},
      {"morbex", legacyText, legacyText, legacyText},
      {"morbex", "hello", legacyText, "hello", cashText, "hello", legacyText, cashText, "1Wh4bh"},
  };
  for (const auto& argv : cases) {
    SCOPED_TRACE(argv.size());
    const MemoryFile serialOut("morbex-slices-out");
    const MemoryFile serialErr("morbex-slices-err");
    ASSERT_EQ(cmd::internal::run(argv, serialOut.Fd(), serialErr.Fd(), 1), 0);
    for (const std::size_t threads : {2, 3, 16}) {
      SCOPED_TRACE(threads);
      const MemoryFile out("morbex-slices-out");
      const MemoryFile err("morbex-slices-err");
      EXPECT_EQ(cmd::internal::run(argv, out.Fd(), err.Fd(), threads), 0);
      EXPECT_EQ(out.Read(), serialOut.Read());
      EXPECT_EQ(err.Read(), serialErr.Read());
    }
  }
}

// The run forced onto 8 threads in a child process under a data limit
// (RLIMIT_DATA) of `limit` bytes: its exit status (-1 for a signal) and
// what it wrote.
struct LimitedRun {
  int Status = -1;
  std::string Out;
  std::string Err;
  friend bool operator==(const LimitedRun&, const LimitedRun&) = default;
};
LimitedRun runUnderDataLimit(std::span<const std::string_view> argv, rlim_t limit,
                             std::size_t threads) {
  const MemoryFile out("morbex-limited-out");
  const MemoryFile err("morbex-limited-err");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit data{limit, limit};
    if (::setrlimit(RLIMIT_DATA, &data) != 0) ::_exit(125);
    // As cmd::Run ends a run that ran out of memory.
    try {
      ::_exit(cmd::internal::run(argv, out.Fd(), err.Fd(), threads));
    } catch (const std::bad_alloc&) {
      (void)cmd::writeAll(err.Fd(), cmd::outOfMemoryLine);
      ::_exit(1);
    }
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.Read(), err.Read()};
}

// Threads that run out of memory leave nothing written and give way to the
// serial run. Forced onto 8 threads, past the choice by the room the
// limits leave that cmd::Run makes, under each of a series of data limits
// from below the least under which the serial run succeeds: either the
// whole result or the out-of-memory end, never a part of the report; and
// the whole result from 16 MiB above that least limit on, room for what
// the threads leave in the C library's heaps of their own.
TEST(CommandReportSlices, ThreadsOutOfMemoryGiveWayToSerial) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "data limits need a build without sanitizers";
#endif
  std::vector<std::string> texts;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    Bytes payload(20, 0x3C);
    payload[0] = static_cast<std::uint8_t>(i >> 8);
    payload[1] = static_cast<std::uint8_t>(i);
    texts.push_back(*legacy::Encode({legacy::P2KH, payload}));
    if (i % 5 == 0) texts.push_back("hello " + std::to_string(i));
  }
  std::vector<std::string_view> argv{"morbex"};
  argv.insert(argv.end(), texts.begin(), texts.end());
  const LimitedRun whole = runUnderDataLimit(argv, RLIM_INFINITY, 1);
  ASSERT_EQ(whole.Status, 0);
  // The least limit, to 256 KiB, under which the serial run succeeds.
  rlim_t fails = 0;
  rlim_t works = rlim_t{1} << 30;
  ASSERT_EQ(runUnderDataLimit(argv, works, 1), whole);
  while (works - fails > (256 << 10)) {
    const rlim_t mid = fails + (works - fails) / 2;
    (runUnderDataLimit(argv, mid, 1) == whole ? works : fails) = mid;
  }
  std::vector<rlim_t> limits;
  for (int k = -2; k < 24; ++k) limits.push_back(works + k * (rlim_t{512} << 10));
  const rlim_t roomy = works + (rlim_t{16} << 20);
  for (const rlim_t mib : {0, 8, 16}) limits.push_back(roomy + (mib << 20));
  for (const rlim_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit) + ", serial from " + std::to_string(works));
    const LimitedRun got = runUnderDataLimit(argv, limit, 8);
    if (got == whole) continue;
    EXPECT_LT(limit, roomy);
    EXPECT_EQ(got.Status, 1);
    EXPECT_EQ(got.Out, "");
    EXPECT_TRUE(got.Err.ends_with(cmd::outOfMemoryLine)) << got.Err.substr(0, 200);
  }
}
}  // namespace
}  // namespace morbex
