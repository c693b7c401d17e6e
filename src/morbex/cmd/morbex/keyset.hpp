// The accepted arguments of one run: a member index of forty bytes per
// argument, which the report is sorted and written from, and the set of
// keys seen so far, open addressing over indices of the members.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#include "morbex/cmd/common/internal.hpp"

namespace morbex::cmd::internal {

/// One accepted argument: the key and where its forms lie, in which
/// slice's arena and where in it. The key's first sixteen bytes, big-endian
/// and zero-padded, settle most comparisons of the sort without a look at
/// the key itself. Forty bytes in all, since there is one per argument: the
/// offset takes 40 bits (an arena of up to 1 TiB), the key's size 32, the
/// slice 16.
struct Member {
  std::array<std::uint64_t, 2> Head{};
  const char* KeyData = nullptr;
  std::uint32_t KeySize = 0;
  std::uint32_t OffsetLow = 0;
  std::uint8_t OffsetHigh = 0;
  common::internal::FormSizes Sizes{};
  std::uint16_t Slice = 0;

  [[nodiscard]] std::string_view Key() const { return {KeyData, KeySize}; }
  [[nodiscard]] std::size_t Offset() const { return std::size_t{OffsetHigh} << 32 | OffsetLow; }
  [[nodiscard]] std::size_t FormsSize() const {
    return std::accumulate(Sizes.begin(), Sizes.end(), std::size_t{0});
  }
};
static_assert(sizeof(Member) == 40);

/// The member of `key`, its forms at `offset` in the arena of slice
/// `slice` (sizes not set).
[[nodiscard]] Member makeMember(std::string_view key, std::size_t offset, std::uint16_t slice = 0);

/// Ascending order of the keys' unsigned bytes, a key before its
/// extensions. Equal heads leave the bytes after them, or a key that ends
/// within them and only seems padded with zeros, to the whole comparison.
inline bool keyLess(const Member& a, const Member& b) {
  if (a.Head[0] != b.Head[0]) return a.Head[0] < b.Head[0];
  if (a.Head[1] != b.Head[1]) return a.Head[1] < b.Head[1];
  return a.Key() < b.Key();
}

/// The member's forms, which lie one after another in `arena`.
inline common::internal::Forms formsOf(std::string_view arena, const Member& m) {
  common::internal::Forms out;
  std::size_t at = m.Offset();
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = arena.substr(at, m.Sizes[i]);
    at += m.Sizes[i];
  }
  return out;
}

/// A hash of the key, eight bytes a step: a multiply and a fold each, which
/// spreads every input bit over the top bits that pick the check and, after
/// the final fold, over the low bits that pick the slot.
inline std::size_t hashOf(std::string_view key) {
  constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15;  // 2^64 / golden ratio
  std::uint64_t h = key.size() * multiplier;
  std::size_t pos = 0;
  for (; pos + 8 <= key.size(); pos += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, key.data() + pos, sizeof word);
    h = (h ^ word) * multiplier;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  if (pos < key.size()) std::memcpy(&tail, key.data() + pos, key.size() - pos);
  h = (h ^ tail) * multiplier;
  return h ^ (h >> 29);
}

/// The keys accepted so far, with room for a number of keys fixed at the
/// start at most half full, so that it never grows. A slot holds the index
/// of a member plus one (0 for an empty slot) and the top bits of the key's
/// hash, so that a probe looks at a member's key only when those agree.
class KeySet {
 public:
  /// Room for `keys` keys: twice as many slots, rounded up to a power of
  /// two, and at least 64.
  explicit KeySet(std::size_t keys);

  [[nodiscard]] std::size_t SlotCount() const { return slots_.size(); }

  /// Fetches the slot a key of `hash` is looked for first, ahead of Find.
  void Prefetch(std::size_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

  /// The slot that holds `key`, whose hash is `hash`, or the empty slot
  /// where it would go. The indices held refer to `members`.
  [[nodiscard]] std::size_t Find(std::span<const Member> members, std::string_view key,
                                 std::size_t hash) const {
    const std::uint32_t check = checkOf(hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot slot = slots_[at];
      if (slot.Entry == 0 || (slot.Check == check && members[slot.Entry - 1].Key() == key)) {
        return at;
      }
    }
  }

  /// Whether `slot` holds a key.
  [[nodiscard]] bool Holds(std::size_t slot) const { return slots_[slot].Entry != 0; }

  /// The index of the member whose key `slot` holds.
  [[nodiscard]] std::size_t MemberAt(std::size_t slot) const { return slots_[slot].Entry - 1; }

  /// Puts the key of member `index`, whose hash is `hash`, into `slot`, the
  /// empty one Find gave for it.
  void Insert(std::size_t slot, std::size_t index, std::size_t hash) {
    slots_[slot] = {static_cast<std::uint32_t>(index + 1), checkOf(hash)};
  }

  /// Frees the slots; the set is empty and has no room afterwards.
  void Release() { std::vector<Slot>().swap(slots_); }

 private:
  struct Slot {
    std::uint32_t Entry = 0;
    std::uint32_t Check = 0;
  };

  static std::uint32_t checkOf(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  std::vector<Slot> slots_;
  std::size_t mask_;
};

}  // namespace morbex::cmd::internal
