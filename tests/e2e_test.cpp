// End-to-end tests: the real morbex binary is started with chosen argument
// vectors, and its standard output, standard error and exit status are
// compared byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "support/process.hpp"
#include "support/support.hpp"

namespace {

using morbex::test::Args;
using morbex::test::Drain;
using morbex::test::Launch;
using morbex::test::MakePipe;
using morbex::test::NameIsPath;
using morbex::test::Outcome;
using morbex::test::Pipe;
using morbex::test::RunLaunched;
using morbex::test::RunPiped;
using morbex::test::RunShared;
using morbex::test::Start;
using morbex::test::UnderValgrind;
using morbex::test::UsualProgram;
using morbex::test::WaitFor;

// What the texts look like.

std::string usage(std::string_view program) {
  return "Usage of " + std::string(program) + ":\n  ./morbex address ...\n";
}

std::string decodeLine(std::string_view quoted, std::string_view message) {
  return "unable to decode address \"" + std::string(quoted) + "\": " + std::string(message) + "\n";
}

std::string undecodable(std::string_view quoted) {
  return decodeLine(quoted, "unable to decode address");
}

const std::string noReport = "{}\n\n";

// The five forms of one address, in report order.
using Forms = std::array<std::string_view, 5>;

// Main network, public-key hash, the twenty bytes 01 to 14.
constexpr Forms counting = {
    "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se",
    "bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw",
    "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
    "CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU",
    "0x0102030405060708090A0B0C0D0E0F1011121314",
};
// Test network, public-key hash, twenty bytes FF.
constexpr Forms allOnes = {
    "ectest:qrlllllllllllllllllllllllllllllllutz52rdyy",
    "bchtest:qrlllllllllllllllllllllllllllllllusk6xadx7",
    "n4rZHAPGXCu8bYchjzJhK3V7VVreascJxe",
    "n4rZHAPGXCu8bYchjzJhK3V7VVreascJxe",
    "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
};

struct Member {
  std::string_view Key;
  const Forms& Record;
};

// The report for members already in key order.
std::string report(const std::vector<Member>& members) {
  constexpr std::array<std::string_view, 5> names = {"ecashaddr", "bitcoincashaddr", "legacy",
                                                     "copay", "hash"};
  std::string text = "{\n";
  for (std::size_t m = 0; m < members.size(); ++m) {
    text.append("  \"").append(members[m].Key).append("\": {\n");
    for (std::size_t f = 0; f < names.size(); ++f) {
      text.append("    \"").append(names[f]).append("\": \"").append(members[m].Record[f]);
      text.append(f + 1 < names.size() ? "\",\n" : "\"\n");
    }
    text.append(m + 1 < members.size() ? "  },\n" : "  }\n");
  }
  return text + "}\n\n";
}

const std::string ecashText = "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se";
const std::string upperECashText = "ECASH:QQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSNZSJ7D7W4SE";
const std::string legacyText = "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu";
const std::string exampleReport =
    "{\n"
    "  \"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu\": {\n"
    "    \"ecashaddr\": \"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se\",\n"
    "    \"bitcoincashaddr\": \"bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw\",\n"
    "    \"legacy\": \"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu\",\n"
    "    \"copay\": \"CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU\",\n"
    "    \"hash\": \"0x0102030405060708090A0B0C0D0E0F1011121314\"\n"
    "  },\n"
    "  \"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se\": {\n"
    "    \"ecashaddr\": \"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se\",\n"
    "    \"bitcoincashaddr\": \"bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw\",\n"
    "    \"legacy\": \"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu\",\n"
    "    \"copay\": \"CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU\",\n"
    "    \"hash\": \"0x0102030405060708090A0B0C0D0E0F1011121314\"\n"
    "  }\n"
    "}\n"
    "\n";

struct Case {
  std::string Name;
  Args Argv;
  std::string Out;
  std::string Err;
  int Status;
  bool OneFile = false;  // both streams on one descriptor of one file
};

// A one-argument run whose argument cannot be decoded.
Case quoting(std::string name, std::string arg, std::string_view quoted) {
  return {std::move(name), {"./morbex", std::move(arg)}, noReport, undecodable(quoted), 0};
}

std::vector<Case> cases() {
  const std::string flagError = "flag provided but not defined: -";
  return {
      {"worked example",
       {"./morbex", ecashText, legacyText, "hello"},
       exampleReport,
       "unable to decode address \"hello\": unable to decode address\n",
       0},
      {"no arguments", {"./morbex"}, noReport, "", 0},
      {"lone --", {"./morbex", "--"}, noReport, "", 0},

      // Help requests: usage alone, status 0, and no address is read.
      {"-h", {"./morbex", "-h", ecashText}, "", usage("./morbex"), 0},
      {"-help", {"./morbex", "-help", ecashText}, "", usage("./morbex"), 0},
      {"--h", {"./morbex", "--h", "hello"}, "", usage("./morbex"), 0},
      {"--help", {"./morbex", "--help", legacyText, "hello"}, "", usage("./morbex"), 0},
      {"-help=yes", {"./morbex", "-help=yes", ecashText}, "", usage("./morbex"), 0},
      {"-h=", {"./morbex", "-h=", "hello"}, "", usage("./morbex"), 0},
      {"-h then --verbose=3", {"./morbex", "-h", "--verbose=3"}, "", usage("./morbex"), 0},
      {"usage under another path",
       {"/opt/tools/bin/morbex-1.0", "--help"},
       "",
       "Usage of /opt/tools/bin/morbex-1.0:\n  ./morbex address ...\n",
       0},

      // Option errors: message, usage, status 2, no address read.
      {"-H", {"./morbex", "-H", ecashText}, "", flagError + "H\n" + usage("./morbex"), 2},
      {"-Help", {"./morbex", "-Help"}, "", flagError + "Help\n" + usage("./morbex"), 2},
      {"--verbose=3",
       {"./morbex", "--verbose=3"},
       "",
       flagError + "verbose\n" + usage("./morbex"),
       2},
      {"--verbose=3 then -h",
       {"./morbex", "--verbose=3", "-h"},
       "",
       flagError + "verbose\n" + usage("./morbex"),
       2},
      {"value with =", {"./morbex", "-x=1=2"}, "", flagError + "x\n" + usage("./morbex"), 2},
      {"name with a byte FF",
       {"./morbex", "-\xff"},
       "",
       flagError + "\xff\n" + usage("./morbex"),
       2},
      {"---x", {"./morbex", "---x"}, "", "bad flag syntax: ---x\n" + usage("./morbex"), 2},
      {"-=x", {"./morbex", "-=x", ecashText}, "", "bad flag syntax: -=x\n" + usage("./morbex"), 2},
      {"--=x", {"./morbex", "--=x"}, "", "bad flag syntax: --=x\n" + usage("./morbex"), 2},
      {"option error under another path",
       {"tools/m\xffx", "-v"},
       "",
       flagError + "v\nUsage of tools/m\xffx:\n  ./morbex address ...\n",
       2},

      // The four single-argument error lines.
      {"lone -", {"./morbex", "-"}, noReport, undecodable("-"), 0},
      {"empty argument", {"./morbex", ""}, noReport, undecodable(""), 0},
      {"empty legacy payload",
       {"./morbex", "1Wh4bh"},
       noReport,
       "unable to convert address \"1Wh4bh\": invalid address size\n",
       0},
      {"version byte 48",
       {"./morbex", "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd"},
       noReport,
       decodeLine("LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", "unknown address type: 48"),
       0},

      // After the first address, or after "--", nothing is an option.
      {"-h after an address",
       {"./morbex", ecashText, "-h", "--verbose"},
       report({{ecashText, counting}}),
       undecodable("-h") + undecodable("--verbose"),
       0},
      {"-h after --", {"./morbex", "--", "-h"}, noReport, undecodable("-h"), 0},
      {"-- after --", {"./morbex", "--", "--"}, noReport, undecodable("--"), 0},
      {"-h after lone -",
       {"./morbex", "-", "-h"},
       noReport,
       undecodable("-") + undecodable("-h"),
       0},

      // Quoting in error lines.
      quoting("tab", "a\tb", "a\\tb"),
      quoting("line feed", "a\nb", "a\\nb"),
      quoting("double quote", "say \"hi\"", "say \\\"hi\\\""),
      quoting("backslash", "back\\slash", "back\\\\slash"),
      quoting("other short escapes", "\a\b\f\r\v", "\\a\\b\\f\\r\\v"),
      quoting("other control characters", "\x01\x1b\x1f", "\\x01\\x1b\\x1f"),
      quoting("byte FF", "x\xffy", "x\\xffy"),
      quoting("truncated sequence", "\xc3(", "\\xc3("),
      quoting("surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"),
      quoting("ASCII space and punctuation", "a b~!", "a b~!"),
      quoting("no-break space", "a\u00a0b", "a\\u00a0b"),
      quoting("ideographic space", "\u3000", "\\u3000"),
      quoting("DEL", "\x7f", "\\u007f"),
      quoting("C1 control", "\u0085", "\\u0085"),
      quoting("zero-width space", "\u200b", "\\u200b"),
      quoting("private use", "\ue000", "\\ue000"),
      quoting("printable letters", "\u00e9t\u00e9 \u0436\u0443\u043a",
              "\u00e9t\u00e9 \u0436\u0443\u043a"),
      quoting("combining mark", "e\u0301", "e\u0301"),
      quoting("symbol above U+FFFF", "\U0001F600", "\U0001F600"),
      quoting("tag above U+FFFF", "\U000E0001", "\\U000e0001"),

      // Repeated and twin arguments.
      {"same accepted argument twice",
       {"./morbex", legacyText, legacyText},
       report({{legacyText, counting}}),
       "",
       0},
      {"same failing argument twice",
       {"./morbex", "hello", "hello"},
       noReport,
       undecodable("hello") + undecodable("hello"),
       0},
      {"upper-case twin",
       {"./morbex", ecashText, upperECashText},
       report({{upperECashText, counting}, {ecashText, counting}}),
       "",
       0},
      {"keys in byte order",
       {"./morbex", "qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw", std::string(allOnes[2]),
        std::string(allOnes[0]), ecashText, std::string(allOnes[1]), upperECashText,
        std::string(counting[1]), legacyText},
       report({{legacyText, counting},
               {upperECashText, counting},
               {allOnes[1], allOnes},
               {counting[1], counting},
               {ecashText, counting},
               {allOnes[0], allOnes},
               {allOnes[2], allOnes},
               {"qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw", counting}}),
       "",
       0},
      {"every argument fails",
       {"./morbex", "hello", "-", "", "1Wh4bh", "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd"},
       noReport,
       undecodable("hello") + undecodable("-") + undecodable("") +
           "unable to convert address \"1Wh4bh\": invalid address size\n" +
           decodeLine("LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", "unknown address type: 48"),
       0},

      // One file for both streams: error lines come before the report.
      {"one file",
       {"./morbex", "hello", ecashText, "1Wh4bh", legacyText},
       exampleReport,
       undecodable("hello") + "unable to convert address \"1Wh4bh\": invalid address size\n",
       0,
       true},
      {"one file, option error",
       {"./morbex", "-x", ecashText},
       "",
       flagError + "x\n" + usage("./morbex"),
       2,
       true},
  };
}

TEST(Morbex, Runs) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.Name);
    if (NameIsPath() && c.Argv[0] != UsualProgram) continue;
    if (c.OneFile) {
      const Outcome got = RunShared(c.Argv);
      EXPECT_EQ(got.Out, c.Err + c.Out);
      EXPECT_EQ(got.Status, c.Status);
    } else {
      const Outcome got = RunPiped(c.Argv);
      EXPECT_EQ(got.Out, c.Out);
      EXPECT_EQ(got.Err, c.Err);
      EXPECT_EQ(got.Status, c.Status);
    }
  }
}

