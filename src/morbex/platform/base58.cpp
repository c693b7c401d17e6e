#include "morbex/platform/base58.hpp"

#include <gmp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <type_traits>

namespace morbex::platform {

namespace {

__extension__ using Wide = unsigned __int128;

// Digit value of each byte, -1 for bytes outside the alphabet.
constexpr std::array<std::int8_t, 256> makeReverse() {
  std::array<std::int8_t, 256> rev{};
  rev.fill(-1);
  for (std::size_t i = 0; i < Base58Alphabet.size(); ++i) {
    rev[static_cast<unsigned char>(Base58Alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return rev;
}
constexpr auto base58Reverse = makeReverse();
static_assert(base58Reverse['1'] == 0 && base58Reverse['z'] == 57);
static_assert(base58Reverse['0'] == -1 && base58Reverse['O'] == -1 && base58Reverse['I'] == -1 &&
              base58Reverse['l'] == -1);

// Texts and byte strings up to these sizes, addresses among them, are
// converted with 64-bit words on the stack: quadratic, but without calls or
// allocations it beats GMP at these sizes. Longer ones go to GMP, whose
// conversions are sub-quadratic.
constexpr std::size_t smallDigits = 176;
constexpr std::size_t smallBytes = 128;

// Powers of 58 up to 58^10, the largest below 2^64: ten digits per step.
constexpr std::size_t digitsPerWord = 10;
constexpr std::array<std::uint64_t, digitsPerWord + 1> makePowersOf58() {
  std::array<std::uint64_t, digitsPerWord + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 58;
  return powers;
}
constexpr auto powersOf58 = makePowersOf58();
constexpr std::uint64_t wordBase = powersOf58[digitsPerWord];
static_assert(wordBase == 430804206899405824ULL && wordBase > UINT64_MAX / 58);
// Half a step: five digits, below 2^32.
constexpr std::uint64_t halfWordBase = powersOf58[digitsPerWord / 2];
static_assert(halfWordBase < (1ULL << 32));

// Two digits at a time: the symbols of each number below 58^2.
constexpr std::uint32_t pairBase = 58 * 58;
constexpr std::array<std::array<char, 2>, pairBase> makeDigitPairs() {
  std::array<std::array<char, 2>, pairBase> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    pairs[i] = {Base58Alphabet[i / 58], Base58Alphabet[i % 58]};
  }
  return pairs;
}
constexpr auto digitPairs = makeDigitPairs();
static_assert(digitPairs[0][0] == '1' && digitPairs[59][0] == '2' && digitPairs[59][1] == '2' &&
              digitPairs[pairBase - 1][1] == 'z');

// Writes the five digits of `value` (below 58^5) at `out`: the divisions
// come two deep instead of five.
void writeFiveDigits(char* out, std::uint32_t value) {
  const std::uint32_t high = value / pairBase;  // three digits
  const std::uint32_t low = value % pairBase;   // two digits
  out[0] = Base58Alphabet[high / pairBase];
  std::memcpy(out + 1, digitPairs[high % pairBase].data(), 2);
  std::memcpy(out + 3, digitPairs[low].data(), 2);
}

// The value of ten digits (values 0 to 57) read most significant first:
// pairs of digits side by side, then the pairs, four multiplications deep.
std::uint64_t readTenDigits(const char* digits) {
  std::array<std::uint64_t, digitsPerWord / 2> pairs{};
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    pairs[k] =
        static_cast<std::uint64_t>(base58Reverse[static_cast<unsigned char>(digits[2 * k])]) * 58 +
        static_cast<std::uint64_t>(base58Reverse[static_cast<unsigned char>(digits[2 * k + 1])]);
  }
  return std::accumulate(
      pairs.begin(), pairs.end(), std::uint64_t{0},
      [](std::uint64_t value, std::uint64_t pair) { return value * pairBase + pair; });
}

// Division of a two-word number by 58^10 through a multiplication by its
// reciprocal, computed once here (Möller and Granlund, "Improved division
// by invariant integers", 2011, algorithm 4): the encoder divides one word
// per step, and a 128-bit division would be a library call each time.
constexpr int normShift = std::countl_zero(wordBase);
static_assert(normShift > 0 && normShift < 64);
constexpr std::uint64_t normDivisor = wordBase << normShift;
constexpr auto reciprocal = static_cast<std::uint64_t>(~Wide{0} / normDivisor - (Wide{1} << 64));

struct QuotRem {
  std::uint64_t Quot;
  std::uint64_t Rem;
};

// (high * 2^64 + low) divided by 58^10, for high < 58^10.
constexpr QuotRem divideByWordBase(std::uint64_t high, std::uint64_t low) {
  const std::uint64_t u1 = (high << normShift) | (low >> (64 - normShift));
  const std::uint64_t u0 = low << normShift;
  const Wide q = Wide{reciprocal} * u1 + ((Wide{u1} << 64) | u0);
  std::uint64_t q1 = static_cast<std::uint64_t>(q >> 64) + 1;
  const auto q0 = static_cast<std::uint64_t>(q);
  std::uint64_t r = u0 - q1 * normDivisor;
  // Taken about half the time: masks instead of a branch.
  const std::uint64_t over = 0 - static_cast<std::uint64_t>(r > q0);
  q1 += over;
  r += normDivisor & over;
  if (r >= normDivisor) [[unlikely]] {
    ++q1;
    r -= normDivisor;
  }
  return {q1, r >> normShift};
}

constexpr bool divisionAgrees() {
  constexpr std::array<std::uint64_t, 6> highs = {0,           1, 2, wordBase / 2, wordBase - 2,
                                                  wordBase - 1};
  constexpr std::array<std::uint64_t, 6> lows = {
      0, 1, 0x0123456789ABCDEF, 0x8000000000000000, normDivisor, UINT64_MAX};
  for (const std::uint64_t high : highs) {
    for (const std::uint64_t low : lows) {
      const Wide n = (Wide{high} << 64) | low;
      const QuotRem got = divideByWordBase(high, low);
      if (got.Quot != n / wordBase || got.Rem != n % wordBase) return false;
    }
  }
  return true;
}
static_assert(divisionAgrees());

// GMP's limbs are the same 64-bit words.
static_assert(GMP_NUMB_BITS == 64 && std::is_same_v<mp_limb_t, std::uint64_t>,
              "64-bit limbs without nails");

// Appends the big-endian bytes of the little-endian `words`, the last of
// them not zero, without leading zero bytes.
void appendWords(std::vector<std::uint8_t>& out, std::span<const std::uint64_t> words) {
  if (words.empty()) return;
  const std::uint64_t top = words.back();
  const auto topBytes = static_cast<std::size_t>((71 - std::countl_zero(top)) / 8);
  const std::size_t at = out.size();
  out.resize(at + topBytes + 8 * (words.size() - 1));
  std::uint8_t* next = out.data() + at;
  for (std::size_t k = topBytes; k-- > 0;) *next++ = static_cast<std::uint8_t>(top >> (8 * k));
  for (std::size_t i = words.size() - 1; i-- > 0;) {
    for (int shift = 56; shift >= 0; shift -= 8)
      *next++ = static_cast<std::uint8_t>(words[i] >> shift);
  }
}

// `digits` (values 0 to 57, the first non-zero) as big-endian bytes.
void decodeSmall(std::string_view digits, std::vector<std::uint8_t>& out) {
  // Each step of ten digits adds less than 64 bits: at most one word.
  // Only the words below nwords are ever read: no need to clear the rest.
  std::array<std::uint64_t, (smallDigits + digitsPerWord - 1) / digitsPerWord> words;
  std::size_t nwords = 0;
  // The first step takes the odd digits, so that every later one takes ten.
  std::size_t count = digits.size() % digitsPerWord;
  if (count == 0) count = digitsPerWord;
  for (std::size_t pos = 0; pos < digits.size(); pos += count, count = digitsPerWord) {
    std::uint64_t carry = 0;
    if (count == digitsPerWord) {
      carry = readTenDigits(digits.data() + pos);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        carry = carry * 58 + static_cast<std::uint64_t>(
                                 base58Reverse[static_cast<unsigned char>(digits[pos + i])]);
      }
    }
    // words = words * 58^count + the step's value.
    const std::uint64_t multiplier = powersOf58[count];
    for (std::size_t i = 0; i < nwords; ++i) {
      const Wide cur = Wide{words[i]} * multiplier + carry;
      words[i] = static_cast<std::uint64_t>(cur);
      carry = static_cast<std::uint64_t>(cur >> 64);
    }
    if (carry != 0) words[nwords++] = carry;
  }
  appendWords(out, std::span(words).first(nwords));
}

// Appends the digits of big-endian `bytes`, the first non-zero.
void encodeSmall(std::span<const std::uint8_t> bytes, std::string& out) {
  // The number as little-endian words: whole words loaded eight bytes at a
  // time from the end, the odd leading bytes making the top word.
  std::array<std::uint64_t, (smallBytes + 7) / 8> words;  // the first nwords are set
  const std::size_t whole = bytes.size() / 8;
  const std::size_t odd = bytes.size() % 8;
  for (std::size_t k = 0; k < whole; ++k) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + bytes.size() - 8 * (k + 1), sizeof word);
    words[k] = std::endian::native == std::endian::little ? std::byteswap(word) : word;
  }
  std::size_t nwords = whole;
  if (odd != 0) {
    std::uint64_t top = 0;
    for (std::size_t i = 0; i < odd; ++i) top = top << 8 | bytes[i];
    words[nwords++] = top;
  }
  // Room for whole steps of ten digits (log58(256) < 1.38 digits a byte),
  // filled from the end: each division of the words by 58^10 gives the next
  // ten digits, least significant first.
  const std::size_t steps = (bytes.size() * 138 / 100 + 1 + digitsPerWord - 1) / digitsPerWord;
  const std::size_t at = out.size();
  out.resize(at + steps * digitsPerWord);
  char* const end = out.data() + out.size();
  char* next = end;
  while (nwords > 0) {
    std::uint64_t rem = 0;
    for (std::size_t i = nwords; i-- > 0;) {
      const QuotRem qr = divideByWordBase(rem, words[i]);
      words[i] = qr.Quot;
      rem = qr.Rem;
    }
    while (nwords > 0 && words[nwords - 1] == 0) --nwords;
    // Two halves of five digits in 32-bit arithmetic, side by side.
    next -= digitsPerWord;
    writeFiveDigits(next, static_cast<std::uint32_t>(rem / halfWordBase));
    writeFiveDigits(next + digitsPerWord / 2, static_cast<std::uint32_t>(rem % halfWordBase));
  }
  // The last step's leading zero digits go; the number is not zero.
  const char* first = next;
  while (*first == Base58Alphabet[0]) ++first;
  const auto ndigits = static_cast<std::size_t>(end - first);
  std::memmove(out.data() + at, first, ndigits);
  out.resize(at + ndigits);
}

