// The distances of the CashAddr checksum, found by exhaustive search, and
// checked against the table that Diagnose relies on
// (address/distance.hpp).
//
// 0. The generator: the product of two irreducible quartics over GF(32),
//    whose eight roots in GF(2^20) have orders dividing 1025, three of
//    them consecutive powers of one element of order 1025.
// 1. Within one prefix: no nonzero error pattern of weight 5 or less in the
//    longest data part (112 symbols) leaves the checksum unchanged; the
//    shortest span that holds one of weight 6 is printed with it.
// 2. Across prefixes: for each pair of known prefixes and each data
//    length, the fewest symbols in which valid data under one differs from
//    valid data under the other.
//
// The checksum is linear over GF(32): the syndrome of an error pattern (the
// XOR it makes in the checksum) is the XOR of the syndromes of its symbols,
// and an error of value v at k symbols before the end has the syndrome of v
// taken through k zero steps. Both searches meet in the middle: every
// pattern of weight 2 or less is held, sorted by syndrome, and the rest of
// a pattern is looked up there.
//
// Usage: checksum_distance [--table]. Exit status 0 when the search agrees
// with address/distance.hpp, 1 otherwise; --table prints the table in the
// form that header holds.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "morbex/address/distance.hpp"
#include "morbex/address/internal.hpp"
#include "morbex/cashaddress/checksum.hpp"
#include "morbex/cashaddress/internal.hpp"

namespace {

namespace cash = morbex::cashaddress::internal;
namespace address = morbex::address::internal;

constexpr std::size_t maxGroups = cash::maxDataGroups;

// The syndrome of value `v` at `k` symbols before the end.
std::array<std::array<std::uint64_t, 32>, maxGroups> makeSyndromes() {
  std::array<std::array<std::uint64_t, 32>, maxGroups> s{};
  for (std::uint64_t v = 1; v < 32; ++v) {
    std::uint64_t state = v;
    for (std::size_t k = 0; k < maxGroups; ++k) {
      s[k][v] = state;
      state = cash::polyModStep(state, 0);
    }
  }
  return s;
}
const auto syndrome = makeSyndromes();

// GF(32) as the checksum's symbols use it: polynomials over GF(2) modulo
// x^5 + x^3 + 1.
std::uint8_t gfMul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t r = 0;
  for (int bit = 4; bit >= 0; --bit) {
    r = static_cast<std::uint8_t>(r << 1);
    if ((r & 32) != 0) r ^= 0x29;
    if (((b >> bit) & 1) != 0) r ^= a;
  }
  return r;
}

// Each of the eight symbols of a syndrome times `a`.
std::uint64_t scale(std::uint64_t s, std::uint8_t a) {
  std::uint64_t r = 0;
  for (int i = 0; i < 8; ++i) {
    r |= std::uint64_t{gfMul(static_cast<std::uint8_t>((s >> (5 * i)) & 31), a)} << (5 * i);
  }
  return r;
}

// What the searches take for granted, checked: the checksum is linear over
// GF(32) symbol by symbol (so a pattern may be scaled until one of its
// values is 1), and a zero step loses nothing (so a pattern may be shifted
// until its last error is the last symbol).
bool symmetriesHold() {
  for (std::size_t k = 0; k < maxGroups; ++k) {
    for (std::uint8_t v = 1; v < 32; ++v) {
      for (std::uint8_t a = 1; a < 32; ++a) {
        if (syndrome[k][gfMul(v, a)] != scale(syndrome[k][v], a)) return false;
      }
    }
  }
  for (std::size_t top = 1; top < 32; ++top) {
    if ((cash::generatorTable[top] & 31) == 0) return false;
  }
  return true;
}