// A report that cannot be written: a full device or a closed descriptor
// gives a line naming the system's reason and status 1; a pipe without a
// reader ends the process with the broken-pipe signal. The error lines of
// the arguments come first in any case.
TEST(Morbex, ReportCannotBeWritten) {
  enum class Sink { Full, Closed, NoReader };
  struct SinkCase {
    std::string Name;
    Sink Where;
    Args Argv;
    std::string Err;
    int Status;
  };
  const std::vector<SinkCase> cases = {
      {"full device",
       Sink::Full,
       {"./morbex", ecashText, "hello"},
       undecodable("hello") + "unable to write report: No space left on device\n",
       1},
      {"full device, empty report",
       Sink::Full,
       {"./morbex"},
       "unable to write report: No space left on device\n",
       1},
      {"closed descriptor",
       Sink::Closed,
       {"./morbex", "hello", legacyText},
       undecodable("hello") + "unable to write report: Bad file descriptor\n",
       1},
      {"pipe without a reader",
       Sink::NoReader,
       {"./morbex", "-", ecashText},
       undecodable("-"),
       -SIGPIPE},
  };
  for (const SinkCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int outFd = -1;
    if (c.Where == Sink::Full) {
      outFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      ASSERT_GE(outFd, 0) << std::strerror(errno);
    } else if (c.Where == Sink::NoReader) {
      const Pipe out = MakePipe();
      ::close(out.Read);
      outFd = out.Write;
    }
    const Pipe err = MakePipe();
    const pid_t pid = Start(c.Argv, outFd, err.Write);
    if (outFd >= 0) ::close(outFd);
    ::close(err.Write);
    const auto texts = Drain({err.Read});
    ::close(err.Read);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(texts[0], c.Err);
    EXPECT_EQ(WaitFor(pid), c.Status);
  }
}

