// The CashAddr alphabet and bit regrouping.
//
// - The input bytes cut to five bits are groups: ToBase32 writes one
//   lower-case symbol per group and FromBase32 reads them back.
// - The input bytes packed into groups (8 to 5 bits, padded) and unpacked
//   again (5 to 8 bits, no padding) give back the input.
// - Any text that FromBase32 reads comes back from ToBase32 in lower case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "morbex/baseconv/baseconv.hpp"

namespace {

using morbex::fuzz::Check;
namespace baseconv = morbex::baseconv;

bool isAsciiLowerOf(std::string_view lower, std::string_view text) {
  if (lower.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower[i] != c) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);

  std::vector<std::uint8_t> groups = input;
  for (auto& g : groups) g &= 0x1F;
  const auto text = baseconv::ToBase32(groups);
  Check(text.has_value(), "ToBase32 accepts groups of 0 to 31");
  Check(text->size() == groups.size(), "ToBase32 writes one symbol per group");
  for (std::size_t i = 0; i < groups.size(); ++i) {
    Check((*text)[i] == baseconv::charset[groups[i]], "ToBase32 writes the alphabet symbol");
  }
  const auto back = baseconv::FromBase32(*text);
  Check(back && *back == groups, "FromBase32 reads back the groups of ToBase32");

  const auto packed = baseconv::ConvertBits(8, 5, input, true);
  Check(packed.Ok, "8 to 5 bits with padding succeeds");
  Check(packed.Values.size() == (8 * size + 4) / 5, "8 to 5 bits gives ceil(8n/5) groups");
  for (const std::uint8_t g : packed.Values) Check(g < 32, "8 to 5 bits gives 5-bit groups");
  const auto unpacked = baseconv::ConvertBits(5, 8, packed.Values, false);
  Check(unpacked.Values == input, "5 to 8 bits without padding gives back the packed bytes");
  Check(unpacked.Ok == ((5 * packed.Values.size()) % 8 == 0),
        "5 to 8 bits without padding is Ok exactly when no bits are left over");

  const auto regrouped = baseconv::ConvertBits(5, 8, groups, false);
  Check(regrouped.Values.size() == 5 * size / 8, "5 to 8 bits gives floor(5n/8) bytes");
  const auto repacked = baseconv::ConvertBits(8, 5, regrouped.Values, true);
  Check(
      repacked.Values.size() <= groups.size() &&
          std::vector<std::uint8_t>(groups.begin(),
                                    groups.begin() + 8 * regrouped.Values.size() / 5) ==
              std::vector<std::uint8_t>(repacked.Values.begin(),
                                        repacked.Values.begin() + 8 * regrouped.Values.size() / 5),
      "regrouping bytes of groups back into groups keeps the whole groups");

  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  if (const auto read = baseconv::FromBase32(raw)) {
    Check(read->size() == size, "FromBase32 gives one group per symbol");
    const auto written = baseconv::ToBase32(*read);
    Check(written && isAsciiLowerOf(*written, raw),
          "ToBase32 of what FromBase32 read is the text in lower case");
  }
  return 0;
}
