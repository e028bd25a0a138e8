#include "isosceles/counter.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "io/avx512.h"
#include "io/dispatch.h"

#ifdef IO_HAS_AVX2
#include <immintrin.h>
#endif

namespace isosceles {

int32_t n = 0;
uint64_t a[kCapacity / 64] = {};
int32_t sum = 0;
int32_t sum0 = 0;
int32_t sum1 = 0;
int32_t eq = 0;
int64_t curAns = 0;

namespace {

// Derived from n alone at load, so that change needs no division.
namespace derived {
int32_t K = 0;      // 3 * ((n - 1) / 2): the pairs an apex loses per W corner
int32_t half = 0;   // n / 2
int32_t third = 0;  // n / 3
bool even = false;
bool byThree = false;  // n is a multiple of 3
}  // namespace derived

using namespace derived;

int32_t colour(int32_t i) {
  return static_cast<int32_t>(a[static_cast<uint32_t>(i) >> 6] >> (i & 63) & 1);
}
int32_t wrap(int32_t i) { return i >= n ? i - n : i; }  // for 0 <= i < 2n

// Bits 0, 2, 4, ... of a word: as 64 is even, vertex 64w + j has the parity of j.
constexpr uint64_t kEvenBits = 0x5555555555555555u;

int32_t bitCount(uint64_t x) { return static_cast<int32_t>(std::popcount(x)); }

// The low `count` bits (count >= 0), all of them from 64 on.
uint64_t lowBits(int32_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

// The 64 colour bits from vertex `at` on, across two words. Bits past n may be anything
// (words past the colouring keep an earlier load's), so callers mask what they use.
uint64_t bitsFrom(int32_t at) {
  const auto w = static_cast<uint32_t>(at) >> 6;
  const int shift = at & 63;
  uint64_t bits = a[w] >> shift;
  if (shift != 0 && w + 1 < kCapacity / 64) bits |= a[w + 1] << (64 - shift);
  return bits;
}

// The W vertices i < n/2 whose opposite vertex i + n/2 is W too, for even n: each word of the
// first half against the 64 bits half places on, its bits from n/2 on masked off (their
// opposites would be past n).
int32_t oppositePairs() {
  int32_t pairs = 0;
  for (int32_t first = 0; first < half; first += 64) {
    pairs += bitCount(a[first / 64] & lowBits(half - first) & bitsFrom(first + half));
  }
  return pairs;
}

// The W bits of c[0..count-1] (count <= 64), c[j] as bit j.
uint64_t whiteBits(const char* c, int32_t count) {
  uint64_t word = 0;
  for (int32_t j = 0; j < count; ++j) word |= uint64_t{c[j] == 'W'} << j;
  return word;
}

// The i < n/3 whose triangle i, i + n/3, i + 2n/3 is one colour, for n a multiple of 3: the
// colours compared 64 vertices at a time, bits from n/3 on masked off.
int32_t equilateral() {
  int32_t count = 0;
  for (int32_t first = 0; first < third; first += 64) {
    const uint64_t x = bitsFrom(first);
    const uint64_t same = ~(x ^ bitsFrom(first + third)) & ~(x ^ bitsFrom(first + 2 * third));
    count += bitCount(same & lowBits(third - first));
  }
  return count;
}

}  // namespace

// T = n L - K sum + sum_i a[i] (sum - a[i] - opp(i)), and the last sum is over the W vertices:
// sum (sum - 1) less the W vertices whose opposite is W, twice the opposite W pairs.
// The interface takes the colouring by value; the load only reads it.
// cppcheck-suppress passedByValue
int64_t fastsolve(std::string s) {
  assert(s.size() <= static_cast<size_t>(kCapacity));
  n = static_cast<int32_t>(s.size());
  even = n % 2 == 0;
  byThree = n % 3 == 0;
  half = n / 2;
  third = n / 3;
  const int32_t L = (n - 1) / 2;
  K = (n - 1) - (even ? 1 : 0) + L;

  // Locals, not the members, in the loops: the string's bytes may alias any member.
  const char* c = s.data();
  int32_t w0 = 0;  // W vertices at even positions
  int32_t w1 = 0;
  for (int32_t w = 0; w < (n + 63) / 64; ++w) {
    const int32_t first = 64 * w;
    const int32_t count = n - first < 64 ? n - first : 64;
    const uint64_t word = whiteBits(c + first, count);
    a[w] = word;
    w0 += bitCount(word & kEvenBits);
    w1 += bitCount(word & ~kEvenBits);
  }
  sum = w0 + w1;
  sum0 = w0;
  sum1 = w1;
  const int32_t opposite = even ? 2 * oppositePairs() : 0;
  const int64_t T = int64_t{n} * L - int64_t{K} * sum + int64_t{sum} * (sum - 1) - opposite;
  const int64_t B =
      even ? int64_t{sum0} * (sum0 - 1) + int64_t{sum1} * (sum1 - 1) : int64_t{sum} * (sum - 1) / 2;

  eq = byThree ? equilateral() : 0;
  curAns = T + B;
  return curAns;
}

namespace {

// The members a flip moves, apart from the bits, held in registers for a batch of flips.
struct Sums {
  int32_t sum;
  int32_t sum0;
  int32_t sum1;
  int32_t eq;
  int64_t curAns;
};

Sums current() { return {sum, sum0, sum1, eq, curAns}; }

void save(const Sums& t) {
  sum = t.sum;
  sum0 = t.sum0;
  sum1 = t.sum1;
  eq = t.eq;
  curAns = t.curAns;
}

// A batch of flips goes in two passes over segments of it, kSegment flips at most. The first,
// `recordFlips`, flips the bits in order and records, for each flip, the bits its change of the
// count depends on; the second, `settle`, turns the records into the sums and the answers.
// Only the first touches the bit array (its loads are independent of one another), and the
// second is arithmetic on a short array.
constexpr size_t kSegment = 1024;

// A record: bit 0 the old colour b of vertex i, bit 1 the old colour of its opposite (even n),
// bit 2 the parity of i, and bits 3 and up how many of the two other corners of its
// equilateral triangle are W (n a multiple of 3). All are read before i flips; none of them
// is i itself.
template <bool kEven, bool kByThree>
void recordFlips(const int32_t* v, size_t count, uint32_t* records) {
  for (size_t k = 0; k < count; ++k) {
    const int32_t i = v[k];
    auto record = static_cast<uint32_t>(colour(i) | (i & 1) << 2);
    if constexpr (kEven) record |= static_cast<uint32_t>(colour(wrap(i + derived::half))) << 1;
    if constexpr (kByThree) {
      const int32_t j = wrap(i + derived::third);
      record |= static_cast<uint32_t>(colour(j) + colour(wrap(j + derived::third))) << 3;
    }
    a[i >> 6] ^= uint64_t{1} << (i & 63);
    records[k] = record;
  }
}

// The change of the count by a flip with old bit b, d = 1 - 2b the change of sum, from the
// sums before it. It is
//   d * (2 * (sum - b - opp) - K) + [even] d * (2 * side + d - 1) + [odd] d * (2 * sum + d - 1) / 2
// (the base pairs s(s - 1) of the side of i, or s(s - 1) / 2 of all, as s moves by d); as
// d * d = 1, d * b = -b and 1 - d = 2b, that is d * (2 * (sum + side - opp) - K - 2) + 2 for
// even n and d * (3 * sum - K) + 3b for odd n. Every term stays below 2^23, so it is formed in
// 32 bits.
template <bool kEven>
int32_t countChange(int32_t b, int32_t d, int32_t opp, int32_t sum, int32_t side) {
  if constexpr (kEven) return d * (2 * (sum + side - opp) - derived::K - 2) + 2;
  return d * (3 * sum - derived::K) + 3 * b;
}

// The second pass: one record at a time, branch-free on its bits (under
// random queries a branch on them is a coin toss). The triangle of i was one colour (the
// others both b) or becomes one (both 1 - b): others - 1 is -1, 0 or 1 for 0, 1 or 2 W
// corners, and eq moves by d times that. The sums are a local copy, which the stores of the
// answers cannot alias, so that they stay in registers where the loop is not inlined.
template <bool kEven, bool kByThree>
void settle(const uint32_t* records, size_t count, int64_t* answers, Sums& sums) {
  Sums t = sums;
  for (size_t k = 0; k < count; ++k) {
    const auto r = static_cast<int32_t>(records[k]);
    const int32_t b = r & 1;
    const int32_t d = 1 - 2 * b;
    const int32_t odd = r >> 2 & 1;
    const int32_t side = odd != 0 ? t.sum1 : t.sum0;
    t.curAns += countChange<kEven>(b, d, r >> 1 & 1, t.sum, side);
    t.sum += d;
    // Kept for odd n too, as a load counts them there too.
    t.sum1 += d & -odd;
    t.sum0 += d & (odd - 1);
    if constexpr (kByThree) t.eq += d * ((r >> 3) - 1);
    answers[k] = t.curAns - int64_t{2 * t.eq};
  }
  sums = t;
}

// A form of each pass, for one parity and divisibility of n.
using RecordFlips = void (*)(const int32_t* v, size_t count, uint32_t* records);
using Settle = void (*)(const uint32_t* records, size_t count, int64_t* answers, Sums& t);

}  // namespace

#ifdef IO_HAS_AVX512
// The AVX-512 form's features beyond the instruction set's own: the conflict masks (CD) and
// the counts of set bits in each lane (VPOPCNTDQ).
#define ISOSCELES_AVX512_FEATURES(f) f("avx512cd") f("avx512vpopcntdq")
#define ISOSCELES_AVX512 IO_TARGET_WITH(AVX512, ISOSCELES_AVX512_FEATURES)

namespace avx512 {

using io::avx512::kAll16;
using io::avx512::kAll8;
constexpr __mmask16 kAll = kAll16;

// The first pass, 16 flips at a time. The bits each flip reads are gathered from a as it
// stands before the 16, and then put right for the flips among the 16 before it: vertex x as
// flip k sees it is the gathered bit flipped once for each m < k with v[m] == x. For x = i
// that is the conflict mask of v (the earlier lanes equal to each). The opposite and the
// corners are told apart from i by the orbits they share with it: i and i + n/2 have the same
// key i mod n/2 and no other vertex has it, so the earlier lanes with i's key, less those equal
// to i, are those at its opposite; i, j and j + n/3 have the key i mod n/3, and among the
// earlier lanes with that key those at j are the ones whose position i / (n/3) is one past
// i's (mod 3), those at the last corner what is left when the lanes equal to i are taken out.
// Only the parity of each mask counts. The 16 flips are then made in order, one at a time as
// the portable loop makes them, so that a vertex flipped twice ends as it began; what is left
// of a segment past its last whole vector goes to the portable loop.

// The 16-bit masks in the lanes, as their parities.
ISOSCELES_AVX512 inline __m512i parity(__m512i masks) {
  return _mm512_and_si512(_mm512_maskz_popcnt_epi32(kAll, masks), _mm512_set1_epi32(1));
}

ISOSCELES_AVX512 inline __m512i conflicts(__m512i x) {
  return _mm512_maskz_conflict_epi32(kAll, x);
}

// x - step where x >= step, else x: as unsigned, x - step then wraps past every vertex.
ISOSCELES_AVX512 inline __m512i lessWhereAbove(__m512i x, __m512i step) {
  return _mm512_maskz_min_epu32(kAll, x, _mm512_sub_epi32(x, step));
}

// The colour bits of vertices x (each < n) as a holds them: the 32-bit half of the word
// that holds each (a's words are little-endian), shifted down.
ISOSCELES_AVX512 inline __m512i colours(__m512i x) {
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i halves = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kAll,
                                                     _mm512_maskz_srli_epi32(kAll, x, 5), a, 4);
  return _mm512_and_si512(
      _mm512_maskz_srlv_epi32(kAll, halves, _mm512_and_si512(x, _mm512_set1_epi32(31))), one);
}

template <bool kEven, bool kByThree>
ISOSCELES_AVX512 void recordFlips(const int32_t* v, size_t count, uint32_t* records) {
  assert(count <= kSegment);
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i size = _mm512_set1_epi32(n);
  const __m512i halfWay = _mm512_set1_epi32(derived::half);
  const __m512i third = _mm512_set1_epi32(derived::third);
  const __m512i twoThirds = _mm512_set1_epi32(2 * derived::third);
  size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m512i i = _mm512_loadu_si512(v + k);
    const __m512i same = conflicts(i);
    __m512i record = _mm512_xor_si512(colours(i), parity(same));
    record = _mm512_or_si512(record, _mm512_maskz_slli_epi32(kAll, _mm512_and_si512(i, one), 2));
    if constexpr (kEven) {
      const __m512i opp = lessWhereAbove(_mm512_add_epi32(i, halfWay), size);
      const __m512i pair = conflicts(lessWhereAbove(i, halfWay));
      const __m512i b = _mm512_xor_si512(colours(opp), parity(_mm512_xor_si512(pair, same)));
      record = _mm512_or_si512(record, _mm512_maskz_slli_epi32(kAll, b, 1));
    }
    if constexpr (kByThree) {
      const __m512i j = lessWhereAbove(_mm512_add_epi32(i, third), size);
      const __m512i last = lessWhereAbove(_mm512_add_epi32(j, third), size);
      const __m512i triangle = conflicts(lessWhereAbove(lessWhereAbove(i, twoThirds), third));
      // The lanes at each position, and for each lane those at the position of its j.
      const __mmask16 past1 = _mm512_cmpge_epu32_mask(i, third);
      const __mmask16 at2 = _mm512_cmpge_epu32_mask(i, twoThirds);
      const __mmask16 at1 = past1 & ~at2;
      const __mmask16 at0 = ~past1;
      __m512i next = _mm512_set1_epi32(at1);
      next = _mm512_mask_mov_epi32(next, at1, _mm512_set1_epi32(at2));
      next = _mm512_mask_mov_epi32(next, at2, _mm512_set1_epi32(at0));
      const __m512i atJ = _mm512_and_si512(triangle, next);
      const __m512i atLast = _mm512_xor_si512(_mm512_xor_si512(triangle, atJ), same);
      const __m512i others = _mm512_add_epi32(_mm512_xor_si512(colours(j), parity(atJ)),
                                              _mm512_xor_si512(colours(last), parity(atLast)));
      record = _mm512_or_si512(record, _mm512_maskz_slli_epi32(kAll, others, 3));
    }
    _mm512_storeu_si512(records + k, record);
    for (size_t m = k; m < k + 16; ++m) a[v[m] >> 6] ^= uint64_t{1} << (v[m] & 63);
  }
  _mm256_zeroupper();  // as Simd::leave below says
  isosceles::recordFlips<kEven, kByThree>(v + k, count - k, records + k);
}

// The thin vector type of the second pass (isosceles/settle_simd.h): 16 lanes, choices of
// them as mask registers.
struct Simd {
  static constexpr size_t kWidth = 16;
  using Int = __m512i;
  using Mask = __mmask16;
  using Wide = __m512i;  // the value in every 64-bit lane

