// The order of the report: a record per argument, sorted by the key's
// unsigned bytes, slice by slice; the keys cut into ranges across the
// slices; and the sorted runs of a range visited as one sequence, so that
// repeats of a key meet side by side.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace morbex::cmd::internal {

/// One argument to be sorted: its index and size, and the key's first
/// sixteen bytes, big-endian and zero-padded, which settle most
/// comparisons without a look at the key itself. Twenty-four bytes, since
/// there is one per argument.
struct SortKey {
  std::array<std::uint64_t, 2> Head{};
  std::uint32_t Index = 0;
  std::uint32_t Size = 0;
};
static_assert(sizeof(SortKey) == 24);

/// The run's memory a slice's sort takes per argument: its record, and in
/// a serial run as much again for the radix sort's scratch, whose pages the
/// report would otherwise fault in of its own. A threaded run faults its
/// memory in ahead of the writing, a huge page at a time, where scratch
/// that is done with once the slices are sorted would only add to it; its
/// scratch comes from the heap and goes back there.
constexpr std::size_t sortRoomPerArg(bool serial) { return (serial ? 2 : 1) * sizeof(SortKey); }

/// The record of `key`, argument `index`.
[[nodiscard]] SortKey sortKeyOf(std::string_view key, std::uint32_t index);

/// Compares records by the keys of the arguments they index: ascending
/// order of the unsigned bytes, a key before its extensions. Equal heads
/// leave the bytes after them, or a key that ends within them and only
/// seems padded with zeros, to the whole comparison.
class KeyOrder {
 public:
  explicit KeyOrder(std::span<const std::string_view> args) : args_(args) {}

  [[nodiscard]] std::string_view Key(const SortKey& k) const { return args_[k.Index]; }

  bool operator()(const SortKey& a, const SortKey& b) const {
    if (a.Head[0] != b.Head[0]) return a.Head[0] < b.Head[0];
    if (a.Head[1] != b.Head[1]) return a.Head[1] < b.Head[1];
    return Key(a) < Key(b);
  }

  /// Fetches the place of the key of `k` in the argument vector, and
  /// the key's bytes, whose place must have been fetched some time before:
  /// the records lie in key order, the keys all over the arguments.
  void FetchPlace(const SortKey& k) const { __builtin_prefetch(&args_[k.Index]); }
  void FetchKey(const SortKey& k) const {
    const std::string_view key = Key(k);
    __builtin_prefetch(key.data());
    __builtin_prefetch(key.data() + key.size());
  }

  [[nodiscard]] bool Equal(const SortKey& a, const SortKey& b) const {
    return a.Head == b.Head && a.Size == b.Size && Key(a) == Key(b);
  }

 private:
  std::span<const std::string_view> args_;
};

/// Sorts `keys`, records made in argument order, by `order`, equal keys in
/// argument order: the plain sort, the twin of sortByRadix.
void sortStable(std::span<SortKey> keys, const KeyOrder& order);

/// The same order as sortStable, for records in argument order too: a
/// least-significant-digit radix sort of the heads, a byte a pass (a byte
/// that every head shares costs no pass), through `scratch`, room for as
/// many records; then each run of equal heads sorted by the whole keys.
/// For many records it takes less than half the time of a comparison sort,
/// whose comparisons wait on their branches.
void sortByRadix(std::span<SortKey> keys, const KeyOrder& order, SortKey* scratch);

/// Where a merge stands in one run: its next record and its end.
struct MergeCursor {
  const SortKey* Next;
  const SortKey* End;
};

/// Moves the top of `heap`, a heap by `later` but for its top, down to its
/// place: what std::pop_heap and std::push_heap do for a top that is
/// replaced, in one pass.
template <typename Later>
void siftDown(std::span<MergeCursor> heap, const Later& later) {
  const MergeCursor moving = heap.front();
  std::size_t at = 0;
  for (;;) {
    std::size_t child = 2 * at + 1;
    if (child >= heap.size()) break;
    if (child + 1 < heap.size() && later(heap[child], heap[child + 1])) ++child;
    if (!later(moving, heap[child])) break;
    heap[at] = heap[child];
    at = child;
  }
  heap[at] = moving;
}

