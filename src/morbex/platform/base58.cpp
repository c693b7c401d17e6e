#include "morbex/platform/base58.hpp"

#include <gmp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <type_traits>
#include <utility>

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
// converted on the stack as sums of products with tables of powers, in
// straight-line code for each size: quadratic, but without calls or
// allocations it is the fastest way at these sizes. Longer texts are read
// by halves (decodeLarge); longer byte strings are divided by 58^10 one
// word at a time, on the heap (encodeLong).
constexpr std::size_t smallDigits = InlineBase58Digits;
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

// Writes the five digits of `value` (below 58^5) at `out` by multiplying
// instead of dividing: f = value * ceil(2^64 / 58^5) is value / 58^5 as a
// 64-bit fraction, a little too large, and each product of the fraction
// by 58 or 58^2 carries the next digit or pair of digits out of it. The
// excess, value * (ceil(2^64 / 58^5) * 58^5 - 2^64) / 2^64 in units of the
// last digit, stays below one, so every digit is exact.
constexpr std::uint64_t fiveDigits = powersOf58[5];
constexpr auto fiveDigitsInverse =
    static_cast<std::uint64_t>(((Wide{1} << 64) + fiveDigits - 1) / fiveDigits);
static_assert(Wide{fiveDigits - 1} * (Wide{fiveDigitsInverse} * fiveDigits - (Wide{1} << 64)) <
              (Wide{1} << 64));
void writeFiveDigits(char* out, std::uint32_t value) {
  const std::uint64_t fraction = std::uint64_t{value} * fiveDigitsInverse;  // below 2^64
  Wide f = Wide{fraction} * 58;
  out[0] = Base58Alphabet[static_cast<std::size_t>(f >> 64)];
  f = Wide{static_cast<std::uint64_t>(f)} * pairBase;
  std::memcpy(out + 1, digitPairs[static_cast<std::size_t>(f >> 64)].data(), 2);
  f = Wide{static_cast<std::uint64_t>(f)} * pairBase;
  std::memcpy(out + 3, digitPairs[static_cast<std::size_t>(f >> 64)].data(), 2);
}

// The digit value of byte `c`, of the alphabet.
std::uint64_t digitOf(char c) {
  return static_cast<std::uint64_t>(base58Reverse[static_cast<unsigned char>(c)]);
}

// The value of ten digits read most significant first: pairs of digits
// side by side, then the pairs, four multiplications deep.
std::uint64_t readTenDigits(std::string_view digits) {
  std::array<std::uint64_t, digitsPerWord / 2> pairs{};
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    pairs[k] = digitOf(digits[2 * k]) * 58 + digitOf(digits[2 * k + 1]);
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
using Limb = mp_limb_t;

// The big-endian bytes of the little-endian `words`, the last of them not
// zero, without leading zero bytes, written at `next`; gives their count.
std::size_t writeWords(std::uint8_t* next, std::span<const Limb> words) {
  if (words.empty()) return 0;
  const Limb top = words.back();
  const auto topBytes = static_cast<std::size_t>((71 - std::countl_zero(top)) / 8);
  for (std::size_t k = topBytes; k-- > 0;) *next++ = static_cast<std::uint8_t>(top >> (8 * k));
  for (std::size_t i = words.size() - 1; i-- > 0;) {
    const Limb word =
        std::endian::native == std::endian::little ? std::byteswap(words[i]) : words[i];
    std::memcpy(next, &word, sizeof word);
    next += sizeof word;
  }
  return topBytes + 8 * (words.size() - 1);
}

// The same, appended to `out`.
void appendWords(std::vector<std::uint8_t>& out, std::span<const Limb> words) {
  if (words.empty()) return;
  const auto topBytes = static_cast<std::size_t>((71 - std::countl_zero(words.back())) / 8);
  const std::size_t at = out.size();
  out.resize(at + topBytes + 8 * (words.size() - 1));
  (void)writeWords(out.data() + at, words);
}

// The groups of ten digits of a text of up to smallDigits digits.
constexpr std::size_t smallGroups = (smallDigits + digitsPerWord - 1) / digitsPerWord;

// A number in base 2^64 of at most MaxWords words, least significant first,
// or in base 58^10 of at most MaxWords digits: the tables of powers below.
template <std::size_t MaxWords>
struct Words {
  std::array<std::uint64_t, MaxWords> Value;
  std::size_t Size;
};

// 58^(10 i) in 64-bit words for each group i of a short text: a text's
// value is the sum of each group's value times its power, and those
// products, unlike Horner's rule, do not wait for one another.
constexpr std::size_t groupPowerWords = 16;  // 58^170 < 2^996
constexpr std::array<Words<groupPowerWords>, smallGroups> makeGroupPowers() {
  std::array<Words<groupPowerWords>, smallGroups> powers{};
  powers[0] = {{1}, 1};
  for (std::size_t i = 1; i < powers.size(); ++i) {
    powers[i] = powers[i - 1];
    Words<groupPowerWords>& p = powers[i];
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < p.Size; ++k) {
      const Wide cur = Wide{p.Value[k]} * wordBase + carry;
      p.Value[k] = static_cast<std::uint64_t>(cur);
      carry = static_cast<std::uint64_t>(cur >> 64);
    }
    if (carry != 0) p.Value[p.Size++] = carry;
  }
  return powers;
}
constexpr auto groupPowers = makeGroupPowers();
static_assert(groupPowers[1].Size == 1 && groupPowers[1].Value[0] == wordBase);
static_assert(groupPowers[2].Size == 2 && ((Wide{groupPowers[2].Value[1]} << 64) |
                                           groupPowers[2].Value[0]) == Wide{wordBase} * wordBase);
