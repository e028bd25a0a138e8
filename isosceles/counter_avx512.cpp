// The AVX-512 form of the counter's changeAll (isosceles/counter.h): both passes on the
// vector unit, the first by gather loads and conflict masks, the second by the prefix sums of
// isosceles/settle_simd.h, with what isosceles/counter_passes.h shares. It runs only where
// io/dispatch.h says the processor has AVX-512 with CD and VPOPCNTDQ; the tests build this
// file again over emulated intrinsics (IO_EMULATE_AVX512), which run on any x86-64 processor.
#ifdef IO_EMULATE_AVX512  // the tests' build over emulated intrinsics, linked beside this one
#define changeAllAvx512 changeAllAvx512Emulated
#endif
#include "isosceles/counter_passes.h"

#ifdef IO_HAS_AVX512
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "io/avx512.h"

#define ISOSCELES_AVX512 IO_TARGET_WITH(AVX512, ISOSCELES_AVX512_FEATURES)

namespace isosceles {

namespace avx512 {
// Of internal linkage, so that the tests' emulated build of this file links beside this one.
namespace {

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

}  // namespace

// changeAll with these passes, for the table of isosceles/counter.cpp.
void changeAllAvx512(const int32_t* v, size_t count, int64_t* answers) {
  changeAllWith<recordFlips<false, false>, recordFlips<false, true>, recordFlips<true, false>,
                recordFlips<true, true>, settle<false, false>, settle<false, true>,
                settle<true, false>, settle<true, true>>(v, count, answers);
}

}  // namespace avx512

#undef ISOSCELES_AVX512

}  // namespace isosceles
#endif