// The argument lists one after the other.
Args concat(const std::vector<Args>& parts) {
  Args all;
  for (const Args& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `count` (at most 65536) distinct legacy texts of every version byte,
// each a member of the report.
Args distinctAddresses(std::uint32_t count) {
  constexpr std::array<std::uint8_t, 6> versions = {0, 5, 28, 40, 111, 196};
  Args texts;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::vector<std::uint8_t> payload(20, 0x5A);
    payload[0] = static_cast<std::uint8_t>(i >> 8);
    payload[1] = static_cast<std::uint8_t>(i);
    texts.push_back(morbex::legacy::Encode({versions[i % versions.size()], payload}).value());
  }
  return texts;
}

// `count` arguments that no decoder reads, each one error line.
Args undecodableArguments(std::uint32_t count) {
  Args texts;
  for (std::uint32_t i = 0; i < count; ++i) texts.push_back("hello " + std::to_string(i));
  return texts;
}

// Thousands of members: far more than a pipe holds, read in small pieces
// after the writer has had time to fill the pipe, and equal to the report
// the library makes of the same texts.
TEST(Morbex, LargeReportThroughAPipe) {
  const Args args = concat({{"./morbex"}, distinctAddresses(3000)});

  std::vector<morbex::common::Entry> entries;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto addr = morbex::address::NewFromString(args[i]);
    ASSERT_TRUE(addr.has_value()) << args[i];
    const auto record = morbex::common::GetAllFormats(*addr);
    ASSERT_TRUE(record.has_value()) << args[i];
    entries.push_back({args[i], *record});
  }
  std::ranges::sort(entries, {}, &morbex::common::Entry::Key);
  const std::string want = morbex::common::FormatReport(entries) + "\n";

  const Pipe out = MakePipe();
  const Pipe err = MakePipe();
  const int pipeSize = ::fcntl(out.Read, F_GETPIPE_SZ);
  ASSERT_GT(want.size(), static_cast<std::size_t>(pipeSize));
  const pid_t pid = Start(args, out.Write, err.Write);
  ::close(out.Write);
  ::close(err.Write);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto texts = Drain({out.Read, err.Read}, 1000);
  ::close(out.Read);
  ::close(err.Read);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid), 0);
  EXPECT_EQ(texts[1], "");
  EXPECT_EQ(texts[0].size(), want.size());
  EXPECT_TRUE(texts[0] == want) << "the report differs from the library's";
}

