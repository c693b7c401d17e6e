/*
 * Packs a key into the record that keyLess sorts, and sizes the table that KeySet probes.
 */
#include "morbex/cmd/morbex/keyset.hpp"

#include <bit>

namespace morbex::cmd::internal {

namespace {

std::array<std::uint64_t, 2> headOf(std::string_view key) {
  std::array<std::uint64_t, 2> head{};
  // An empty view may hold a null pointer, which memcpy must not get.
  if (!key.empty()) std::memcpy(head.data(), key.data(), std::min(key.size(), sizeof head));
  for (std::uint64_t& word : head) {
    // Puts the first key byte on top, so integer order is byte order: "ab" gives
    // 0x6162000000000000.
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
  }
  return head;
}

}  // namespace

Member makeMember(std::string_view key, std::size_t offset, std::uint16_t slice) {
  Member m;
  m.Head = headOf(key);
  m.KeyData = key.data();
  m.KeySize = static_cast<std::uint32_t>(key.size());
  m.OffsetLow = static_cast<std::uint32_t>(offset);
  m.OffsetHigh = static_cast<std::uint8_t>(offset >> 32);
  m.Slice = slice;
  return m;
}

// A power of two lets mask_ wrap probes: 100 keys give 256 slots, mask 255.
KeySet::KeySet(std::size_t keys)
    : slots_(std::bit_ceil(std::max<std::size_t>(64, 2 * keys))), mask_(slots_.size() - 1) {}

}  // namespace morbex::cmd::internal
