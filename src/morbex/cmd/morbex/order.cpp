/*
 * Builds the fixed-size record that lets most comparisons run on two integers.
 */
#include "morbex/cmd/morbex/order.hpp"

#include <bit>
#include <cstring>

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

}  // namespace morbex::cmd::internal
