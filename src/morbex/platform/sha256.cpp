#include "morbex/platform/sha256.hpp"

#include <nettle/sha2.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "morbex/platform/sha256_paths.hpp"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace morbex::platform {
namespace {

// The longest message whose padding still fits in its one 64-byte block:
// the 0x80 byte and the 8-byte bit length follow it.
constexpr std::size_t oneBlock = 55;

// SHA-256's round constants: the first 32 bits of the fractional parts of
// the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
static_assert(roundConstants[0] == 0x428a2f98 && roundConstants[63] == 0xc67178f2);

// The initial hash value H0..H7 (the fractional parts of the square roots
// of the first eight primes).
constexpr std::array<std::uint32_t, 8> initialHash = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// One message, padded: its bytes, 0x80, zeros and its length in bits as a
// big-endian 64-bit number in the last eight bytes.
std::array<std::uint8_t, 64> padded(std::span<const std::uint8_t> message) noexcept {
  std::array<std::uint8_t, 64> block{};
  std::ranges::copy(message, block.begin());
  block[message.size()] = 0x80;
  const std::size_t bits = message.size() * 8;
  block[62] = static_cast<std::uint8_t>(bits >> 8);
  block[63] = static_cast<std::uint8_t>(bits);
  return block;
}

// Four messages at once, a word of each in one 128-bit vector, message j's
// in lane j: SSE2 natively, WebAssembly's SIMD128 under -msimd128. Neither has a
// rotation, so each is two shifts and an or, which is why this pays only
// with all four lanes filled and only where there are no SHA instructions.
using Words = std::uint32_t __attribute__((vector_size(16)));
constexpr std::size_t lanes = QuadMessages;
static_assert(sizeof(Words) == lanes * sizeof(std::uint32_t));

inline Words rotr(Words x, int n) noexcept { return (x >> n) | (x << (32 - n)); }

// `word` in every lane.
inline Words inEveryLane(std::uint32_t word) noexcept { return Words{word, word, word, word}; }

// Sixteen bytes as four big-endian words, or four words as the bytes of
// their big-endian forms (the same swap of each word's bytes): one
// shuffle on a little-endian machine.
inline Words bigEndianWords(Words words) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    Bytes bytes;
    std::memcpy(&bytes, &words, sizeof bytes);
    bytes =
        __builtin_shufflevector(bytes, bytes, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    std::memcpy(&words, &bytes, sizeof words);
  }
  return words;
}

inline Words bigEndianWords(const std::uint8_t* bytes) noexcept {
  Words loaded;
  std::memcpy(&loaded, bytes, sizeof loaded);
  return bigEndianWords(loaded);
}

