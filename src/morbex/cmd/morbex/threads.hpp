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

  /// Threads 1 to `count` - 1, made as a tree: each thread made starts
  /// its share of the later ones before it runs work(t), so that the
  /// makings, a few tens of microseconds each, overlap instead of queueing
  /// on this thread. Gives back once this thread has started its own
  /// share. A share that cannot be made (its first thread, and so the
  /// threads that one would have made) is given to missing(n), n the
  /// threads in it, on the thread that tried, before that thread's work;
  /// the others run as usual. `work` and `missing` must outlive the
  /// threads and let no exception out.
  template <typename Work, typename Missing>
  void Start(std::size_t count, const Work& work, const Missing& missing) {
    start(
        count, [](const void* w, std::size_t t) { (*static_cast<const Work*>(w))(t); }, &work,
        [](const void* m, std::size_t n) { (*static_cast<const Missing*>(m))(n); }, &missing);
  }

 private:
  using Entry = void (*)(const void*, std::size_t);
  // Thread Index starts threads Index + 1 to End - 1. The slot of a thread
  // is written by the thread that makes it, before that one's work, and
  // read by the destructor after the work of all.
  struct Thread {
    Helpers* Owner;
    std::size_t Index;
    std::size_t End;
    pthread_t Id;
    char* Mapping;
    std::size_t Size;
    bool Made;
  };

  void start(std::size_t count, Entry entry, const void* work, Entry missing,
             const void* missingWork);
  // Starts the threads after `first` up to `end`, halving the range at
  // each making: the first thread of the upper half takes that half.
  void startShare(std::size_t first, std::size_t end);
  [[nodiscard]] bool make(std::size_t index, std::size_t end);
  static void* main(void* thread);

  Entry run_ = nullptr;
  const void* work_ = nullptr;
  Entry missing_ = nullptr;
  const void* missingWork_ = nullptr;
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
  // A thread that could not be made leaves the barrier before the one
  // that tried arrives, so within the first step.
  const auto missing = [&sync](std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) sync.arrive_and_drop();
  };
  Helpers helpers;
  helpers.Start(threads, work, missing);
  work(0);
}

}  // namespace morbex::cmd::internal