  ISOSCELES_AVX512 static Int load(const uint32_t* p) { return _mm512_loadu_si512(p); }
  ISOSCELES_AVX512 static Int set1(int32_t x) { return _mm512_set1_epi32(x); }
  ISOSCELES_AVX512 static Int add(Int a, Int b) { return _mm512_add_epi32(a, b); }
  ISOSCELES_AVX512 static Int sub(Int a, Int b) { return _mm512_sub_epi32(a, b); }
  ISOSCELES_AVX512 static Int both(Int a, Int b) { return _mm512_and_si512(a, b); }
  template <unsigned kBits>
  ISOSCELES_AVX512 static Int shifted(Int a) {
    return _mm512_maskz_srli_epi32(kAll, a, kBits);
  }
  template <int kBit>
  ISOSCELES_AVX512 static Mask bit(Int r) {
    return _mm512_test_epi32_mask(r, _mm512_set1_epi32(1 << kBit));
  }
  ISOSCELES_AVX512 static Int sign(Mask m) {
    const Int one = set1(1);
    return _mm512_mask_sub_epi32(one, m, _mm512_setzero_si512(), one);
  }
  ISOSCELES_AVX512 static Int negated(Mask m, Int x) {
    return _mm512_mask_sub_epi32(x, m, _mm512_setzero_si512(), x);
  }
  ISOSCELES_AVX512 static Int only(Mask m, Int x) { return _mm512_maskz_mov_epi32(m, x); }
  ISOSCELES_AVX512 static Int pick(Mask m, Int x, Int y) {
    return _mm512_mask_blend_epi32(m, x, y);
  }

