// The AVX-512 kernel: the window algorithm (io/bulk_vector.h) with a window in one register
// and its own slots. Its Simd supplies what is its own: a window classified by one compare
// each, its slots built by compress and permute (Simd::Fill: four numbers a permute, from
// the two windows held in registers, so nothing before the window is read and leadIn needs
// no lead), each number too long found by its length, and eight numbers converted at once
// with a 52-bit multiply-add, by count for the chunk's last group (Simd::kPartial). The
// chunk loop, the commits, the tail and the lines are the skeleton's, so every stop is the
// portable kernel's own. Runs only where the processor has AVX-512 (io/dispatch.h).
#ifdef IO_EMULATE_AVX512  // the tests' build over emulated intrinsics, linked beside this one
#define readAvx512 readAvx512Emulated
#endif
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_AVX512
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "io/avx512.h"

namespace io::bulk {

#define IO_AVX512 IO_TARGET_WITH(AVX512, IO_KERNEL_AVX512_FEATURES)
#define IO_AVX512_INLINE IO_AVX512 inline __attribute__((always_inline))

namespace {

using io::avx512::kAll16;
using io::avx512::kAll64;
using io::avx512::kAll8;

IO_AVX512_INLINE __m512i everyQuarter(__m128i x) { return _mm512_maskz_broadcast_i32x4(kAll16, x); }

// Eight numbers from their slots (`real` of them, 1..8), stored at out (the real
// ones only); returns the largest of their values less lo (with `worst`, the largest so
// far), which is above hi - lo when one is out of range. Each number's 16-byte slot holds its
// digits, the last first, then zeros. The byte and word multiply-adds give pairs (at most 99)
// and fours (9999) of digits in place; packed into words, the two registers' fours give
// eights (99999999) in one multiply-add, where quarter i of the result holds number i's two
// eights in its first 64 bits and number 4 + i's in its second. The higher eight (below 10^7,
// as a number has at most fifteen digits) times 10^8 plus the lower is the value, below
// 10^15 and so exact in the 52 bits of the multiply.
IO_AVX512_INLINE __m512i convertEight(const unsigned char* slots, unsigned real, __m512i lo,
                                      __m512i worst, int32_t* out) {
  const auto front = static_cast<__mmask16>(_bzhi_u32(0xffff, 4 * real));
  const auto rear = static_cast<__mmask16>(_bzhi_u32(0xffff, real > 4 ? 4 * real - 16 : 0));
  const __m512i tens = _mm512_set1_epi16(0x0a01);          // bytes 1, 10
  const __m512i hundreds = _mm512_set1_epi32(0x00640001);  // words 1, 100
  const __m512i tenThousands = _mm512_set1_epi32(0x27100001);
  const __m512i fourFront = _mm512_madd_epi16(
      _mm512_maddubs_epi16(_mm512_maskz_loadu_epi32(front, slots), tens), hundreds);
  const __m512i fourRear = _mm512_madd_epi16(
      _mm512_maddubs_epi16(_mm512_maskz_loadu_epi32(rear, slots + 64), tens), hundreds);
  const __m512i eights = _mm512_madd_epi16(_mm512_packus_epi32(fourFront, fourRear), tenThousands);
  const __m512i mixed = _mm512_madd52lo_epu64(
      _mm512_and_si512(eights, _mm512_set1_epi64(0xffffffff)),
      _mm512_maskz_srli_epi64(kAll8, eights, 32), _mm512_set1_epi64(100000000));
  const __m512i value =
      _mm512_maskz_permutexvar_epi64(kAll8, _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0), mixed);
  const auto mask = static_cast<__mmask8>(_bzhi_u32(0xff, real));
  _mm256_mask_storeu_epi32(out, mask, _mm512_maskz_cvtepi64_epi32(kAll8, value));
  return _mm512_mask_max_epu64(worst, mask, worst, _mm512_sub_epi64(value, lo));
}

}  // namespace

namespace avx512 {

#define IO_VECTOR_TARGET IO_AVX512

struct Simd {
  // The '\n' of windows, counted.
  using Tally = int64_t;
  struct Classes {
    uint64_t digits;
    bool clean;  // every byte a digit or whitespace
    Tally lineEnds;
    __m512i here;  // each byte less '0'
  };