// The command called in-process writes the same bytes and gives the same
// status as the binary.
TEST(Morbex, RunInProcessMatchesBinary) {
  const std::vector<Args> cases = {
      {"./morbex", ecashText, legacyText, "hello"},
      {"./morbex", "x\xff\ty", upperECashText, "1Wh4bh", ecashText, ecashText},
      {"/usr/bin/morbex", "--help"},
      {"other", "--verbose=3", "-h"},
      {"./morbex", "---x"},
      {"./morbex"},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(args.size() > 1 ? args[1] : "(no arguments)");
    if (NameIsPath() && args[0] != UsualProgram) continue;
    const Outcome binary = RunPiped(args);
    const morbex::test::MemoryFile out("morbex-out");
    const morbex::test::MemoryFile err("morbex-err");
    const std::vector<std::string_view> views(args.begin(), args.end());
    const int status = morbex::cmd::Run(views, out.Fd(), err.Fd());
    EXPECT_EQ(out.Read(), binary.Out);
    EXPECT_EQ(err.Read(), binary.Err);
    EXPECT_EQ(status, binary.Status);
  }
}

// A parent that set O_NONBLOCK on its pipe and reads slowly: the pipe is
// full before the command starts, so its first write finds no room. Every
// byte still arrives, the same bytes a regular file gets, and the status is
// that of the run into the file.
TEST(Morbex, NonBlockingPipeReadSlowly) {
  enum class OnPipe { Out, Err, Both };
  struct PipeCase {
    std::string Name;
    OnPipe Streams;
    Args Argv;
  };
  const std::vector<PipeCase> cases = {
      {"standard output", OnPipe::Out, concat({{"./morbex", "hello"}, distinctAddresses(2000)})},
      {"standard error", OnPipe::Err,
       concat({{"./morbex", legacyText}, undecodableArguments(5000)})},
      {"both on one pipe", OnPipe::Both,
       concat({{"./morbex"}, undecodableArguments(3000), distinctAddresses(2000)})},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The run into regular files: one file per stream, or one for both.
    const morbex::test::MemoryFile fileOut("morbex-out");
    const morbex::test::MemoryFile fileErr("morbex-err");
    const bool both = c.Streams == OnPipe::Both;
    const pid_t filePid = Start(c.Argv, fileOut.Fd(), both ? fileOut.Fd() : fileErr.Fd());
    ASSERT_GT(filePid, 0);
    const int fileStatus = WaitFor(filePid);
    const std::string wantOnPipe = c.Streams == OnPipe::Err ? fileErr.Read() : fileOut.Read();
    const std::string wantInFile = c.Streams == OnPipe::Err ? fileOut.Read() : fileErr.Read();
    ASSERT_GT(wantOnPipe.size(), 100000u) << "the stream on the pipe must outgrow it";

    const Pipe pipe = MakePipe();
    ASSERT_EQ(::fcntl(pipe.Write, F_SETFL, ::fcntl(pipe.Write, F_GETFL) | O_NONBLOCK), 0);
    const std::string filler(4096, '#');
    std::size_t filled = 0;
    for (ssize_t n = 0; (n = ::write(pipe.Write, filler.data(), filler.size())) > 0;) {
      filled += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(errno, EAGAIN) << "the pipe is full";

    const morbex::test::MemoryFile other("morbex-other");
    const int outFd = c.Streams == OnPipe::Err ? other.Fd() : pipe.Write;
    const int errFd = c.Streams == OnPipe::Out ? other.Fd() : pipe.Write;
    const pid_t pid = Start(c.Argv, outFd, errFd);
    ::close(pipe.Write);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto texts = Drain({pipe.Read}, 4096, std::chrono::microseconds(200));
    ::close(pipe.Read);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitFor(pid), fileStatus);
    ASSERT_GE(texts[0].size(), filled);
    EXPECT_EQ(texts[0].substr(0, filled), std::string(filled, '#'));
    const std::string got = texts[0].substr(filled);
    EXPECT_EQ(got.size(), wantOnPipe.size());
    EXPECT_TRUE(got == wantOnPipe) << "the bytes on the pipe differ from the file's";
    if (!both) {
      EXPECT_EQ(other.Read(), wantInFile);
    }
  }
}

