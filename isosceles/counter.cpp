// The counter's load, change and slowsolve, and the table of changeAll's forms: the portable
// and AVX2 forms here, the AVX-512 form in isosceles/counter_avx512.cpp, all over what
// isosceles/counter_passes.h shares.
#include "isosceles/counter.h"

#include <bit>
#include <cassert>

#include "io/dispatch.h"
#include "isosceles/counter_passes.h"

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

#ifdef IO_HAS_AVX512
// The AVX-512 form (isosceles/counter_avx512.cpp).
namespace avx512 {
void changeAllAvx512(const int32_t* v, size_t count, int64_t* answers);
}  // namespace avx512
#endif

namespace {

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
    form<ChangeAll>(Isa::avx512, avx512Runs, avx512::changeAllAvx512),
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