  // After the step of s, lane j holds lanes j - 2s + 1..j (those before lane 0 being 0).
  ISOSCELES_AVX512 static Int prefixSums(Int x) {
    const Int zero = _mm512_setzero_si512();
    x = add(x, _mm512_maskz_alignr_epi32(kAll, x, zero, 15));
    x = add(x, _mm512_maskz_alignr_epi32(kAll, x, zero, 14));
    x = add(x, _mm512_maskz_alignr_epi32(kAll, x, zero, 12));
    return add(x, _mm512_maskz_alignr_epi32(kAll, x, zero, 8));
  }
  ISOSCELES_AVX512 static Int last(Int x) {
    return _mm512_maskz_permutexvar_epi32(kAll, _mm512_set1_epi32(15), x);
  }
  // The low 128 or 256 bits, by masked extracts: g++ 12 builds the casts on an uninitialized
  // register too.
  ISOSCELES_AVX512 static __m128i lowQuarter(Int x) {
    return _mm512_maskz_extracti32x4_epi32(0xf, x, 0);
  }
  template <int kHalf>
  ISOSCELES_AVX512 static __m256i half(Int x) {
    return _mm512_maskz_extracti64x4_epi64(kAll8, x, kHalf);
  }
  ISOSCELES_AVX512 static int32_t first(Int x) { return _mm_cvtsi128_si32(lowQuarter(x)); }
  ISOSCELES_AVX512 static void store(int32_t* out, Int x) { _mm512_storeu_si512(out, x); }

