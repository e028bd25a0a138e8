// The AVX2 kernel: the window algorithm (io/bulk_vector.h) over 32-byte registers, a window
// as two halves and eight numbers converted at once (io/bulk_x86.h). Runs only where the
// processor has AVX2, BMI1, BMI2 and POPCNT.
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_AVX2
#include <immintrin.h>

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace io::bulk {
namespace avx2 {

#define IO_VECTOR_TARGET IO_TARGET(AVX2)
#define IO_SIMD_INLINE IO_VECTOR_TARGET static inline __attribute__((always_inline))

// The conversion's instructions, on 256 bits.
struct Reg {
  using V = __m256i;
  IO_SIMD_INLINE V load(const unsigned char* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  }
  IO_SIMD_INLINE V set8(char b) { return _mm256_set1_epi8(b); }
  IO_SIMD_INLINE V set16(short w) { return _mm256_set1_epi16(w); }
  IO_SIMD_INLINE V set32(int d) { return _mm256_set1_epi32(d); }
  IO_SIMD_INLINE V subsU8(V a, V b) { return _mm256_subs_epu8(a, b); }
  IO_SIMD_INLINE V maddubs(V a, V b) { return _mm256_maddubs_epi16(a, b); }
  IO_SIMD_INLINE V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
  IO_SIMD_INLINE V packus32(V a, V b) { return _mm256_packus_epi32(a, b); }
  IO_SIMD_INLINE V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  IO_SIMD_INLINE V sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
  IO_SIMD_INLINE V mullo32(V a, V b) { return _mm256_mullo_epi32(a, b); }
  IO_SIMD_INLINE V minU32(V a, V b) { return _mm256_min_epu32(a, b); }
  IO_SIMD_INLINE V maxU32(V a, V b) { return _mm256_max_epu32(a, b); }
  IO_SIMD_INLINE V evens(V a, V b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
  }
  IO_SIMD_INLINE V odds(V a, V b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xdd));
  }
  IO_SIMD_INLINE bool allEqual32(V a, V b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1;
  }
  IO_SIMD_INLINE void store(int32_t* out, V v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
  }
};

#include "io/bulk_x86.h"

struct Simd : Conversion {
  // The '\n' of windows, as four 64-bit sums.
  using Tally = __m256i;
  struct Classes {
    uint64_t digits;
    bool clean;  // every byte a digit or whitespace
    Tally lineEnds;
  };

  IO_SIMD_INLINE __m256i load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  // Each byte's class, all ones where it holds: a byte b is a digit when b + (128 - '0'),
  // wrapping, is below -128 + 10 as a signed byte; whitespace as kSpaceByLowBits tells.
  IO_SIMD_INLINE __m256i digitBytes(__m256i bytes) {
    return _mm256_cmpgt_epi8(
        _mm256_set1_epi8(static_cast<char>(0x80 + 10)),
        _mm256_add_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0x80 - '0'))));
  }
  IO_SIMD_INLINE __m256i spaceBytes(__m256i bytes) {
    const __m256i spaces = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kSpaceByLowBits.data())));
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(spaces, bytes), bytes);
  }
  // The byte masks of two halves as one 64-bit mask, the first lowest.
  IO_SIMD_INLINE uint64_t bits(__m256i front, __m256i rear) {
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(rear))} << 32 |
           static_cast<uint32_t>(_mm256_movemask_epi8(front));
  }

  IO_SIMD_INLINE Classes classify(const char* p) {
    const __m256i front = load(p);
    const __m256i rear = load(p + 32);
    const __m256i digitFront = digitBytes(front);
    const __m256i digitRear = digitBytes(rear);
    const __m256i clean = _mm256_and_si256(_mm256_or_si256(digitFront, spaceBytes(front)),
                                           _mm256_or_si256(digitRear, spaceBytes(rear)));
    // Each byte less the count of '\n' at its place in the two halves.
    const __m256i nl = _mm256_set1_epi8('\n');
    const __m256i lines =
        _mm256_add_epi8(_mm256_cmpeq_epi8(front, nl), _mm256_cmpeq_epi8(rear, nl));
    const __m256i zero = _mm256_setzero_si256();
    return {bits(digitFront, digitRear), _mm256_movemask_epi8(clean) == -1,
            _mm256_sad_epu8(_mm256_sub_epi8(zero, lines), zero)};
  }

  IO_SIMD_INLINE uint64_t equal(const char* p, char b) {
    const __m256i v = _mm256_set1_epi8(b);
    return bits(_mm256_cmpeq_epi8(load(p), v), _mm256_cmpeq_epi8(load(p + 32), v));
  }
  IO_SIMD_INLINE uint64_t digitsOrSpaces(const char* p) {
    const __m256i front = load(p);
    const __m256i rear = load(p + 32);
    return bits(_mm256_or_si256(digitBytes(front), spaceBytes(front)),
                _mm256_or_si256(digitBytes(rear), spaceBytes(rear)));
  }

  IO_SIMD_INLINE Tally noLineEnds() { return _mm256_setzero_si256(); }
  IO_SIMD_INLINE Tally add(Tally a, Tally b) { return _mm256_add_epi64(a, b); }
  IO_SIMD_INLINE int64_t total(Tally t) {
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
    return _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1);
  }

  using Slot = __m128i;
  IO_SIMD_INLINE Slot merge(Slot a, Slot b) { return _mm_or_si128(a, b); }
  IO_SIMD_INLINE bool tooLong(Slot a) { return (_mm_cvtsi128_si32(a) & 16) != 0; }
  // The lowest bit by its count of trailing zeros (64 once none is left), taken off.
  IO_SIMD_INLINE uint64_t walk(uint64_t ends) { return ends; }
  IO_SIMD_INLINE uint64_t nextEnd(uint64_t& walk) {
    const uint64_t e = _tzcnt_u64(walk);
    walk = _blsr_u64(walk);
    return e;
  }

  IO_SIMD_INLINE Slot fill(const char* window, int64_t end, const unsigned char* keep,
                           unsigned char* slot) {
    const char* const from = window + end - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep));
    const __m128i kept = _mm_and_si128(bytes, mask);
    _mm_store_si128(reinterpret_cast<__m128i*>(slot), kept);
    return kept;
  }
};

#include "io/bulk_vector.h"

#undef IO_SIMD_INLINE
#undef IO_VECTOR_TARGET

}  // namespace avx2

size_t readAvx2(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return leadIn<avx2::readWindows>(c, out, max, lo, hi, avx2::kLead);
}

}  // namespace io::bulk
#endif