// The address-space limit and the peak resident set mean nothing under
// AddressSanitizer (terabytes of shadow memory reserved), valgrind or an
// emulator (whose own memory they would be).
bool memoryIsMeasurable() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return !UnderValgrind() && morbex::test::Emulator().empty();
#endif
}

const std::string outOfMemory = "morbex: out of memory\n";

// The smallest address-space limit, to 64 KiB, under which the binary
// starts with `args` and answers a help request placed before them: what
// it needs before it converts anything.
rlim_t startingLimit(const Args& args) {
  Args help = args;
  help.insert(help.begin() + 1, "-h");
  const Outcome helped{"", usage(args[0]), 0};
  rlim_t fails = 0;
  rlim_t works = rlim_t{1} << 30;
  EXPECT_EQ(RunLaunched(help, works), helped) << "does not start under 1 GiB";
  while (works - fails > 65536) {
    const rlim_t mid = fails + (works - fails) / 2;
    (RunLaunched(help, mid) == helped ? works : fails) = mid;
  }
  return works;
}

// Memory runs out under an address-space limit. Under each of a series of
// limits from the least the binary needs to start, the run either gives the
// whole result or ends with status 1, nothing on standard output (no part
// of the report passed off as whole) and, after the error lines of the
// arguments read so far, the one out-of-memory line: never a signal. The
// first limit leaves too little for the work, so it runs out there. The
// long Base58 numbers allocate their halves and powers as they are read.
TEST(Morbex, OutOfMemory) {
  if (!memoryIsMeasurable()) GTEST_SKIP() << "address-space limits need a plain build";
  std::mt19937 random(9);
  std::uniform_int_distribution<std::size_t> digit(1, 57);  // no leading "1"
  Args numbers;
  for (int i = 0; i < 3; ++i) {
    std::string text(120000, ' ');
    for (char& c : text) c = morbex::platform::Base58Alphabet[digit(random)];
    numbers.push_back(std::move(text));
  }
  struct LimitCase {
    std::string Name;
    Args Argv;
    rlim_t Step;  // between one limit and the next
    int Limits;   // how many
  };
  const std::vector<LimitCase> cases = {
      {"many addresses", concat({{"./morbex"}, distinctAddresses(20000)}), 1 << 20, 6},
      {"many addresses and error lines",
       concat({{"./morbex"}, undecodableArguments(2000), distinctAddresses(20000)}), 1 << 20, 6},
      {"large Base58 numbers", concat({{"./morbex"}, numbers}), 16 << 10, 64},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome whole = RunPiped(c.Argv);
    ASSERT_EQ(whole.Status, 0);
    const rlim_t floor = startingLimit(c.Argv);
    int ranOut = 0;
    for (int k = 0; k < c.Limits; ++k) {
      const rlim_t limit = floor + static_cast<rlim_t>(k) * c.Step;
      SCOPED_TRACE("limit " + std::to_string(limit));
      const Outcome got = RunLaunched(c.Argv, limit);
      if (got == whole) {
        EXPECT_GT(k, 0) << "the first limit leaves too little for the work";
        continue;
      }
      ++ranOut;
      EXPECT_EQ(got.Status, 1);
      EXPECT_EQ(got.Out, "");
      if (!got.Err.ends_with(outOfMemory)) {
        ADD_FAILURE() << "no out-of-memory line: " << got.Err.substr(0, 200);
        continue;
      }
      const std::string before = got.Err.substr(0, got.Err.size() - outOfMemory.size());
      EXPECT_TRUE(whole.Err.starts_with(before) && (before.empty() || before.back() == '\n'))
          << "the lines before the out-of-memory line are the first error lines";
    }
    EXPECT_GT(ranOut, 0);
  }
}

