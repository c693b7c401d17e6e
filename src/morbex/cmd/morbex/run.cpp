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
#include "morbex/cmd/morbex/run.hpp"

#include <sched.h>
#include <sys/resource.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "morbex/address/internal.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/cmd/morbex/options.hpp"
#include "morbex/cmd/morbex/order.hpp"
#include "morbex/cmd/morbex/output.hpp"
#include "morbex/cmd/morbex/quote.hpp"

namespace morbex::cmd {

namespace internal {

namespace {

// Threads pay from this many arguments on, with at least this many each:
// measured whole-process on 15 CPUs (bench/README.md), 500 addresses take
// 6% less time on two threads than on one, 1,000 9% less on three, 1,500
// 18% less on five, 2,048 23% less on eight; from 4,000 on, a thread per
// CPU takes a third less time than one.
constexpr std::size_t threadedFrom = 1024;
constexpr std::size_t argumentsPerThread = 256;

// Threads pay from this many CPUs on: pinned to two CPUs, 20,000
// addresses take as long or less on two threads than on one (medians 2%
// less, means 8% less, over 50 interleaved rounds on a shared machine).
constexpr std::size_t fewestCpus = 2;

// A threaded run writes the report by this many key ranges per thread,
// each to whichever thread is free, so that a thread the machine holds up
// delays the others by one range at most.
constexpr std::size_t rangesPerThread = 4;

// The report is written into blocks of this size: large enough that the
// pieces of a report of megabytes go out in one gathering write, small
// enough that the part of each thread's last block left empty is little.
constexpr std::size_t blockSize = std::size_t{32} << 10;

// An estimate of the bytes of the forms of an address: at most this many
// per byte of its text and its terminating NUL (about 6.1 for a 20-byte
// hash, fewer for longer ones). Memory beyond the estimate comes in a
// further region, so the estimate needs not be a bound.
constexpr std::size_t formsPerTextByte = 7;

// No text shorter than this converts: the payloads CashAddr holds have 20
// bytes or more, so a legacy text decodes to at least 25 bytes, which take
// at least 25 symbols (a leading "1" stands for one byte, any other symbol
// for less), and a CashAddr text without its prefix has 42 symbols or
// more. Such arguments add nothing to the estimate of the report.
constexpr std::size_t shortestConverted = 25;

// The report's text after its closing brace: an empty line.
constexpr std::string_view reportEnd = "\n";

// The memory a run of `args` is expected to need: a sort record per
// argument, a member per argument that may convert, and a block per thread
// that its last member leaves partly empty.
std::size_t memoryEstimate(std::span<const std::string_view> args, std::size_t threads) {
  using common::internal::maxFormsSize;
  using common::internal::memberBound;
  std::size_t bytes = args.size() * sizeof(SortKey) + threads * blockSize;
  for (const std::string_view arg : args) {
    if (arg.size() < shortestConverted) continue;
    const std::size_t forms = std::min(maxFormsSize, formsPerTextByte * (arg.size() + 1));
    bytes += common::internal::memberSeparator.size() + memberBound(0, forms, false) + arg.size();
  }
  return bytes;
}

// A piece of constant text for a gathering write, which only reads it.
iovec pieceOf(std::string_view text) {
  return {const_cast<char*>(text.data()), text.size()};  // NOLINT(*-const-cast)
}

// An argument that failed: its error line, at `Offset` in the lines of
// the worker that wrote it.
struct Failure {
  std::size_t Offset;
  std::size_t Size;
  std::uint32_t Arg;
};

// What one thread writes: the members of the key ranges it takes, into
// blocks of the run's memory, and the error lines of their failing
// arguments. Its scratch memory is made before the threads start, so that
// they seldom allocate.
class Worker {
 public:
  Worker(RunMemory& memory, std::size_t slices) : memory_(&memory) {
    forms_.reserve(common::internal::maxFormsSize);
    runs_.reserve(slices);
    heap_.reserve(slices);
  }

  // The members of `runs`, which hold the keys of one range, sorted, in
  // key order: a key converted once, an accepted repeat left out, a failing
  // one given its line again at each of its arguments. Their text goes to
  // `pieces`.
  template <typename RunsOf>
  void Write(const KeyOrder& order, const RunsOf& runsOf, std::vector<iovec>& pieces) {
    runs_.clear();
    runsOf(runs_);
    pieces_ = &pieces;
    const SortKey* previous = nullptr;
    std::optional<Failure> failed;
    inKeyOrder(runs_, order, heap_, [&](const SortKey& k) {
      if (previous != nullptr && order.Equal(*previous, k)) {
        if (failed) failures_.push_back({failed->Offset, failed->Size, k.Index});
        return;
      }
      previous = &k;
      failed = convert(order.Key(k), k.Index);
    });
    pieces_ = nullptr;
  }

