#include "morbex/platform/base58.hpp"

// C++17 took std::unary_function out, and libc++ no longer has it; Boost
// 1.74's hashing, which Boost.Multiprecision includes, still names it
// unless told that it is gone.
#ifndef BOOST_NO_CXX98_FUNCTION_BASE
#define BOOST_NO_CXX98_FUNCTION_BASE
#endif
// Boost.Multiprecision includes <iostream> for stream operators that are
// not used here. With libstdc++ before 13 each file that includes it holds
// a static object that sets up the standard streams at start, which costs
// every start of the command time and half a megabyte of resident pages
// for streams it never uses. Its include guard, set first, keeps it out;
// <istream> and <ostream>, which the operators are declared with, stay.
#include <istream>
#include <ostream>
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1  // NOLINT(bugprone-reserved-identifier,cppcoreguidelines-macro-usage)
#endif
#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

#ifdef BOOST_NO_EXCEPTIONS
// Built without exceptions (-fno-exceptions, as for WebAssembly), Boost
// hands what it would throw to these. Nothing below throws but a failed
// allocation, which such a build cannot report either: both end the
// program.
namespace boost {
void throw_exception(const std::exception& /*e*/) { std::abort(); }
void throw_exception(const std::exception& /*e*/, const boost::source_location& /*loc*/) {
  std::abort();
}
}  // namespace boost
#endif

namespace morbex::platform {

namespace {

__extension__ using Wide = unsigned __int128;
using Products = Base58Products;
using Sizes = Base58Sizes;

// The product of two words in the form P. From 32-bit halves it takes four
// 64-bit multiplications, which wasm32 has as instructions, where the
// product of two 128-bit numbers would be a call (__multi3) for the work
// of those four and more.
template <Products P>
constexpr Wide multiply(std::uint64_t a, std::uint64_t b) noexcept {
  if constexpr (P == Products::Wide) {
    return Wide{a} * b;
  } else {
    constexpr std::uint64_t half = 0xFFFFFFFF;
    const std::uint64_t low = (a & half) * (b & half);
    const std::uint64_t cross1 = (a >> 32) * (b & half);
    const std::uint64_t cross2 = (a & half) * (b >> 32);
    const std::uint64_t high = (a >> 32) * (b >> 32);
    // Below 3 * 2^32: the carry into the high word.
    const std::uint64_t middle = (low >> 32) + (cross1 & half) + (cross2 & half);
    return (Wide{high + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32)} << 64) |
           ((middle << 32) | (low & half));
  }
}
static_assert([] {
  constexpr std::array<std::uint64_t, 6> values = {0,         1, 58, 0xFFFFFFFF, 0x0123456789ABCDEF,
                                                   UINT64_MAX};
  for (const std::uint64_t a : values) {
    for (const std::uint64_t b : values) {
      if (multiply<Products::Halves>(a, b) != multiply<Products::Wide>(a, b)) return false;
    }
  }
  return true;
}());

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
// allocations it is the fastest way at these sizes. Longer texts and byte
// strings are split in halves by powers of 58, down to such blocks
// (decodeLong, encodeLong).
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
template <Products P>
void writeFiveDigits(char* out, std::uint32_t value) {
  const std::uint64_t fraction = std::uint64_t{value} * fiveDigitsInverse;  // below 2^64
  Wide f = multiply<P>(fraction, 58);
  out[0] = Base58Alphabet[static_cast<std::size_t>(f >> 64)];
  f = multiply<P>(static_cast<std::uint64_t>(f), pairBase);
  std::memcpy(out + 1, digitPairs[static_cast<std::size_t>(f >> 64)].data(), 2);
  f = multiply<P>(static_cast<std::uint64_t>(f), pairBase);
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
template <Products P>
constexpr QuotRem divideByWordBase(std::uint64_t high, std::uint64_t low) {
  const std::uint64_t u1 = (high << normShift) | (low >> (64 - normShift));
  const std::uint64_t u0 = low << normShift;
  const Wide q = multiply<P>(reciprocal, u1) + ((Wide{u1} << 64) | u0);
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
      for (const QuotRem got : {divideByWordBase<Products::Wide>(high, low),
                                divideByWordBase<Products::Halves>(high, low)}) {
        if (got.Quot != n / wordBase || got.Rem != n % wordBase) return false;
      }
    }
  }
  return true;
}
static_assert(divisionAgrees());