// Peak memory follows the bytes of the arguments and of the report, not
// the count of the arguments: within 3 x (argument bytes + report bytes) +
// 4 MiB, repeats or not.
TEST(Morbex, PeakMemory) {
  if (!memoryIsMeasurable()) GTEST_SKIP() << "the peak resident set needs a plain build";
  struct PeakCase {
    std::string Name;
    Args Argv;
  };
  const std::vector<PeakCase> cases = {
      {"one address 40000 times", concat({{"./morbex"}, Args(40000, legacyText)})},
      {"one undecodable argument 40000 times", concat({{"./morbex"}, Args(40000, "hello")})},
      {"40000 distinct addresses", concat({{"./morbex"}, distinctAddresses(40000)})},
  };
  for (const PeakCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome got = RunLaunched(c.Argv);
    ASSERT_EQ(got.Status, 0);
    std::size_t argumentBytes = 0;
    for (const std::string& arg : c.Argv) argumentBytes += arg.size() + 1;  // with its NUL
    const std::size_t reportBytes = got.Out.size() + got.Err.size();
    const std::size_t budget = 3 * (argumentBytes + reportBytes) + (std::size_t{4} << 20);
    EXPECT_LE(static_cast<std::size_t>(got.MaxRssKiB) * 1024, budget)
        << "peak " << got.MaxRssKiB << " KiB for " << argumentBytes << " argument bytes and "
        << reportBytes << " report bytes";
  }
}