  ISOSCELES_AVX512 static Wide wide(int64_t v) { return _mm512_set1_epi64(v); }
  ISOSCELES_AVX512 static int64_t value(Wide w) { return _mm_cvtsi128_si64(lowQuarter(w)); }
  ISOSCELES_AVX512 static void answer(int64_t* out, Wide& w, Int e) {
    const Wide low = _mm512_add_epi64(w, _mm512_maskz_cvtepi32_epi64(kAll8, half<0>(e)));
    const Wide high = _mm512_add_epi64(w, _mm512_maskz_cvtepi32_epi64(kAll8, half<1>(e)));
    _mm512_storeu_si512(out, low);
    _mm512_storeu_si512(out + 8, high);
    w = _mm512_maskz_permutexvar_epi64(kAll8, _mm512_set1_epi64(7), high);
  }
  // Legacy SSE code (the writer's) runs slowly while the upper halves of the registers hold
  // data, and g++ 12 clears them on a return but not before a tail call.
  ISOSCELES_AVX512 static void leave() { _mm256_zeroupper(); }
};

#define ISOSCELES_SIMD_TARGET ISOSCELES_AVX512
#include "isosceles/settle_simd.h"
#undef ISOSCELES_SIMD_TARGET

}  // namespace avx512
#endif

#ifdef IO_HAS_AVX2
namespace avx2 {

// The thin vector type of the second pass (isosceles/settle_simd.h): 8 lanes, choices of
// them as lanes of all ones.
struct Simd {
  static constexpr size_t kWidth = 8;
  using Int = __m256i;
  using Mask = __m256i;
  using Wide = __m256i;  // the value in every 64-bit lane