/// Calls `visit` with every record of `runs`, each sorted by `order`, in
/// that order, equal keys one after another. One run is walked as it
/// is; more are merged through a heap of their next records, kept in
/// `heap` (the caller's, so that its room serves many merges).
template <typename Visit>
void inKeyOrder(std::span<const std::span<const SortKey>> runs, const KeyOrder& order,
                std::vector<MergeCursor>& heap, const Visit& visit) {
  // The keys a few records ahead are fetched meanwhile, in two steps.
  constexpr std::size_t placeAhead = 16;
  constexpr std::size_t keyAhead = 8;
  if (runs.size() == 1) {
    const auto run = runs[0];
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (i + placeAhead < run.size()) order.FetchPlace(run[i + placeAhead]);
      if (i + keyAhead < run.size()) order.FetchKey(run[i + keyAhead]);
      visit(run[i]);
    }
    return;
  }
  heap.clear();
  heap.reserve(runs.size());
  for (const auto run : runs) {
    if (!run.empty()) heap.push_back({run.data(), run.data() + run.size()});
  }
  // The least key on top.
  const auto later = [&order](const MergeCursor& a, const MergeCursor& b) {
    return order(*b.Next, *a.Next);
  };
  std::ranges::make_heap(heap, later);
  while (!heap.empty()) {
    MergeCursor& top = heap.front();
    // The runs take turns, so one record ahead in a run is some way ahead
    // in the merge.
    if (top.End - top.Next > 2) order.FetchPlace(top.Next[2]);
    if (top.End - top.Next > 1) order.FetchKey(top.Next[1]);
    visit(*top.Next);
    if (++top.Next == top.End) {
      std::ranges::pop_heap(heap, later);
      heap.pop_back();
    } else {
      // The top's run goes on: it sinks to its place, one pass down
      // instead of a pop and a push.
      siftDown(std::span(heap), later);
    }
  }
}

/// The records of a run's arguments in contiguous slices, each sorted on
/// its own, and the keys cut into ranges across the slices, so that each
/// range can be merged and written apart: the ranges in turn hold the keys
/// in order, and equal keys fall into one range. Neither the cuts nor the
/// order in which slices are sorted change what the ranges hold in all.
class SortedSlices {
 public:
  SortedSlices(std::size_t slices, std::size_t ranges) : slices_(slices), ranges_(ranges) {}

  [[nodiscard]] std::size_t Slices() const { return slices_.size(); }
  [[nodiscard]] std::size_t Ranges() const { return ranges_; }

  /// The first argument of slice `s` of `count` arguments; slice s ends
  /// where slice s + 1 begins, the last one at `count`.
  [[nodiscard]] std::size_t First(std::size_t s, std::size_t count) const {
    return count * s / Slices();
  }

  /// Slice `s`: the records of its arguments of `args`, made in `room`
  /// (uninitialised memory for as many records, aligned as SortKey), and
  /// sorted by `order`, through `scratch` (the same again), or through
  /// scratch from the heap when that is null.
  void Sort(std::size_t s, std::span<const std::string_view> args, const KeyOrder& order,
            void* room, void* scratch);

  /// The key ranges, cut once every slice is sorted at keys picked at even
  /// steps through every slice, so that they hold about as many keys each.
  /// Without such keys, the last range takes all.
  void Cut(const KeyOrder& order);

  /// The sorted runs of range `r`, one per slice, into `runs`: where each
  /// slice's keys of the range lie is searched here, so that with threads
  /// the searches of the ranges run side by side.
  void RunsOf(std::size_t r, const KeyOrder& order,
              std::vector<std::span<const SortKey>>& runs) const;

 private:
  std::vector<std::span<SortKey>> slices_;
  std::size_t ranges_;
  // Range r holds the keys from bounds_[r - 1] on (the first range from
  // the first key) and before bounds_[r] (the last range to the end).
  std::vector<SortKey> bounds_;
};

}  // namespace morbex::cmd::internal
