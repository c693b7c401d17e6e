// The morbex command, callable in-process.
#pragma once

#include <span>
#include <string_view>

#include "morbex/export.hpp"

namespace morbex::cmd {

/// Runs the command on `argv` (the program name first, as in main) and
/// writes the report to `outFd` and error lines and the usage text to
/// `errFd`. Returns the exit status: 0 after a run or a help request, 1 when
/// the report could not be written or memory ran out (then the last line on
/// `errFd` is "morbex: out of memory" and nothing went to `outFd`), 2 after
/// an option error.
[[nodiscard]] MORBEX_API int Run(std::span<const std::string_view> argv, int outFd, int errFd);

}  // namespace morbex::cmd
