// The thread scheduling of a threaded run: how many threads a run takes,
// the threads themselves on small stacks of their own, and the steps of a
// run handed out to whichever thread asks next.
#pragma once

#include <pthread.h>

#include <atomic>
#include <barrier>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace morbex::cmd::internal {

/// The threads a run of `addresses` uses: one (the serial path) below the
/// batch size where threads pay, which follows the CPUs of the process's
/// affinity mask, as nproc counts them (1,536 arguments on three CPUs,
/// 1,024 on more, never on two or one); otherwise one per CPU, none beyond
/// one per 256 arguments. One under a limit of address space
/// (RLIMIT_AS), and one when a limit of data (RLIMIT_DATA) or a cgroup's
/// memory limit leaves less room than the threaded run could need
/// (threadsHaveRoom): then the serial run, which needs less, succeeds
/// wherever it can.
[[nodiscard]] std::size_t threadsFor(std::span<const std::string_view> addresses);

/// Threads made for one run, each on a stack of its own that is mapped for
/// it and unmapped once it is joined: small, since the work of a thread
/// is shallow, and not kept by the C library for later threads, so that a
/// run under a memory limit gives back all it took. Joins them all when it
/// ends.
class Helpers {
 public:
  Helpers() = default;
  ~Helpers();
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;
  Helpers(Helpers&&) = delete;
  Helpers& operator=(Helpers&&) = delete;

  /// Threads 1 to `count` - 1, thread t running work(t) as soon as it
  /// exists, as many as can be made; gives the count of threads made, the
  /// calling one included. `work` must outlive them and let no exception
  /// out.
  template <typename Work>
  std::size_t Start(std::size_t count, const Work& work) {
    return start(
        count, [](const void* w, std::size_t t) { (*static_cast<const Work*>(w))(t); }, &work);
  }

 private:
  using Entry = void (*)(const void*, std::size_t);
  struct Thread {
    pthread_t Id;
    char* Mapping;
    std::size_t Size;
    Entry Run;
    const void* Work;
    std::size_t Index;
  };

  std::size_t start(std::size_t count, Entry entry, const void* work);
  static void* main(void* thread);

  std::vector<Thread> threads_;
};

/// The steps of `steps` on `threads` threads, this one among them: Sort(s)
/// for each slice, Cut(), then Write(r, t) for each range, by thread t.
/// Each step hands its slices or ranges out one at a time to whichever
/// thread asks next; the step between runs on one thread. A thread that
/// cannot be made leaves its share to the others, and to this one, which
/// does all when none could be made, so the output is the same. Every
/// thread has ended when it returns.
template <typename Steps>
void runThreaded(Steps& steps, std::size_t threads) {
  // The next slice or range of the step under way for the next thread that
  // asks; the step between resets it.
  std::atomic<std::size_t> next{0};
  bool cut = false;
  std::barrier sync(static_cast<std::ptrdiff_t>(threads), [&steps, &next, &cut]() noexcept {
    if (!std::exchange(cut, true)) steps.Cut();
    next.store(0, std::memory_order_relaxed);
  });
  const auto share = [&next](std::size_t count, const auto& part) {
    for (std::size_t t = next.fetch_add(1, std::memory_order_relaxed); t < count;
         t = next.fetch_add(1, std::memory_order_relaxed)) {
      part(t);
    }
  };
  // The threads end together once all is written: a thread that ends
  // gives its stack back to the system, which stops the other CPUs of the
  // process to drop the pages from their caches of the mappings.
  const auto work = [&](std::size_t thread) {
    share(steps.Slices(), [&](std::size_t s) { steps.Sort(s); });
    sync.arrive_and_wait();
    share(steps.Ranges(), [&](std::size_t r) { steps.Write(r, thread); });
    sync.arrive_and_wait();
  };
  Helpers helpers;
  const std::size_t made = helpers.Start(threads, work);
  for (std::size_t t = made; t < threads; ++t) sync.arrive_and_drop();
  work(0);
}

}  // namespace morbex::cmd::internal