// An error pattern of weight 2 or less: positions (symbols before the end)
// and values, a value of 0 where unused. Packed with its syndrome into one
// word, syndrome on top, so that sorting the words sorts by syndrome.
struct Pair {
  std::uint8_t K1 = 0, V1 = 0, K2 = 0, V2 = 0;
};
std::uint64_t pack(std::uint64_t s, Pair p) {
  return s << 24 | std::uint64_t{p.K1} << 17 | std::uint64_t{p.V1} << 12 |
         std::uint64_t{p.K2} << 5 | p.V2;
}
Pair unpack(std::uint64_t w) {
  return {static_cast<std::uint8_t>((w >> 17) & 127), static_cast<std::uint8_t>((w >> 12) & 31),
          static_cast<std::uint8_t>((w >> 5) & 127), static_cast<std::uint8_t>(w & 31)};
}

// Every pattern of weight 2 or less among the positions [from, to), sorted
// by syndrome, with an index on the top bits of the syndrome.
class PairTable {
 public:
  PairTable(std::size_t from, std::size_t to) {
    words_.push_back(pack(0, {}));
    for (std::size_t k1 = from; k1 < to; ++k1) {
      for (std::uint8_t v1 = 1; v1 < 32; ++v1) {
        const auto p1 = static_cast<std::uint8_t>(k1);
        words_.push_back(pack(syndrome[k1][v1], {p1, v1, 0, 0}));
        for (std::size_t k2 = k1 + 1; k2 < to; ++k2) {
          for (std::uint8_t v2 = 1; v2 < 32; ++v2) {
            words_.push_back(pack(syndrome[k1][v1] ^ syndrome[k2][v2],
                                  {p1, v1, static_cast<std::uint8_t>(k2), v2}));
          }
        }
      }
    }
    std::ranges::sort(words_);
    index_.assign((std::size_t{1} << indexBits) + 1, 0);
    for (const std::uint64_t w : words_) ++index_[(w >> 24 >> (40 - indexBits)) + 1];
    for (std::size_t i = 1; i < index_.size(); ++i) index_[i] += index_[i - 1];
  }

  // The patterns whose syndrome is `s`; since no nonzero pattern of weight
  // 4 or less has syndrome 0, there is at most one.
  [[nodiscard]] std::optional<Pair> Find(std::uint64_t s) const {
    const std::size_t bucket = s >> (40 - indexBits);
    for (std::size_t i = index_[bucket]; i < index_[bucket + 1]; ++i) {
      if (words_[i] >> 24 == s) return unpack(words_[i]);
    }
    return std::nullopt;
  }

  // Every pattern, for a caller that walks them.
  [[nodiscard]] const std::vector<std::uint64_t>& Words() const { return words_; }

 private:
  static constexpr unsigned indexBits = 22;
  std::vector<std::uint64_t> words_;
  std::vector<std::uint32_t> index_;
};

std::size_t weight(Pair p) { return (p.V1 != 0 ? 1 : 0) + (p.V2 != 0 ? 1 : 0); }
std::size_t top(Pair p) { return std::max(p.V1 != 0 ? p.K1 : 0, p.V2 != 0 ? p.K2 : 0); }

// A pattern of up to six errors, printed as distance:value pairs.
struct Pattern {
  std::vector<std::pair<std::size_t, std::uint8_t>> Errors;
  void Add(Pair p) {
    if (p.V1 != 0) Errors.emplace_back(p.K1, p.V1);
    if (p.V2 != 0) Errors.emplace_back(p.K2, p.V2);
  }
  [[nodiscard]] std::uint64_t Syndrome() const {
    std::array<std::uint8_t, maxGroups> values{};
    for (const auto& [k, v] : Errors) values[k] ^= v;
    std::uint64_t s = 0;
    for (std::size_t k = 0; k < maxGroups; ++k) s ^= values[k] != 0 ? syndrome[k][values[k]] : 0;
    return s;
  }
  [[nodiscard]] std::size_t Weight() const {
    std::array<std::uint8_t, maxGroups> values{};
    for (const auto& [k, v] : Errors) values[k] ^= v;
    return static_cast<std::size_t>(std::ranges::count_if(values, [](auto v) { return v != 0; }));
  }
  void Print() const {
    auto sorted = Errors;
    std::ranges::sort(sorted);
    for (const auto& [k, v] : sorted) std::printf(" %zu:%u", k, unsigned{v});
  }
};