  IO_TARGET(AVX2) static Int load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  IO_TARGET(AVX2) static Int set1(int32_t x) { return _mm256_set1_epi32(x); }
  IO_TARGET(AVX2) static Int add(Int a, Int b) { return _mm256_add_epi32(a, b); }
  IO_TARGET(AVX2) static Int sub(Int a, Int b) { return _mm256_sub_epi32(a, b); }
  IO_TARGET(AVX2) static Int both(Int a, Int b) { return _mm256_and_si256(a, b); }
  template <unsigned kBits>
  IO_TARGET(AVX2)
  static Int shifted(Int a) {
    return _mm256_srli_epi32(a, kBits);
  }
  template <int kBit>
  IO_TARGET(AVX2)
  static Mask bit(Int r) {
    return _mm256_srai_epi32(_mm256_slli_epi32(r, 31 - kBit), 31);
  }
  IO_TARGET(AVX2) static Int sign(Mask m) { return _mm256_or_si256(m, set1(1)); }
  IO_TARGET(AVX2) static Int negated(Mask m, Int x) {
    return _mm256_sub_epi32(_mm256_xor_si256(x, m), m);
  }
  IO_TARGET(AVX2) static Int only(Mask m, Int x) { return _mm256_and_si256(m, x); }
  IO_TARGET(AVX2) static Int pick(Mask m, Int x, Int y) { return _mm256_blendv_epi8(x, y, m); }

