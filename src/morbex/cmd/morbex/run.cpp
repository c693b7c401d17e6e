// The run: the arguments cut into contiguous slices, each decoded and
// converted once into its slice's arena, the slices' members merged in key
// order, and the report written from them into one buffer of its exact
// size, in one piece. With threads, each converts a slice and writes a
// range of the report; the steps between run once, on the last thread to
// arrive, so the output does not depend on how many there are.
#include "morbex/cmd/morbex/run.hpp"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "morbex/address/internal.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/cmd/morbex/keyset.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/cmd/morbex/options.hpp"
#include "morbex/cmd/morbex/output.hpp"
#include "morbex/cmd/morbex/quote.hpp"

namespace morbex::cmd {

namespace internal {

namespace {

// Below this many arguments per thread, starting one costs more than its
// share of the work saves: measured whole-process, 3,000 addresses take as
// long on two threads as on one, and 20,000 less time on 9 threads than on
// 15 (bench/README.md).
constexpr std::size_t argumentsPerThread = 2048;

// Threads pay from this many CPUs on. On two, the run takes longer on two
// threads than on one (bench/batch pinned to two CPUs: medians 13% longer,
// 20,000 addresses): the threads' page faults, the merging of the slices
// and the waits of each step for the slower thread weigh more than the
// second CPU saves. On three it takes 30% less time.
constexpr std::size_t fewestCpus = 3;

// A threaded run hands out the conversion by slices of about this many
// arguments, and at least this many per thread, and the merging and the
// writing by this many key ranges per thread.
constexpr std::size_t sliceArguments = 256;
constexpr std::size_t slicesPerThread = 4;
constexpr std::size_t rangesPerThread = 4;

// The serial path writes its error lines whenever this much has gathered,
// so that a run of many failing arguments keeps little of them.
constexpr std::size_t errorsFlushed = std::size_t{64} << 10;

// The forms of an address take at most this many bytes per byte of its
// text and its terminating NUL (about 6.1 for a 20-byte hash, fewer for
// longer ones): the arena is sized by it and grows in the rare case that
// it does not suffice.
constexpr std::size_t formsPerTextByte = 7;

// No text shorter than this converts: the payloads CashAddr holds have 20
// bytes or more, so a legacy text decodes to at least 25 bytes, which take
// at least 25 symbols (a leading "1" stands for one byte, any other symbol
// for less), and a CashAddr text without its prefix has 42 symbols or
// more. Such arguments take no room in the arena.
constexpr std::size_t shortestConverted = 25;

// One contiguous part of the arguments and what its conversion gives: the
// forms, the members (sorted by key once converted) and the error lines,
// in argument order.
struct Slice {
  std::span<const std::string_view> Args;
  std::uint16_t Index = 0;
  std::string Arena;
  std::vector<Member> Members;
  std::string Errors;
};

std::size_t arenaEstimate(std::span<const std::string_view> args) {
  std::size_t bytes = common::internal::maxFormsSize;
  for (const std::string_view arg : args) {
    if (arg.size() < shortestConverted) continue;
    bytes += std::min(common::internal::maxFormsSize, formsPerTextByte * (arg.size() + 1));
  }
  return bytes;
}

// Converts the slice. A repeat within it is looked up in a key set and
// skipped once accepted; a failing one fails again and gives its line
// again. With `errFd` (not -1) the error lines go there as they gather.
// The work is done on this thread's own objects, moved into the slice at
// the end: the slices lie side by side, and their fields, written at every
// argument, would otherwise share cache lines with the neighbours'.
void convert(Slice& into, int errFd) {
  const auto args = into.Args;
  Slice slice{args, into.Index, {}, {}, {}};
  slice.Arena.reserve(arenaEstimate(args));
  adviseHugePages(slice.Arena);
  slice.Members.reserve(args.size());
  KeySet accepted(args.size());
  address::internal::Storage storage;
  const auto fail = [&](std::string_view what, std::string_view arg, const Error& error) {
    appendErrorLine(slice.Errors, what, arg, error);
    if (errFd >= 0 && slice.Errors.size() >= errorsFlushed) {
      (void)writeAll(errFd, slice.Errors);
      slice.Errors.clear();
    }
  };
  // The slots of the set are read at random: the next argument's hash is
  // taken one step ahead and its slot fetched meanwhile.
  std::size_t nextHash = args.empty() ? 0 : hashOf(args[0]);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::size_t hash = nextHash;
    if (i + 1 < args.size()) {
      nextHash = hashOf(args[i + 1]);
      accepted.Prefetch(nextHash);
    }
    const std::size_t slot = accepted.Find(slice.Members, arg, hash);
    if (accepted.Holds(slot)) continue;
    const auto addr = address::internal::newFromString(storage, arg);
    if (!addr) {
      fail("decode", arg, addr.error());
      continue;
    }
    std::string& arena = slice.Arena;
    if (arena.capacity() - arena.size() < common::internal::maxFormsSize) {
      arena.reserve(2 * arena.capacity());
    }
    Member member = makeMember(arg, arena.size(), slice.Index);
    if (auto formatted = common::internal::appendFormats(arena, member.Sizes, *addr); !formatted) {
      fail("convert", arg, formatted.error());
      continue;
    }
    accepted.Insert(slot, slice.Members.size(), hash);
    slice.Members.push_back(member);
  }
  // The set has done its work; its memory goes before the report's comes.
  accepted.Release();
  // Ascending order of the key bytes (std::string_view compares them as
  // unsigned).
  std::ranges::sort(slice.Members, keyLess);
  into = std::move(slice);
}

// The members of `runs`, each sorted by key, in key order and one per
// key, appended to `merged`: an argument accepted in several slices gives
// equal records, and the first is kept.
void mergeRuns(std::span<const std::span<const Member>> runs, std::vector<Member>& merged) {
  std::size_t total = 0;
  for (const auto run : runs) total += run.size();
  merged.reserve(total);
  // A heap of the runs' next members, the least key on top.
  struct Cursor {
    const Member* Next;
    const Member* End;
  };
  std::vector<Cursor> heap;
  heap.reserve(runs.size());
  for (const auto run : runs) {
    if (!run.empty()) heap.push_back({run.data(), run.data() + run.size()});
  }
  const auto later = [](const Cursor& a, const Cursor& b) { return keyLess(*b.Next, *a.Next); };
  std::ranges::make_heap(heap, later);
  while (!heap.empty()) {
    std::ranges::pop_heap(heap, later);
    Cursor& top = heap.back();
    if (merged.empty() || merged.back().Key() != top.Next->Key()) merged.push_back(*top.Next);
    if (++top.Next == top.End) {
      heap.pop_back();
    } else {
      std::ranges::push_heap(heap, later);
    }
  }
}

// The members of a sorted slice whose keys lie from `low` (included) to
// `high` (excluded); no bound is no limit on that side.
std::span<const Member> within(std::span<const Member> members, std::optional<std::string_view> low,
                               std::optional<std::string_view> high) {
  const auto key = [](const Member& m) { return m.Key(); };
  const auto first = low ? std::ranges::lower_bound(members, *low, {}, key) : members.begin();
  const auto last = high ? std::ranges::lower_bound(members, *high, {}, key) : members.end();
  return {first, std::max(first, last)};
}

// The members' texts for the report writer: the i-th of the report is
// `members[i - base]`. The members a few steps ahead, whose keys lie all
// over the arguments and whose forms (read only when `forms`) all over the
// arenas, are fetched meanwhile.
template <bool forms>
auto membersOf(std::span<const Slice> slices, std::span<const Member> members, std::size_t base) {
  return [slices, members, base](std::size_t i) {
    constexpr std::size_t ahead = 16;
    constexpr std::size_t line = 64;
    if (i - base + ahead < members.size()) {
      const Member& later = members[i - base + ahead];
      for (std::size_t at = 0; at < later.KeySize + line - 1; at += line) {
        __builtin_prefetch(later.KeyData + std::min<std::size_t>(at, later.KeySize - 1));
      }
      if constexpr (forms) {
        const char* const text = slices[later.Slice].Arena.data() + later.Offset();
        const std::size_t size = later.FormsSize();
        for (std::size_t at = 0; at < size + line - 1; at += line) {
          __builtin_prefetch(text + std::min(at, size - 1));
        }
      }
    }
    const Member& m = members[i - base];
    return std::pair{m.Key(), formsOf(slices[m.Slice].Arena, m)};
  };
}

// The work of one run, step by step. The arguments are cut into
// contiguous slices, each converted on its own; the members, once
// converted, into key ranges, each merged from every slice, measured and
// written on its own. With threads, the steps that work on slices or ranges
// hand them out one at a time to whichever thread asks next, so that a
// thread that the machine holds up delays the others by one slice at most;
// the steps between run on one thread. Neither the cut nor the order of the
// work changes the output.
class Batch {
 public:
  Batch(std::span<const std::string_view> addresses, std::size_t slices, std::size_t ranges,
        int errFd)
      : slices_(slices),
        bounds_(ranges + 1),
        ranges_(ranges),
        bases_(ranges + 1),
        sizes_(ranges),
        errFd_(errFd) {
    for (std::size_t t = 0; t < slices; ++t) {
      const std::size_t first = addresses.size() * t / slices;
      const std::size_t last = addresses.size() * (t + 1) / slices;
      slices_[t].Args = addresses.subspan(first, last - first);
      slices_[t].Index = static_cast<std::uint16_t>(t);
    }
  }

