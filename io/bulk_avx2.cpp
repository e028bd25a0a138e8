// The AVX2 kernel: the window algorithm (io/bulk_windows.h) over 32-byte registers, a window
// as two halves and eight numbers converted at once. Runs only where the processor has AVX2,
// BMI1, BMI2 and POPCNT.
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_AVX2
#include <immintrin.h>

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace io::bulk {
namespace avx2 {

#define IO_WINDOWS_TARGET IO_TARGET(AVX2)
#define IO_SIMD_INLINE IO_WINDOWS_TARGET static inline __attribute__((always_inline))

struct Simd {
  // The '\n' of windows, as four 64-bit sums.
  using Tally = __m256i;
  struct Classes {
    uint64_t digits;
    bool plain;
    Tally lineEnds;
  };

  IO_SIMD_INLINE Classes classify(const char* p) {
    const __m256i spaces = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kSpaceByLowBits.data())));
    // A byte b is a digit when b + (128 - '0'), wrapping, is below -128 + 10 as a signed byte.
    const __m256i toDigits = _mm256_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m256i digitsEnd = _mm256_set1_epi8(static_cast<char>(0x80 + 10));
    const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i rear = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i digitFront = _mm256_cmpgt_epi8(digitsEnd, _mm256_add_epi8(front, toDigits));
    const __m256i digitRear = _mm256_cmpgt_epi8(digitsEnd, _mm256_add_epi8(rear, toDigits));
    const __m256i plain = _mm256_and_si256(
        _mm256_or_si256(digitFront, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(spaces, front), front)),
        _mm256_or_si256(digitRear, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(spaces, rear), rear)));
    const uint64_t digits = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(digitRear))} << 32 |
                            static_cast<uint32_t>(_mm256_movemask_epi8(digitFront));
    // Each byte less the count of '\n' at its place in the two halves.
    const __m256i nl = _mm256_set1_epi8('\n');
    const __m256i lines =
        _mm256_add_epi8(_mm256_cmpeq_epi8(front, nl), _mm256_cmpeq_epi8(rear, nl));
    const __m256i zero = _mm256_setzero_si256();
    return {digits, _mm256_movemask_epi8(plain) == -1,
            _mm256_sad_epu8(_mm256_sub_epi8(zero, lines), zero)};
  }

  IO_SIMD_INLINE uint64_t lineEnds(const char* p) {
    const __m256i nl = _mm256_set1_epi8('\n');
    const auto front = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), nl)));
    const auto rear = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), nl)));
    return uint64_t{rear} << 32 | front;
  }

  IO_SIMD_INLINE Tally noLineEnds() { return _mm256_setzero_si256(); }
  IO_SIMD_INLINE Tally add(Tally a, Tally b) { return _mm256_add_epi64(a, b); }
  IO_SIMD_INLINE int64_t total(Tally t) {
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
    return _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1);
  }

  using Lane = __m128i;
  IO_SIMD_INLINE Lane merge(Lane a, Lane b) { return _mm_or_si128(a, b); }
  IO_SIMD_INLINE bool tooLong(Lane a) {
    return _mm_testz_si128(
               a, _mm_setr_epi8(16, 16, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)) == 0;
  }
  // The lowest bit by its count of trailing zeros (64 once none is left), taken off.
  IO_SIMD_INLINE uint64_t walk(uint64_t ends) { return ends; }
  IO_SIMD_INLINE uint64_t nextEnd(uint64_t& walk) {
    const uint64_t e = _tzcnt_u64(walk);
    walk = _blsr_u64(walk);
    return e;
  }

  IO_SIMD_INLINE Lane lane(const char* window, int64_t end, const unsigned char* keep,
                           unsigned char* lane) {
    const char* const from = window + end - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep));
    const __m128i kept = _mm_and_si128(bytes, mask);
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), kept);
    return kept;
  }

  static constexpr unsigned kGroup = 8;
  struct Bounds {
    __m256i lo;
    __m256i span;  // hi - lo
  };
  using Most = __m256i;  // the largest value - lo in each element

  IO_SIMD_INLINE Bounds bounds(uint32_t lo, uint32_t hi) {
    return {_mm256_set1_epi32(static_cast<int>(lo)), _mm256_set1_epi32(static_cast<int>(hi - lo))};
  }
  IO_SIMD_INLINE Most least() { return _mm256_setzero_si256(); }
  IO_SIMD_INLINE bool outside(const Bounds& b, Most most) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(most, b.span), b.span)) != -1;
  }

  // The digits of four lanes (numbers 0..3) as eights: 32-bit words in the order high 0, low
  // 0, high 2, low 2, high 1, low 1, high 3, low 3. Each lane holds a number's last sixteen
  // bytes in order, a digit as 16 + its value, whitespace (less than 16) before them; less 16,
  // saturated, every byte is a digit's value or 0. The byte and word multiply-adds then give
  // pairs (at most 99) and fours (9999) in place; packed into words, the two registers' fours
  // give eights (99999999) in one more.
  IO_SIMD_INLINE __m256i fourEights(const unsigned char* lanes) {
    const __m256i sixteen = _mm256_set1_epi8(16);
    const __m256i tens = _mm256_set1_epi16(0x010a);          // bytes 10, 1
    const __m256i hundreds = _mm256_set1_epi32(0x00010064);  // words 100, 1
    const __m256i tenThousands = _mm256_set1_epi32(0x00012710);
    const __m256i front = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    const __m256i rear = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes + 32));
    const __m256i fourFront =
        _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_subs_epu8(front, sixteen), tens), hundreds);
    const __m256i fourRear =
        _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_subs_epu8(rear, sixteen), tens), hundreds);
    return _mm256_madd_epi16(_mm256_packus_epi32(fourFront, fourRear), tenThousands);
  }

  // Eight numbers from their lanes, their values in order in 32 bits. The high eight is at
  // most 99 (a number has at most ten digits); taken as at most 41, high times 10^8 plus low
  // stays below 2^32, exact in 32 bits, and a value whose high eight is 22 or more is still
  // above 2^31 and so out of range: value - lo, wrapping, then lies in 0..hi - lo exactly for
  // the values in range.
  IO_SIMD_INLINE void convert(const unsigned char* lanes, const Bounds& b, Most& most,
                              int32_t* out) {
    const __m256 front = _mm256_castsi256_ps(fourEights(lanes));
    const __m256 rear = _mm256_castsi256_ps(fourEights(lanes + 64));
    // Numbers 0, 2, 4, 6, 1, 3, 5, 7.
    const __m256i high = _mm256_min_epu32(_mm256_castps_si256(_mm256_shuffle_ps(front, rear, 0x88)),
                                          _mm256_set1_epi32(41));
    const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(front, rear, 0xdd));
    const __m256i value =
        _mm256_add_epi32(_mm256_mullo_epi32(high, _mm256_set1_epi32(100000000)), low);
    most = _mm256_max_epu32(most, _mm256_sub_epi32(value, b.lo));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out),
        _mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
  }
};

#include "io/bulk_windows.h"

#undef IO_SIMD_INLINE
#undef IO_WINDOWS_TARGET

}  // namespace avx2

size_t readAvx2(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return leadIn<avx2::readWindows>(c, out, max, lo, hi, 16);
}

}  // namespace io::bulk
#endif