static_assert(groupPowers.back().Size == groupPowerWords, "the table is no larger than needed");
// The first power that reaches each word: words of lower places have no
// products of the groups below it.
constexpr std::array<std::size_t, groupPowerWords> makeFirstGroupOfWord() {
  std::array<std::size_t, groupPowerWords> first{};
  for (std::size_t k = 0; k < first.size(); ++k) {
    while (groupPowers[first[k]].Size <= k) ++first[k];
  }
  return first;
}
constexpr auto firstGroupOfWord = makeFirstGroupOfWord();
static_assert(firstGroupOfWord[0] == 0 && firstGroupOfWord[1] == 2);

// readDigits for NGroups groups of digits: the top group's value `top`,
// then the other groups' ten digits each at `rest`. The sizes are
// constants, so the loops unroll into straight code.
template <std::size_t NGroups>
std::size_t readGroups(std::uint64_t top, const char* rest, Limb* words) {
  // The groups' values by place, least significant first.
  std::array<std::uint64_t, NGroups> values;
  values[NGroups - 1] = top;
  for (std::size_t i = 0; i + 1 < NGroups; ++i) {
    values[i] = readTenDigits({rest + digitsPerWord * (NGroups - 2 - i), digitsPerWord});
  }
  // Word k of the value is the sum of the groups' products that fall into
  // it, plus the carry out of word k - 1. Each product is below
  // 58^10 * 2^64 and there are at most smallGroups of them, so the sum and
  // the carry fit in 128 bits.
  static_assert(Wide{smallGroups} * wordBase + 1 < (Wide{1} << 64));
  constexpr std::size_t ncolumns = groupPowers[NGroups - 1].Size;
  Wide carry = 0;
#pragma GCC unroll 16
  for (std::size_t k = 0; k < ncolumns; ++k) {
    for (std::size_t i = firstGroupOfWord[k]; i < NGroups; ++i) {
      carry += Wide{values[i]} * groupPowers[i].Value[k];
    }
    words[k] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  // The value is below 58^10 times the top group's power: at most one word
  // more than that power.
  words[ncolumns] = static_cast<std::uint64_t>(carry);
  std::size_t nwords = ncolumns + 1;
  while (nwords > 0 && words[nwords - 1] == 0) --nwords;
  return nwords;
}

// readGroups for each number of groups up to smallGroups.
using GroupReader = std::size_t (*)(std::uint64_t, const char*, Limb*);
constexpr auto groupReaders = []<std::size_t... N>(std::index_sequence<N...>) {
  return std::array<GroupReader, sizeof...(N)>{&readGroups<N + 1>...};
}
(std::make_index_sequence<smallGroups>{});

// The value of `digits` (at most smallDigits bytes, all of the alphabet:
// the text was checked first) into `words`, least significant first, which
// has room for smallGroups words. Gives how many words it takes, the last
// not zero (none for the value 0).
std::size_t readDigits(std::string_view digits, Limb* words) {
  if (digits.empty()) return 0;
  // The first group takes the odd digits, so that every later one takes
  // ten.
  const std::size_t ngroups = (digits.size() + digitsPerWord - 1) / digitsPerWord;
  const std::size_t odd = digits.size() - digitsPerWord * (ngroups - 1);
  std::uint64_t top = 0;
  if (odd == digitsPerWord) {
    top = readTenDigits(digits.substr(0, digitsPerWord));
  } else {
    for (std::size_t i = 0; i < odd; ++i) top = top * 58 + digitOf(digits[i]);
  }
  return groupReaders[ngroups - 1](top, digits.data() + odd, words);
}

// A block of a long text (at most smallDigits digits, all of the
// alphabet: the whole text was checked first) into `words` as readDigits
// does, by Horner's rule ten digits a
// step. The time of a long text lies in its products; the blocks keep this
// reader so that the balance between blocks and products, which the
// benchmarks of long texts compare across lengths, stays as it was.
std::size_t readBlock(std::string_view digits, Limb* words) {
  // Each step of ten digits adds less than 64 bits: at most one word.
  std::size_t nwords = 0;
  // The first step takes the odd digits, so that every later one takes ten.
  std::size_t count = digits.size() % digitsPerWord;
  if (count == 0) count = digitsPerWord;
  for (std::size_t pos = 0; pos < digits.size(); pos += count, count = digitsPerWord) {
    std::uint64_t carry = 0;
    if (count == digitsPerWord) {
      carry = readTenDigits({digits.data() + pos, digitsPerWord});
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        carry = carry * 58 + digitOf(digits[pos + i]);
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
  return nwords;
}

// Long numbers. GMP's own conversions and products of long operands take
// scratch space from GMP's memory functions, whose default ends the process
// when an allocation fails; those are the host's to set, not the library's.
// So long texts are read by halves (value = high * 58^k + low) with products
// by Karatsuba's method from karatsubaLimbs limbs and Toom-Cook's from
// toomLimbs, on memory the library allocates itself with operator new: a
// failure is a std::bad_alloc that the caller sees. Of GMP only functions
// that take their scratch from the caller (mpn_sec_mul, mpn_sec_sqr: the
// schoolbook product) or need none (mpn_add_n, mpn_sub_n, mpn_lshift,
// mpn_rshift, mpn_divexact_by3) are called.
constexpr std::size_t karatsubaLimbs = 24;
constexpr std::size_t toomLimbs = 64;
// Texts are split down to blocks of 160 digits: 58^160 from sixteen steps
// of 58^10, and every larger power the square of the one before.
constexpr std::size_t blockDigits = 160;
static_assert(blockDigits % digitsPerWord == 0 && blockDigits <= smallDigits);

// Limbs enough for a number of `digits` base-58 digits: log2(58) < 6 bits
// each, and room for a product of two parts of such a number.
constexpr std::size_t limbsForDigits(std::size_t digits) { return digits * 6 / GMP_NUMB_BITS + 2; }

mp_size_t limbCount(std::size_t n) { return static_cast<mp_size_t>(n); }

// Limbs left uninitialised: a vector would clear them, touching pages of
// scratch space that a product may never reach.
std::unique_ptr<Limb[]> newLimbs(std::size_t n) {    // NOLINT(*-avoid-c-arrays)
  return std::make_unique_for_overwrite<Limb[]>(n);  // NOLINT(*-avoid-c-arrays)
}

// r += y, rn >= yn; returns the carry out of r's rn limbs.
Limb addTo(Limb* r, std::size_t rn, const Limb* y, std::size_t yn) {
  Limb carry = yn == 0 ? 0 : mpn_add_n(r, r, y, limbCount(yn));
  for (std::size_t i = yn; carry != 0 && i < rn; ++i) carry = ++r[i] == 0 ? 1 : 0;
  return carry;
}

// r -= y, rn >= yn; returns the borrow out of r's rn limbs.
Limb subtractFrom(Limb* r, std::size_t rn, const Limb* y, std::size_t yn) {
  Limb borrow = yn == 0 ? 0 : mpn_sub_n(r, r, y, limbCount(yn));
  for (std::size_t i = yn; borrow != 0 && i < rn; ++i) borrow = r[i]-- == 0 ? 1 : 0;
  return borrow;
}

// d = |x - y| in xn limbs, for xn >= yn > 0; returns whether x < y.
bool absoluteDifference(Limb* d, const Limb* x, std::size_t xn, const Limb* y, std::size_t yn) {
  bool less = std::all_of(x + yn, x + xn, [](Limb w) { return w == 0; });
  if (less) {
    std::size_t i = yn;
    while (i > 0 && x[i - 1] == y[i - 1]) --i;
    less = i > 0 && x[i - 1] < y[i - 1];
  }
  if (less) {
    mpn_sub_n(d, y, x, limbCount(yn));
    std::fill(d + yn, d + xn, Limb{0});
  } else {
    std::copy_n(x, xn, d);
    subtractFrom(d, xn, y, yn);
  }
  return less;
}

// Divide and conquer, from here to readNumber: the depth of the recursion is
// logarithmic in the length of the text.
// NOLINTBEGIN(misc-no-recursion)

// Scratch limbs of the levels of a product of n by n limbs, an upper bound
// that grows with n (which the sizes of each level alone do not, where
// Toom-Cook takes over from Karatsuba).
std::size_t balancedScratch(std::size_t n) {
  if (n < karatsubaLimbs) return 0;
  if (n < toomLimbs) {
    const std::size_t h = (n + 1) / 2;
    return 4 * h + balancedScratch(h);
  }
  const std::size_t e = (n + 2) / 3 + 1;
  return std::max(12 * e + balancedScratch(e), balancedScratch(toomLimbs - 1));
}

// Scratch limbs for any product of at most an by at most bn limbs. An
// unbalanced product takes its blocks in a chain whose sizes are the
// remainders of Euclid's algorithm on the two sizes, which add up to less
// than 4 * bn; below them lie a balanced product of at most bn limbs and
// GMP's schoolbook product, whose scratch grows with the operand sizes.
std::size_t productScratch(std::size_t an, std::size_t bn) {
  const auto schoolbook = static_cast<std::size_t>(
      std::max(mpn_sec_mul_itch(limbCount(an), limbCount(an)), mpn_sec_sqr_itch(limbCount(an))));
  return 8 * bn + balancedScratch(bn) + schoolbook;
}

void multiply(Limb* r, const Limb* a, std::size_t an, const Limb* b, std::size_t bn, Limb* tp);

// r = a * b in 2n limbs, for karatsubaLimbs <= n: with a = a1 * B^h + a0
// and b likewise, a0 * b1 + a1 * b0 = a0 * b0 + a1 * b1 - (a0 - a1) * (b0 - b1),
// three products of half the size.
void karatsuba(Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb* tp) {
  const std::size_t h = (n + 1) / 2;
  const std::size_t l = n - h;
  const bool square = a == b;
  Limb* const t = tp;  // |a0 - a1| * |b0 - b1|, 2h limbs
  Limb* const da = tp + 2 * h;
  Limb* const db = tp + 3 * h;
  bool negative = absoluteDifference(da, a, h, a + h, l);
  if (square) {
    negative = false;
  } else {
    negative = negative != absoluteDifference(db, b, h, b + h, l);
  }
  multiply(t, da, h, square ? da : db, h, tp + 4 * h);
  multiply(r, a, h, b, h, tp + 2 * h);
  multiply(r + 2 * h, a + h, l, b + h, l, tp + 2 * h);
  // The middle product, m + carry * B^(2h), less than 2 * B^(2h): the carry
  // ends 0 or 1 whatever its way there.
  Limb* const m = tp + 2 * h;
  std::copy_n(r, 2 * h, m);
  Limb carry = addTo(m, 2 * h, r + 2 * h, 2 * l);
  if (negative) {
    carry += mpn_add_n(m, m, t, limbCount(2 * h));
  } else {
    carry -= mpn_sub_n(m, m, t, limbCount(2 * h));
  }
  addTo(r + h, 2 * n - h, m, 2 * h);
  addTo(r + 3 * h, 2 * n - 3 * h, &carry, 1);
}

// The values at 1, -1 and 2 of p0 + p1 * x + p2 * x^2 (k, k and top limbs
// from p), each in k + 1 limbs, the one at -1 as its magnitude; returns
// whether that value is negative.
bool evaluate(const Limb* p, std::size_t k, std::size_t top, Limb* at1, Limb* atMinus1, Limb* at2) {
  const std::size_t e = k + 1;
  std::copy_n(p, k, at1);
  at1[k] = addTo(at1, k, p + 2 * k, top);
  const bool negative = absoluteDifference(atMinus1, at1, e, p + k, k);
  addTo(at1, e, p + k, k);
  std::copy_n(p + k, k, at2);
  at2[k] = 0;
  addTo(at2, e, p + 2 * k, top);
  addTo(at2, e, p + 2 * k, top);
  mpn_lshift(at2, at2, limbCount(e), 1);
  addTo(at2, e, p, k);
  return negative;
}

// r = a * b in 2n limbs, for toomLimbs <= n: a = a2 * x^2 + a1 * x + a0
// with x = B^k, b likewise, and the product's five coefficients from its
// values at 0, 1, -1, 2 and infinity (Toom-Cook), interpolated in Bodrato's
// order, in which no value goes negative: five products of a third of the
// size.
void toom3(Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb* tp) {
  const std::size_t k = (n + 2) / 3;
  const std::size_t top = n - 2 * k;
  const std::size_t e = k + 1;  // limbs of a value
  const std::size_t w = 2 * e;  // limbs of a product of two values
  const bool square = a == b;
  Limb* const a1 = tp;
  Limb* const aMinus1 = tp + e;
  Limb* const a2 = tp + 2 * e;
  Limb* const b1 = tp + 3 * e;
  Limb* const bMinus1 = tp + 4 * e;
  Limb* const b2 = tp + 5 * e;
  Limb* const w1 = tp + 6 * e;
  Limb* const wMinus1 = w1 + w;
  Limb* const w2 = wMinus1 + w;
  Limb* const next = w2 + w;
  const bool aNegative = evaluate(a, k, top, a1, aMinus1, a2);
  const bool negative = !square && aNegative != evaluate(b, k, top, b1, bMinus1, b2);
  multiply(w1, a1, e, square ? a1 : b1, e, next);
  multiply(wMinus1, aMinus1, e, square ? aMinus1 : bMinus1, e, next);
  multiply(w2, a2, e, square ? a2 : b2, e, next);
  Limb* const c0 = r;
  Limb* const c4 = r + 4 * k;
  multiply(c0, a, k, b, k, next);
  multiply(c4, a + 2 * k, top, b + 2 * k, top, next);

  // w2 = (w(2) - w(-1)) / 3 = c1 + c2 + 3 c3 + 5 c4
  if (negative) {
    addTo(w2, w, wMinus1, w);
  } else {
    subtractFrom(w2, w, wMinus1, w);
  }
  mpn_divexact_by3(w2, w2, limbCount(w));
  // wMinus1 = (w(1) - w(-1)) / 2 = c1 + c3
  if (negative) {
    addTo(wMinus1, w, w1, w);
  } else {
    mpn_sub_n(wMinus1, w1, wMinus1, limbCount(w));
  }
  mpn_rshift(wMinus1, wMinus1, limbCount(w), 1);
  // w1 = w(1) - c0 = c1 + c2 + c3 + c4
  subtractFrom(w1, w, c0, 2 * k);
  // w2 = (w2 - w1) / 2 - 2 c4 = c3
  subtractFrom(w2, w, w1, w);
  mpn_rshift(w2, w2, limbCount(w), 1);
  subtractFrom(w2, w, c4, 2 * top);
  subtractFrom(w2, w, c4, 2 * top);
  // w1 = w1 - (c1 + c3) - c4 = c2; wMinus1 = c1 + c3 - c3 = c1
  subtractFrom(w1, w, wMinus1, w);
  subtractFrom(w1, w, c4, 2 * top);
  subtractFrom(wMinus1, w, w2, w);

  // r = c0 + c1 x + c2 x^2 + c3 x^3 + c4 x^4. A coefficient's limbs past
  // the end of r are zero: the product fits.
  std::fill(r + 2 * k, r + 4 * k, Limb{0});
  const std::array<const Limb*, 3> middle = {wMinus1, w1, w2};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = (i + 1) * k;
    addTo(r + at, 2 * n - at, middle[i], std::min(w, 2 * n - at));
  }
}

// r = a * b in 2n limbs, for karatsubaLimbs <= n.
void balanced(Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb* tp) {
  if (n < toomLimbs) {
    karatsuba(r, a, b, n, tp);
  } else {
    toom3(r, a, b, n, tp);
  }
}

// r = a * b in an + bn limbs, for an >= bn > 0; r overlaps neither. Scratch:
// productScratch(an, bn) limbs.
void multiply(Limb* r, const Limb* a, std::size_t an, const Limb* b, std::size_t bn, Limb* tp) {
  if (bn < karatsubaLimbs) {
    if (a == b && an == bn) {
      mpn_sec_sqr(r, a, limbCount(an), tp);
    } else {
      mpn_sec_mul(r, a, limbCount(an), b, limbCount(bn), tp);
    }
    return;
  }
  balanced(r, a, b, bn, tp);
  // The rest of a in blocks of bn limbs, each product added at its place.
  Limb* const block = tp;
  for (std::size_t i = bn; i < an; i += bn) {
    const std::size_t size = std::min(bn, an - i);
    if (size == bn) {
      balanced(block, a + i, b, bn, tp + 2 * bn);
    } else {
      multiply(block, b, bn, a + i, size, tp + 2 * bn);
    }
    std::copy_n(block + bn, size, r + i + bn);
    addTo(r + i, bn + size, block, bn);
  }
}

// 58^Digits, as Limbs shifted left by Zeros whole limbs: 58^k has k factors
// of 2, so its lowest limbs are zero, and products skip them.
struct Power {
  std::size_t Digits;
  std::size_t Zeros;
  std::vector<Limb> Limbs;
};

// Sets p from the value of `limbs`, not zero.
void setPower(Power& p, std::span<const Limb> limbs, std::size_t zeros) {
  const auto first = std::ranges::find_if(limbs, [](Limb w) { return w != 0; });
  auto last = limbs.end();
  while (*(last - 1) == 0) --last;
  p.Zeros = zeros + static_cast<std::size_t>(first - limbs.begin());
  p.Limbs.assign(first, last);
}

// Fills in the powers 58^(blockDigits * 2^j) that `powers` lists.
void makePowers(std::vector<Power>& powers, Limb* tp) {
  std::vector<Limb> limbs{1};
  for (std::size_t step = 0; step < blockDigits / digitsPerWord; ++step) {
    Limb carry = 0;
    for (Limb& w : limbs) {
      const Wide cur = Wide{w} * wordBase + carry;
      w = static_cast<Limb>(cur);
      carry = static_cast<Limb>(cur >> 64);
    }
    if (carry != 0) limbs.push_back(carry);
  }
  setPower(powers[0], limbs, 0);
  for (std::size_t j = 1; j < powers.size(); ++j) {
    const std::vector<Limb>& half = powers[j - 1].Limbs;
    limbs.resize(2 * half.size());
    multiply(limbs.data(), half.data(), half.size(), half.data(), half.size(), tp);
    setPower(powers[j], limbs, 2 * powers[j - 1].Zeros);
  }
}

// The value of `digits` (bytes of the alphabet) into r, which has room for
// limbsForDigits(digits.size()) limbs; returns its size in limbs, the last
// not zero. `powers` goes up to the largest power needed.
std::size_t readNumber(std::string_view digits, Limb* r, const std::vector<Power>& powers,
                       Limb* tp) {
  if (digits.size() <= smallDigits) return readBlock(digits, r);
  // The largest power of fewer digits than the text: then the high part has
  // no more digits than the low part.
  std::size_t j = 0;
  while (j + 1 < powers.size() && powers[j + 1].Digits < digits.size()) ++j;
  const Power& power = powers[j];
  const std::size_t highDigits = digits.size() - power.Digits;
  const std::string_view lowText = digits.substr(highDigits);

  Limb* const high = tp;
  const std::size_t highRoom = limbsForDigits(highDigits);
  const std::size_t hn = readNumber(digits.substr(0, highDigits), high, powers, tp + highRoom);
  if (hn == 0) return readNumber(lowText, r, powers, tp);
  const std::size_t pn = power.Limbs.size();
  std::fill_n(r, power.Zeros, Limb{0});
  if (hn >= pn) {
    multiply(r + power.Zeros, high, hn, power.Limbs.data(), pn, tp + highRoom);
  } else {
    multiply(r + power.Zeros, power.Limbs.data(), pn, high, hn, tp + highRoom);
  }
  std::size_t rn = power.Zeros + pn + hn;

  // The low part is less than the power: it fits in the product's limbs.
  Limb* const low = tp;
  const std::size_t ln = readNumber(lowText, low, powers, tp + limbsForDigits(power.Digits));
  addTo(r, rn, low, ln);
  while (r[rn - 1] == 0) --rn;
  return rn;
}

// NOLINTEND(misc-no-recursion)

void decodeLarge(std::string_view digits, std::vector<std::uint8_t>& out) {
  // The powers of blockDigits * 2^j digits below the text's length, and the
  // scratch space of the levels: each level holds one part of at most that
  // many digits, then either the level below or one product.
  std::vector<Power> powers;
  std::size_t scratch = 0;
  for (std::size_t k = blockDigits; k < digits.size(); k *= 2) {
    powers.push_back({k, 0, {}});
    const std::size_t part = limbsForDigits(k);
    scratch = part + std::max(scratch, productScratch(part, part));
  }
  const auto tp = newLimbs(scratch);
  makePowers(powers, tp.get());
  const auto limbs = newLimbs(limbsForDigits(digits.size()));
  const std::size_t n = readNumber(digits, limbs.get(), powers, tp.get());
  appendWords(out, std::span(limbs.get(), n));
}

// The big-endian `bytes` as little-endian words at `words`: whole words
// loaded eight bytes at a time from the end, the odd leading bytes making
// the top word. Gives their count.
std::size_t loadWords(std::span<const std::uint8_t> bytes, std::uint64_t* words) {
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
  return nwords;
}

// The ten digits of `value` (below 58^10) at `out`: two halves of five
// digits, side by side.
void writeTenDigits(char* out, std::uint64_t value) {
  writeFiveDigits(out, static_cast<std::uint32_t>(value / halfWordBase));
  writeFiveDigits(out + digitsPerWord / 2, static_cast<std::uint32_t>(value % halfWordBase));
}

// Appends the number whose digits in base 58^10 are `groups`, least
// significant first, the last not zero, without leading zero digits.
void appendGroups(std::string& out, std::span<const std::uint64_t> groups) {
  std::array<char, digitsPerWord> top;
  writeTenDigits(top.data(), groups.back());
  // The top group's leading zero digits go: it has one digit more for each
  // power of 58 it reaches. Counted without branches, which would go either
  // way on random numbers.
  std::size_t topDigits = 1;
  for (std::size_t i = 1; i < digitsPerWord; ++i) {
    topDigits += static_cast<std::size_t>(groups.back() >= powersOf58[i]);
  }
  const std::size_t skip = digitsPerWord - topDigits;
  const std::size_t at = out.size();
  const std::size_t size = digitsPerWord - skip + digitsPerWord * (groups.size() - 1);
  // Every byte of the room is written, so it is not cleared first.
  out.resize_and_overwrite(at + size, [&](char* data, std::size_t /*room*/) {
    char* next = data + at;
    std::memcpy(next, top.data() + skip, digitsPerWord - skip);
    next += digitsPerWord - skip;
    for (std::size_t i = groups.size() - 1; i-- > 0; next += digitsPerWord) {
      writeTenDigits(next, groups[i]);
    }
    return at + size;
  });
}

// Byte strings of up to smallBytes bytes are taken in words of seven bytes:
// a product of such a word and a number below 58^10, and the sum of up to
// 256 of them, stays below 58^10 * 2^64, so that each column below takes
// one division by 58^10 with a quotient of one word.
constexpr std::size_t shortWordBytes = 7;
constexpr std::size_t shortWordBits = 8 * shortWordBytes;
constexpr std::size_t shortWords = (smallBytes + shortWordBytes - 1) / shortWordBytes;

// The big-endian `bytes` (at most smallBytes of them) as little-endian
// words of seven bytes at `words`; gives their count.
std::size_t loadShortWords(std::span<const std::uint8_t> bytes, std::uint64_t* words) {
  const std::size_t nwords = (bytes.size() + shortWordBytes - 1) / shortWordBytes;
  // Each word below the top one is read eight bytes at a time, the byte
  // before it included and masked off.
  for (std::size_t k = 0; k + 1 < nwords; ++k) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + bytes.size() - shortWordBytes * (k + 1) - 1, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
    words[k] = word & ((std::uint64_t{1} << shortWordBits) - 1);
  }
  std::uint64_t top = 0;
  for (std::size_t i = 0; i < bytes.size() - shortWordBytes * (nwords - 1); ++i) {
    top = top << 8 | bytes[i];
  }
  words[nwords - 1] = top;
  return nwords;
}

// 2^(56 k) in base 58^10 for each word k: the number is the sum of each
// word times its power, and those products, unlike a chain of divisions,
// do not wait for one another.
constexpr std::size_t wordPowerGroups = 18;  // 2^1008 < 58^180
constexpr std::array<Words<wordPowerGroups>, shortWords> makeWordPowers() {
  std::array<Words<wordPowerGroups>, shortWords> powers{};
  powers[0] = {{1}, 1};
  for (std::size_t k = 1; k < powers.size(); ++k) {
    powers[k] = powers[k - 1];
    Words<wordPowerGroups>& p = powers[k];
    Wide carry = 0;
    for (std::size_t j = 0; j < p.Size; ++j) {
      const Wide cur = (Wide{p.Value[j]} << shortWordBits) + carry;
      p.Value[j] = static_cast<std::uint64_t>(cur % wordBase);
      carry = cur / wordBase;
    }
    for (; carry != 0; carry /= wordBase) {
      p.Value[p.Size++] = static_cast<std::uint64_t>(carry % wordBase);
    }
  }
  return powers;
}
constexpr auto wordPowers = makeWordPowers();
// 2^56 is below 58^10; 2^112 takes two groups.
static_assert(wordPowers[1].Size == 1 && wordPowers[1].Value[0] == std::uint64_t{1} << 56);
static_assert(wordPowers[2].Size == 2 &&
              Wide{wordPowers[2].Value[1]} * wordBase + wordPowers[2].Value[0] == Wide{1} << 112);
static_assert(wordPowers.back().Size == wordPowerGroups, "the table is no larger than needed");

// Appends the digits of the number in the NWords `words` of seven bytes,
// the last not zero. The sizes are constants, so the loops unroll into
// straight code and the columns stay in registers.
template <std::size_t NWords>
void encodeShort(const std::uint64_t* words, std::string& out) {
  constexpr std::size_t ncolumns = wordPowers[NWords - 1].Size;
  // Column j collects the products that fall into group j, each below
  // 2^56 * 58^10: the high word of their sum is below 58^10, as one
  // division by it needs, and its quotient below NWords * 2^56.
  static_assert(Wide{shortWords} << shortWordBits <= (Wide{1} << 64));
  std::array<Wide, ncolumns> columns{};
#pragma GCC unroll 19
  for (std::size_t k = 0; k < NWords; ++k) {
    for (std::size_t j = 0; j < wordPowers[k].Size; ++j) {
      columns[j] += Wide{words[k]} * wordPowers[k].Value[j];
    }
  }
  // Column j's remainder stays in place j, its quotient goes to place
  // j + 1. With a carry of at most maxCarry, the sum in a place fits in a
  // word and carries at most maxCarry again.
  constexpr std::uint64_t maxCarry = 5;
  constexpr Wide maxSum = Wide{wordBase} + (Wide{shortWords} << shortWordBits) + maxCarry;
  static_assert(maxSum < (Wide{1} << 64) && maxSum / wordBase <= maxCarry);
  std::array<std::uint64_t, ncolumns + 1> groups{};
#pragma GCC unroll 18
  for (std::size_t j = 0; j < ncolumns; ++j) {
    const QuotRem qr = divideByWordBase(static_cast<std::uint64_t>(columns[j] >> 64),
                                        static_cast<std::uint64_t>(columns[j]));
    groups[j] += qr.Rem;
    groups[j + 1] += qr.Quot;
  }
  std::uint64_t carry = 0;
#pragma GCC unroll 19
  for (std::uint64_t& group : groups) {
    const std::uint64_t sum = group + carry;
    group = sum % wordBase;
    carry = sum / wordBase;
  }
  std::size_t ngroups = groups.size();
  while (groups[ngroups - 1] == 0) --ngroups;  // the number is not zero
  appendGroups(out, std::span(groups).first(ngroups));
}

// encodeShort for each number of words up to shortWords.
using ShortEncoder = void (*)(const std::uint64_t*, std::string&);
constexpr auto shortEncoders = []<std::size_t... N>(std::index_sequence<N...>) {
  return std::array<ShortEncoder, sizeof...(N)>{&encodeShort<N + 1>...};
}
(std::make_index_sequence<shortWords>{});

// The same for any number of words, `bytes` long: divisions by 58^10 of
// all words for each ten digits, quadratic in the length. Only address
// payloads are encoded, so long byte strings need no faster way. Each
// step's digits are written as it ends, where they overlap the next step's
// divisions.
void encodeLong(std::uint64_t* words, std::size_t nwords, std::size_t bytes, std::string& out) {
  // Room for whole steps of ten digits (log58(256) < 1.38 digits a byte),
  // filled from the end: each division of the words by 58^10 gives the next
  // ten digits, least significant first.
  const std::size_t steps = (bytes * 138 / 100 + 1 + digitsPerWord - 1) / digitsPerWord;
  // The room is written before it is read, so it is not cleared first.
  const std::size_t at = out.size();
  const std::size_t room = at + steps * digitsPerWord;
  out.resize_and_overwrite(room, [&](char* data, std::size_t /*room*/) {
    char* const end = data + room;
    char* next = end;
    while (nwords > 0) {
      std::uint64_t rem = 0;
      for (std::size_t i = nwords; i-- > 0;) {
        const QuotRem qr = divideByWordBase(rem, words[i]);
        words[i] = qr.Quot;
        rem = qr.Rem;
      }
      while (nwords > 0 && words[nwords - 1] == 0) --nwords;
      next -= digitsPerWord;
      writeTenDigits(next, rem);
    }
    // The last step's leading zero digits go; the number is not zero.
    const char* first = next;
    while (*first == Base58Alphabet[0]) ++first;
    const auto ndigits = static_cast<std::size_t>(end - first);
    std::memmove(data + at, first, ndigits);
    return at + ndigits;
  });
}

// Whether byte `c` is of the alphabet, by range tests; the same tests on
// sixteen bytes at once below.
constexpr bool isDigit(unsigned char c) noexcept {
  const bool digit = static_cast<unsigned char>(c - '1') < 9;
  const bool upper = static_cast<unsigned char>(c - 'A') < 26 && c != 'I' && c != 'O';
  const bool lower = static_cast<unsigned char>(c - 'a') < 26 && c != 'l';
  return digit || upper || lower;
}

// Sixteen bytes as one of GCC's generic vectors, which every target
// compiles to its own vector instructions, or to words where it has none;
// a comparison gives a lane of all ones where it holds.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Lanes16 = signed char __attribute__((vector_size(16)));

// The lanes of the sixteen bytes at `at` that are not of the alphabet.
Lanes16 foreignLanes(const char* at) noexcept {
  Bytes16 c;
  std::memcpy(&c, at, sizeof c);
  const auto below = [&c](unsigned char first, unsigned char count) {
    return static_cast<Bytes16>(c - first) < count;
  };
  const Lanes16 digit = below('1', 9);
  const Lanes16 upper = below('A', 26) & (c != 'I') & (c != 'O');
  const Lanes16 lower = below('a', 26) & (c != 'l');
  return ~(digit | upper | lower);
}

// Whether every byte of `text` is of the alphabet, checked before any
// digit is read. Sixteen bytes a step, the last step ending at the text's
// end, and no early exit: a whole address text costs a few instructions,
// and a CashAddr text fails the legacy try at once instead of after all
// its digits are read.
bool allDigits(std::string_view text) noexcept {
  if (text.size() < sizeof(Bytes16))
    return std::ranges::all_of(text, [](char c) { return isDigit(static_cast<unsigned char>(c)); });
  Lanes16 foreign = foreignLanes(text.data() + text.size() - sizeof(Bytes16));
  for (std::size_t i = 0; i + sizeof(Bytes16) < text.size(); i += sizeof(Bytes16)) {
    foreign |= foreignLanes(text.data() + i);
  }
  std::array<std::uint64_t, 2> words;
  std::memcpy(words.data(), &foreign, sizeof foreign);
  return (words[0] | words[1]) == 0;
}
static_assert([] {
  for (unsigned b = 0; b < 256; ++b) {
    if (isDigit(static_cast<unsigned char>(b)) != (base58Reverse[b] >= 0)) return false;
  }
  return true;
}());

}  // namespace

