// Starting the morbex binary from a test program, as a shell would, with
// its streams on pipes or files: the harness of the end-to-end tests.
// MORBEX_BINARY and MORBEX_LAUNCH (tests/support/launch.c) are the paths of
// the two programs, and MORBEX_EMULATOR the emulator that a cross build runs
// them through; tests/CMakeLists.txt defines them for the end-to-end tests,
// the only test program that starts processes.
#pragma once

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
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/support.hpp"

extern char** environ;

namespace morbex::test {

using Args = std::vector<std::string>;

// The exit status, or minus the signal that ended the process.
inline int WaitFor(pid_t pid) {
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

// The emulator of a cross build (CMAKE_CROSSCOMPILING_EMULATOR: its path,
// then its options), empty in a native build. The binary is started
// through it, as CTest starts the test programs.
inline const Args& Emulator() {
  static const Args words{MORBEX_EMULATOR};
  return words;
}

// The program name most cases pass; the binary is then started by that
// relative path from its own directory, so that a wrapper that replaces the
// program name by the path it started (valgrind) leaves it unchanged.
constexpr std::string_view UsualProgram = "./morbex";

// Under valgrind (MORBEX_E2E_VALGRIND set) every run of the binary is
// checked too, but the program it starts always sees the path as its name:
// the cases with another name are left out there.
inline bool UnderValgrind() { return std::getenv("MORBEX_E2E_VALGRIND") != nullptr; }

// An emulator, like valgrind, gives the program it starts the path it was
// given as its name: there, too, the cases with another name are left out.
inline bool NameIsPath() { return UnderValgrind() || !Emulator().empty(); }

// The limits the launcher sets: of address space (RLIMIT_AS), of data
// (RLIMIT_DATA), or of data on one CPU, where the run is serial.
enum class Limited { AddressSpace, Data, DataOnOneCpu };

// A run through the launcher (tests/support/launch.c): under a limit of
// `Limit` bytes (0 for none), with the way it ended and its peak memory
// written to `ReportFd`.
struct Launch {
  int ReportFd = -1;
  rlim_t Limit = 0;
  Limited Kind = Limited::AddressSpace;
};

// The descriptor the launcher writes its report to.
constexpr int LaunchReportFd = 3;

// The launcher's name of a kind of limit.
inline std::string launchKind(Limited kind) {
  switch (kind) {
    case Limited::AddressSpace: return "as";
    case Limited::Data: return "data";
    case Limited::DataOnOneCpu: return "data1";
  }
  return "";
}

// Starts the binary with `args` as its whole argument vector (the program
// name first), standard input on /dev/null and standard output and error on
// the given descriptors; -1 closes that stream. The broken-pipe signal gets
// its default action whatever this process does with it. With `launch` the
// launcher starts the binary. `extraEnv` is added to the environment. Under
// an emulator the binary is started through it, by its path, and the
// launcher is not used: the limits it sets and the peak it reads would be
// the emulator's.
inline pid_t Start(const Args& args, int outFd, int errFd, const Launch* launch = nullptr,
                   const std::vector<std::string>& extraEnv = {}) {
  const std::string binary = MORBEX_BINARY;
  const std::string directory = binary.substr(0, binary.rfind('/') + 1);
  const bool usual = !args.empty() && args[0] == UsualProgram &&
                     binary.substr(directory.size()) == UsualProgram.substr(2);
  const char* path = usual ? UsualProgram.data() : MORBEX_BINARY;
  const Args& emulator = Emulator();
  if (!emulator.empty() && launch != nullptr) {
    ADD_FAILURE() << "the launcher does not run under an emulator";
    return -1;
  }

  Args front;
  if (launch != nullptr) {
    front = {MORBEX_LAUNCH, std::to_string(LaunchReportFd), launchKind(launch->Kind),
             std::to_string(launch->Limit), path};
  } else if (!emulator.empty()) {
    front = emulator;
    front.emplace_back(path);
  }
  // The emulator's own words and the path stand for the program name.
  const std::size_t first = emulator.empty() ? 0 : 1;
  std::vector<char*> argv;
  for (const std::string& arg : front) argv.push_back(const_cast<char*>(arg.c_str()));
  for (std::size_t i = first; i < args.size(); ++i) {
    argv.push_back(const_cast<char*>(args[i].c_str()));
  }
  argv.push_back(nullptr);
  // An added variable replaces one of the same name: the dynamic loader
  // and getenv would not agree on which of two counts.
  std::vector<char*> envp;
  for (const std::string& entry : extraEnv) envp.push_back(const_cast<char*>(entry.c_str()));
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name(*entry, std::strcspn(*entry, "="));
    if (std::ranges::none_of(extraEnv, [&](const std::string& added) {
          return added.starts_with(name) && added.size() > name.size() && added[name.size()] == '=';
        })) {
      envp.push_back(*entry);
    }
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (usual) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  for (const auto& [from, to] : {std::pair{outFd, 1}, std::pair{errFd, 2}}) {
    if (from < 0) {
      posix_spawn_file_actions_addclose(&actions, to);
    } else {
      posix_spawn_file_actions_adddup2(&actions, from, to);
    }
  }
  if (launch != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, launch->ReportFd, LaunchReportFd);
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
  const char* program = launch != nullptr ? MORBEX_LAUNCH : path;
  if (!emulator.empty()) program = emulator[0].c_str();
  const int rc = ::posix_spawn(&pid, program, &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "posix_spawn: " << std::strerror(rc);
  return rc == 0 ? pid : -1;
}

struct Pipe {
  int Read = -1;
  int Write = -1;
};

inline Pipe MakePipe() {
  std::array<int, 2> fds{-1, -1};
  EXPECT_EQ(::pipe2(fds.data(), O_CLOEXEC), 0) << std::strerror(errno);
  return {fds[0], fds[1]};
}

// Reads every descriptor to its end, whichever has data first, so that a
// child that fills one pipe never waits for a reader busy with the other.
// `chunk` bytes at most per read, and `pause` between reads: a slow reader.
inline std::vector<std::string> Drain(const std::vector<int>& fds, std::size_t chunk = 65536,
                                      std::chrono::microseconds pause = {}) {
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
        std::this_thread::sleep_for(pause);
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
  long MaxRssKiB = -1;  // the peak resident set, from a run through the launcher

  // Two runs that wrote the same bytes and ended alike, whatever their peaks.
  bool operator==(const Outcome& other) const {
    return Out == other.Out && Err == other.Err && Status == other.Status;
  }
};

// Runs the binary with both streams on pipes of their own.
inline Outcome RunPiped(const Args& args, const std::vector<std::string>& extraEnv = {}) {
  const Pipe out = MakePipe();
  const Pipe err = MakePipe();
  const pid_t pid = Start(args, out.Write, err.Write, nullptr, extraEnv);
  ::close(out.Write);
  ::close(err.Write);
  Outcome outcome;
  const auto texts = Drain({out.Read, err.Read});
  ::close(out.Read);
  ::close(err.Read);
  outcome.Out = texts[0];
  outcome.Err = texts[1];
  if (pid > 0) outcome.Status = WaitFor(pid);
  return outcome;
}

// Runs the binary with both streams on one descriptor of one file; gives
// the file's contents as `Out`.
inline Outcome RunShared(const Args& args) {
  const morbex::test::MemoryFile file("morbex-output");
  const pid_t pid = Start(args, file.Fd(), file.Fd());
  Outcome outcome;
  if (pid > 0) outcome.Status = WaitFor(pid);
  outcome.Out = file.Read();
  return outcome;
}

// Runs the binary through the launcher, both streams on pipes of their
// own, under a limit of `limit` bytes (0 for none), of address space
// unless `kind` says otherwise.
inline Outcome RunLaunched(const Args& args, rlim_t limit = 0,
                           Limited kind = Limited::AddressSpace) {
  const Pipe out = MakePipe();
  const Pipe err = MakePipe();
  const Pipe report = MakePipe();
  const Launch launch{report.Write, limit, kind};
  const pid_t pid = Start(args, out.Write, err.Write, &launch);
  for (const int fd : {out.Write, err.Write, report.Write}) ::close(fd);
  const auto texts = Drain({out.Read, err.Read, report.Read});
  for (const int fd : {out.Read, err.Read, report.Read}) ::close(fd);
  Outcome outcome{texts[0], texts[1]};
  if (pid <= 0) return outcome;
  EXPECT_EQ(WaitFor(pid), 0) << "the launcher failed: " << texts[1];
  std::istringstream line(texts[2]);
  std::string how;
  int value = 0;
  line >> how >> value >> outcome.MaxRssKiB;
  EXPECT_TRUE(line && (how == "exit" || how == "signal")) << "launcher report: " << texts[2];
  outcome.Status = how == "exit" ? value : -value;
  return outcome;
}

}  // namespace morbex::test
