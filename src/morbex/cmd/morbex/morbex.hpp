// The morbex command, callable in-process: by main, the tests, the fuzz
// targets and the benchmarks. The command's code is not part of the
// library; none of it is installed.
#pragma once

#include <span>
#include <string_view>

namespace morbex::cmd {

/// Runs the command on `argv` (the program name first, as in main) and
/// writes the report to `outFd` and error lines and the usage text to
/// `errFd`. Returns the exit status: 0 after a run or a help request, 1 when
/// the report could not be written or memory ran out (then the last line on
/// `errFd` is "morbex: out of memory" and nothing went to `outFd`), 2 after
/// an option error.
///
/// Thread-safe: it keeps no state between calls and touches nothing but
/// `argv` (only read, during the call) and the two descriptors, so runs on
/// other threads with other descriptors do not meet. A large batch is
/// converted on threads of its own, one per CPU the process may run on at
/// most, where the memory limits (RLIMIT_AS, RLIMIT_DATA, the cgroups'
/// memory limits) leave room for them; they all end before it returns, and
/// the output is the same, memory limits or not.
[[nodiscard]] int Run(std::span<const std::string_view> argv, int outFd, int errFd);

}  // namespace morbex::cmd