Result<void> DecodeBase58To(std::vector<std::uint8_t>& out, std::string_view text) {
  if (text.empty()) return Fail(ErrorCode::EmptyBase58Input);
  if (!allDigits(text)) return Fail(ErrorCode::InvalidBase58Character);
  // Each leading "1" (digit 0) stands for one leading zero byte; the number
  // itself starts at the first other digit.
  const std::size_t zeros = std::min(text.find_first_not_of(Base58Alphabet[0]), text.size());
  const std::string_view number = text.substr(zeros);
  if (number.size() <= smallDigits) {
    std::array<Limb, smallGroups> words;
    const std::size_t nwords = readDigits(number, words.data());
    out.resize(out.size() + zeros, 0);
    appendWords(out, std::span(words).first(nwords));
    return {};
  }
  out.resize(out.size() + zeros, 0);
  decodeLarge(number, out);
  return {};
}

std::optional<std::size_t> DecodeBase58Into(std::span<std::uint8_t, InlineBase58Digits> out,
                                            std::string_view text) noexcept {
  if (text.empty() || text.size() > out.size() || !allDigits(text)) return std::nullopt;
  // A number of n digits has at most n bytes.
  const std::size_t zeros = std::min(text.find_first_not_of(Base58Alphabet[0]), text.size());
  std::array<Limb, smallGroups> words;
  const std::size_t nwords = readDigits(text.substr(zeros), words.data());
  std::fill_n(out.begin(), zeros, 0);
  return zeros + writeWords(out.data() + zeros, std::span(words).first(nwords));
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
    std::array<std::uint64_t, shortWords> words;  // set by loadShortWords
    shortEncoders[loadShortWords(number, words.data()) - 1](words.data(), out);
  } else {
    const auto words = newLimbs((number.size() + 7) / 8);
    encodeLong(words.get(), loadWords(number, words.get()), number.size(), out);
  }
}

std::string EncodeBase58(std::span<const std::uint8_t> data) {
  std::string out;
  EncodeBase58To(out, data);
  return out;
}

}  // namespace morbex::platform