  // Those of each 128-bit half, then the upper half plus the last lane of the lower.
  IO_TARGET(AVX2) static Int prefixSums(Int x) {
    x = add(x, _mm256_slli_si256(x, 4));
    x = add(x, _mm256_slli_si256(x, 8));
    return add(x, _mm256_shuffle_epi32(_mm256_permute2x128_si256(x, x, 0x08), 0xff));
  }
  IO_TARGET(AVX2) static Int last(Int x) {
    return _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7));
  }
  IO_TARGET(AVX2) static int32_t first(Int x) {
    return _mm_cvtsi128_si32(_mm256_castsi256_si128(x));
  }
  IO_TARGET(AVX2) static void store(int32_t* out, Int x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x);
  }

  IO_TARGET(AVX2) static Wide wide(int64_t v) { return _mm256_set1_epi64x(v); }
  IO_TARGET(AVX2) static int64_t value(Wide w) {
    return _mm_cvtsi128_si64(_mm256_castsi256_si128(w));
  }
  IO_TARGET(AVX2) static void answer(int64_t* out, Wide& w, Int e) {
    const Wide low = _mm256_add_epi64(w, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(e)));
    const Wide high = _mm256_add_epi64(w, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(e, 1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4), high);
    w = _mm256_permute4x64_epi64(high, 0xff);
  }
  IO_TARGET(AVX2) static void leave() { _mm256_zeroupper(); }  // as avx512::Simd::leave
};

#define ISOSCELES_SIMD_TARGET IO_TARGET(AVX2)
#include "isosceles/settle_simd.h"
#undef ISOSCELES_SIMD_TARGET

}  // namespace avx2
#endif

