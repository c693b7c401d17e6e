#include "morbex/cmd/morbex/order.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace morbex::cmd::internal {

SortKey sortKeyOf(std::string_view key, std::uint32_t index) {
  SortKey k;
  if (!key.empty()) std::memcpy(k.Head.data(), key.data(), std::min(key.size(), sizeof k.Head));
  // As big-endian values, integers compare like the bytes they were loaded from.
  for (std::uint64_t& word : k.Head) {
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
  }
  k.Index = index;
  k.Size = static_cast<std::uint32_t>(key.size());
  return k;
}

namespace {

// The bytes of a head, most significant first.
constexpr std::size_t headBytes = sizeof(SortKey::Head);

// From this many records on, the radix sort is the faster: its counts cost
// a fixed time, about that of sorting a few hundred records.
constexpr std::size_t radixFrom = 512;

constexpr unsigned headByte(const SortKey& k, std::size_t d) {
  return static_cast<unsigned>(k.Head[d / 8] >> (56 - 8 * (d % 8))) & 0xFFU;
}

// The order of the keys, and equal keys by their arguments' places: for
// records made in argument order, the order of a stable sort.
struct StableOrder {
  const KeyOrder* Keys;

  bool operator()(const SortKey& a, const SortKey& b) const {
    if ((*Keys)(a, b)) return true;
    return !(*Keys)(b, a) && a.Index < b.Index;
  }
};

// The radix passes leave equal heads in the order they came, that of the
// arguments; a run of them is put in the order of the whole keys, equal
// keys still in that order.
void sortEqualHeads(std::span<SortKey> keys, const KeyOrder& order) {
  for (std::size_t first = 0; first < keys.size();) {
    std::size_t last = first + 1;
    while (last < keys.size() && keys[last].Head == keys[first].Head) ++last;
    if (last - first > 1) std::ranges::sort(keys.subspan(first, last - first), StableOrder{&order});
    first = last;
  }
}

}  // namespace

void sortStable(std::span<SortKey> keys, const KeyOrder& order) {
  std::ranges::sort(keys, StableOrder{&order});
}

void sortByRadix(std::span<SortKey> keys, const KeyOrder& order, SortKey* scratch) {
  if (keys.size() < 2) return;
  // The counts of every byte of the heads, all in one pass.
  std::vector<std::array<std::uint32_t, 256>> counts(headBytes);
  for (const SortKey& k : keys) {
    for (std::size_t d = 0; d < headBytes; ++d) ++counts[d][headByte(k, d)];
  }
  SortKey* from = keys.data();
  SortKey* to = scratch;
  for (std::size_t d = headBytes; d-- > 0;) {
    std::array<std::uint32_t, 256>& at = counts[d];
    if (at[headByte(keys.front(), d)] == keys.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : at) sum += std::exchange(c, sum);
    for (std::size_t i = 0; i < keys.size(); ++i) to[at[headByte(from[i], d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys.data()) std::copy_n(from, keys.size(), keys.data());
  sortEqualHeads(keys, order);
}

void SortedSlices::Sort(std::size_t s, std::span<const std::string_view> args,
                        const KeyOrder& order, void* room, void* scratch) {
  const std::size_t first = First(s, args.size());
  const std::size_t size = First(s + 1, args.size()) - first;
  const std::span slice(static_cast<SortKey*>(room), size);
  for (std::size_t i = 0; i < size; ++i) {
    // The placement makes the record's lifetime begin in the raw memory.
    new (&slice[i]) SortKey(sortKeyOf(args[first + i], static_cast<std::uint32_t>(first + i)));
  }
  if (size < radixFrom) {
    std::ranges::sort(slice, order);
  } else if (scratch != nullptr) {
    // The scratch records are made by the copies into them.
    sortByRadix(slice, order, static_cast<SortKey*>(scratch));
  } else {
    const std::unique_ptr<void, void (*)(void*)> own(::operator new(size * sizeof(SortKey)),
                                                     [](void* p) { ::operator delete(p); });
    sortByRadix(slice, order, static_cast<SortKey*>(own.get()));
  }
  slices_[s] = slice;
}

void SortedSlices::Cut(const KeyOrder& order) {
  const std::size_t ranges = Ranges();
  std::vector<SortKey> samples;
  for (const auto slice : slices_) {
    const std::size_t steps = std::min(ranges, slice.size());
    for (std::size_t j = 1; j < steps; ++j) samples.push_back(slice[slice.size() * j / steps]);
  }
  std::ranges::sort(samples, order);
  bounds_.clear();
  if (samples.empty()) return;
  bounds_.reserve(ranges - 1);
  for (std::size_t t = 1; t < ranges; ++t) bounds_.push_back(samples[samples.size() * t / ranges]);
}

void SortedSlices::RunsOf(std::size_t r, const KeyOrder& order,
                          std::vector<std::span<const SortKey>>& runs) const {
  for (const auto slice : slices_) {
    // Where in the slice the keys of range t begin.
    const auto begin = [&](std::size_t t) -> std::size_t {
      if (t == ranges_) return slice.size();
      if (t == 0 || bounds_.empty()) return 0;
      return static_cast<std::size_t>(std::ranges::lower_bound(slice, bounds_[t - 1], order) -
                                      slice.begin());
    };
    const std::size_t first = begin(r);
    const std::size_t last = std::max(first, begin(r + 1));
    runs.emplace_back(slice.subspan(first, last - first));
  }
}

}  // namespace morbex::cmd::internal
