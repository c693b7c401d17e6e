// The run behind cmd::Run, with the number of threads it may use: the
// output is the same whatever that number, which the tests check by
// forcing several on the same arguments.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace morbex::cmd::internal {

/// cmd::Run with at most `threads` threads (0 and 1: the serial path):
/// each sorts a contiguous slice of the arguments, and each converts the
/// keys of a few ranges and writes their members. A thread that cannot be
/// created leaves its share to the others, this one among them; the output
/// is the same, and so it is when the threads run out of memory: the run
/// is then made again on this thread alone. No thread outlives the call.
[[nodiscard]] int run(std::span<const std::string_view> argv, int outFd, int errFd,
                      std::size_t threads);

}  // namespace morbex::cmd::internal
