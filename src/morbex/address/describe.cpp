#include "morbex/address/describe.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/internal.hpp"
#include "morbex/legacy/internal.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::address {

namespace {

Result<Description> fromLegacy(legacy::Address record) {
  const bool copay = record.Version == legacy::P2KHCopay || record.Version == legacy::P2SHCopay;
  return Then(NewFromLegacy(std::move(record)), [copay](Address addr) {
    return Description{copay ? TextForm::Copay : TextForm::Legacy,
                       std::nullopt,
                       std::nullopt,
                       false,
                       std::move(addr.Network),
                       addr.Version,
                       std::move(addr.Payload)};
  });
}

// The codec has checked the case (no mixed case) and found the row of the
// prefix among the known ones; the text keeps the prefix as written. Its
// first character is a letter: that of one of the six prefixes, or,
// without a prefix, the first data symbol, which spells the type (q, p, z
// or r for 0 to 3). So it alone tells the case of the whole text.
Result<Description> fromCashAddr(std::string_view text,
                                 const cashaddress::internal::Decoded& record) {
  if (!record.PrefixRow) return Fail(ErrorCode::InvalidAddressNetwork);
  const internal::CashPrefix* known = &internal::cashPrefixes[*record.PrefixRow];
  if (record.Version > TokenP2SH) return Fail(ErrorCode::InvalidAddressType);

  // With a colon in the text the codec took the prefix before the first
  // one: that is the prefix as written. Its length is the text's own, not
  // the lowered prefix's, which is shorter where a code point lowers to
  // fewer bytes ("BİTCOINCASH").
  std::optional<std::string> prefix;
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    prefix.emplace(text.substr(0, colon));
  }
  const bool upper = text.front() >= 'A' && text.front() <= 'Z';
  const auto payload = record.PayloadBytes();
  return Result<Description>(std::in_place, TextForm::CashAddr, std::move(prefix), known->Currency,
                             upper, NetworkType(known->Network), record.Version,
                             std::vector<std::uint8_t>(payload.begin(), payload.end()));
}

// Whether `written` maps, code point by code point with the simple
// lower-case mapping, to the ASCII text `lower`, as the codec lowers a
// prefix. A byte that is not UTF-8 maps to U+FFFD, beyond ASCII.
bool lowersTo(std::string_view written, std::string_view lower) noexcept {
  std::size_t next = 0;
  for (std::size_t pos = 0; pos < written.size(); ++next) {
    const platform::CodePoint cp = platform::DecodeUtf8(written, pos);
    pos += cp.Size;
    if (next == lower.size() || platform::SimpleLower(cp.Value) != char32_t(lower[next])) {
      return false;
    }
  }
  return next == lower.size();
}

// The longest Base58Check text of a 64-byte payload: the version byte, the
// payload and the checksum, 69 bytes, take at most ceil(69 log 256 / log 58)
// digits, a "1" for each leading zero byte included.
constexpr std::size_t maxBase58TextLength = [] {
  constexpr double digitsPerByte = 1.3656582373097610;  // log(256) / log(58)
  const double digits =
      double(1 + cashaddress::internal::maxPayloadSize + legacy::ChecksumSize) * digitsPerByte;
  const auto whole = static_cast<std::size_t>(digits);
  return double(whole) < digits ? whole + 1 : whole;
}();
static_assert(maxBase58TextLength == 95);
static_assert(MaxAddressTextLength ==
              std::max(maxBase58TextLength,
                       internal::maxWrittenPrefixSize + 1 + cashaddress::internal::maxDataGroups));
static_assert(MaxAddressTextLength <= platform::InlineBase58Digits);

}  // namespace

Result<Description> Describe(std::string_view text) {
  if (text.size() > MaxTextLength) return Fail(ErrorCode::TextTooLong);
  // ":" is no Base58 symbol: a text with a colon fails the legacy decoder,
  // which need not be tried.
  const bool colon = text.find(':') != std::string_view::npos;
  if (!colon) {
    // Decoded on the stack, as legacy::Decode reads it; the payload is
    // copied once, at its size.
    legacy::internal::Raw raw;
    if (const auto bytes = legacy::internal::read(raw, text)) {
      if (const auto decoded = legacy::internal::verify(*bytes)) {
        return fromLegacy(
            legacy::Address{decoded->Version, {decoded->Payload.begin(), decoded->Payload.end()}});
      }
    }
  }
  // The main-network prefixes of the currencies are the defaults, in turn.
  // Decoded as cashaddress::Decode reads it, into inline storage: the
  // payload is copied once, into the description.
  cashaddress::internal::Decoded decoded;
  for (const cashaddress::KnownCurrency& currency : cashaddress::Currencies) {
    if (cashaddress::internal::decodeInto(decoded, text, currency.Prefix.MainNet)) {
      return fromCashAddr(text, decoded);
    }
  }
  return Fail(ErrorCode::UnableToDecodeAddress);
}

bool IsValid(std::string_view text) {
  // The decisions of Describe, over storage on the stack and without its
  // Errors, whose messages would be allocated.
  if (text.size() > MaxAddressTextLength) return false;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    std::array<std::uint8_t, platform::InlineBase58Digits> raw;  // the first *size are set
    const auto size = platform::DecodeBase58Into(raw, text);
    if (size && *size >= 1 + legacy::ChecksumSize) {
      const std::span<const std::uint8_t> body(raw.data(), *size - legacy::ChecksumSize);
      const platform::Digest digest = platform::DoubleSha256(body);
      // A verified checksum decides: the legacy reading is final.
      if (std::equal(body.end(), body.end() + legacy::ChecksumSize, digest.begin())) {
        return internal::isLegacyVersion(body.front()) &&
               cashaddress::internal::isPayloadSize(body.size() - 1);
      }
    }
  }
  // Data longer than an address's fails every CashAddr test, whatever the
  // prefix; the shorter decodes on the stack.
  const std::size_t data = colon == std::string_view::npos ? text.size() : text.size() - colon - 1;
  if (data > cashaddress::internal::maxDataGroups) return false;
  for (const cashaddress::KnownCurrency& currency : cashaddress::Currencies) {
    cashaddress::internal::Decoded decoded;
    const auto found = cashaddress::internal::check(text, currency.Prefix.MainNet, decoded);
    if (found.Failure) continue;
    // The first reading decides; its prefix must lower to a known one.
    const bool known = std::ranges::any_of(internal::cashPrefixes, [&](const auto& row) {
      return lowersTo(found.Prefix, row.Prefix);
    });
    return known && internal::isKnownType(decoded.Version);
  }
  return false;
}

// A token-aware type number is the plain one with bit 1 set.
Address ToAddress(const Description& description) {
  return Address{description.Network, static_cast<AddressType>(description.Type & 1U),
                 description.Payload};
}

// The members are moved out one by one; the rest of the record is left.
// NOLINTNEXTLINE(cppcoreguidelines-rvalue-reference-param-not-moved)
Address ToAddress(Description&& description) {
  return Address{std::move(description.Network), static_cast<AddressType>(description.Type & 1U),
                 std::move(description.Payload)};
}

}  // namespace morbex::address