  // The digits among 64 bytes, from each byte less '0' (`here`), and the whitespace, as
  // kSpaceByLowBits tells.
  IO_AVX512_INLINE static uint64_t digitMask(__m512i here) {
    return _cvtmask64_u64(_mm512_cmplt_epu8_mask(here, _mm512_set1_epi8(10)));
  }
  IO_AVX512_INLINE static uint64_t spaceMask(__m512i bytes) {
    const __m512i spaces =
        everyQuarter(_mm_load_si128(reinterpret_cast<const __m128i*>(kSpaceByLowBits.data())));
    return _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(spaces, bytes), bytes));
  }

  IO_AVX512_INLINE static Classes classify(const char* p) {
    const __m512i bytes = _mm512_loadu_si512(p);
    const __m512i here = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    const uint64_t digit = digitMask(here);
    const uint64_t newline = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')));
    return {digit, (digit | spaceMask(bytes)) == ~uint64_t{0}, std::popcount(newline), here};
  }

  IO_AVX512_INLINE static uint64_t equal(const char* p, char b) {
    return _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(b)));
  }
  IO_AVX512_INLINE static uint64_t digitsOrSpaces(const char* p) {
    const __m512i bytes = _mm512_loadu_si512(p);
    return digitMask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0'))) | spaceMask(bytes);
  }

  IO_AVX512_INLINE static Tally noLineEnds() { return 0; }
  IO_AVX512_INLINE static Tally add(Tally t, Tally lines) { return t + lines; }
  IO_AVX512_INLINE static int64_t total(Tally t) { return t; }

  // A window's slots from the two windows held in registers, four numbers a permute. A slot
  // holds the number's digits, the last first, then zeros.
  struct Fill {
    // The window before (less '0' in each byte; whitespace before the first) and the digits
    // it ends in (0..63; 63 also for 64, which is as much too long).
    struct Carried {
      __m512i previous;
      unsigned trailing;
    };
    IO_AVX512_INLINE static Carried start() { return {_mm512_set1_epi8(' ' - '0'), 0}; }
    IO_AVX512_INLINE static uint64_t digitBefore(const Carried& c) { return c.trailing != 0; }
    // Nothing is read before the window: the window before is held.
    static constexpr ptrdiff_t kLead = 0;
    static constexpr bool kPrefills = false;
    // Its stores are whole registers.
    static constexpr size_t kAlign = 64;

    // The window at p, w its classes, its n numbers ending at `ends` into the slots from `slot`
    // on, four at a time (kPrefilled is the walk's; none here). A number starts at a digit
    // after anything else (at 0 for one the window before ends in); starts and ends alternate,
    // so the k-th of each compressed belong to one number, also when the room leaves ends out.
    // Its length, its end less its start, counts its digits in the window before too
    // (`trailing`). False, with `carried` unchanged, when one is longer than fifteen: the
    // slots of the others hold every digit of their numbers, which start at most fifteen
    // bytes before the window, inside the window before, held.
    template <unsigned kPrefilled>
    IO_AVX512_INLINE static bool window(const char* /*p*/, const Classes& w, uint64_t ends,
                                        unsigned n, Carried& carried, unsigned char* slot) {
      // Byte i: 64 + i, the place of a window's byte i among the two windows' 128.
      const __m512i at = _mm512_add_epi8(
          _mm512_set_epi64(0x3f3e3d3c3b3a3938, 0x3736353433323130, 0x2f2e2d2c2b2a2928,
                           0x2726252423222120, 0x1f1e1d1c1b1a1918, 0x1716151413121110,
                           0x0f0e0d0c0b0a0908, 0x0706050403020100),
          _mm512_set1_epi8(64));
      // Quarter i, every byte: i, the number of a register's four that the quarter holds.
      const __m512i pickFirst =
          _mm512_set_epi64(0x0303030303030303, 0x0303030303030303, 0x0202020202020202,
                           0x0202020202020202, 0x0101010101010101, 0x0101010101010101, 0, 0);
      // Byte j of a quarter: j, and j + 1 back from the whitespace is j back from the last
      // digit.
      const __m512i place =
          everyQuarter(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
      const __m512i back = _mm512_add_epi8(place, _mm512_set1_epi8(1));

      const uint64_t digit = w.digits;
      const uint64_t carry = digitBefore(carried);
      const uint64_t starts = (digit & ~(digit << 1 | carry)) | carry;  // one before starts at 0
      const __m512i endAt = _mm512_maskz_compress_epi8(_cvtu64_mask64(ends), at);
      const __m512i lengths = _mm512_add_epi8(
          _mm512_sub_epi8(endAt, _mm512_maskz_compress_epi8(_cvtu64_mask64(starts), at)),
          _mm512_maskz_set1_epi8(__mmask64{1}, static_cast<char>(carried.trailing)));
      const __mmask64 longer = _mm512_mask_cmpgt_epu8_mask(
          _cvtu64_mask64(_bzhi_u64(~uint64_t{0}, n)), lengths, _mm512_set1_epi8(15));
      if (_cvtmask64_u64(longer) != 0) return false;
      // Four numbers a register: quarter i holds the 16 bytes that end at number k + i's last
      // digit, that digit first, with only its digits left.
      __m512i pick = pickFirst;
      for (unsigned k = 0; k < n; k += 4) {
        const __m512i from =
            _mm512_sub_epi8(_mm512_maskz_permutexvar_epi8(kAll64, pick, endAt), back);
        const __mmask64 ownDigits =
            _mm512_cmplt_epu8_mask(place, _mm512_maskz_permutexvar_epi8(kAll64, pick, lengths));
        _mm512_storeu_si512(slot + 16 * k, _mm512_maskz_permutex2var_epi8(
                                               ownDigits, carried.previous, from, w.here));
        pick = _mm512_add_epi8(pick, _mm512_set1_epi8(4));
      }
      carried = {w.here, 63 - (widthOf(~digit | 1) - 1)};
      return true;
    }
  };

  static constexpr unsigned kGroup = 8;
  static constexpr bool kPartial = true;
  struct Bounds {
    __m512i lo;
    __m512i span;  // hi - lo
  };
  using Peak = __m512i;  // the largest value - lo met

  IO_AVX512_INLINE static Bounds bounds(uint32_t lo, uint32_t hi) {
    return {_mm512_set1_epi64(lo), _mm512_set1_epi64(hi - lo)};
  }
  IO_AVX512_INLINE static Peak noPeak() { return _mm512_setzero_si512(); }
  IO_AVX512_INLINE static bool outside(const Bounds& b, Peak peak) {
    return _mm512_cmpgt_epu64_mask(peak, b.span) != 0;
  }
  IO_AVX512_INLINE static void convert(const unsigned char* slots, unsigned real, const Bounds& b,
                                       Peak& peak, int32_t* out) {
    peak = convertEight(slots, real, b.lo, peak, out);
  }
};

#include "io/bulk_vector.h"

#undef IO_VECTOR_TARGET

}  // namespace avx512

size_t readAvx512(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return leadIn<avx512::readWindows>(c, out, max, lo, hi, avx512::kLead);
}

#undef IO_AVX512_INLINE
#undef IO_AVX512

}  // namespace io::bulk
#endif