  [[nodiscard]] const std::string& Lines() const { return lines_; }
  [[nodiscard]] std::span<const Failure> Failures() const { return failures_; }

 private:
  // The member of `key`, argument `index`, or its error line.
  std::optional<Failure> convert(std::string_view key, std::uint32_t index) {
    using common::internal::memberSeparator;
    const auto addr = address::internal::newFromString(storage_, key);
    if (!addr) return fail("decode", key, index, addr.error());
    common::internal::FormSizes sizes{};
    forms_.clear();
    if (auto made = common::internal::appendFormats(forms_, sizes, *addr); !made) {
      return fail("convert", key, index, made.error());
    }
    common::internal::Forms forms;
    std::size_t at = 0;
    for (std::size_t i = 0; i < forms.size(); ++i) {
      forms[i] = std::string_view(forms_).substr(at, sizes[i]);
      at += sizes[i];
    }
    // Every member has the separator before it; the report drops the
    // first one's comma.
    common::internal::RawOut out{
        room(memberSeparator.size() + common::internal::memberBound(key.size(), at, false))};
    out.append(memberSeparator);
    common::internal::putMember(out, key, forms, false);
    commit(out.Next);
    return std::nullopt;
  }

  Failure fail(std::string_view what, std::string_view key, std::uint32_t index,
               const Error& error) {
    const std::size_t offset = lines_.size();
    appendErrorLine(lines_, what, key, error);
    const Failure failure{offset, lines_.size() - offset, index};
    failures_.push_back(failure);
    return failure;
  }

  // Room for `size` bytes at next_: the rest of the block, or a new one.
  char* room(std::size_t size) {
    if (static_cast<std::size_t>(end_ - next_) < size) {
      const std::size_t block = std::max(blockSize, size);
      next_ = memory_->Take(block);
      end_ = next_ + block;
    }
    return next_;
  }

  // The bytes from next_ to `end` written: the last piece grows when they
  // follow it, as they do within a block and across blocks taken one
  // after another.
  void commit(char* end) {
    std::vector<iovec>& pieces = *pieces_;
    if (!pieces.empty() &&
        static_cast<char*>(pieces.back().iov_base) + pieces.back().iov_len == next_) {
      pieces.back().iov_len += static_cast<std::size_t>(end - next_);
    } else {
      pieces.push_back({next_, static_cast<std::size_t>(end - next_)});
    }
    next_ = end;
  }

  RunMemory* memory_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::vector<iovec>* pieces_ = nullptr;
  address::internal::Storage storage_;
  std::string forms_;
  std::string lines_;
  std::vector<Failure> failures_;
  std::vector<std::span<const SortKey>> runs_;
  std::vector<MergeCursor> heap_;
};

// The work of one run, step by step: the arguments cut into contiguous
// slices, each sorted on its own; the keys cut into ranges, each merged
// from every slice and written on its own. With threads, each step hands
// its slices or ranges out one at a time to whichever thread asks next;
// the step between runs on one thread. Neither the cuts nor the order of
// the work change the output.
class Batch {
 public:
  Batch(std::span<const std::string_view> args, std::size_t threads)
      : args_(args),
        order_(args),
        memory_(memoryEstimate(args, threads), threads > 1),
        slices_(threads),
        cuts_(threads, std::vector<std::size_t>(ranges(threads) + 1)),
        pieces_(ranges(threads)) {
    workers_.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) workers_.emplace_back(memory_, threads);
  }

  [[nodiscard]] std::size_t Slices() const { return slices_.size(); }
  [[nodiscard]] std::size_t Ranges() const { return pieces_.size(); }

  // Step 1, slice by slice: the records of slice s, sorted. Their memory
  // is taken here, so that with threads, the threads fault it in.
  void Sort(std::size_t s) {
    guard([&] {
      const std::size_t first = args_.size() * s / Slices();
      const std::size_t size = args_.size() * (s + 1) / Slices() - first;
      const std::span slice(
          reinterpret_cast<SortKey*>(memory_.Take(size * sizeof(SortKey))),  // NOLINT(*-cast)
          size);
      for (std::size_t i = 0; i < size; ++i) {
        // The placement makes the record's lifetime begin in the raw memory.
        new (&slice[i]) SortKey(sortKeyOf(args_[first + i], static_cast<std::uint32_t>(first + i)));
      }
      std::ranges::sort(slice, order_);
      slices_[s] = slice;
    });
  }

