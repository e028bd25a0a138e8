// The 128-bit x86 kernel: the window algorithm (io/bulk_vector.h) over 16-byte registers, a
// window as four quarters and four numbers converted at once (io/bulk_x86.h). Runs only
// where the processor has SSE4.2 and POPCNT (every x86-64 processor of the last dozen years).
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_SSE42
#include <nmmintrin.h>

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace io::bulk {
namespace sse42 {

#define IO_VECTOR_TARGET IO_TARGET(SSE42)
#define IO_SIMD_INLINE IO_VECTOR_TARGET static inline __attribute__((always_inline))

// The conversion's instructions, on 128 bits.
struct Reg {
  using V = __m128i;
  IO_SIMD_INLINE V load(const unsigned char* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  }
  IO_SIMD_INLINE V set8(char b) { return _mm_set1_epi8(b); }
  IO_SIMD_INLINE V set16(short w) { return _mm_set1_epi16(w); }
  IO_SIMD_INLINE V set32(int d) { return _mm_set1_epi32(d); }
  IO_SIMD_INLINE V subsU8(V a, V b) { return _mm_subs_epu8(a, b); }
  IO_SIMD_INLINE V maddubs(V a, V b) { return _mm_maddubs_epi16(a, b); }
  IO_SIMD_INLINE V madd(V a, V b) { return _mm_madd_epi16(a, b); }
  IO_SIMD_INLINE V packus32(V a, V b) { return _mm_packus_epi32(a, b); }
  IO_SIMD_INLINE V add32(V a, V b) { return _mm_add_epi32(a, b); }
  IO_SIMD_INLINE V sub32(V a, V b) { return _mm_sub_epi32(a, b); }
  IO_SIMD_INLINE V mullo32(V a, V b) { return _mm_mullo_epi32(a, b); }
  IO_SIMD_INLINE V minU32(V a, V b) { return _mm_min_epu32(a, b); }
  IO_SIMD_INLINE V maxU32(V a, V b) { return _mm_max_epu32(a, b); }
  IO_SIMD_INLINE V evens(V a, V b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), 0x88));
  }
  IO_SIMD_INLINE V odds(V a, V b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), 0xdd));
  }
  IO_SIMD_INLINE bool allEqual32(V a, V b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xffff;
  }
  IO_SIMD_INLINE void store(int32_t* out, V v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
  }
};

#include "io/bulk_x86.h"

struct Simd : Conversion {
  // The '\n' of windows, as two 64-bit sums.
  using Tally = __m128i;
  struct Classes {
    uint64_t digits;
    bool clean;  // every byte a digit or whitespace
    Tally lineEnds;
  };

  IO_SIMD_INLINE __m128i load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }

  // The byte masks of four registers as one 64-bit mask, the first lowest.
  IO_SIMD_INLINE uint64_t bits(__m128i a, __m128i b, __m128i c, __m128i d) {
    const auto ab = static_cast<uint32_t>(_mm_movemask_epi8(a)) |
                    static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
    const auto cd = static_cast<uint32_t>(_mm_movemask_epi8(c)) |
                    static_cast<uint32_t>(_mm_movemask_epi8(d)) << 16;
    return uint64_t{cd} << 32 | ab;
  }

  // Each byte's class, in the top bit of each byte (all that counts): a byte b is a digit
  // when b + (128 - '0'), wrapping, is -128..-119 as a signed byte: then, and only then,
  // adding 118 with saturation leaves it negative; whitespace as kSpaceByLowBits tells. Written
  // so that each two-operand instruction may overwrite its first operand, which is not needed
  // again: the fewest register copies.
  IO_SIMD_INLINE __m128i digitBytes(__m128i bytes) {
    return _mm_adds_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - '0'))),
                         _mm_set1_epi8(118));
  }
  IO_SIMD_INLINE __m128i spaceBytes(__m128i bytes) {
    const __m128i spaces = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpaceByLowBits.data()));
    return _mm_cmpeq_epi8(_mm_shuffle_epi8(spaces, bytes), bytes);
  }

  IO_SIMD_INLINE Classes classify(const char* p) {
    const __m128i nl = _mm_set1_epi8('\n');
    __m128i digit[4];
    __m128i clean = _mm_set1_epi8(-1);
    __m128i lines = _mm_setzero_si128();  // less the count of each place
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = load(p + 16 * k);
      lines = _mm_add_epi8(lines, _mm_cmpeq_epi8(bytes, nl));
      digit[k] = digitBytes(bytes);
      clean = _mm_and_si128(clean, _mm_or_si128(spaceBytes(bytes), digit[k]));
    }
    const __m128i zero = _mm_setzero_si128();
    return {bits(digit[0], digit[1], digit[2], digit[3]), _mm_movemask_epi8(clean) == 0xffff,
            _mm_sad_epu8(_mm_sub_epi8(zero, lines), zero)};
  }

  IO_SIMD_INLINE uint64_t equal(const char* p, char b) {
    const __m128i v = _mm_set1_epi8(b);
    return bits(_mm_cmpeq_epi8(load(p), v), _mm_cmpeq_epi8(load(p + 16), v),
                _mm_cmpeq_epi8(load(p + 32), v), _mm_cmpeq_epi8(load(p + 48), v));
  }
  IO_SIMD_INLINE uint64_t digitsOrSpaces(const char* p) {
    __m128i known[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = load(p + 16 * k);
      known[k] = _mm_or_si128(digitBytes(bytes), spaceBytes(bytes));
    }
    return bits(known[0], known[1], known[2], known[3]);
  }

  IO_SIMD_INLINE Tally noLineEnds() { return _mm_setzero_si128(); }
  IO_SIMD_INLINE Tally add(Tally a, Tally b) { return _mm_add_epi64(a, b); }
  IO_SIMD_INLINE int64_t total(Tally t) { return _mm_cvtsi128_si64(t) + _mm_extract_epi64(t, 1); }

  using Slot = __m128i;
  IO_SIMD_INLINE Slot merge(Slot a, Slot b) { return _mm_or_si128(a, b); }
  IO_SIMD_INLINE bool tooLong(Slot a) { return (_mm_cvtsi128_si32(a) & 16) != 0; }
  // The lowest bit by its count of trailing zeros, with bit 63 set so that it is 63 once none
  // is left. TZCNT runs as BSF where the processor lacks BMI1, which gives the same count for
  // a word that is not 0; written out, as g++ widens the built-in's int with a sign extension.
  IO_SIMD_INLINE uint64_t walk(uint64_t ends) { return ends; }
  IO_SIMD_INLINE uint64_t nextEnd(uint64_t& walk) {
    uint64_t e;
    asm("tzcnt %1, %0" : "=r"(e) : "r"(walk | uint64_t{1} << 63) : "cc");
    walk &= walk - 1;
    return e;
  }

  IO_SIMD_INLINE Slot fill(const char* window, int64_t end, const unsigned char* keep,
                           unsigned char* slot) {
    const char* const from = window + end - 16;
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep));
    const __m128i kept = _mm_and_si128(load(from), mask);
    _mm_store_si128(reinterpret_cast<__m128i*>(slot), kept);
    return kept;
  }
};

#include "io/bulk_vector.h"

#undef IO_SIMD_INLINE
#undef IO_VECTOR_TARGET

}  // namespace sse42

size_t readSse42(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return leadIn<sse42::readWindows>(c, out, max, lo, hi, sse42::kLead);
}

}  // namespace io::bulk
#endif