  [[nodiscard]] std::size_t Slices() const { return slices_.size(); }
  [[nodiscard]] std::size_t Ranges() const { return ranges_.size(); }

  // Step 1, slice by slice: the conversion. A run of one slice writes the
  // error lines as they gather.
  void Convert(std::size_t t) {
    guard([&] { convert(slices_[t], Slices() == 1 ? errFd_ : -1); });
  }

  // Step 2: the error lines in argument order, and the key ranges: bounds
  // picked from keys at even steps through every slice, so that the
  // ranges hold about as many members each.
  void Split() noexcept {
    for (Slice& s : slices_) {
      (void)writeAll(errFd_, s.Errors);
      std::string().swap(s.Errors);
    }
    guard([&] {
      const std::size_t ranges = Ranges();
      std::vector<std::string_view> samples;
      for (const Slice& s : slices_) {
        const std::size_t steps = std::min(ranges, s.Members.size());
        for (std::size_t j = 1; j < steps; ++j) {
          samples.push_back(s.Members[s.Members.size() * j / steps].Key());
        }
      }
      std::ranges::sort(samples);
      // Without samples, the empty key, the least, leaves every member to
      // the last range.
      for (std::size_t t = 1; t < ranges; ++t) {
        bounds_[t] = samples.empty() ? std::string_view() : samples[samples.size() * t / ranges];
      }
    });
  }