// Four vectors as the rows of a 4 x 4 matrix of words, made its columns:
// row j's word i becomes row i's word j.
inline void transpose(std::array<Words, lanes>& rows) noexcept {
  const Words low01 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
  const Words high01 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
  const Words low23 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
  const Words high23 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
  rows[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
  rows[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
  rows[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
  rows[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
}

// One block of each lane's message, `w` its sixteen words (overwritten by
// the schedule), into the hash value `h`.
void compressLanes(std::array<Words, 8>& h, std::array<Words, 16>& w) noexcept {
  Words a = h[0];
  Words b = h[1];
  Words c = h[2];
  Words d = h[3];
  Words e = h[4];
  Words f = h[5];
  Words g = h[6];
  Words k = h[7];
  for (std::size_t t = 0; t < roundConstants.size(); ++t) {
    Words& word = w[t % 16];
    if (t >= 16) {
      const Words w2 = w[(t - 2) % 16];
      const Words w15 = w[(t - 15) % 16];
      word += (rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10)) + w[(t - 7) % 16] +
              (rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3));
    }
    const Words t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) +
                     roundConstants[t] + word;
    const Words t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

// DoubleSha256 of four messages of one block each.
std::array<Digest, 4> doubleSha256Lanes(
    const std::array<std::span<const std::uint8_t>, 4>& messages) noexcept {
  std::array<std::array<std::uint8_t, 64>, lanes> blocks;
  std::ranges::transform(messages, blocks.begin(), padded);
  // Four words of each lane's block at a time, turned into four words of
  // four lanes.
  std::array<Words, 16> w;
  for (std::size_t i = 0; i < w.size(); i += lanes) {
    std::array<Words, lanes> rows;
    for (std::size_t lane = 0; lane < lanes; ++lane)
      rows[lane] = bigEndianWords(&blocks[lane][4 * i]);
    transpose(rows);
    std::ranges::copy(rows, w.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::array<Words, 8> h;
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = inEveryLane(initialHash[i]);
  compressLanes(h, w);
  // The second hash's one block: the 32-byte digest, which is the hash
  // value word for word, 0x80 and the length 256 bits.
  std::ranges::copy(h, w.begin());
  std::fill(w.begin() + h.size(), w.end(), Words{});
  w[8] = inEveryLane(0x80000000U);
  w[15] = inEveryLane(256U);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = inEveryLane(initialHash[i]);
  compressLanes(h, w);
  std::array<Digest, 4> digests;
  for (std::size_t i = 0; i < h.size(); i += lanes) {
    std::array<Words, lanes> rows;
    std::copy_n(h.begin() + static_cast<std::ptrdiff_t>(i), lanes, rows.begin());
    transpose(rows);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      const Words swapped = bigEndianWords(rows[lane]);
      std::memcpy(&digests[lane][4 * i], &swapped, sizeof swapped);
    }
  }
  return digests;
}

#if defined(__x86_64__)

bool detectShaNi() noexcept {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  // SSSE3 and SSE4.1 (leaf 1, ECX) for the shuffles and blends that move
  // the state between its two layouts, SHA (leaf 7, EBX) for the rounds.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & bit_SSSE3) == 0 || (ecx & bit_SSE4_1) == 0) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & bit_SHA) != 0;
}

// The SHA extensions have no portable form: this whole path is x86 only,
// and the portable one is Nettle's.
// NOLINTBEGIN(portability-simd-intrinsics)

// sha256rnds2 keeps the eight working variables in two registers, (a, b,
// e, f) and (c, d, g, h) from the highest lane down; the schedule's words
// go four to a register, the earliest in the lowest lane.
struct Lane {
  __m128i Abef;
  __m128i Cdgh;
  __m128i W0;  // the words of the next four rounds
  __m128i W1;
  __m128i W2;
  __m128i W3;
};

// Four words, the first in the highest lane, as the registers are drawn
// above.
[[gnu::target("sse4.1"), gnu::always_inline]] inline __m128i words(std::uint32_t w3,
                                                                   std::uint32_t w2,
                                                                   std::uint32_t w1,
                                                                   std::uint32_t w0) noexcept {
  return _mm_set_epi32(static_cast<int>(w3), static_cast<int>(w2), static_cast<int>(w1),
                       static_cast<int>(w0));
}

// Bytes to big-endian words, and back: each 32-bit lane's bytes reversed.
[[gnu::target("sse4.1"), gnu::always_inline]] inline __m128i swapWordBytes(__m128i v) noexcept {
  return _mm_shuffle_epi8(v, _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
}

[[gnu::target("sse4.1"), gnu::always_inline]] inline __m128i loadBytes(
    const std::uint8_t* bytes) noexcept {
  __m128i v = _mm_setzero_si128();
  std::memcpy(&v, bytes, sizeof v);
  return swapWordBytes(v);
}

[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline void fourRounds(
    Lane& lane, std::size_t group) noexcept {
  __m128i k = _mm_setzero_si128();
  std::memcpy(&k, roundConstants.data() + 4 * group, sizeof k);
  const __m128i wk = _mm_add_epi32(lane.W0, k);
  // Two rounds each: the new (a, b, e, f) comes from the old two halves,
  // whose old (a, b, e, f) becomes the new (c, d, g, h).
  lane.Cdgh = _mm_sha256rnds2_epu32(lane.Cdgh, lane.Abef, wk);
  lane.Abef = _mm_sha256rnds2_epu32(lane.Abef, lane.Cdgh, _mm_shuffle_epi32(wk, 0x0E));
  // Words 4g+16 to 4g+19 of the schedule, from the sixteen before them.
  const __m128i sigma0 = _mm_sha256msg1_epu32(lane.W0, lane.W1);
  const __m128i next =
      _mm_sha256msg2_epu32(_mm_add_epi32(sigma0, _mm_alignr_epi8(lane.W3, lane.W2, 4)), lane.W3);
  lane.W0 = lane.W1;
  lane.W1 = lane.W2;
  lane.W2 = lane.W3;
  lane.W3 = next;
}

// One block of each of two messages from the initial hash value. The two
// chains of sha256rnds2 do not wait on each other, so each runs in the
// other's latency.
[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline void compressPair(Lane& x,
                                                                           Lane& y) noexcept {
  const __m128i abef = words(initialHash[0], initialHash[1], initialHash[4], initialHash[5]);
  const __m128i cdgh = words(initialHash[2], initialHash[3], initialHash[6], initialHash[7]);
  x.Abef = y.Abef = abef;
  x.Cdgh = y.Cdgh = cdgh;
#pragma GCC unroll 16
  for (std::size_t group = 0; group < 16; ++group) {
    fourRounds(x, group);
    fourRounds(y, group);
  }
  x.Abef = _mm_add_epi32(x.Abef, abef);
  x.Cdgh = _mm_add_epi32(x.Cdgh, cdgh);
  y.Abef = _mm_add_epi32(y.Abef, abef);
  y.Cdgh = _mm_add_epi32(y.Cdgh, cdgh);
}

// The hash value H0..H3 and H4..H7, H0 in the lowest lane: the digest as
// big-endian words, which are the first eight words of the block that
// hashes it again.
struct Hash {
  __m128i Low;
  __m128i High;
};

[[gnu::target("sse4.1"), gnu::always_inline]] inline Hash hashOf(const Lane& lane) noexcept {
  const __m128i feba = _mm_shuffle_epi32(lane.Abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(lane.Cdgh, 0xB1);
  return {_mm_blend_epi16(feba, dchg, 0xF0), _mm_alignr_epi8(dchg, feba, 8)};
}

[[gnu::target("sse4.1"), gnu::always_inline]] inline void storeDigest(Digest& digest,
                                                                      const Hash& hash) noexcept {
  const __m128i low = swapWordBytes(hash.Low);
  const __m128i high = swapWordBytes(hash.High);
  std::memcpy(digest.data(), &low, sizeof low);
  std::memcpy(digest.data() + sizeof low, &high, sizeof high);
}

[[gnu::target("sha,sse4.1")]] std::array<Digest, 2> doubleSha256PairShaNi(
    std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  const std::array<std::uint8_t, 64> blockA = padded(a);
  const std::array<std::uint8_t, 64> blockB = padded(b);
  Lane x{};
  Lane y{};
  x.W0 = loadBytes(blockA.data());
  x.W1 = loadBytes(blockA.data() + 16);
  x.W2 = loadBytes(blockA.data() + 32);
  x.W3 = loadBytes(blockA.data() + 48);
  y.W0 = loadBytes(blockB.data());
  y.W1 = loadBytes(blockB.data() + 16);
  y.W2 = loadBytes(blockB.data() + 32);
  y.W3 = loadBytes(blockB.data() + 48);
  compressPair(x, y);

  // The second hash's one block: the 32-byte digest, 0x80 and the length
  // 256 bits.
  const __m128i padding = words(0, 0, 0, 0x80000000);
  const __m128i length = words(256, 0, 0, 0);
  const Hash firstX = hashOf(x);
  const Hash firstY = hashOf(y);
  x.W0 = firstX.Low;
  x.W1 = firstX.High;
  y.W0 = firstY.Low;
  y.W1 = firstY.High;
  x.W2 = y.W2 = padding;
  x.W3 = y.W3 = length;
  compressPair(x, y);

  std::array<Digest, 2> digests;
  storeDigest(digests[0], hashOf(x));
  storeDigest(digests[1], hashOf(y));
  return digests;
}

// The pair's rounds for one message: one chain of sha256rnds2, which
// waits on itself, but none of Nettle's calls and copies around it.
[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline void compressOne(Lane& x) noexcept {
  const __m128i abef = words(initialHash[0], initialHash[1], initialHash[4], initialHash[5]);
  const __m128i cdgh = words(initialHash[2], initialHash[3], initialHash[6], initialHash[7]);
  x.Abef = abef;
  x.Cdgh = cdgh;
#pragma GCC unroll 16
  for (std::size_t group = 0; group < 16; ++group) fourRounds(x, group);
  x.Abef = _mm_add_epi32(x.Abef, abef);
  x.Cdgh = _mm_add_epi32(x.Cdgh, cdgh);
}

[[gnu::target("sha,sse4.1")]] Digest doubleSha256ShaNi(std::span<const std::uint8_t> a) noexcept {
  const std::array<std::uint8_t, 64> block = padded(a);
  Lane x{};
  x.W0 = loadBytes(block.data());
  x.W1 = loadBytes(block.data() + 16);
  x.W2 = loadBytes(block.data() + 32);
  x.W3 = loadBytes(block.data() + 48);
  compressOne(x);
  const Hash first = hashOf(x);
  x.W0 = first.Low;
  x.W1 = first.High;
  x.W2 = words(0, 0, 0, 0x80000000);
  x.W3 = words(256, 0, 0, 0);
  compressOne(x);
  Digest digest;
  storeDigest(digest, hashOf(x));
  return digest;
}

// NOLINTEND(portability-simd-intrinsics)

#endif

}  // namespace

Digest Sha256(std::span<const std::uint8_t> data) noexcept {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), data.data());
  Digest digest;
  sha256_digest(&ctx, digest.size(), digest.data());
  return digest;
}

Digest DoubleSha256(std::span<const std::uint8_t> data) noexcept { return Sha256(Sha256(data)); }

Digest DoubleSha256Single(std::span<const std::uint8_t> data) noexcept {
  using internal::Sha256Path;
  return internal::doubleSha256On(internal::hasShaNi() ? Sha256Path::ShaNi : Sha256Path::Nettle,
                                  data);
}

std::array<Digest, 2> DoubleSha256Pair(std::span<const std::uint8_t> a,
                                       std::span<const std::uint8_t> b) noexcept {
  using internal::Sha256Path;
  return internal::doubleSha256PairOn(internal::hasShaNi() ? Sha256Path::ShaNi : Sha256Path::Nettle,
                                      a, b);
}

std::array<Digest, 4> DoubleSha256Quad(
    const std::array<std::span<const std::uint8_t>, 4>& messages) noexcept {
  using internal::Sha256Path;
  Sha256Path path = Sha256Path::Lanes;
  if constexpr (!QuadInLanes) path = internal::hasShaNi() ? Sha256Path::ShaNi : Sha256Path::Nettle;
  return internal::doubleSha256QuadOn(path, messages);
}

namespace internal {

bool hasShaNi() noexcept {
#if defined(__x86_64__)
  static const bool has = detectShaNi();
  return has;
#else
  return false;
#endif
}

Digest doubleSha256On([[maybe_unused]] Sha256Path path,
                      std::span<const std::uint8_t> data) noexcept {
#if defined(__x86_64__)
  if (path == Sha256Path::ShaNi && data.size() <= oneBlock) return doubleSha256ShaNi(data);
#endif
  return DoubleSha256(data);
}

std::array<Digest, 2> doubleSha256PairOn([[maybe_unused]] Sha256Path path,
                                         std::span<const std::uint8_t> a,
                                         std::span<const std::uint8_t> b) noexcept {
#if defined(__x86_64__)
  if (path == Sha256Path::ShaNi && a.size() <= oneBlock && b.size() <= oneBlock)
    return doubleSha256PairShaNi(a, b);
#endif
  return {DoubleSha256(a), DoubleSha256(b)};
}

std::array<Digest, 4> doubleSha256QuadOn(
    Sha256Path path, const std::array<std::span<const std::uint8_t>, 4>& messages) noexcept {
  if (path == Sha256Path::Lanes &&
      std::ranges::all_of(messages, [](auto m) { return m.size() <= oneBlock; })) {
    return doubleSha256Lanes(messages);
  }
  std::array<Digest, 4> digests;
#if defined(__x86_64__)
  if (path == Sha256Path::ShaNi) {
    const auto first = doubleSha256PairOn(path, messages[0], messages[1]);
    const auto second = doubleSha256PairOn(path, messages[2], messages[3]);
    return {first[0], first[1], second[0], second[1]};
  }
#endif
  std::ranges::transform(messages, digests.begin(), DoubleSha256);
  return digests;
}

}  // namespace internal

}  // namespace morbex::platform