// The least address space a run needs follows what it keeps resident, not
// the count of its arguments: under a limit of twice its peak resident set
// plus what an empty run needs to start, the run gives its whole result,
// for many tiny arguments and for many real addresses alike.
TEST(Morbex, AddressSpaceFollowsResidentMemory) {
  if (!memoryIsMeasurable()) GTEST_SKIP() << "address-space limits need a plain build";
  struct SpaceCase {
    std::string Name;
    Args Argv;
  };
  const std::vector<SpaceCase> cases = {
      {"100000 tiny arguments", concat({{"./morbex"}, undecodableArguments(100000)})},
      {"40000 distinct addresses", concat({{"./morbex"}, distinctAddresses(40000)})},
      {"40000 addresses and tiny arguments",
       concat({{"./morbex"}, undecodableArguments(20000), distinctAddresses(20000)})},
  };
  const rlim_t fixed = startingLimit({"./morbex"});
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome whole = RunLaunched(c.Argv);
    ASSERT_EQ(whole.Status, 0);
    ASSERT_GT(whole.MaxRssKiB, 0);
    const rlim_t limit = 2 * static_cast<rlim_t>(whole.MaxRssKiB) * 1024 + fixed;
    SCOPED_TRACE("limit " + std::to_string(limit) + ", peak " + std::to_string(whole.MaxRssKiB) +
                 " KiB");
    const Outcome got = RunLaunched(c.Argv, limit);
    EXPECT_EQ(got.Status, 0) << got.Err.substr(got.Err.size() -
                                               std::min<std::size_t>(200, got.Err.size()));
    EXPECT_TRUE(got == whole) << "the run differs under the limit";
  }
}

