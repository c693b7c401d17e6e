// End-to-end tests: the real morbex binary is started with chosen argument
// vectors, and its standard output, standard error and exit status are
// compared byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/legacy/legacy.hpp"

extern char** environ;

namespace {

using Args = std::vector<std::string>;

// The exit status, or minus the signal that ended the process.
int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return -1000;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1000;
}

// The program name most cases pass; the binary is then started by that
// relative path from its own directory, so that a wrapper that replaces the
// program name by the path it started (valgrind) leaves it unchanged.
constexpr std::string_view usualProgram = "./morbex";

// Under valgrind (MORBEX_E2E_VALGRIND set) every run of the binary is
// checked too, but the program it starts always sees the path as its name:
// the cases with another name are left out there.
bool underValgrind() { return std::getenv("MORBEX_E2E_VALGRIND") != nullptr; }

// Starts the binary with `args` as its whole argument vector (the program
// name first), standard input on /dev/null and standard output and error on
// the given descriptors; -1 closes that stream. The broken-pipe signal gets
// its default action whatever this process does with it.
pid_t start(const Args& args, int outFd, int errFd) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string binary = MORBEX_BINARY;
  const std::string directory = binary.substr(0, binary.rfind('/') + 1);
  const bool usual = !args.empty() && args[0] == usualProgram &&
                     binary.substr(directory.size()) == usualProgram.substr(2);
  if (usual) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  for (const auto& [from, to] : {std::pair{outFd, 1}, std::pair{errFd, 2}}) {
    if (from < 0) {
      posix_spawn_file_actions_addclose(&actions, to);
    } else {
      posix_spawn_file_actions_adddup2(&actions, from, to);
    }
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const char* path = usual ? usualProgram.data() : MORBEX_BINARY;
  const int rc = ::posix_spawn(&pid, path, &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "posix_spawn: " << std::strerror(rc);
  return rc == 0 ? pid : -1;
}

struct Pipe {
  int Read = -1;
  int Write = -1;
};

Pipe makePipe() {
  std::array<int, 2> fds{-1, -1};
  EXPECT_EQ(::pipe2(fds.data(), O_CLOEXEC), 0) << std::strerror(errno);
  return {fds[0], fds[1]};
}

// Reads every descriptor to its end, whichever has data first, so that a
// child that fills one pipe never waits for a reader busy with the other.
// `chunk` bytes at most per read.
std::vector<std::string> drain(const std::vector<int>& fds, std::size_t chunk = 65536) {
  std::vector<std::string> texts(fds.size());
  std::vector<pollfd> polls;
  for (const int fd : fds) polls.push_back({fd, POLLIN, 0});
  std::string buffer(chunk, '\0');
  std::size_t open = fds.size();
  while (open > 0) {
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      break;
    }
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      const ssize_t n = ::read(polls[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        texts[i].append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        polls[i].fd = -1;
        --open;
      }
    }
  }
  return texts;
}

struct Outcome {
  std::string Out;
  std::string Err;
  int Status = -1000;
};

// Runs the binary with both streams on pipes of their own.
Outcome runPiped(const Args& args) {
  const Pipe out = makePipe();
  const Pipe err = makePipe();
  const pid_t pid = start(args, out.Write, err.Write);
  ::close(out.Write);
  ::close(err.Write);
  Outcome outcome;
  const auto texts = drain({out.Read, err.Read});
  ::close(out.Read);
  ::close(err.Read);
  outcome.Out = texts[0];
  outcome.Err = texts[1];
  if (pid > 0) outcome.Status = waitFor(pid);
  return outcome;
}

std::string readAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  ::lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return text;
}

// Runs the binary with both streams on one descriptor of one file; gives
// the file's contents as `Out`.
Outcome runShared(const Args& args) {
  const int fd = ::memfd_create("morbex-output", MFD_CLOEXEC);
  EXPECT_GE(fd, 0) << std::strerror(errno);
  const pid_t pid = start(args, fd, fd);
  Outcome outcome;
  if (pid > 0) outcome.Status = waitFor(pid);
  outcome.Out = readAll(fd);
  ::close(fd);
  return outcome;
}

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
    if (underValgrind() && c.Argv[0] != usualProgram) continue;
    if (c.OneFile) {
      const Outcome got = runShared(c.Argv);
      EXPECT_EQ(got.Out, c.Err + c.Out);
      EXPECT_EQ(got.Status, c.Status);
    } else {
      const Outcome got = runPiped(c.Argv);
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
      const Pipe out = makePipe();
      ::close(out.Read);
      outFd = out.Write;
    }
    const Pipe err = makePipe();
    const pid_t pid = start(c.Argv, outFd, err.Write);
    if (outFd >= 0) ::close(outFd);
    ::close(err.Write);
    const auto texts = drain({err.Read});
    ::close(err.Read);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(texts[0], c.Err);
    EXPECT_EQ(waitFor(pid), c.Status);
  }
}

// Thousands of members: far more than a pipe holds, read in small pieces
// after the writer has had time to fill the pipe, and equal to the report
// the library makes of the same texts.
TEST(Morbex, LargeReportThroughAPipe) {
  constexpr std::array<std::uint8_t, 6> versions = {0, 5, 28, 40, 111, 196};
  Args args = {"./morbex"};
  for (std::uint32_t i = 0; i < 3000; ++i) {
    std::vector<std::uint8_t> payload(20, 0x5A);
    payload[0] = static_cast<std::uint8_t>(i >> 8);
    payload[1] = static_cast<std::uint8_t>(i);
    args.push_back(morbex::legacy::Encode({versions[i % versions.size()], payload}).value());
  }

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

  const Pipe out = makePipe();
  const Pipe err = makePipe();
  const int pipeSize = ::fcntl(out.Read, F_GETPIPE_SZ);
  ASSERT_GT(want.size(), static_cast<std::size_t>(pipeSize));
  const pid_t pid = start(args, out.Write, err.Write);
  ::close(out.Write);
  ::close(err.Write);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto texts = drain({out.Read, err.Read}, 1000);
  ::close(out.Read);
  ::close(err.Read);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(waitFor(pid), 0);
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
    if (underValgrind() && args[0] != usualProgram) continue;
    const Outcome binary = runPiped(args);
    const int outFd = ::memfd_create("morbex-out", MFD_CLOEXEC);
    const int errFd = ::memfd_create("morbex-err", MFD_CLOEXEC);
    ASSERT_GE(outFd, 0);
    ASSERT_GE(errFd, 0);
    const std::vector<std::string_view> views(args.begin(), args.end());
    const int status = morbex::cmd::Run(views, outFd, errFd);
    EXPECT_EQ(readAll(outFd), binary.Out);
    EXPECT_EQ(readAll(errFd), binary.Err);
    EXPECT_EQ(status, binary.Status);
    ::close(outFd);
    ::close(errFd);
  }
}

}  // namespace
