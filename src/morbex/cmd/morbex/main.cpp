#include <malloc.h>
#include <unistd.h>

#include <climits>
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
  // The process ends right after its one run: what the run frees goes back
  // to the system at exit anyway. Blocks up to the largest that glibc
  // takes from its heap come from there, and the heap is never trimmed,
  // so that no unmapping (a TLB flush each) comes before the exit.
  (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, INT_MAX);
  try {
    // The vector's pages faulted in at once: about a dozen faults fewer for
    // the 2,800 arguments that xargs passes a run.
    std::vector<std::string_view> args;
    args.reserve(static_cast<std::size_t>(argc));
    morbex::cmd::internal::faultIn(args.data(), args.capacity() * sizeof(std::string_view));
    args.assign(argv, argv + argc);
    return morbex::cmd::Run(args, 1, errFd);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
}