  // Step 3, range by range: the members of range t from every slice.
  void Merge(std::size_t t) {
    guard([&] {
      if (Slices() == 1 && Ranges() == 1) {
        ranges_[0] = std::move(slices_[0].Members);
        return;
      }
      std::vector<std::span<const Member>> runs;
      runs.reserve(Slices());
      for (const Slice& s : slices_) runs.push_back(within(s.Members, bounds_[t], bounds_[t + 1]));
      mergeRuns(runs, ranges_[t]);
    });
  }

  // Step 4: where each range's members stand in the report.
  void Count() noexcept {
    for (Slice& s : slices_) std::vector<Member>().swap(s.Members);
    for (std::size_t t = 0; t < Ranges(); ++t) bases_[t + 1] = bases_[t] + ranges_[t].size();
  }

  // Step 5, range by range: the bytes of range t of the report.
  void Measure(std::size_t t) {
    // The text of a report without members, "{}", is range 0's.
    if (members() == 0 && t != 0) return;
    guard([&] {
      common::internal::CountOut count;
      common::internal::putReportPart(count, members(), bases_[t], bases_[t + 1],
                                      membersOf<false>(slices_, ranges_[t], bases_[t]), false);
      sizes_[t] = count.Size;
    });
  }

  // Step 6: where each range goes, and the buffer of the exact size. The
  // report ends with an empty line: one more newline after the JSON.
  void Allocate() noexcept {
    guard([&] {
      std::size_t at = 0;
      for (std::size_t& size : sizes_) at += std::exchange(size, at);
      report_.emplace(at + 1);
    });
  }

  // Step 7, range by range: range t written.
  void Write(std::size_t t) {
    guard([&] {
      common::internal::RawOut out{report_->data() + sizes_[t]};
      if (members() != 0 || t == 0) {
        common::internal::putReportPart(out, members(), bases_[t], bases_[t + 1],
                                        membersOf<true>(slices_, ranges_[t], bases_[t]), false);
      }
      if (t + 1 == Ranges()) out.push_back('\n');
    });
  }

  // The report once every step has run, or nothing when memory ran out.
  [[nodiscard]] std::optional<std::string_view> Report() const {
    if (failed_.load() || !report_) return std::nullopt;
    return std::string_view(report_->data(), report_->size());
  }

 private:
  [[nodiscard]] std::size_t members() const { return bases_.back(); }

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