// Limbs enough for a number of `digits` base-58 digits (log2(58) < 6 bits),
// plus the extra limb mpn_set_str asks for.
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

void decodeLarge(std::string_view text, std::vector<std::uint8_t>& out) {
  std::vector<unsigned char> digits(text.size());
  std::ranges::transform(text, digits.begin(), [](char c) {
    return static_cast<unsigned char>(base58Reverse[static_cast<unsigned char>(c)]);
  });
  std::vector<mp_limb_t> limbs(limbsForDigits(digits.size()));
  const mp_size_t nlimbs =
      normalize(limbs, mpn_set_str(limbs.data(), digits.data(), digits.size(), 58));
  appendWords(out, std::span(limbs).first(static_cast<std::size_t>(nlimbs)));
}

void encodeLarge(std::span<const std::uint8_t> bytes, std::string& out) {
  // The limbs of the big-endian bytes, least significant first.
  std::vector<mp_limb_t> limbs((bytes.size() + sizeof(mp_limb_t) - 1) / sizeof(mp_limb_t));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t fromEnd = bytes.size() - 1 - i;
    limbs[fromEnd / sizeof(mp_limb_t)] |= mp_limb_t{bytes[i]}
                                          << (8 * (fromEnd % sizeof(mp_limb_t)));
  }
  const mp_size_t nlimbs = normalize(limbs, static_cast<mp_size_t>(limbs.size()));
  std::vector<unsigned char> digits(digitsForLimbs(static_cast<std::size_t>(nlimbs)));
  // mpn_get_str clobbers the limbs for a base that is not a power of two.
  const std::size_t ndigits = mpn_get_str(digits.data(), 58, limbs.data(), nlimbs);
  const auto end = digits.begin() + static_cast<std::ptrdiff_t>(ndigits);
  const auto lead = std::find_if(digits.begin(), end, [](unsigned char d) { return d != 0; });
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(end - lead));
  std::transform(lead, end, out.begin() + static_cast<std::ptrdiff_t>(at),
                 [](unsigned char d) { return Base58Alphabet[d]; });
}

}  // namespace

