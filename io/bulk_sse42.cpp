// The 128-bit x86 kernel: the window algorithm (io/bulk_windows.h) over 16-byte registers, a
// window as four quarters and four numbers converted at once. Runs only where the processor
// has SSE4.2 and POPCNT (every x86-64 processor of the last dozen years).
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_SSE42
#include <nmmintrin.h>

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace io::bulk {
namespace sse42 {

#define IO_WINDOWS_TARGET IO_TARGET(SSE42)
#define IO_SIMD_INLINE IO_WINDOWS_TARGET static inline __attribute__((always_inline))

struct Simd {
  // The '\n' of windows, as two 64-bit sums.
  using Tally = __m128i;
  struct Classes {
    uint64_t digits;
    bool plain;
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

  // Written so that each two-operand instruction may overwrite its first operand, which is
  // not needed again: the fewest register copies. Only the top bit of each byte counts.
  IO_SIMD_INLINE Classes classify(const char* p) {
    const __m128i spaces = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpaceByLowBits.data()));
    // A byte b is a digit when b + (128 - '0'), wrapping, is -128..-119 as a signed byte:
    // then, and only then, adding 118 with saturation leaves it negative.
    const __m128i toDigits = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m128i pastDigits = _mm_set1_epi8(118);
    const __m128i nl = _mm_set1_epi8('\n');
    __m128i digit[4];
    __m128i plain = _mm_set1_epi8(-1);
    __m128i lines = _mm_setzero_si128();  // less the count of each place
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = load(p + 16 * k);
      lines = _mm_add_epi8(lines, _mm_cmpeq_epi8(bytes, nl));
      digit[k] = _mm_adds_epi8(_mm_add_epi8(bytes, toDigits), pastDigits);
      const __m128i space = _mm_cmpeq_epi8(_mm_shuffle_epi8(spaces, bytes), bytes);
      plain = _mm_and_si128(plain, _mm_or_si128(space, digit[k]));
    }
    const __m128i zero = _mm_setzero_si128();
    return {bits(digit[0], digit[1], digit[2], digit[3]), _mm_movemask_epi8(plain) == 0xffff,
            _mm_sad_epu8(_mm_sub_epi8(zero, lines), zero)};
  }

  IO_SIMD_INLINE uint64_t lineEnds(const char* p) {
    const __m128i nl = _mm_set1_epi8('\n');
    return bits(_mm_cmpeq_epi8(load(p), nl), _mm_cmpeq_epi8(load(p + 16), nl),
                _mm_cmpeq_epi8(load(p + 32), nl), _mm_cmpeq_epi8(load(p + 48), nl));
  }

  IO_SIMD_INLINE Tally noLineEnds() { return _mm_setzero_si128(); }
  IO_SIMD_INLINE Tally add(Tally a, Tally b) { return _mm_add_epi64(a, b); }
  IO_SIMD_INLINE int64_t total(Tally t) { return _mm_cvtsi128_si64(t) + _mm_extract_epi64(t, 1); }

  using Lane = __m128i;
  IO_SIMD_INLINE Lane merge(Lane a, Lane b) { return _mm_or_si128(a, b); }
  IO_SIMD_INLINE bool tooLong(Lane a) {
    return _mm_testz_si128(
               a, _mm_setr_epi8(16, 16, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)) == 0;
  }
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

  IO_SIMD_INLINE Lane lane(const char* window, int64_t end, const unsigned char* keep,
                           unsigned char* lane) {
    const char* const from = window + end - 16;
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep));
    const __m128i kept = _mm_and_si128(load(from), mask);
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), kept);
    return kept;
  }

  static constexpr unsigned kGroup = 4;
  struct Bounds {
    __m128i lo;
    __m128i span;  // hi - lo
  };
  using Most = __m128i;  // the largest value - lo in each element

  IO_SIMD_INLINE Bounds bounds(uint32_t lo, uint32_t hi) {
    return {_mm_set1_epi32(static_cast<int>(lo)), _mm_set1_epi32(static_cast<int>(hi - lo))};
  }
  IO_SIMD_INLINE Most least() { return _mm_setzero_si128(); }
  IO_SIMD_INLINE bool outside(const Bounds& b, Most most) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_max_epu32(most, b.span), b.span)) != 0xffff;
  }

  // The digits of two lanes (numbers 0 and 1) as eights: 32-bit words high 0, low 0, high 1,
  // low 1. Each lane holds a number's last sixteen bytes in order, a digit as 16 + its value,
  // whitespace (less than 16) before them; less 16, saturated, every byte is a digit's value
  // or 0. The byte and word multiply-adds give pairs (at most 99) and fours (9999) in place;
  // packed into words, the two lanes' fours give eights (99999999) in one more.
  IO_SIMD_INLINE __m128i twoEights(const unsigned char* lanes) {
    const __m128i sixteen = _mm_set1_epi8(16);
    const __m128i tens = _mm_set1_epi16(0x010a);          // bytes 10, 1
    const __m128i hundreds = _mm_set1_epi32(0x00010064);  // words 100, 1
    const __m128i tenThousands = _mm_set1_epi32(0x00012710);
    const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    const __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 16));
    const __m128i fourFirst =
        _mm_madd_epi16(_mm_maddubs_epi16(_mm_subs_epu8(first, sixteen), tens), hundreds);
    const __m128i fourSecond =
        _mm_madd_epi16(_mm_maddubs_epi16(_mm_subs_epu8(second, sixteen), tens), hundreds);
    return _mm_madd_epi16(_mm_packus_epi32(fourFirst, fourSecond), tenThousands);
  }

  // Four numbers from their lanes, their values in order in 32 bits, as the AVX2 kernel's
  // eight.
  IO_SIMD_INLINE void convert(const unsigned char* lanes, const Bounds& b, Most& most,
                              int32_t* out) {
    const __m128 front = _mm_castsi128_ps(twoEights(lanes));
    const __m128 rear = _mm_castsi128_ps(twoEights(lanes + 32));
    const __m128i high =
        _mm_min_epu32(_mm_castps_si128(_mm_shuffle_ps(front, rear, 0x88)), _mm_set1_epi32(41));
    const __m128i low = _mm_castps_si128(_mm_shuffle_ps(front, rear, 0xdd));
    const __m128i value = _mm_add_epi32(_mm_mullo_epi32(high, _mm_set1_epi32(100000000)), low);
    most = _mm_max_epu32(most, _mm_sub_epi32(value, b.lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), value);
  }
};

#include "io/bulk_windows.h"

#undef IO_SIMD_INLINE
#undef IO_WINDOWS_TARGET

}  // namespace sse42

size_t readSse42(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return leadIn<sse42::readWindows>(c, out, max, lo, hi, 16);
}

}  // namespace io::bulk
#endif