// 1. Within one prefix. A zero-syndrome pattern, shifted and scaled, has
// the value 1 at the last symbol and at most four more errors before it:
// two looked up for every two (or fewer) enumerated.
bool noPatternUpToFive() {
  const PairTable table(1, maxGroups);
  for (const std::uint64_t w : table.Words()) {
    const std::uint64_t rest = (w >> 24) ^ syndrome[0][1];
    if (const auto other = table.Find(rest)) {
      Pattern p{{{0, 1}}};
      p.Add(unpack(w));
      p.Add(*other);
      std::printf("weight %zu pattern with syndrome 0:", p.Weight());
      p.Print();
      std::printf("\n");
      return false;
    }
  }
  return true;
}

// The shortest span that holds a zero-syndrome pattern of weight 6: the
// last symbol 1, the first at `span` - 1, two more enumerated in between
// and the last two looked up.
std::optional<Pattern> shortestWeightSix(std::size_t most) {
  const PairTable table(1, most);
  for (std::size_t span = 7; span <= most; ++span) {
    const std::size_t far = span - 1;
    for (std::uint8_t vf = 1; vf < 32; ++vf) {
      for (const std::uint64_t w : table.Words()) {
        const Pair middle = unpack(w);
        if (weight(middle) != 2 || top(middle) >= far) continue;
        const std::uint64_t rest = (w >> 24) ^ syndrome[0][1] ^ syndrome[far][vf];
        const auto other = table.Find(rest);
        if (!other || top(*other) > far) continue;
        Pattern p{{{0, 1}, {far, vf}}};
        p.Add(middle);
        p.Add(*other);
        if (p.Weight() == 6 && p.Syndrome() == 0) return p;
      }
    }
  }
  return std::nullopt;
}

// 0. The generator's roots. g(x), read from the generator's first entry
// (the coefficients of x^7 down to 1 in its eight symbols, x^8 implied),
// is the product of two irreducible quartics over GF(32), so its roots lie
// in GF(32^4) = GF(2^20), taken here as GF(32)[y] / f(y) with f the first
// quartic. The roots are found by trying every element; each is a power
// of an element of order 1025, and the longest run of consecutive powers
// of one element of order 1025 among them gives the BCH bound.
using Gf20 = std::array<std::uint8_t, 4>;

std::array<std::uint8_t, 9> generatorPolynomial() {
  std::array<std::uint8_t, 9> g{};
  for (std::size_t i = 0; i < 8; ++i) g[i] = (cash::generator[0] >> (5 * i)) & 31;
  g[8] = 1;
  return g;
}

// f(y) = y^4 + 12y^3 + 11y^2 + 12y + 1 and the other quartic factor,
// y^4 + 31y^3 + y^2 + 31y + 1, lowest coefficient first.
constexpr std::array<std::uint8_t, 5> quartic = {1, 12, 11, 12, 1};
constexpr std::array<std::uint8_t, 5> otherQuartic = {1, 31, 1, 31, 1};

Gf20 mul20(const Gf20& a, const Gf20& b) {
  std::array<std::uint8_t, 7> r{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) r[i + j] ^= gfMul(a[i], b[j]);
  }
  for (std::size_t d = 6; d >= 4; --d) {
    const std::uint8_t c = r[d];
    r[d] = 0;
    for (std::size_t i = 0; i < 4; ++i) r[d - 4 + i] ^= gfMul(c, quartic[i]);
  }
  return {r[0], r[1], r[2], r[3]};
}

Gf20 pow20(Gf20 a, std::uint64_t e) {
  Gf20 r = {1, 0, 0, 0};
  for (; e != 0; e >>= 1) {
    if ((e & 1) != 0) r = mul20(r, a);
    a = mul20(a, a);
  }
  return r;
}

