// The run: the arguments sorted by key first, which the report's order
// needs anyway, so that repeats meet side by side; then each key decoded
// and converted once, in key order, and its member written straight into
// the report's memory. Nothing is kept of an address but its text in the
// report. The report lies in pieces, blocks handed out as the writing
// goes, and goes out by one gathering write once it is whole; the error
// lines, gathered with their arguments' places, go out before it, in
// argument order. With threads, each sorts a contiguous slice of the
// arguments, and each writes the members of a range of keys, merged from
// every slice; the output does not depend on how many there are.
//
// The pieces: order (the sort and the merge), member_writer (the members
// and error lines), threads (the scheduling), delivery (the writes).
#include "morbex/cmd/morbex/run.hpp"

#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "morbex/cmd/morbex/delivery.hpp"
#include "morbex/cmd/morbex/limits.hpp"
#include "morbex/cmd/morbex/member_writer.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/cmd/morbex/options.hpp"
#include "morbex/cmd/morbex/order.hpp"
#include "morbex/cmd/morbex/output.hpp"
#include "morbex/cmd/morbex/threads.hpp"

namespace morbex::cmd {

namespace internal {

namespace {

// A threaded run writes the report by this many key ranges per thread,
// each to whichever thread is free, so that a thread the machine holds up
// delays the others by one range at most. The last ranges taken end up to
// a range's time after the first thread runs out of them: eight ranges a
// thread took 20,000 and 50,000 addresses on 15 CPUs 2% to 4% less time
// than four, sixteen no less than eight.
constexpr std::size_t rangesPerThread = 8;

// The work of one run, step by step: the arguments cut into contiguous
// slices, each sorted on its own; the keys cut into ranges, each merged
// from every slice and written on its own. A failed allocation in a step
// marks the run failed, and the later steps do nothing.
class Batch {
 public:
  Batch(std::span<const std::string_view> args, std::size_t threads)
      : args_(args),
        order_(args),
        memory_(memoryEstimate(args, threads), threads > 1),
        sorted_(threads, threads == 1 ? 1 : rangesPerThread * threads),
        pieces_(sorted_.Ranges()) {
    writers_.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) writers_.emplace_back(memory_, threads);
    // Made by this thread, the report's memory comes from the C library's
    // main heap, where what a failed threaded run leaves serves the serial
    // run after it; made by one of the threads, it would stay in the heap
    // of that thread.
    if (threads > 1) memory_.MakeFirstRegion();
  }

  [[nodiscard]] std::size_t Slices() const { return sorted_.Slices(); }
  [[nodiscard]] std::size_t Ranges() const { return sorted_.Ranges(); }

  // Slice s sorted. Its memory is taken here, so that with threads, the
  // threads fault it in.
  void Sort(std::size_t s) {
    guard([&] {
      const std::size_t size = sorted_.First(s + 1, args_.size()) - sorted_.First(s, args_.size());
      const bool serial = Slices() == 1;
      char* const room = memory_.Take(size * sortRoomPerArg(serial));
      sorted_.Sort(s, args_, order_, room, serial ? room + size * sizeof(SortKey) : nullptr);
    });
  }

  void Cut() noexcept {
    guard([&] { sorted_.Cut(order_); });
  }

  // The members of range r, by writer w.
  void Write(std::size_t r, std::size_t w) {
    guard([&] { writers_[w].Write(sorted_, r, order_, pieces_[r]); });
  }

  void RunSerial() {
    for (std::size_t s = 0; s < Slices(); ++s) Sort(s);
    Cut();
    for (std::size_t r = 0; r < Ranges(); ++r) Write(r, 0);
  }

  // The error lines in argument order, then the report; the exit status.
  // Throws std::bad_alloc, before anything is written, when memory ran
  // out.
  [[nodiscard]] int Deliver(int outFd, int errFd) {
    if (failed_.load()) throw std::bad_alloc();
    return deliver(writers_, pieces_, outFd, errFd);
  }

 private:
  template <typename Step>
  void guard(const Step& step) noexcept {
    if (failed_.load(std::memory_order_relaxed)) return;
    try {
      step();
    } catch (const std::bad_alloc&) {
      failed_.store(true);
    }
  }

  std::span<const std::string_view> args_;
  KeyOrder order_;
  RunMemory memory_;
  SortedSlices sorted_;
  std::vector<std::vector<iovec>> pieces_;
  std::vector<MemberWriter> writers_;
  std::atomic<bool> failed_{false};
};

// The run on `threads` threads; nothing when memory ran out, which leaves
// nothing written and all the run's memory given back.
std::optional<int> runThreadedOnce(std::span<const std::string_view> addresses, std::size_t threads,
                                   int outFd, int errFd) {
  try {
    Batch batch(addresses, threads);
    runThreaded(batch, threads);
    return batch.Deliver(outFd, errFd);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

int run(std::span<const std::string_view> argv, int outFd, int errFd, std::size_t threads) {
  const Parsed parsed = parseOptions(argv, errFd);
  if (parsed.Exit) return *parsed.Exit;
  const auto addresses = argv.subspan(std::min(parsed.FirstAddress, argv.size()));
  // A sort record holds an argument's index in 32 bits: more arguments
  // than that would take 64 GiB of argument vector alone.
  if (addresses.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();

  threads = std::clamp<std::size_t>(std::min(threads, addresses.size()), 1, 256);
  // Threads need more memory than the serial run: where they run out, the
  // serial run, which gives the same output, still may not.
  if (threads > 1) {
    if (const auto status = runThreadedOnce(addresses, threads, outFd, errFd)) return *status;
  }
  Batch batch(addresses, 1);
  batch.RunSerial();
  return batch.Deliver(outFd, errFd);
}

}  // namespace internal

int Run(std::span<const std::string_view> argv, int outFd, int errFd) {
  // Whatever allocation fails, the run ends with one line that says so
  // rather than with std::terminate. The report is written only once it is
  // whole, so none of it has gone out yet.
  try {
    return internal::run(argv, outFd, errFd,
                         internal::threadsFor(argv.subspan(argv.empty() ? 0 : 1)));
  } catch (const std::bad_alloc&) {
    (void)writeAll(errFd, outOfMemoryLine);
    return 1;
  }
}

}  // namespace morbex::cmd
