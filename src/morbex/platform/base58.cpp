#include "morbex/platform/base58.hpp"

#include <gmp.h>

#include <algorithm>
#include <array>
#include <ranges>

namespace morbex::platform {

namespace {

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

// Texts and byte strings up to these sizes, addresses among them, are
// converted with 32-bit words on the stack: quadratic, but without calls or
// allocations it beats GMP at these sizes (an address decodes in about half
// the time). Longer ones go to GMP, whose conversions are sub-quadratic.
constexpr std::size_t smallDigits = 176;
constexpr std::size_t smallBytes = 128;

// 58^5, the largest power of 58 below 2^32: five digits per word step.
constexpr std::uint64_t digitsPerStep = 5;
constexpr std::uint64_t base58Power5 = 58ULL * 58 * 58 * 58 * 58;
static_assert(base58Power5 < (1ULL << 32));

// Words enough for a number of `digits` base-58 digits (log2(58) < 6 bits).
constexpr std::size_t wordsForDigits(std::size_t digits) { return digits * 6 / 32 + 1; }

// Appends the big-endian bytes of the little-endian `words`, without
// leading zero bytes.
void appendWords(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> words) {
  bool leading = true;
  for (const std::uint32_t word : std::ranges::reverse_view(words)) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      const auto byte = static_cast<std::uint8_t>(word >> shift);
      leading = leading && byte == 0;
      if (!leading) out.push_back(byte);
    }
  }
}

// `digits` (values 0 to 57, the first non-zero) as big-endian bytes.
void decodeSmall(std::string_view digits, std::vector<std::uint8_t>& out) {
  std::array<std::uint32_t, wordsForDigits(smallDigits)> words{};
  std::size_t nwords = 0;
  for (std::size_t pos = 0; pos < digits.size(); pos += digitsPerStep) {
    const std::size_t count = std::min<std::size_t>(digitsPerStep, digits.size() - pos);
    std::uint64_t multiplier = 1;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < count; ++i) {
      multiplier *= 58;
      carry = carry * 58 + static_cast<std::uint64_t>(
                               base58Reverse[static_cast<unsigned char>(digits[pos + i])]);
    }
    // words = words * 58^count + the chunk's value.
    for (std::size_t i = 0; i < nwords; ++i) {
      const std::uint64_t cur = std::uint64_t{words[i]} * multiplier + carry;
      words[i] = static_cast<std::uint32_t>(cur);
      carry = cur >> 32;
    }
    if (carry != 0) words[nwords++] = static_cast<std::uint32_t>(carry);
  }
  appendWords(out, std::span(words).first(nwords));
}

std::string encodeSmall(std::span<const std::uint8_t> bytes, std::string out) {
  // The number as little-endian 32-bit words.
  std::array<std::uint32_t, (smallBytes + 3) / 4> words{};
  std::size_t nwords = (bytes.size() + 3) / 4;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t fromEnd = bytes.size() - 1 - i;
    words[fromEnd / 4] |= std::uint32_t{bytes[i]} << (8 * (fromEnd % 4));
  }
  // Digits, least significant first, five per division of the words by 58^5.
  std::array<char, smallBytes * 138 / 100 + 2 * digitsPerStep> digits{};
  std::size_t ndigits = 0;
  while (nwords > 0) {
    std::uint64_t rem = 0;
    for (std::size_t i = nwords; i-- > 0;) {
      const std::uint64_t cur = (rem << 32) | words[i];
      words[i] = static_cast<std::uint32_t>(cur / base58Power5);
      rem = cur % base58Power5;
    }
    while (nwords > 0 && words[nwords - 1] == 0) --nwords;
    // rem < 58^5 < 2^32: 32-bit arithmetic makes the digits.
    auto chunk = static_cast<std::uint32_t>(rem);
    for (std::uint64_t k = 0; k < digitsPerStep; ++k, chunk /= 58) {
      digits[ndigits++] = base58Alphabet[chunk % 58];
    }
  }
  while (ndigits > 0 && digits[ndigits - 1] == base58Alphabet[0]) --ndigits;
  out.append(std::make_reverse_iterator(digits.begin() + static_cast<std::ptrdiff_t>(ndigits)),
             digits.rend());
  return out;
}

// The limbs are read and written as two 32-bit words each.
static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == 8, "64-bit limbs without nails");