// The big-endian bytes of the little-endian `words`, the last of them not
// zero, without leading zero bytes, written at `next`; gives their count.
std::size_t writeWords(std::uint8_t* next, std::span<const std::uint64_t> words) {
  if (words.empty()) return 0;
  const std::uint64_t top = words.back();
  const auto topBytes = static_cast<std::size_t>((71 - std::countl_zero(top)) / 8);
  for (std::size_t k = topBytes; k-- > 0;) *next++ = static_cast<std::uint8_t>(top >> (8 * k));
  for (std::size_t i = words.size() - 1; i-- > 0;) {
    const std::uint64_t word =
        std::endian::native == std::endian::little ? std::byteswap(words[i]) : words[i];
    std::memcpy(next, &word, sizeof word);
    next += sizeof word;
  }
  return topBytes + 8 * (words.size() - 1);
}

// The same, appended to `out`.
void appendWords(std::vector<std::uint8_t>& out, std::span<const std::uint64_t> words) {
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

// multiplier^i for each i below Count, in base `base` (at most 2^64), each
// the one before times the multiplier: the short paths' tables, made by
// the compiler.
template <std::size_t MaxWords, std::size_t Count>
constexpr std::array<Words<MaxWords>, Count> makePowers(Wide multiplier, Wide base) {
  std::array<Words<MaxWords>, Count> powers{};
  powers[0] = {{1}, 1};
  for (std::size_t i = 1; i < Count; ++i) {
    powers[i] = powers[i - 1];
    Words<MaxWords>& p = powers[i];
    Wide carry = 0;
    for (std::size_t k = 0; k < p.Size; ++k) {
      const Wide cur = p.Value[k] * multiplier + carry;
      p.Value[k] = static_cast<std::uint64_t>(cur % base);
      carry = cur / base;
    }
    for (; carry != 0; carry /= base) p.Value[p.Size++] = static_cast<std::uint64_t>(carry % base);
  }
  return powers;
}

// 58^(10 i) in 64-bit words for each group i of a short text: a text's
// value is the sum of each group's value times its power, and those
// products, unlike Horner's rule, do not wait for one another.
constexpr std::size_t groupPowerWords = 16;  // 58^170 < 2^996
constexpr auto groupPowers = makePowers<groupPowerWords, smallGroups>(wordBase, Wide{1} << 64);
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

// The groups' values `values` (by place, least significant first) as a
// number in `words`; gives how many words it takes, the last not zero. The
// sizes are constants, so the loops unroll into straight code; inlined,
// so that the values stay in registers.
template <Products P, std::size_t NGroups>
[[gnu::always_inline]] inline std::size_t sumGroups(
    const std::array<std::uint64_t, NGroups>& values, std::uint64_t* words) {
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
      carry += multiply<P>(values[i], groupPowers[i].Value[k]);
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

// The groups' values of `ngroups` groups of digits, least significant
// first, into `values`: the top group's value `top`, then the other
// groups' ten digits each at `rest`. Inlined, so that a constant count
// unrolls the loop.
[[gnu::always_inline]] inline void readGroupValues(std::uint64_t top, const char* rest,
                                                   std::size_t ngroups, std::uint64_t* values) {
  values[ngroups - 1] = top;
  for (std::size_t i = 0; i + 1 < ngroups; ++i) {
    values[i] = readTenDigits({rest + digitsPerWord * (ngroups - 2 - i), digitsPerWord});
  }
}

// readDigits for NGroups groups of digits (readGroupValues' arguments).
template <Products P, std::size_t NGroups>
std::size_t readGroups(std::uint64_t top, const char* rest, std::uint64_t* words) {
  std::array<std::uint64_t, NGroups> values;
  readGroupValues(top, rest, NGroups, values.data());
  return sumGroups<P, NGroups>(values, words);
}

// The numbers of groups of digits, and of words of seven bytes, that have
// straight-line code of their own: every one of the short paths', or those
// of the Base58Check bytes of a hash of up to 32 bytes (a version byte
// before it, four bytes of checksum after it) and of their texts.
constexpr std::size_t addressBytes = 1 + 32 + 4;
constexpr std::size_t addressDigits = addressBytes * 137 / 100 + 1;  // log58(256) < 1.37
template <Sizes S>
constexpr std::size_t straightGroups = S == Sizes::Every
                                           ? smallGroups
                                           : (addressDigits + digitsPerWord - 1) / digitsPerWord;
static_assert(straightGroups<Sizes::Addresses> == 6);

// readGroups for each number of groups that has its own code under S.
using GroupReader = std::size_t (*)(std::uint64_t, const char*, std::uint64_t*);
template <Products P, Sizes S>
constexpr auto groupReaders = []<std::size_t... N>(std::index_sequence<N...>) {
  return std::array<GroupReader, sizeof...(N)>{&readGroups<P, N + 1>...};
}
(std::make_index_sequence<straightGroups<S>>{});

// readGroups for any number of groups up to smallGroups, by the code of
// smallGroups: the groups above the text's are zero.
template <Products P>
std::size_t readAnyGroups(std::uint64_t top, const char* rest, std::size_t ngroups,
                          std::uint64_t* words) {
  std::array<std::uint64_t, smallGroups> values{};
  readGroupValues(top, rest, ngroups, values.data());
  return sumGroups<P, smallGroups>(values, words);
}

// The value of `digits` (at most smallDigits bytes, all of the alphabet:
// the text was checked first) into `words`, least significant first, which
// has room for smallGroups words. Gives how many words it takes, the last
// not zero (none for the value 0).
template <Products P, Sizes S>
std::size_t readDigits(std::string_view digits, std::uint64_t* words) {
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
  if constexpr (straightGroups<S> < smallGroups) {
    if (ngroups > straightGroups<S>)
      return readAnyGroups<P>(top, digits.data() + odd, ngroups, words);
  }
  return groupReaders<P, S>[ngroups - 1](top, digits.data() + odd, words);
}

// Long numbers, in both directions, on Boost.Multiprecision: divided in
// halves of digits, down to blocks that the short paths convert, and put
// together (or taken apart) with the power of 58 of the lower half. The
// time then follows that of the largest product (Karatsuba's from a few
// dozen limbs), not the square of the length.
//
// The limbs of one conversion come from a pool of its own. The halving
// makes and drops numbers of the same few sizes at every node, so blocks
// that are given back are kept by size class (a power of two of limbs) and
// handed out again: a conversion asks the heap for a few blocks a size, not
// for each product, and returns them all at its end. The heap is operator
// new, so a failed allocation is a std::bad_alloc; nothing is kept between
// conversions or shared between threads.
using Limb = boost::multiprecision::limb_type;
static_assert(sizeof(Limb) >= sizeof(void*), "a free block holds the link to the next");

struct LimbPool {
  // By size class; each free block's first limb links the next.
  std::array<void*, std::numeric_limits<std::size_t>::digits + 1> Free{};
  LimbPool() = default;
  LimbPool(const LimbPool&) = delete;
  LimbPool& operator=(const LimbPool&) = delete;
  LimbPool(LimbPool&&) = delete;
  LimbPool& operator=(LimbPool&&) = delete;
  ~LimbPool() {
    for (void* block : Free) {
      while (block != nullptr) {
        void* next = nullptr;
        std::memcpy(static_cast<void*>(&next), block, sizeof next);
        ::operator delete(block);
        block = next;
      }
    }
  }
};

// Every block has the size of its class, wherever it came from: Boost
// copies allocators with values, so a block made without the pool (by a
// temporary of Boost's own) may be given back to it, and the other way.
template <class T>
struct PoolAllocator {
  using value_type = T;
  LimbPool* Pool = nullptr;

  PoolAllocator() = default;
  explicit PoolAllocator(LimbPool& pool) noexcept : Pool(&pool) {}
  template <class U>
  PoolAllocator(const PoolAllocator<U>& other) noexcept : Pool(other.Pool) {}

  static std::size_t sizeClass(std::size_t n) noexcept { return std::bit_width(n > 1 ? n - 1 : 0); }
  T* allocate(std::size_t n) {
    if (Pool == nullptr || Pool->Free[sizeClass(n)] == nullptr) {
      return static_cast<T*>(::operator new(sizeof(T) << sizeClass(n)));
    }
    void*& free = Pool->Free[sizeClass(n)];
    T* const block = static_cast<T*>(free);
    std::memcpy(static_cast<void*>(&free), block, sizeof free);
    return block;
  }
  void deallocate(T* block, std::size_t n) noexcept {
    if (Pool == nullptr) return ::operator delete(block);
    void*& free = Pool->Free[sizeClass(n)];
    std::memcpy(block, static_cast<const void*>(&free), sizeof free);
    free = block;
  }
  friend bool operator==(const PoolAllocator& a, const PoolAllocator& b) noexcept {
    return a.Pool == b.Pool;
  }
};

using Number = boost::multiprecision::number<
    boost::multiprecision::cpp_int_backend<0, 0, boost::multiprecision::signed_magnitude,
                                           boost::multiprecision::unchecked, PoolAllocator<Limb>>,
    boost::multiprecision::et_off>;

// A number zero whose limbs come from `pool`. The products, shifts and sums
// below write into such numbers in place: an operator that makes a new
// number would take its limbs from the heap.
Number pooled(LimbPool& pool) {
  Number n;
  n.backend().allocator() = PoolAllocator<Limb>(pool);
  return n;
}

// Room for `limbs` limbs in `n`, made at once: a number that outgrows its
// room takes four times as much.
constexpr std::size_t limbBits = std::numeric_limits<Limb>::digits;
void reserve(Number& n, std::size_t limbs) {
  if (n.backend().capacity() >= limbs) return;
  n.backend().resize(static_cast<unsigned>(limbs), static_cast<unsigned>(limbs));
  n = 0;
}

// Numbers of up to 160 digits are one block: 58^160 < 2^938, 118 bytes.
constexpr std::size_t blockDigits = 160;
static_assert(blockDigits <= smallDigits && blockDigits * 586 / 100 / 8 + 1 <= smallBytes);

// 58^k is 29^k * 2^k: the products and divisions take 29^k, a sixth
// shorter, and the factor 2^k is a shift. The powers of one conversion,
// each made once: the halves of n digits have n / 2 and n - n / 2 digits,
// so that each level of the halving asks for one or two powers, and each
// power is the square of one of about half its digits. A deque keeps the
// powers in place as it grows.
struct OddPower {
  std::size_t Digits;
  Number Value;  // 29^Digits
};
struct OddPowers {
  LimbPool* Pool;
  std::deque<OddPower> List;
};

// NOLINTBEGIN(misc-no-recursion): as deep as the halving, logarithmic in the length
const Number& oddPower(OddPowers& powers, std::size_t digits) {
  for (const OddPower& p : powers.List) {
    if (p.Digits == digits) return p.Value;
  }
  const Number* half = digits == 1 ? nullptr : &oddPower(powers, digits / 2);
  Number& value = powers.List.emplace_back(digits, pooled(*powers.Pool)).Value;
  if (half == nullptr) {
    value = 29;
  } else {
    boost::multiprecision::multiply(value, *half, *half);
    if (digits % 2 != 0) value *= 29;
  }
  return value;
}

// The value of `digits` (bytes of the alphabet: the text was checked
// first) into `value`: high * 58^k + low, with k the digits of the lower
// half.
void readNumber(Number& value, std::string_view digits, OddPowers& powers) {
  if (digits.size() <= blockDigits) {
    std::array<std::uint64_t, smallGroups> words;
    const std::size_t n = readDigits<NativeBase58Products, NativeBase58Sizes>(digits, words.data());
    value = 0;
    if (n != 0)
      boost::multiprecision::import_bits(value, words.data(), words.data() + n, 64, false);
    return;
  }
  const std::size_t low = digits.size() / 2;
  const std::size_t high = digits.size() - low;
  Number part = pooled(*powers.Pool);
  readNumber(part, digits.substr(0, high), powers);
  const Number& power = oddPower(powers, low);
  reserve(value, part.backend().size() + power.backend().size() + low / limbBits + 1);
  boost::multiprecision::multiply(value, part, power);
  value <<= low;
  readNumber(part, digits.substr(high), powers);
  value += part;
}

// NOLINTEND(misc-no-recursion)

// Appends the bytes of a text longer than smallDigits, without its leading
// "1"s (its first digit is not zero).
void decodeLong(std::string_view digits, std::vector<std::uint8_t>& out) {
  LimbPool pool;  // first: it outlives every number of the conversion
  OddPowers powers{&pool, {}};
  Number value = pooled(pool);
  readNumber(value, digits, powers);
  // The value's words, least significant first, then their bytes.
  std::vector<std::uint64_t> words((boost::multiprecision::msb(value) + 64) / 64);
  const auto end = boost::multiprecision::export_bits(value, words.begin(), 64, false);
  appendWords(out, std::span(words.begin(), end));
}

// The ten digits of `value` (below 58^10) at `out`: two halves of five
// digits, side by side.
template <Products P>
void writeTenDigits(char* out, std::uint64_t value) {
  writeFiveDigits<P>(out, static_cast<std::uint32_t>(value / halfWordBase));
  writeFiveDigits<P>(out + digitsPerWord / 2, static_cast<std::uint32_t>(value % halfWordBase));
}

// Appends the number whose digits in base 58^10 are `groups`, least
// significant first, the last not zero, without leading zero digits.
template <Products P>
void appendGroups(std::string& out, std::span<const std::uint64_t> groups) {
  std::array<char, digitsPerWord> top;
  writeTenDigits<P>(top.data(), groups.back());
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
      writeTenDigits<P>(next, groups[i]);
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
constexpr auto wordPowers =
    makePowers<wordPowerGroups, shortWords>(Wide{1} << shortWordBits, wordBase);
// 2^56 is below 58^10; 2^112 takes two groups.
static_assert(wordPowers[1].Size == 1 && wordPowers[1].Value[0] == std::uint64_t{1} << 56);
static_assert(wordPowers[2].Size == 2 &&
              Wide{wordPowers[2].Value[1]} * wordBase + wordPowers[2].Value[0] == Wide{1} << 112);
static_assert(wordPowers.back().Size == wordPowerGroups, "the table is no larger than needed");

// Appends the digits of the number in the NWords `words` of seven bytes,
// the last not zero. The sizes are constants, so the loops unroll into
// straight code and the columns stay in registers.
template <Products P, std::size_t NWords>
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
      columns[j] += multiply<P>(words[k], wordPowers[k].Value[j]);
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
    const QuotRem qr = divideByWordBase<P>(static_cast<std::uint64_t>(columns[j] >> 64),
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
  appendGroups<P>(out, std::span(groups).first(ngroups));
}

template <Sizes S>
constexpr std::size_t straightWords = S == Sizes::Every
                                          ? shortWords
                                          : (addressBytes + shortWordBytes - 1) / shortWordBytes;
static_assert(straightWords<Sizes::Addresses> == 6);

// encodeShort for each number of words that has its own code under S.
using ShortEncoder = void (*)(const std::uint64_t*, std::string&);
template <Products P, Sizes S>
constexpr auto shortEncoders = []<std::size_t... N>(std::index_sequence<N...>) {
  return std::array<ShortEncoder, sizeof...(N)>{&encodeShort<P, N + 1>...};
}
(std::make_index_sequence<straightWords<S>>{});

// Appends the digits of `number` (at most smallBytes bytes, the first not
// zero), by the code of its number of words, or where that has none under
// S, by that of shortWords with the words above its own zero.
template <Products P, Sizes S>
void encodeShortBytes(std::span<const std::uint8_t> number, std::string& out) {
  std::array<std::uint64_t, shortWords> words;  // set by loadShortWords
  const std::size_t nwords = loadShortWords(number, words.data());
  if constexpr (straightWords<S> < shortWords) {
    if (nwords > straightWords<S>) {
      std::fill(words.begin() + static_cast<std::ptrdiff_t>(nwords), words.end(), 0);
      return encodeShort<P, shortWords>(words.data(), out);
    }
  }
  shortEncoders<P, S>[nwords - 1](words.data(), out);
}

// Appends the digits of `value`, below 58^width: exactly `width` of them,
// leading zero digits included, where `padded`; else without leading zero
// digits (none for 0). A block goes by the short path; a longer number is
// split as readNumber puts it together.
// NOLINTNEXTLINE(misc-no-recursion): as deep as readNumber
void writeDigits(const Number& value, std::size_t width, bool padded, OddPowers& powers,
                 std::string& out) {
  if (width > blockDigits) {
    // value = high * 29^k * 2^k + low: the bits below 2^k are low's own.
    const std::size_t k = width / 2;
    Number shifted = pooled(*powers.Pool);
    shifted = value;
    shifted >>= k;
    Number high = pooled(*powers.Pool);
    Number low = pooled(*powers.Pool);
    boost::multiprecision::divide_qr(shifted, oddPower(powers, k), high, low);
    low <<= k;
    shifted <<= k;
    low += value;
    low -= shifted;
    if (padded || high != 0) {
      writeDigits(high, width - k, padded, powers, out);
      padded = true;
    }
    writeDigits(low, k, padded, powers, out);
    return;
  }
  const std::size_t at = out.size();
  if (value != 0) {
    std::array<std::uint8_t, smallBytes> bytes;
    const auto end = boost::multiprecision::export_bits(value, bytes.data(), 8);
    const auto size = static_cast<std::size_t>(end - bytes.data());
    encodeShortBytes<NativeBase58Products, NativeBase58Sizes>(std::span(bytes).first(size), out);
  }
  if (padded) out.insert(at, width - (out.size() - at), Base58Alphabet[0]);
}

// Appends the digits of `number`, longer than smallBytes with its first
// byte not zero, without leading zero digits.
void encodeLong(std::span<const std::uint8_t> number, std::string& out) {
  LimbPool pool;  // first: it outlives every number of the conversion
  OddPowers powers{&pool, {}};
  Number value = pooled(pool);
  boost::multiprecision::import_bits(value, number.begin(), number.end(), 8);
  // log58(256) < 1.37 digits a byte.
  writeDigits(value, number.size() * 137 / 100 + 1, false, powers, out);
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
  const auto isDigitChar = [](char c) { return isDigit(static_cast<unsigned char>(c)); };
  if (text.size() < sizeof(Bytes16)) return std::ranges::all_of(text, isDigitChar);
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
    std::array<std::uint64_t, smallGroups> words;
    const std::size_t nwords =
        readDigits<NativeBase58Products, NativeBase58Sizes>(number, words.data());
    out.resize(out.size() + zeros, 0);
    appendWords(out, std::span(words).first(nwords));
    return {};
  }
  out.resize(out.size() + zeros, 0);
  decodeLong(number, out);
  return {};
}

namespace {

template <Products P, Sizes S>
std::optional<std::size_t> decodeInto(std::span<std::uint8_t, InlineBase58Digits> out,
                                      std::string_view text) noexcept {
  if (text.empty() || text.size() > out.size() || !allDigits(text)) return std::nullopt;
  // A number of n digits has at most n bytes.
  const std::size_t zeros = std::min(text.find_first_not_of(Base58Alphabet[0]), text.size());
  std::array<std::uint64_t, smallGroups> words;
  const std::size_t nwords = readDigits<P, S>(text.substr(zeros), words.data());
  std::fill_n(out.begin(), zeros, 0);
  return zeros + writeWords(out.data() + zeros, std::span(words).first(nwords));
}

template <Products P, Sizes S>
void encodeTo(std::string& out, std::span<const std::uint8_t> data) {
  const auto first = std::ranges::find_if(data, [](std::uint8_t b) { return b != 0; });
  const auto zeros = static_cast<std::size_t>(first - data.begin());
  out.append(zeros, Base58Alphabet[0]);
  const auto number = data.subspan(zeros);
  if (number.empty()) return;
  if (number.size() <= smallBytes) {
    encodeShortBytes<P, S>(number, out);
  } else {
    encodeLong(number, out);
  }
}

// decodeInto and encodeTo with the straight-line code of `sizes`.
template <Products P>
std::optional<std::size_t> decodeInto(std::span<std::uint8_t, InlineBase58Digits> out,
                                      std::string_view text, Sizes sizes) noexcept {
  return sizes == Sizes::Every ? decodeInto<P, Sizes::Every>(out, text)
                               : decodeInto<P, Sizes::Addresses>(out, text);
}
template <Products P>
void encodeTo(std::string& out, std::span<const std::uint8_t> data, Sizes sizes) {
  if (sizes == Sizes::Every) {
    encodeTo<P, Sizes::Every>(out, data);
  } else {
    encodeTo<P, Sizes::Addresses>(out, data);
  }
}

}  // namespace

std::optional<std::size_t> DecodeBase58Into(std::span<std::uint8_t, InlineBase58Digits> out,
                                            std::string_view text) noexcept {
  return decodeInto<NativeBase58Products, NativeBase58Sizes>(out, text);
}

std::optional<std::size_t> DecodeBase58Into(std::span<std::uint8_t, InlineBase58Digits> out,
                                            std::string_view text, Products form,
                                            Sizes sizes) noexcept {
  return form == Products::Wide ? decodeInto<Products::Wide>(out, text, sizes)
                                : decodeInto<Products::Halves>(out, text, sizes);
}

Result<std::vector<std::uint8_t>> DecodeBase58(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());  // never fewer digits than bytes
  return Then(DecodeBase58To(out, text), [&] { return std::move(out); });
}

void EncodeBase58To(std::string& out, std::span<const std::uint8_t> data) {
  encodeTo<NativeBase58Products, NativeBase58Sizes>(out, data);
}

void EncodeBase58To(std::string& out, std::span<const std::uint8_t> data, Products form,
                    Sizes sizes) {
  if (form == Products::Wide) {
    encodeTo<Products::Wide>(out, data, sizes);
  } else {
    encodeTo<Products::Halves>(out, data, sizes);
  }
}

std::string EncodeBase58(std::span<const std::uint8_t> data) {
  std::string out;
  EncodeBase58To(out, data);
  return out;
}

}  // namespace morbex::platform