// The forms of one address over one buffer, for the command's hot path:
// written straight after one another, with their sizes. GetAllFormats is
// built on the same code, and every count and bound here follows
// ReportMembers. Private to the library; report.hpp holds the JSON writer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "morbex/address/internal.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/error.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::common::internal {

/// The number of forms in a report record.
inline constexpr std::size_t formCount = ReportMembers.size();

/// The texts of one record, in the order of ReportMembers.
using Forms = std::array<std::string_view, formCount>;

/// The bytes each form took, in the order of ReportMembers.
using FormSizes = std::array<std::uint8_t, formCount>;

/// The longest of a currency's three prefixes.
constexpr std::size_t longestPrefix(const cashaddress::CurrencyPrefix& currency) {
  return std::max({currency.MainNet.size(), currency.TestNet.size(), currency.RegTest.size()});
}

/// The most Base58 digits that `bytes` bytes take: a byte is less than
/// 1.38 digits (log 256 / log 58).
constexpr std::size_t base58Bound(std::size_t bytes) { return bytes * 138 / 100 + 1; }

/// The longest text in `form` of an address made by the decoders: its
/// payload has at most the 64 bytes of the largest CashAddr size code.
/// Evaluated only at compile time, where a form without its case is an
/// error.
constexpr std::size_t maxFormSize(Form form) {
  using cashaddress::internal::maxDataGroups;
  using cashaddress::internal::maxPayloadSize;
  switch (form) {
    case Form::ECash:
    case Form::ECashTokens: return longestPrefix(cashaddress::ECash) + 1 + maxDataGroups;
    case Form::BitcoinCash:
    case Form::BitcoinCashTokens:
      return longestPrefix(cashaddress::BitcoinCash) + 1 + maxDataGroups;
    case Form::Legacy:
    case Form::Copay: return base58Bound(1 + maxPayloadSize + legacy::ChecksumSize);
    case Form::Hash: return 2 + 2 * maxPayloadSize;
  }
  std::unreachable();
}

/// The longest text all forms of one address can take.
inline constexpr std::size_t maxFormsSize = [] {
  std::size_t size = 0;
  for (const ReportMember& member : ReportMembers) size += maxFormSize(member.TextForm);
  return size;
}();
static_assert(std::ranges::all_of(ReportMembers,
                                  [](const ReportMember& member) {
                                    return maxFormSize(member.TextForm) <= 0xFF;
                                  }),
              "FormSizes holds the size of every form in a byte");

/// GetAllFormats of `addr`, appending the texts to `out` one after
/// another and their sizes to `sizes`. On an Error, the same as
/// GetAllFormats gives, `out` is left as it was.
[[nodiscard]] Result<void> appendFormats(std::string& out, FormSizes& sizes,
                                         const address::internal::Decoded& addr);

/// The version bytes of the legacy and Copay forms whose checksums
/// appendFormats of `addr` would hash (the same byte twice on the test
/// network, where the two forms are one text): for a CashAddr text whose
/// legacy forms can be written. None for a legacy text, whose decoding
/// hashed them, and where the forms fail before they are hashed.
[[nodiscard]] std::optional<std::array<std::uint8_t, 2>> checksumVersions(
    const address::internal::Decoded& addr);

/// appendFormats with DoubleSha256 of {version, payload} given for the two
/// version bytes of checksumVersions, in that order: for a caller that
/// hashes several texts' checksums together. Where checksumVersions gives
/// none, appendFormats itself.
[[nodiscard]] Result<void> appendFormatsWith(std::string& out, FormSizes& sizes,
                                             const address::internal::Decoded& addr,
                                             const platform::Digest& first,
                                             const platform::Digest& second);

}  // namespace morbex::common::internal