// Limbs enough for a number of `digits` base-58 digits, plus the extra limb
// mpn_set_str asks for.
constexpr std::size_t limbsForDigits(std::size_t digits) { return digits * 6 / GMP_NUMB_BITS + 2; }

// Base-58 digits enough for `limbs` limbs (log58(2^64) < 11), plus the extra
// character mpn_get_str asks for.
constexpr std::size_t digitsForLimbs(std::size_t limbs) {
  return limbs * ((GMP_NUMB_BITS * 100 / 585) + 1) + 2;
}

mp_size_t normalize(std::span<const mp_limb_t> limbs, mp_size_t size) {
  while (size > 0 && limbs[static_cast<std::size_t>(size) - 1] == 0) --size;
  return size;
}

// The limbs of big-endian `bytes`, least significant first.
std::vector<mp_limb_t> limbsOf(std::span<const std::uint8_t> bytes) {
  std::vector<mp_limb_t> limbs((bytes.size() + sizeof(mp_limb_t) - 1) / sizeof(mp_limb_t));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t fromEnd = bytes.size() - 1 - i;
    limbs[fromEnd / sizeof(mp_limb_t)] |= mp_limb_t{bytes[i]}
                                          << (8 * (fromEnd % sizeof(mp_limb_t)));
  }
  return limbs;
}

void decodeLarge(std::string_view text, std::vector<std::uint8_t>& out) {
  std::vector<unsigned char> digits(text.size());
  std::ranges::transform(text, digits.begin(), [](char c) {
    return static_cast<unsigned char>(base58Reverse[static_cast<unsigned char>(c)]);
  });
  std::vector<mp_limb_t> limbs(limbsForDigits(digits.size()));
  const mp_size_t nlimbs =
      normalize(limbs, mpn_set_str(limbs.data(), digits.data(), digits.size(), 58));
  std::vector<std::uint32_t> words(static_cast<std::size_t>(nlimbs) * 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint32_t>(limbs[i / 2] >> (32 * (i % 2)));
  }
  appendWords(out, words);
}

std::string encodeLarge(std::span<const std::uint8_t> bytes, std::string out) {
  std::vector<mp_limb_t> limbs = limbsOf(bytes);
  const mp_size_t nlimbs = normalize(limbs, static_cast<mp_size_t>(limbs.size()));
  std::vector<unsigned char> digits(digitsForLimbs(static_cast<std::size_t>(nlimbs)));
  // mpn_get_str clobbers the limbs for a base that is not a power of two.
  const std::size_t ndigits = mpn_get_str(digits.data(), 58, limbs.data(), nlimbs);
  const auto end = digits.begin() + static_cast<std::ptrdiff_t>(ndigits);
  const auto lead = std::find_if(digits.begin(), end, [](unsigned char d) { return d != 0; });
  out.reserve(out.size() + static_cast<std::size_t>(end - lead));
  for (auto it = lead; it != end; ++it) out.push_back(base58Alphabet[*it]);
  return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> DecodeBase58(std::string_view text) {
  if (text.empty()) return Fail(ErrorCode::EmptyBase58Input);
  if (std::ranges::any_of(
          text, [](char c) { return base58Reverse[static_cast<unsigned char>(c)] < 0; })) {
    return Fail(ErrorCode::InvalidBase58Character);
  }

  // Each leading "1" (digit 0) stands for one leading zero byte; the number
  // itself starts at the first other digit.
  const std::size_t zeros = std::min(text.find_first_not_of(base58Alphabet[0]), text.size());
  const std::string_view number = text.substr(zeros);
  std::vector<std::uint8_t> out;
  out.reserve(zeros + number.size() * 3 / 4 + 1);
  out.resize(zeros, 0);
  if (number.size() <= smallDigits) {
    decodeSmall(number, out);
  } else {
    decodeLarge(number, out);
  }
  return out;
}

std::string EncodeBase58(std::span<const std::uint8_t> data) {
  const auto first = std::ranges::find_if(data, [](std::uint8_t b) { return b != 0; });
  const auto zeros = static_cast<std::size_t>(first - data.begin());
  std::string out(zeros, base58Alphabet[0]);
  const auto number = data.subspan(zeros);
  if (number.empty()) return out;
  return number.size() <= smallBytes ? encodeSmall(number, std::move(out))
                                     : encodeLarge(number, std::move(out));
}

}  // namespace morbex::platform
