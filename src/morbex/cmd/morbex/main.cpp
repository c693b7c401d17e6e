#include <unistd.h>

#include <new>
#include <string_view>
#include <vector>

#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/cmd/morbex/output.hpp"

namespace {

constexpr int errFd = 2;

// Ends the run the way Run ends it when an allocation of its own fails:
// one line, status 1, no signal. Nothing is buffered, so _exit loses
// nothing; the report is written only once it is whole.
[[noreturn]] void outOfMemory() noexcept {
  (void)morbex::cmd::writeAll(errFd, morbex::cmd::outOfMemoryLine);
  ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string_view> args(argv, argv + argc);
    return morbex::cmd::Run(args, 1, errFd);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
}