  // Step 2: the key ranges, cut at keys picked at even steps through every
  // slice, so that the ranges hold about as many keys each; equal keys
  // fall into the same range. Without such keys, the last range takes all.
  void Split() noexcept {
    guard([&] {
      const std::size_t ranges = Ranges();
      std::vector<SortKey> samples;
      for (const auto slice : slices_) {
        const std::size_t steps = std::min(ranges, slice.size());
        for (std::size_t j = 1; j < steps; ++j) samples.push_back(slice[slice.size() * j / steps]);
      }
      std::ranges::sort(samples, order_);
      for (std::size_t s = 0; s < Slices(); ++s) {
        const auto slice = slices_[s];
        // Where in the slice the keys from `bound` on begin.
        const auto cut = [&](const SortKey& bound) {
          return static_cast<std::size_t>(std::ranges::lower_bound(slice, bound, order_) -
                                          slice.begin());
        };
        std::vector<std::size_t>& cuts = cuts_[s];
        cuts.back() = slice.size();
        for (std::size_t t = 1; t < ranges; ++t) {
          cuts[t] = samples.empty() ? 0 : cut(samples[samples.size() * t / ranges]);
        }
      }
    });
  }

  // Step 3, range by range: the members of range r, by worker w.
  void Write(std::size_t r, std::size_t w) {
    guard([&] {
      workers_[w].Write(
          order_,
          [&](std::vector<std::span<const SortKey>>& runs) {
            for (std::size_t s = 0; s < Slices(); ++s) {
              const std::size_t first = cuts_[s][r];
              const std::size_t last = std::max(first, cuts_[s][r + 1]);
              runs.emplace_back(slices_[s].subspan(first, last - first));
            }
          },
          pieces_[r]);
    });
  }

  void RunSerial() {
    for (std::size_t s = 0; s < Slices(); ++s) Sort(s);
    Split();
    for (std::size_t r = 0; r < Ranges(); ++r) Write(r, 0);
  }

  // The error lines in argument order, then the report; the exit status.
  // Throws std::bad_alloc, before anything is written, when memory ran
  // out.
  [[nodiscard]] int Deliver(int outFd, int errFd) {
    if (failed_.load()) throw std::bad_alloc();
    std::vector<iovec> report = reportPieces();
    writeErrorLines(errFd, failuresInOrder());
    if (const int err = writeAll(outFd, report); err != 0) {
      (void)writeAll(errFd, "unable to write report: ");
      (void)writeAll(errFd, std::strerror(err));
      (void)writeAll(errFd, "\n");
      return 1;
    }
    return 0;
  }

 private:
  static std::size_t ranges(std::size_t threads) {
    return threads == 1 ? 1 : rangesPerThread * threads;
  }

  // The report's text: the opening, the ranges' members without the first
  // one's comma, the closing; or the text of an empty report.
  [[nodiscard]] std::vector<iovec> reportPieces() const {
    std::size_t count = 3;
    for (const auto& pieces : pieces_) count += pieces.size();
    std::vector<iovec> out;
    out.reserve(count);
    out.push_back(pieceOf(common::internal::reportOpening));
    for (const auto& pieces : pieces_) out.insert(out.end(), pieces.begin(), pieces.end());
    if (out.size() == 1) {
      out[0] = pieceOf(common::internal::emptyReport);
    } else {
      out[1].iov_base = static_cast<char*>(out[1].iov_base) + 1;
      --out[1].iov_len;
      out.push_back(pieceOf(common::internal::reportClosing));
    }
    out.push_back(pieceOf(reportEnd));
    return out;
  }

  // Every failing argument's line, in argument order.
  [[nodiscard]] std::vector<std::string_view> failuresInOrder() const {
    struct Line {
      std::uint32_t Arg;
      std::string_view Text;
    };
    std::size_t count = 0;
    for (const Worker& w : workers_) count += w.Failures().size();
    std::vector<Line> lines;
    lines.reserve(count);
    for (const Worker& w : workers_) {
      for (const Failure& f : w.Failures()) {
        lines.push_back({f.Arg, std::string_view(w.Lines()).substr(f.Offset, f.Size)});
      }
    }
    std::ranges::sort(lines, {}, &Line::Arg);
    std::vector<std::string_view> texts;
    texts.reserve(count);
    for (const Line& line : lines) texts.push_back(line.Text);
    return texts;
  }