  std::vector<Slice> slices_;
  // Range t holds the keys from bounds_[t] (included) to bounds_[t + 1].
  std::vector<std::optional<std::string_view>> bounds_;
  std::vector<std::vector<Member>> ranges_;
  std::vector<std::size_t> bases_;
  std::vector<std::size_t> sizes_;
  std::optional<OutputBuffer> report_;
  std::atomic<bool> failed_{false};
  int errFd_;
};

void runSerial(Batch& batch) {
  for (std::size_t t = 0; t < batch.Slices(); ++t) batch.Convert(t);
  batch.Split();
  for (std::size_t t = 0; t < batch.Ranges(); ++t) batch.Merge(t);
  batch.Count();
  for (std::size_t t = 0; t < batch.Ranges(); ++t) batch.Measure(t);
  batch.Allocate();
  for (std::size_t t = 0; t < batch.Ranges(); ++t) batch.Write(t);
}

// The steps on `threads` threads, this one among them, and then `deliver`
// on this one while the others end; false, with nothing done, when a
// thread could not be created.
template <typename Deliver>
bool runThreaded(Batch& batch, std::size_t threads, const Deliver& deliver) {
  // The threads wait for the word to start, which is given once all of
  // them exist, or to leave, if one could not be created.
  enum : std::uint8_t { waiting, started, cancelled };
  std::atomic<std::uint8_t> go{waiting};
  // The next slice or range of the step under way for the next thread that
  // asks; each step between resets it for the next.
  std::atomic<std::size_t> next{0};
  int step = 0;
  std::barrier sync(static_cast<std::ptrdiff_t>(threads), [&batch, &step, &next]() noexcept {
    switch (step++) {
      case 0: batch.Split(); break;
      case 1: batch.Count(); break;
      case 2: batch.Allocate(); break;
      default: break;
    }
    next.store(0, std::memory_order_relaxed);
  });
  const auto share = [&next](std::size_t count, const auto& part) {
    for (std::size_t t = next.fetch_add(1, std::memory_order_relaxed); t < count;
         t = next.fetch_add(1, std::memory_order_relaxed)) {
      part(t);
    }
  };
  // The report is delivered once every range is written; the other
  // threads end meanwhile.
  const auto work = [&](bool delivers) {
    share(batch.Slices(), [&](std::size_t t) { batch.Convert(t); });
    sync.arrive_and_wait();
    share(batch.Ranges(), [&](std::size_t t) { batch.Merge(t); });
    sync.arrive_and_wait();
    share(batch.Ranges(), [&](std::size_t t) { batch.Measure(t); });
    sync.arrive_and_wait();
    share(batch.Ranges(), [&](std::size_t t) { batch.Write(t); });
    if (!delivers) {
      sync.arrive_and_drop();
      return;
    }
    sync.arrive_and_wait();
    deliver();
  };
  std::vector<std::thread> started_threads;
  try {
    started_threads.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
      started_threads.emplace_back([&go, &work] {
        go.wait(waiting);
        if (go.load() == started) work(false);
      });
    }
  } catch (const std::system_error&) {
    go.store(cancelled);
  } catch (const std::bad_alloc&) {
    go.store(cancelled);
  }
  if (go.load() != cancelled) go.store(started);
  go.notify_all();
  if (go.load() == started) work(true);
  for (std::thread& thread : started_threads) thread.join();
  return go.load() == started;
}

}  // namespace

std::size_t threadsFor(std::size_t addresses) {
  if (addresses < 2 * argumentsPerThread) return 1;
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

  // The report, or nothing when memory ran out; then the status.
  std::optional<int> status;
  const auto deliver = [&status, outFd, errFd](const Batch& done) noexcept {
    const auto report = done.Report();
    if (!report) return;
    status = 0;
    if (const int err = writeAll(outFd, *report); err != 0) {
      (void)writeAll(errFd, "unable to write report: ");
      (void)writeAll(errFd, std::strerror(err));
      (void)writeAll(errFd, "\n");
      status = 1;
    }
  };

  // With threads: slices of about sliceArguments arguments each, at least
  // a few per thread, numbered in a Member's 16 bits, and a few ranges per
  // thread.
  const std::size_t count = addresses.size();
  threads = std::clamp<std::size_t>(std::min(threads, count), 1, 256);
  std::optional<Batch> batch;
  if (threads > 1) {
    const std::size_t slices =
        std::clamp<std::size_t>(count / sliceArguments, slicesPerThread * threads, 0xFFFF);
    batch.emplace(addresses, std::min(slices, count), rangesPerThread * threads, errFd);
    if (!runThreaded(*batch, threads, [&] { deliver(*batch); })) batch.reset();
  }
  if (!batch) {
    batch.emplace(addresses, 1, 1, errFd);
    runSerial(*batch);
    deliver(*batch);
  }
  if (!status) throw std::bad_alloc();
  return *status;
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