Result<void> DecodeBase58To(std::vector<std::uint8_t>& out, std::string_view text) {
  if (text.empty()) return Fail(ErrorCode::EmptyBase58Input);
  if (std::ranges::any_of(
          text, [](char c) { return base58Reverse[static_cast<unsigned char>(c)] < 0; })) {
    return Fail(ErrorCode::InvalidBase58Character);
  }

  // Each leading "1" (digit 0) stands for one leading zero byte; the number
  // itself starts at the first other digit.
  const std::size_t zeros = std::min(text.find_first_not_of(Base58Alphabet[0]), text.size());
  const std::string_view number = text.substr(zeros);
  out.resize(out.size() + zeros, 0);
  if (number.empty()) return {};
  if (number.size() <= smallDigits) {
    decodeSmall(number, out);
  } else {
    decodeLarge(number, out);
  }
  return {};
}

Result<std::vector<std::uint8_t>> DecodeBase58(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());  // never fewer digits than bytes
  return Then(DecodeBase58To(out, text), [&] { return std::move(out); });
}

void EncodeBase58To(std::string& out, std::span<const std::uint8_t> data) {
  const auto first = std::ranges::find_if(data, [](std::uint8_t b) { return b != 0; });
  const auto zeros = static_cast<std::size_t>(first - data.begin());
  out.append(zeros, Base58Alphabet[0]);
  const auto number = data.subspan(zeros);
  if (number.empty()) return;
  if (number.size() <= smallBytes) {
    encodeSmall(number, out);
  } else {
    encodeLarge(number, out);
  }
}

std::string EncodeBase58(std::span<const std::uint8_t> data) {
  std::string out;
  EncodeBase58To(out, data);
  return out;
}

}  // namespace morbex::platform