constexpr Gf20 one20 = {1, 0, 0, 0};

bool rootsAsClaimed() {
  const auto g = generatorPolynomial();
  // g is the product of the two quartics.
  std::array<std::uint8_t, 9> product{};
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t j = 0; j < 5; ++j) product[i + j] ^= gfMul(quartic[i], otherQuartic[j]);
  }
  if (product != g) return false;
  std::vector<Gf20> roots;
  for (std::uint32_t bits = 1; bits < (1U << 20); ++bits) {
    const Gf20 x = {static_cast<std::uint8_t>(bits & 31), static_cast<std::uint8_t>(bits >> 5 & 31),
                    static_cast<std::uint8_t>(bits >> 10 & 31),
                    static_cast<std::uint8_t>(bits >> 15 & 31)};
    // Every nonzero element is a unit (x^(2^20 - 1) = 1, no zero
    // divisors): f is irreducible and the ring is the field.
    if (pow20(x, (1U << 20) - 1) != one20) return false;
    Gf20 value{};
    for (std::size_t i = g.size(); i-- > 0;) {
      value = mul20(value, x);
      value[0] ^= g[i];
    }
    if (value == Gf20{}) roots.push_back(x);
  }
  if (roots.size() != 8) return false;
  std::size_t longest = 0;
  for (const Gf20& r : roots) {
    if (pow20(r, 1025) != one20) return false;
    for (const Gf20& s : roots) {
      if (s == r) continue;
      // zeta = s / r, of order exactly 1025 = 5^2 * 41.
      const Gf20 zeta = mul20(s, pow20(r, (std::uint64_t{1} << 20) - 2));
      if (pow20(zeta, 205) == one20 || pow20(zeta, 25) == one20) continue;
      std::size_t run = 1;
      for (Gf20 next = s; std::ranges::find(roots, next) != roots.end(); next = mul20(next, zeta)) {
        ++run;
      }
      longest = std::max(longest, run);
    }
  }
  std::printf(
      "generator: 8 roots in GF(2^20), each of order dividing 1025; at most %zu of them are "
      "consecutive powers of one element of order 1025\n",
      longest);
  return longest == 3;
}

// 2. Across prefixes. Valid data of n symbols under P and under Q differ by
// a pattern whose syndrome is the difference of the two prefixes' parts of
// the checksum after n symbols; its least weight is the distance.
struct Distance {
  std::size_t Weight = 6;  // 6: none of weight 5 or less, so 6 or more
  Pattern Witness;
};

