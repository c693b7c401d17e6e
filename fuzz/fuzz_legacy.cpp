// Legacy Base58Check decoding and encoding.
//
// - For every text that Decode accepts, Encode of the record gives back
//   exactly that text (Base58 has one spelling per byte string).
// - Read as a record (first byte the version byte, the rest the payload),
//   the input encodes to text that decodes to the same record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "morbex/legacy/legacy.hpp"

namespace {

using morbex::fuzz::Check;
using morbex::fuzz::DescribeResult;
using morbex::fuzz::Quoted;
namespace legacy = morbex::legacy;

std::string describe(const legacy::Address& addr) {
  std::string out = "version " + std::to_string(addr.Version) + ", payload";
  return out + morbex::fuzz::HexBytes(addr.Payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto decoded = legacy::Decode(text)) {
    const auto encoded = legacy::Encode(*decoded);
    Check(encoded && *encoded == text, "Encode of a decoded record gives back the text", [&] {
      return "text " + Quoted(text) + " (" + describe(*decoded) + "); got " +
             DescribeResult(encoded, Quoted);
    });
  }

  if (size == 0) return 0;
  const legacy::Address record{data[0], {data + 1, data + size}};
  const auto encoded = legacy::Encode(record);
  Check(encoded.has_value(), "Encode never fails", [&] { return describe(record); });
  const auto back = legacy::Decode(*encoded);
  Check(back && *back == record, "Decode of an encoded record gives back the record", [&] {
    return describe(record) + "; text " + Quoted(*encoded) + "; got " +
           DescribeResult(back, describe);
  });
  return 0;
}
