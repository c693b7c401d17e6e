#include "morbex/cmd/morbex/order.hpp"

#include <bit>
#include <cstring>
#include <new>

namespace morbex::cmd::internal {

SortKey sortKeyOf(std::string_view key, std::uint32_t index) {
  SortKey k;
  if (!key.empty()) std::memcpy(k.Head.data(), key.data(), std::min(key.size(), sizeof k.Head));
  for (std::uint64_t& word : k.Head) {
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
  }
  k.Index = index;
  k.Size = static_cast<std::uint32_t>(key.size());
  return k;
}

void SortedSlices::Sort(std::size_t s, std::span<const std::string_view> args,
                        const KeyOrder& order, void* room) {
  const std::size_t first = First(s, args.size());
  const std::size_t size = First(s + 1, args.size()) - first;
  const std::span slice(static_cast<SortKey*>(room), size);
  for (std::size_t i = 0; i < size; ++i) {
    // The placement makes the record's lifetime begin in the raw memory.
    new (&slice[i]) SortKey(sortKeyOf(args[first + i], static_cast<std::uint32_t>(first + i)));
  }
  std::ranges::sort(slice, order);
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
  for (std::size_t s = 0; s < Slices(); ++s) {
    const auto slice = slices_[s];
    // Where in the slice the keys from `bound` on begin.
    const auto cut = [&](const SortKey& bound) {
      return static_cast<std::size_t>(std::ranges::lower_bound(slice, bound, order) -
                                      slice.begin());
    };
    std::vector<std::size_t>& cuts = cuts_[s];
    cuts.back() = slice.size();
    for (std::size_t t = 1; t < ranges; ++t) {
      cuts[t] = samples.empty() ? 0 : cut(samples[samples.size() * t / ranges]);
    }
  }
}

void SortedSlices::RunsOf(std::size_t r, std::vector<std::span<const SortKey>>& runs) const {
  for (std::size_t s = 0; s < Slices(); ++s) {
    const std::size_t first = cuts_[s][r];
    const std::size_t last = std::max(first, cuts_[s][r + 1]);
    runs.emplace_back(slices_[s].subspan(first, last - first));
  }
}

}  // namespace morbex::cmd::internal
