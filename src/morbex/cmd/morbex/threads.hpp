// The thread scheduling of a threaded run: how many threads a run takes,
// the threads themselves on small stacks of their own, and the steps of a
// run handed out to whichever thread asks next.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>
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
  /// share. A thread that cannot be made is not there, nor those it would
  /// have made; the others run as usual. `work` must outlive the threads
  /// and let no exception out.
  template <typename Work>
  void Start(std::size_t count, const Work& work) {
    start(
        count, [](const void* w, std::size_t t) { (*static_cast<const Work*>(w))(t); }, &work);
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

  void start(std::size_t count, Entry entry, const void* work);
  // Starts the threads after `first` up to `end`, halving the range at
  // each making: the first thread of the upper half takes that half.
  void startShare(std::size_t first, std::size_t end);
  void make(std::size_t index, std::size_t end);
  static void* main(void* thread);

  Entry run_ = nullptr;
  const void* work_ = nullptr;
  std::vector<Thread> threads_;
};

/// The steps of `steps` on `threads` threads, this one among them: Sort(s)
/// for each slice, Cut(), then Write(r, t) for each range, by thread t.
/// Each step hands its slices or ranges out one at a time to whichever
/// thread asks next. Cut runs on the thread that sorts the last slice, as
/// soon as it is sorted: a thread made late, when the slices are all taken,
/// goes straight to the writing instead of holding the others up. A thread
/// that cannot be made leaves its share to the others, and to this one,
/// which does all when none could be made, so the output is the same.
/// Every thread has ended when it returns.
template <typename Steps>
void runThreaded(Steps& steps, std::size_t threads) {
  std::atomic<std::size_t> nextSlice{0};
  std::atomic<std::size_t> sorted{0};
  std::atomic<bool> cut{false};
  std::atomic<std::size_t> nextRange{0};
  const auto share = [](std::atomic<std::size_t>& next, std::size_t count, const auto& part) {
    for (std::size_t t = next.fetch_add(1, std::memory_order_relaxed); t < count;
         t = next.fetch_add(1, std::memory_order_relaxed)) {
      part(t);
    }
  };
  // A thread ends once no range is left to take; the joins wait for the
  // writing of all.
  const auto work = [&](std::size_t thread) {
    const std::size_t slices = steps.Slices();
    share(nextSlice, slices, [&](std::size_t s) {
      steps.Sort(s);
      // The sorts of all slices happen before the cut, which happens
      // before any writing.
      if (sorted.fetch_add(1, std::memory_order_acq_rel) + 1 == slices) {
        steps.Cut();
        cut.store(true, std::memory_order_release);
        cut.notify_all();
      }
    });
    cut.wait(false, std::memory_order_acquire);
    share(nextRange, steps.Ranges(), [&](std::size_t r) { steps.Write(r, thread); });
  };
  Helpers helpers;
  helpers.Start(threads, work);
  work(0);
}

}  // namespace morbex::cmd::internal
