#include "morbex/cmd/morbex/threads.hpp"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

#include "morbex/cmd/morbex/limits.hpp"

namespace morbex::cmd::internal {

namespace {

// Threads pay from this many arguments on, with at least this many each:
// measured whole-process on 15 CPUs (bench/README.md), 500 addresses take
// 6% less time on two threads than on one, 1,000 9% less on three, 1,500
// 18% less on five, 2,048 23% less on eight; from 4,000 on, a thread per
// CPU takes a third less time than one.
constexpr std::size_t threadedFrom = 1024;
constexpr std::size_t argumentsPerThread = 256;

// The fewest arguments from which threads pay on `cpus` CPUs, measured
// whole-process against the same binary kept to one thread, each pinned to
// the same CPUs in interleaved rounds. On two CPUs they never did (medians
// 12% slower at 1,024 addresses, 8% at 2,850, 4% from 8,000 to 50,000):
// the second thread's sort, merge and page faults cost what it saves. On
// three, 1,024 addresses were 2% slower, 1,536 11% faster; on four, 1,024
// 3% faster.
constexpr std::size_t threadedFromOn(std::size_t cpus) {
  if (cpus < 3) return std::numeric_limits<std::size_t>::max();
  return cpus == 3 ? 1536 : threadedFrom;
}
static_assert(threadedFromOn(2) > threadedFromOn(3) && threadedFromOn(3) > threadedFromOn(4) &&
              threadedFromOn(4) == threadedFromOn(64));

// A thread's stack. Its work is shallow: the sort, the merge and the
// conversion of one address at a time, which all run on stacks of 32 KiB
// (measured with Base58 texts at the longest bound), so this leaves eight
// times that. The sanitizers' frames are several times larger. Below it,
// a page that no access may reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t stackSize = std::size_t{4} << 20;
#else
constexpr std::size_t stackSize = std::size_t{256} << 10;
#endif

}  // namespace

std::size_t threadsFor(std::span<const std::string_view> addresses) {
  if (addresses.size() < threadedFrom) return 1;
  // Under a limit of address space the run stays serial: each thread's
  // malloc heap reserves 64 MiB of it, room that follows the count of CPUs
  // rather than the work, and that the C library keeps mapped for later
  // threads once they end.
  rlimit space{};
  if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY) return 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const auto cpus = static_cast<std::size_t>(CPU_COUNT(&set));
  if (addresses.size() < threadedFromOn(cpus)) return 1;
  const std::size_t threads =
      std::clamp<std::size_t>(std::min(cpus, addresses.size() / argumentsPerThread), 1, 64);
  return threadsHaveRoom(addresses, threads, stackSize) ? threads : 1;
}

Helpers::~Helpers() {
  for (const Thread& t : threads_) {
    if (!t.Made) continue;
    (void)::pthread_join(t.Id, nullptr);
    (void)::munmap(t.Mapping, t.Size);
  }
}

void* Helpers::main(void* thread) {
  auto* const t = static_cast<Thread*>(thread);
  Helpers& owner = *t->Owner;
  owner.startShare(t->Index, t->End);
  owner.run_(owner.work_, t->Index);
  return nullptr;
}

void Helpers::start(std::size_t count, Entry entry, const void* work) {
  run_ = entry;
  work_ = work;
  // The slots stay where they are while the threads write and read them.
  try {
    threads_.resize(count);
  } catch (const std::bad_alloc&) {
    return;
  }
  startShare(0, count);
}

void Helpers::startShare(std::size_t first, std::size_t end) {
  while (end - first > 1) {
    const std::size_t half = first + (end - first + 1) / 2;
    make(half, end);
    end = half;
  }
}

void Helpers::make(std::size_t index, std::size_t end) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = page + stackSize;
  // Mapped without access and then opened above the guard page, so that a
  // limit of data counts the stack alone.
  void* const mapping =
      ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return;
  char* const stack = static_cast<char*>(mapping) + page;
  Thread& t = threads_[index];
  t = Thread{this, index, end, {}, static_cast<char*>(mapping), size, false};
  pthread_attr_t attr;
  bool made =
      ::mprotect(stack, stackSize, PROT_READ | PROT_WRITE) == 0 && ::pthread_attr_init(&attr) == 0;
  if (made) {
    made = ::pthread_attr_setstack(&attr, stack, stackSize) == 0 &&
           ::pthread_create(&t.Id, &attr, &Helpers::main, &t) == 0;
    (void)::pthread_attr_destroy(&attr);
  }
  if (!made) {
    (void)::munmap(mapping, size);
    return;
  }
  t.Made = true;
}

}  // namespace morbex::cmd::internal
