#include "isosceles/counter.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ISOSCELES_SSE2 1
#endif

namespace isosceles {

int32_t n = 0;
uint64_t a[kCapacity / 64] = {};
int32_t sum = 0;
int32_t sum0 = 0;
int32_t sum1 = 0;
int32_t eq = 0;
int64_t curAns = 0;

namespace derived {
int32_t K = 0;
int32_t half = 0;
int32_t third = 0;
bool even = false;
bool byThree = false;
}  // namespace derived

namespace {

using namespace derived;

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

// The W bits of c[0..count-1] (count <= 64), c[j] as bit j. Eight at a time on a
// little-endian word, where byte j is c[j]: a byte that is 'W' is zero after the xor, and the
// zero test sets exactly its top bit (the low seven bits cannot carry out of their byte);
// one multiply gathers the eight top bits, as bit 8j lands on bit 56 + j and no two partial
// products meet. The byte loop is the portable twin, and takes the rest.
uint64_t whiteBits(const char* c, int32_t count) {
  uint64_t word = 0;
  int32_t j = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
    for (; j + 8 <= count; j += 8) {
      uint64_t x;
      std::memcpy(&x, c + j, 8);
      x ^= 0x5757575757575757u;  // 'W' in every byte
      const uint64_t zero = ~(((x & kLow7) + kLow7) | x) & ~kLow7;
      word |= ((zero >> 7) * 0x0102040810204080u >> 56) << j;
    }
  }
  for (; j < count; ++j) word |= uint64_t{c[j] == 'W'} << j;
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

// The members a flip moves, apart from the bits, held in registers for a run of flips.
struct Sums {
  int32_t sum;
  int32_t sum0;
  int32_t sum1;
  int32_t eq;
  int64_t curAns;
};

Sums held() { return {sum, sum0, sum1, eq, curAns}; }

void keep(const Sums& t) {
  sum = t.sum;
  sum0 = t.sum0;
  sum1 = t.sum1;
  eq = t.eq;
  curAns = t.curAns;
}

// A run of flips goes in two passes over chunks of it. The first flips the bits in order and
// records, for each flip, the bits its change of the count depends on; the second turns the
// records into the sums and the answers. Only the first touches the bit array (its loads are
// independent of one another), and the second is arithmetic on a short array, which the
// fast twin does four flips at a time.
constexpr size_t kChunk = 1024;

// A record: bit 0 the old colour b of vertex i, bit 1 the old colour of its opposite (even n),
// bit 2 the parity of i, and bits 3 and up how many of the two other corners of its
// equilateral triangle are W (n a multiple of 3). All are read before i flips; none of them
// is i itself.
template <bool kEven, bool kByThree>
void gather(const int32_t* v, size_t count, uint32_t* records) {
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

// The portable twin of the second pass: one record at a time, branch-free on its bits (under
// random queries a branch on them is a coin toss). The triangle of i was one colour (the
// others both b) or becomes one (both 1 - b): others - 1 is -1, 0 or 1 for 0, 1 or 2 W
// corners, and eq moves by d times that.
template <bool kEven, bool kByThree>
void settlePortable(const uint32_t* records, size_t count, int64_t* answers, Sums& t) {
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
}

#ifdef ISOSCELES_SSE2
// The inclusive prefix sums of the four lanes.
inline __m128i prefix(__m128i x) {
  x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
  return _mm_add_epi32(x, _mm_slli_si128(x, 8));
}
inline __m128i last(__m128i x) { return _mm_shuffle_epi32(x, 0xff); }  // lane 3 in all
// x * (1 - 2b) for b = 0 or 1: x, or its negation ~x + 1.
inline __m128i times(__m128i x, __m128i b) {
  return _mm_add_epi32(_mm_xor_si128(x, _mm_sub_epi32(_mm_setzero_si128(), b)), b);
}

// The fast twin of the second pass, four records at a time in the lanes of SSE2 registers.
// The sums before each flip are the sums before the four plus the exclusive prefix sums of
// their changes; the answers are the answer before the four plus the inclusive prefix sums of
// (change of curAns) - 2 (change of eq), which four flips keep below 2^25, widened to 64 bits.
// A multiply by d = +-1 is a negation where b is 1: (x ^ -b) + b. The last lanes carry on.
template <bool kEven, bool kByThree>
size_t settleFast(const uint32_t* records, size_t count, int64_t* answers, Sums& t) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi32(1);
  __m128i sum = _mm_set1_epi32(t.sum);
  __m128i sum1 = _mm_set1_epi32(t.sum1);
  __m128i sum1Moves = zero;  // odd n: the changes of sum1, summed per lane
  __m128i eqMoves = zero;
  __m128i answer = _mm_set1_epi64x(t.curAns - int64_t{2 * t.eq});
  const __m128i k = _mm_set1_epi32(kEven ? derived::K + 2 : derived::K);
  size_t done = 0;
  for (; count - done >= 4; done += 4) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(records + done));
    const __m128i b = _mm_and_si128(r, one);
    const __m128i d = _mm_sub_epi32(one, _mm_add_epi32(b, b));
    const __m128i oddMask = _mm_sub_epi32(zero, _mm_and_si128(_mm_srli_epi32(r, 2), one));
    const __m128i d1 = _mm_and_si128(d, oddMask);
    const __m128i sumAfter = _mm_add_epi32(sum, prefix(d));
    const __m128i sumBefore = _mm_sub_epi32(sumAfter, d);
    __m128i delta;
    if constexpr (kEven) {
      const __m128i sum1After = _mm_add_epi32(sum1, prefix(d1));
      const __m128i sum1Before = _mm_sub_epi32(sum1After, d1);
      const __m128i side =
          _mm_or_si128(_mm_and_si128(oddMask, sum1Before),
                       _mm_andnot_si128(oddMask, _mm_sub_epi32(sumBefore, sum1Before)));
      const __m128i opp = _mm_and_si128(_mm_srli_epi32(r, 1), one);
      __m128i x = _mm_sub_epi32(_mm_add_epi32(sumBefore, side), opp);
      x = _mm_sub_epi32(_mm_add_epi32(x, x), k);
      delta = _mm_add_epi32(times(x, b), _mm_set1_epi32(2));
      sum1 = last(sum1After);
    } else {
      const __m128i x =
          _mm_sub_epi32(_mm_add_epi32(sumBefore, _mm_add_epi32(sumBefore, sumBefore)), k);
      delta = _mm_add_epi32(times(x, b), _mm_add_epi32(b, _mm_add_epi32(b, b)));
      sum1Moves = _mm_add_epi32(sum1Moves, d1);
    }
    if constexpr (kByThree) {
      const __m128i eqMove = times(_mm_sub_epi32(_mm_srli_epi32(r, 3), one), b);
      delta = _mm_sub_epi32(delta, _mm_add_epi32(eqMove, eqMove));
      eqMoves = _mm_add_epi32(eqMoves, eqMove);
    }
    const __m128i moved = prefix(delta);
    const __m128i sign = _mm_cmpgt_epi32(zero, moved);
    const __m128i low = _mm_add_epi64(answer, _mm_unpacklo_epi32(moved, sign));
    const __m128i high = _mm_add_epi64(answer, _mm_unpackhi_epi32(moved, sign));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(answers + done), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(answers + done + 2), high);
    answer = _mm_shuffle_epi32(high, 0xee);
    sum = last(sumAfter);
  }
  t.sum = _mm_cvtsi128_si32(sum);
  t.sum1 = kEven ? _mm_cvtsi128_si32(sum1) : t.sum1 + _mm_cvtsi128_si32(last(prefix(sum1Moves)));
  t.sum0 = t.sum - t.sum1;
  t.eq += _mm_cvtsi128_si32(last(prefix(eqMoves)));
  t.curAns = _mm_cvtsi128_si64(answer) + int64_t{2 * t.eq};
  return done;
}
#endif

