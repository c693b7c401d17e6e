#include "morbex/platform/base58.hpp"

#include <gmp.h>

#include <algorithm>
#include <array>

#include "morbex/platform/dynlib.hpp"

namespace morbex::platform {

namespace {

// gmp.h names the functions through macros; these are the symbols.
struct Gmp {
  decltype(&__gmpn_set_str) SetStr = Load(&__gmpn_set_str, MORBEX_GMP_SONAME, "__gmpn_set_str");
  decltype(&__gmpn_get_str) GetStr = Load(&__gmpn_get_str, MORBEX_GMP_SONAME, "__gmpn_get_str");
};

const Gmp& gmp() {
  static const Gmp library;
  return library;
}

// Digit value of each byte, -1 for bytes outside the alphabet.
constexpr std::array<std::int8_t, 256> makeReverse() {
  std::array<std::int8_t, 256> rev{};
  rev.fill(-1);
  for (std::size_t i = 0; i < base58Alphabet.size(); ++i) {
    rev[static_cast<unsigned char>(base58Alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return rev;
}
constexpr auto base58Reverse = makeReverse();
static_assert(base58Reverse['1'] == 0 && base58Reverse['z'] == 57);
static_assert(base58Reverse['0'] == -1 && base58Reverse['O'] == -1 && base58Reverse['I'] == -1 &&
              base58Reverse['l'] == -1);

// Limbs enough for a number of `digits` base-58 digits (log2(58) < 6 bits
// each), plus the extra limb mpn_set_str asks for.
constexpr std::size_t limbsForDigits(std::size_t digits) { return digits * 6 / GMP_NUMB_BITS + 2; }

// Base-58 digits enough for `limbs` limbs (log58(2^64) < 11), plus the extra
// character mpn_get_str asks for.
constexpr std::size_t digitsForLimbs(std::size_t limbs) {
  return limbs * ((GMP_NUMB_BITS * 100 / 585) + 1) + 2;
}

mp_size_t normalize(const std::vector<mp_limb_t>& limbs, mp_size_t size) {
  while (size > 0 && limbs[static_cast<std::size_t>(size) - 1] == 0) --size;
  return size;
}

}  // namespace

Result<std::vector<std::uint8_t>> DecodeBase58(std::string_view text) {
  if (text.empty()) return Fail("empty base58 input");
  std::vector<unsigned char> digits(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::int8_t v = base58Reverse[static_cast<unsigned char>(text[i])];
    if (v < 0) return Fail("invalid base58 character");
    digits[i] = static_cast<unsigned char>(v);
  }

  // Each leading "1" (digit 0) stands for one leading zero byte; the number
  // itself starts at the first non-zero digit.
  const auto first = std::ranges::find_if(digits, [](unsigned char d) { return d != 0; });
  const auto zeros = static_cast<std::size_t>(first - digits.begin());
  std::vector<std::uint8_t> out(zeros, 0);
  if (first == digits.end()) return out;

  const std::size_t ndigits = digits.size() - zeros;
  std::vector<mp_limb_t> limbs(limbsForDigits(ndigits));
  mp_size_t nlimbs = gmp().SetStr(limbs.data(), &*first, ndigits, 58);
  nlimbs = normalize(limbs, nlimbs);

  // Base 256 is a power of two: mpn_get_str writes the big-endian bytes
  // without touching the limbs.
  const std::size_t maxBytes = static_cast<std::size_t>(nlimbs) * sizeof(mp_limb_t) + 1;
  out.resize(zeros + maxBytes);
  const std::size_t nbytes = gmp().GetStr(out.data() + zeros, 256, limbs.data(), nlimbs);
  const auto body = out.begin() + static_cast<std::ptrdiff_t>(zeros);
  const auto lead = std::find_if(body, body + static_cast<std::ptrdiff_t>(nbytes),
                                 [](std::uint8_t b) { return b != 0; });
  const auto end = std::copy(lead, body + static_cast<std::ptrdiff_t>(nbytes), body);
  out.erase(end, out.end());
  return out;
}

std::string EncodeBase58(std::span<const std::uint8_t> data) {
  const auto first = std::ranges::find_if(data, [](std::uint8_t b) { return b != 0; });
  const auto zeros = static_cast<std::size_t>(first - data.begin());
  std::string out(zeros, base58Alphabet[0]);
  if (first == data.end()) return out;

  const std::size_t nbytes = data.size() - zeros;
  std::vector<mp_limb_t> limbs(nbytes / sizeof(mp_limb_t) + 2);
  mp_size_t nlimbs = gmp().SetStr(limbs.data(), &*first, nbytes, 256);
  nlimbs = normalize(limbs, nlimbs);

  std::vector<unsigned char> digits(digitsForLimbs(static_cast<std::size_t>(nlimbs)));
  // mpn_get_str clobbers the limbs for a base that is not a power of two.
  const std::size_t ndigits = gmp().GetStr(digits.data(), 58, limbs.data(), nlimbs);
  const auto digitsEnd = digits.begin() + static_cast<std::ptrdiff_t>(ndigits);
  const auto lead = std::find_if(digits.begin(), digitsEnd, [](unsigned char d) { return d != 0; });
  out.reserve(zeros + static_cast<std::size_t>(digitsEnd - lead));
  for (auto it = lead; it != digitsEnd; ++it) out.push_back(base58Alphabet[*it]);
  return out;
}

}  // namespace morbex::platform