namespace {

template <RecordFlips kRecord, Settle kSettle>
void flipAll(const int32_t* v, size_t count, int64_t* answers) {
  Sums t = current();
  uint32_t records[kSegment];
  for (size_t k = 0; k < count; k += kSegment) {
    const size_t part = count - k < kSegment ? count - k : kSegment;
    kRecord(v + k, part, records);
    kSettle(records, part, answers + k, t);
  }
  save(t);
}

// One flip, as change makes it: the two passes on one record, without the segments.
template <bool kEven, bool kByThree>
void flipOne(int32_t i) {
  uint32_t record;
  recordFlips<kEven, kByThree>(&i, 1, &record);
  Sums t = current();
  int64_t unused;
  settle<kEven, kByThree>(&record, 1, &unused, t);
  save(t);
}

[[maybe_unused]] bool isVertex(int32_t i) { return 0 <= i && i < n; }

// changeAll with one form's passes for each n: odd, odd and a multiple of 3, even, and a
// multiple of 6, the first passes first.
template <RecordFlips kOddRecord, RecordFlips kOddByThreeRecord, RecordFlips kEvenRecord,
          RecordFlips kEvenByThreeRecord, Settle kOdd, Settle kOddByThree, Settle kEven,
          Settle kEvenByThree>
void changeAllWith(const int32_t* v, size_t count, int64_t* answers) {
  assert(std::all_of(v, v + count, isVertex));
  if (even) {
    byThree ? flipAll<kEvenByThreeRecord, kEvenByThree>(v, count, answers)
            : flipAll<kEvenRecord, kEven>(v, count, answers);
  } else {
    byThree ? flipAll<kOddByThreeRecord, kOddByThree>(v, count, answers)
            : flipAll<kOddRecord, kOdd>(v, count, answers);
  }
}

using io::dispatch::form;
using io::dispatch::Isa;

#ifdef IO_HAS_AVX512
bool avx512Runs() { return IO_RUNS_WITH(AVX512, ISOSCELES_AVX512_FEATURES); }
#endif
#ifdef IO_HAS_AVX2
bool avx2Runs() { return IO_RUNS(AVX2); }
#endif

constexpr ChangeAllForm kForms[] = {
#ifdef IO_HAS_AVX512
    form<ChangeAll>(
        Isa::avx512, avx512Runs,
        changeAllWith<avx512::recordFlips<false, false>, avx512::recordFlips<false, true>,
                      avx512::recordFlips<true, false>, avx512::recordFlips<true, true>,
                      avx512::settle<false, false>, avx512::settle<false, true>,
                      avx512::settle<true, false>, avx512::settle<true, true>>),
#endif
#ifdef IO_HAS_AVX2
    form<ChangeAll>(Isa::avx2, avx2Runs,
                    changeAllWith<recordFlips<false, false>, recordFlips<false, true>,
                                  recordFlips<true, false>, recordFlips<true, true>,
                                  avx2::settle<false, false>, avx2::settle<false, true>,
                                  avx2::settle<true, false>, avx2::settle<true, true>>),
#endif
    io::dispatch::portable<ChangeAll>(
        changeAllWith<recordFlips<false, false>, recordFlips<false, true>, recordFlips<true, false>,
                      recordFlips<true, true>, settle<false, false>, settle<false, true>,
                      settle<true, false>, settle<true, true>>),
};

}  // namespace

std::span<const ChangeAllForm> changeAllForms() { return kForms; }

// The portable form runs everywhere, so there is always one.
const ChangeAllForm& changeAllForm() { return *io::dispatch::chosen<kForms>(); }

void change(int32_t i) {
  assert(isVertex(i));
  if (even) {
    byThree ? flipOne<true, true>(i) : flipOne<true, false>(i);
  } else {
    byThree ? flipOne<false, true>(i) : flipOne<false, false>(i);
  }
}

void changeAll(const int32_t* v, size_t count, int64_t* answers) {
  static const ChangeAll flip = changeAllForm().fn;
  flip(v, count, answers);
}

int64_t slowsolve(const std::string& s) {
  const auto len = static_cast<int64_t>(s.size());
  int64_t count = 0;
  for (int64_t i = 0; i < len; ++i) {
    for (int64_t j = 1; j < (len + 1) / 2; ++j) {
      const char apex = s[static_cast<size_t>(i)];
      if (apex == s[static_cast<size_t>((i + j) % len)] &&
          apex == s[static_cast<size_t>((i - j + len) % len)]) {
        ++count;
      }
    }
  }
  if (len % 3 == 0) {
    const int64_t t = len / 3;
    for (int64_t i = 0; i < t; ++i) {
      const char c = s[static_cast<size_t>(i)];
      if (c == s[static_cast<size_t>(i + t)] && c == s[static_cast<size_t>(i + 2 * t)]) count -= 2;
    }
  }
  return count;
}

}  // namespace isosceles