  // The lines, gathered a few hundred at a time.
  static void writeErrorLines(int errFd, std::span<const std::string_view> lines) {
    constexpr std::size_t batch = 256;
    std::array<iovec, batch> pieces{};
    while (!lines.empty()) {
      const std::size_t n = std::min(batch, lines.size());
      for (std::size_t i = 0; i < n; ++i) pieces[i] = pieceOf(lines[i]);
      if (writeAll(errFd, std::span(pieces).first(n)) != 0) return;
      lines = lines.subspan(n);
    }
  }

  // Runs a step unless one before has failed; a failed allocation marks
  // the run failed, and the later steps do nothing.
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
  std::vector<std::span<SortKey>> slices_;
  // Range r holds the records cuts_[s][r] to cuts_[s][r + 1] of slice s.
  std::vector<std::vector<std::size_t>> cuts_;
  std::vector<std::vector<iovec>> pieces_;
  std::vector<Worker> workers_;
  std::atomic<bool> failed_{false};
};

// Threads 1 to `threads` - 1 in `helpers`, thread t running work(t), as
// many as can be made; the count of threads made, this one included.
template <typename Work>
std::size_t makeThreads(std::vector<std::thread>& helpers, std::size_t threads, const Work& work) {
  std::size_t made = 1;
  try {
    helpers.reserve(threads - 1);
    for (; made < threads; ++made) helpers.emplace_back(work, made);
  } catch (const std::system_error&) {
    return made;
  } catch (const std::bad_alloc&) {
    return made;
  }
  return made;
}

// The steps on `threads` threads, this one among them. Every thread has
// ended when it returns.
void runThreaded(Batch& batch, std::size_t threads) {
  // The next slice or range of the step under way for the next thread that
  // asks; the step between resets it.
  std::atomic<std::size_t> next{0};
  bool split = false;
  std::barrier sync(static_cast<std::ptrdiff_t>(threads), [&batch, &next, &split]() noexcept {
    if (!std::exchange(split, true)) batch.Split();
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
  const auto work = [&](std::size_t worker) {
    share(batch.Slices(), [&](std::size_t s) { batch.Sort(s); });
    sync.arrive_and_wait();
    share(batch.Ranges(), [&](std::size_t r) { batch.Write(r, worker); });
    sync.arrive_and_wait();
  };
  // Each thread starts work as soon as it exists, while the next are
  // made. A thread that cannot be made leaves its share to the others,
  // and to this one, which does all when none could be made: the steps are
  // handed out to whoever asks, so the output is the same.
  std::vector<std::thread> helpers;
  const std::size_t made = makeThreads(helpers, threads, work);
  for (std::size_t t = made; t < threads; ++t) sync.arrive_and_drop();
  work(0);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

std::size_t threadsFor(std::size_t addresses) {
  if (addresses < threadedFrom) return 1;
  // Under a limit of address space the run stays serial: each thread maps
  // a stack of its own (8 MiB by default) and its own malloc heap (up to
  // 64 MiB), room that follows the count of CPUs rather than the work, and
  // that the C library keeps mapped for later threads once they end.
  rlimit space{};
  if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY) return 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const auto cpus = static_cast<std::size_t>(CPU_COUNT(&set));
  if (cpus < fewestCpus) return 1;
  return std::clamp<std::size_t>(std::min(cpus, addresses / argumentsPerThread), 1, 64);
}

int run(std::span<const std::string_view> argv, int outFd, int errFd, std::size_t threads) {
  const Parsed parsed = parseOptions(argv, errFd);
  if (parsed.Exit) return *parsed.Exit;
  const auto addresses = argv.subspan(std::min(parsed.FirstAddress, argv.size()));
  // A sort record holds an argument's index in 32 bits: more arguments
  // than that would take 64 GiB of argument vector alone.
  if (addresses.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();

  threads = std::clamp<std::size_t>(std::min(threads, addresses.size()), 1, 256);
  Batch batch(addresses, threads);
  if (threads > 1) {
    runThreaded(batch, threads);
  } else {
    batch.RunSerial();
  }
  return batch.Deliver(outFd, errFd);
}

}  // namespace internal

int Run(std::span<const std::string_view> argv, int outFd, int errFd) {
  // Whatever allocation fails, the run ends with one line that says so
  // rather than with std::terminate. The report is written only once it is
  // whole, so none of it has gone out yet.
  try {
    const auto parsed = argv.size() > 1 ? argv.size() - 1 : 0;
    return internal::run(argv, outFd, errFd, internal::threadsFor(parsed));
  } catch (const std::bad_alloc&) {
    (void)writeAll(errFd, outOfMemoryLine);
    return 1;
  }
}

}  // namespace morbex::cmd
