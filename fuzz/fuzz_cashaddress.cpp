// CashAddr decoding and encoding. The first input byte is the length of the
// default prefix, which follows it; the rest is the address text.
//
// For every text that Decode accepts:
// - the returned prefix is lower case (the simple lower-case mapping leaves
//   each of its code points alone) and the payload has one of the eight sizes;
// - Encode of the record succeeds, and its text decodes to the same record
//   with any default prefix (its data text alone with the record's prefix),
//   also in upper case where that keeps the prefix as the checksum reads it;
// - the lower-case form of the text decodes to the same record, whenever
//   lower-casing keeps the low five bits of each prefix code point (the only
//   bits the checksum reads).
// The same encoding properties hold for a record built from the input, and
// its prefix in upper case before the lower-case data is mixed case.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "morbex/baseconv/baseconv.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/platform/unicode.hpp"

namespace {

using morbex::fuzz::Check;
using morbex::fuzz::Printable;
namespace cashaddress = morbex::cashaddress;
namespace platform = morbex::platform;

std::string describe(const cashaddress::Address& addr) {
  return morbex::fuzz::DescribeRecord("prefix", addr.Prefix, addr.Version, addr.Payload);
}

void checkSame(const morbex::Result<cashaddress::Address>& got, const cashaddress::Address& want,
               std::string_view what, std::string_view text) {
  Check(got && *got == want, what, [&] {
    return "text \"" + Printable(text) + "\": want " + describe(want) + "; got " +
           (got ? describe(*got) : "error \"" + got.error().Message + "\"");
  });
}

bool isLowerCase(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    pos += cp.Size;
    if (!cp.Valid || platform::SimpleLower(cp.Value) != cp.Value) return false;
  }
  return true;
}

// Lower-casing `prefix` leaves the checksum over it unchanged.
bool lowerKeepsChecksum(std::string_view prefix) {
  for (std::size_t pos = 0; pos < prefix.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(prefix, pos);
    pos += cp.Size;
    if (((platform::SimpleLower(cp.Value) ^ cp.Value) & 0x1F) != 0) return false;
  }
  return true;
}

using morbex::fuzz::payloadSizes;

// Upper-casing keeps each code point of `prefix` as the checksum reads it
// (its low five bits), and Lower after Upper gives `prefix` back.
bool upperKeepsRecord(std::string_view prefix) {
  for (std::size_t pos = 0; pos < prefix.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(prefix, pos);
    pos += cp.Size;
    if (((platform::SimpleUpper(cp.Value) ^ cp.Value) & 0x1F) != 0) return false;
  }
  return morbex::fuzz::Lower(morbex::fuzz::Upper(prefix)) == prefix;
}

// The properties of the text that Encode writes for `addr`, a record whose
// prefix is lower case and whose payload has one of the eight sizes.
template <typename Context>
void checkEncoded(const cashaddress::Address& addr, std::string_view defaultPrefix,
                  const Context& context) {
  const auto encoded = cashaddress::Encode(addr);
  Check(encoded.has_value(), "a record with a valid size encodes",
        [&] { return context() + "; error \"" + encoded.error().Message + "\""; });
  const std::string& full = *encoded;
  Check(full.starts_with(addr.Prefix + ":"), "encoded text begins with the prefix and a colon",
        [&] { return context() + "; got \"" + Printable(full) + "\""; });
  const std::string_view dataText = std::string_view(full).substr(addr.Prefix.size() + 1);
  Check(std::ranges::all_of(dataText, [](char c) { return morbex::baseconv::charset.contains(c); }),
        "encoded data text is lower-case alphabet symbols",
        [&] { return context() + "; got \"" + Printable(full) + "\""; });

  checkSame(cashaddress::Decode(dataText, addr.Prefix), addr,
            "encoded data text decodes with the record's prefix as default", dataText);
  // With a colon inside the prefix the text splits at that colon instead, so
  // only the data text can be read back.
  if (addr.Prefix.find(':') != std::string::npos) return;
  for (const std::string_view other : {defaultPrefix, std::string_view("bitcoincash"),
                                       std::string_view("ecash"), std::string_view()}) {
    checkSame(cashaddress::Decode(full, other), addr,
              "encoded text decodes to the record whatever the default prefix", full);
  }
  if (upperKeepsRecord(addr.Prefix)) {
    const std::string upper = morbex::fuzz::Upper(full);
    checkSame(cashaddress::Decode(upper, defaultPrefix), addr,
              "the upper-case form of an encoded text decodes to the same record", upper);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t prefixSize = std::min<std::size_t>(data[0], size - 1);
  const std::string_view defaultPrefix = input.substr(1, prefixSize);
  const std::string_view text = input.substr(1 + prefixSize);

  if (const auto decoded = cashaddress::Decode(text, defaultPrefix)) {
    const cashaddress::Address& addr = *decoded;
    const auto context = [&] {
      return "text \"" + Printable(text) + "\", default prefix \"" + Printable(defaultPrefix) +
             "\": " + describe(addr);
    };
    Check(!addr.Prefix.empty() && isLowerCase(addr.Prefix), "decoded prefix is lower case",
          context);
    Check(std::ranges::find(payloadSizes, addr.Payload.size()) != payloadSizes.end(),
          "decoded payload has one of the eight sizes", context);
    Check(addr.Version < 32, "decoded type number is below 32", context);
    checkEncoded(addr, defaultPrefix, context);

    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || lowerKeepsChecksum(text.substr(0, colon))) {
      const std::string lower = morbex::fuzz::Lower(text);
      checkSame(cashaddress::Decode(lower, defaultPrefix), addr,
                "the lower-case form of an accepted text decodes to the same record", lower);
    }
  }

  // Random text seldom passes the checksum, so the input is also read as a
  // record: the default prefix in lower case, the first byte of the text as
  // the type number, and as many of the bytes after it as the largest of the
  // eight sizes that fits.
  const std::string prefix = morbex::fuzz::Lower(defaultPrefix);
  if (prefix.empty() || !isLowerCase(prefix) || text.size() < 1 + payloadSizes.front()) return 0;
  const auto fits = std::ranges::find_if(payloadSizes.rbegin(), payloadSizes.rend(),
                                         [&](std::size_t n) { return n < text.size(); });
  const auto payload = text.substr(1, *fits);
  const cashaddress::Address record{prefix,
                                    static_cast<std::uint8_t>(data[1 + prefixSize] & 0x1F),
                                    {payload.begin(), payload.end()}};
  const auto context = [&] { return "record " + describe(record); };
  checkEncoded(record, defaultPrefix, context);

  // A prefix holding upper-case letters is written as it stands, before
  // lower-case data, and such text is mixed case.
  cashaddress::Address upper = record;
  upper.Prefix = morbex::fuzz::Upper(record.Prefix);
  if (const auto mixed = cashaddress::Encode(upper); mixed && !mixed->starts_with(':') &&
                                                     morbex::fuzz::Upper(*mixed) != *mixed &&
                                                     morbex::fuzz::Lower(*mixed) != *mixed) {
    const auto got = cashaddress::Decode(*mixed, defaultPrefix);
    Check(
        !got && got.error().Message == "cashaddress contains mixed upper and lowercase characters",
        "Decode rejects an upper-case prefix before lower-case data as mixed case", [&] {
          return "text " + morbex::fuzz::Quoted(*mixed) + "; got " +
                 morbex::fuzz::DescribeResult(got, describe);
        });
  }
  return 0;
}