template <bool kEven, bool kByThree>
void flipAll(const int32_t* v, size_t count, int64_t* answers, Twin twin) {
  Sums t = held();
  uint32_t records[kChunk];
  for (size_t k = 0; k < count; k += kChunk) {
    const size_t run = count - k < kChunk ? count - k : kChunk;
    gather<kEven, kByThree>(v + k, run, records);
    size_t settled = 0;
#ifdef ISOSCELES_SSE2
    if (twin == Twin::fast) settled = settleFast<kEven, kByThree>(records, run, answers + k, t);
#else
    (void)twin;
#endif
    settlePortable<kEven, kByThree>(records + settled, run - settled, answers + k + settled, t);
  }
  keep(t);
}

// One flip, as change makes it: the two passes on one record, without the run's chunking.
template <bool kEven, bool kByThree>
void flipOne(int32_t i) {
  uint32_t record;
  gather<kEven, kByThree>(&i, 1, &record);
  Sums t = held();
  int64_t unused;
  settlePortable<kEven, kByThree>(&record, 1, &unused, t);
  keep(t);
}

}  // namespace

void change(int32_t i) {
  if (even) {
    byThree ? flipOne<true, true>(i) : flipOne<true, false>(i);
  } else {
    byThree ? flipOne<false, true>(i) : flipOne<false, false>(i);
  }
}

void changeAll(const int32_t* v, size_t count, int64_t* answers, Twin twin) {
  if (even) {
    byThree ? flipAll<true, true>(v, count, answers, twin)
            : flipAll<true, false>(v, count, answers, twin);
  } else {
    byThree ? flipAll<false, true>(v, count, answers, twin)
            : flipAll<false, false>(v, count, answers, twin);
  }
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