// A limit of data (RLIMIT_DATA) counts every thread's stack and the
// memory of its malloc heap, which a limit of address space reserves but
// the resident set does not show. Under each of a series of data limits,
// from below the least under which the serial run (on one CPU) succeeds,
// the run on all CPUs gives what the serial run gives under the same
// limit: the whole result wherever the serial run gives it, else the
// out-of-memory end.
TEST(Morbex, DataLimitAsSerial) {
  if (!memoryIsMeasurable()) GTEST_SKIP() << "data limits need a plain build";
  using morbex::test::Limited;
  Args repeated = distinctAddresses(10000);
  for (std::size_t i = 0; i < 20000; ++i) repeated.push_back(repeated[i * 7 % 10000]);
  struct DataCase {
    std::string Name;
    Args Argv;
  };
  const std::vector<DataCase> cases = {
      {"30000 distinct addresses", concat({{"./morbex"}, distinctAddresses(30000)})},
      {"addresses, repeats and error lines",
       concat({{"./morbex"}, undecodableArguments(4000), repeated})},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome whole = RunPiped(c.Argv);
    ASSERT_EQ(whole.Status, 0);
    // The least limit, to 256 KiB, under which the serial run succeeds.
    rlim_t fails = 0;
    rlim_t works = rlim_t{1} << 30;
    ASSERT_EQ(RunLaunched(c.Argv, works, Limited::DataOnOneCpu), whole);
    while (works - fails > (256 << 10)) {
      const rlim_t mid = fails + (works - fails) / 2;
      (RunLaunched(c.Argv, mid, Limited::DataOnOneCpu) == whole ? works : fails) = mid;
    }
    // Close around the least limit, then in larger steps up to where the
    // threads of the earlier command ran out.
    std::vector<rlim_t> limits;
    for (int k = -2; k < 6; ++k) limits.push_back(works + k * (rlim_t{256} << 10));
    for (rlim_t mib = 4; mib <= 96; mib += 4) limits.push_back(works + (mib << 20));
    for (const rlim_t limit : limits) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", serial from " + std::to_string(works));
      const Outcome serial = RunLaunched(c.Argv, limit, Limited::DataOnOneCpu);
      const Outcome got = RunLaunched(c.Argv, limit, Limited::Data);
      if (serial == whole) {
        EXPECT_TRUE(got == whole) << "status " << got.Status << ", "
                                  << got.Err.substr(got.Err.size() -
                                                    std::min<std::size_t>(200, got.Err.size()));
      } else {
        EXPECT_EQ(got.Status, 1);
        EXPECT_EQ(got.Out, "");
        EXPECT_TRUE(got.Err.ends_with(outOfMemory)) << got.Err.substr(0, 200);
      }
    }
  }
}

// An empty file, or a shared library that defines none of the symbols
// needed, found first on the library path under the name of a library the
// command uses. Linked statically, the command does not load it and runs
// as ever. Linked dynamically, the dynamic loader ends the start with
// status 127 and its message before any output: every symbol is bound at
// start, so no run stops half-way. Never the abort of a half-done run.
TEST(Morbex, BrokenSharedLibrary) {
  // valgrind loads the binary itself: neither the loader's listing nor its
  // refusal to start can be seen through it.
  if (UnderValgrind()) GTEST_SKIP() << "the dynamic loader's part needs a plain run";
  struct LibraryCase {
    std::string Library;
    bool Empty;  // or the wrong library
  };
  const std::vector<LibraryCase> cases = {
      {"libnettle.so.8", true},
      {"libutf8proc.so.2", true},
      {"libnettle.so.8", false},
      {"libutf8proc.so.2", false},
  };
  // An error line goes out before the first use of each library.
  const Args args = {"./morbex", "hello", ecashText, "\u00e9t\u00e9", legacyText};
  const Outcome whole = RunPiped(args);
  // What the dynamic loader loads for the binary: the libraries it lists.
  const Outcome loaded = RunPiped(args, {"LD_TRACE_LOADED_OBJECTS=1"});
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("morbex-libs-" + std::to_string(::getpid()));
  for (const LibraryCase& c : cases) {
    SCOPED_TRACE(c.Library + (c.Empty ? ", empty" : ", wrong"));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    if (c.Empty) {
      std::ofstream(directory / c.Library).close();
    } else {
      std::filesystem::copy_file(MORBEX_WRONG_LIBRARY, directory / c.Library);
    }
    const Outcome got = RunPiped(args, {"LD_LIBRARY_PATH=" + directory.string()});
    if (loaded.Out.find(c.Library) == std::string::npos) {
      EXPECT_EQ(got, whole) << "status " << got.Status << ", stderr " << got.Err;
      continue;
    }
    EXPECT_EQ(got.Status, 127);
    EXPECT_EQ(got.Out, "");
    EXPECT_NE(got.Err, "");
    EXPECT_EQ(got.Err.find("unable to"), std::string::npos) << "the run had begun: " << got.Err;
    if (c.Empty) {
      EXPECT_NE(got.Err.find(c.Library), std::string::npos) << got.Err;
    }
  }
  std::filesystem::remove_all(directory);
}

}  // namespace