Distance prefixDistance(const PairTable& table, std::uint64_t target, std::size_t n) {
  // Weight 2 or less: the target itself.
  if (const auto p = table.Find(target); p && top(*p) < n) {
    Distance d{weight(*p), {}};
    d.Witness.Add(*p);
    return d;
  }
  // Weight 3 and 4: one or two errors enumerated, the rest looked up.
  for (std::size_t w = 1; w <= 2; ++w) {
    for (const std::uint64_t word : table.Words()) {
      const Pair first = unpack(word);
      if (weight(first) != w || top(first) >= n) continue;
      const auto rest = table.Find((word >> 24) ^ target);
      if (!rest || top(*rest) >= n || weight(*rest) != 2) continue;
      Distance d{w + 2, {}};
      d.Witness.Add(first);
      d.Witness.Add(*rest);
      if (d.Witness.Weight() == d.Weight) return d;
    }
  }
  // Weight 5: three enumerated, two looked up.
  for (std::size_t k = 0; k < n; ++k) {
    for (std::uint8_t v = 1; v < 32; ++v) {
      for (const std::uint64_t word : table.Words()) {
        const Pair first = unpack(word);
        if (weight(first) != 2 || top(first) >= n || first.K1 <= k) continue;
        const auto rest = table.Find((word >> 24) ^ syndrome[k][v] ^ target);
        if (!rest || top(*rest) >= n || weight(*rest) != 2) continue;
        Distance d{5, {{{k, v}}}};
        d.Witness.Add(first);
        d.Witness.Add(*rest);
        if (d.Witness.Weight() == 5) return d;
      }
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const bool printTable = argc > 1 && std::string_view(argv[1]) == "--table";
  bool ok = true;
  if (!symmetriesHold()) {
    std::printf("the checksum is not linear over GF(32) as assumed\n");
    return 1;
  }

  if (!rootsAsClaimed()) {
    std::printf("the generator's roots are not as its header describes them\n");
    ok = false;
  }
  if (noPatternUpToFive()) {
    std::printf("within %zu symbols: no nonzero pattern of weight 5 or less has syndrome 0\n",
                maxGroups);
  } else {
    ok = false;
  }
  if (const auto six = shortestWeightSix(40)) {
    std::printf("weight 6 with syndrome 0, shortest span:");
    six->Print();
    std::printf("\n");
  } else {
    std::printf("no weight-6 pattern with syndrome 0 within 40 symbols\n");
    ok = false;
  }

  // The pairs of known prefixes, in the order of address::cashPrefixes.
  constexpr std::size_t prefixes = address::cashPrefixes.size();
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t p = 0; p < prefixes; ++p) {
    for (std::size_t q = p + 1; q < prefixes; ++q) pairs.emplace_back(p, q);
  }
  const PairTable table(0, maxGroups);
  std::array<std::array<Distance, 8>, morbex::address::internal::prefixPairs> found{};
  std::vector<std::thread> threads;
  const std::size_t workers = std::min<std::size_t>(4, pairs.size());
  for (std::size_t t = 0; t < workers; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < pairs.size(); i += workers) {
        const std::string_view p = address::cashPrefixes[pairs[i].first].Prefix;
        const std::string_view q = address::cashPrefixes[pairs[i].second].Prefix;
        for (std::uint8_t code = 0; code < 8; ++code) {
          const std::uint64_t target =
              cash::prefixAfterData(p, code) ^ cash::prefixAfterData(q, code);
          found[i][code] = prefixDistance(table, target, cash::dataGroups(code));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  if (printTable) std::printf("// clang-format off\n");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::string_view p = address::cashPrefixes[pairs[i].first].Prefix;
    const std::string_view q = address::cashPrefixes[pairs[i].second].Prefix;
    if (printTable) {
      std::printf("    {");
      for (std::size_t code = 0; code < 8; ++code) {
        std::printf("%zu%s", found[i][code].Weight, code < 7 ? ", " : "},");
      }
      std::printf("  // %.*s, %.*s\n", static_cast<int>(p.size()), p.data(),
                  static_cast<int>(q.size()), q.data());
    }
    for (std::uint8_t code = 0; code < 8; ++code) {
      const Distance& d = found[i][code];
      const std::size_t want = address::prefixDistance(pairs[i].first, pairs[i].second, code);
      if (d.Weight != want) {
        std::printf("%.*s and %.*s, %zu symbols: the search finds %zu, the table says %zu\n",
                    static_cast<int>(p.size()), p.data(), static_cast<int>(q.size()), q.data(),
                    cash::dataGroups(code), d.Weight, want);
        ok = false;
      }
      if (d.Weight <= 4) {
        std::printf("%.*s and %.*s, %zu symbols: %zu apart:", static_cast<int>(p.size()), p.data(),
                    static_cast<int>(q.size()), q.data(), cash::dataGroups(code), d.Weight);
        d.Witness.Print();
        std::printf("\n");
      }
    }
  }
  if (printTable) std::printf("// clang-format on\n");
  std::size_t least = 6;
  for (const auto& row : found) {
    for (const Distance& d : row) least = std::min(least, d.Weight);
  }
  std::printf("across prefixes: the least distance is %zu\n", least);
  std::printf(ok ? "the table agrees\n" : "the table does not agree\n");
  return ok ? 0 : 1;
}
