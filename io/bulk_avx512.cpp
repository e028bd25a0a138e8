// The AVX-512 kernel of the bulk path: 64 bytes a window, each number's digits put in a slot
// of its own, then converted eight at a time, with no branch per number. Windows are
// taken a chunk at a time, when nothing in the chunk stops the read; at the first that has
// something, the portable kernel takes over from the last number taken, so every stop is
// the portable kernel's own.
#ifdef IO_EMULATE_AVX512  // the tests' build over emulated intrinsics, linked beside this one
#define readAvx512 readAvx512Emulated
#endif
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_AVX512
#include <array>
#include <bit>
#include <cassert>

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
// eights in its first 64 bits and number 4 + i's in its second. The higher eight (at most 99)
// times 10^8 plus the lower is the value, exact in the 52 bits of the multiply.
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
namespace {

// readAvx512 after leadIn. Windows of 64 bytes from c.p on, while a whole window lies in the block
// and values are left to read. A number ends at whitespace after a digit (the digit before the
// window counts: the last of the window before, none at c.p, a token boundary), and starts at a
// digit after anything else. A stretch of digits that reaches the window's end is read where it
// ends, in the next window, from the 128 bytes of the two windows held in registers; its length
// counts its digits in the window before (63 when that window is all digits: too long whatever came
// before).
//
// A window that has a byte neither digit nor whitespace, or a number of more than ten digits,
// ends the windows before it; in the others every number is 1..10 digits with whitespace on
// both sides inside the block, and the line ends all lie before the stretch of digits at the
// window's end, if any, which the next window reads. Each number's digits go to a 16-byte slot
// of a chunk; the chunk's numbers are then converted together and taken when none is out of
// range, all plain tokens.
// Only the place of the last number taken is tracked, with the lines before its window; the
// portable kernel then goes on from just after that number, where it would itself stand
// (having skipped nothing), and takes every token up to its stop, max, or the block's end,
// so the result is the portable kernel's.
IO_AVX512 size_t readWindows(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  assert(c.begin < c.p && c.p <= c.end);  // after a token, as leadIn leaves it
  const char* const begin = c.begin;
  const char* const end = c.end;
  const char* const start = c.p;
  int32_t* o = out;  // the numbers taken
  int32_t* const outEnd = out + max;

  // The last number taken: its window and the window's number ends (the highest is the whitespace
  // after it), the lines before the window, and the last window before it with line ends, with
  // them. Places are worked out from the masks only when leaving.
  const char* lastWindow = nullptr;
  uint64_t lastEnds = 0;
  int64_t lastLine = 0;
  const char* lastLineWindow = nullptr;
  uint64_t lastLineEnds = 0;

  const __m512i spaces =
      everyQuarter(_mm_load_si128(reinterpret_cast<const __m128i*>(kSpaceByLowBits.data())));
  // Byte i: 64 + i, the place of a window's byte i among the two windows' 128.
  const __m512i at =
      _mm512_add_epi8(_mm512_set_epi64(0x3f3e3d3c3b3a3938, 0x3736353433323130, 0x2f2e2d2c2b2a2928,
                                       0x2726252423222120, 0x1f1e1d1c1b1a1918, 0x1716151413121110,
                                       0x0f0e0d0c0b0a0908, 0x0706050403020100),
                      _mm512_set1_epi8(64));
  // Quarter i, every byte: i, the number of a register's four that the quarter holds.
  const __m512i pickFirst =
      _mm512_set_epi64(0x0303030303030303, 0x0303030303030303, 0x0202020202020202,
                       0x0202020202020202, 0x0101010101010101, 0x0101010101010101, 0, 0);
  // Byte j of a quarter: j, and j + 1 back from the whitespace is j back from the last digit.
  const __m512i place =
      everyQuarter(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m512i back = _mm512_add_epi8(place, _mm512_set1_epi8(1));
  const __m512i lo64 = _mm512_set1_epi64(lo);
  const __m512i span64 = _mm512_set1_epi64(hi - lo);

  // Where the windows stand: the next window, the lines before it and the last window before it
  // with line ends, with them; the window before it (less '0' in each byte; whitespace before
  // c.p) and the digits it ends in (0..63; 63 also for 64, which is as much too long).
  const char* p = start;
  int64_t line = c.line;
  const char* lineWindow = nullptr;
  uint64_t lineEnds = 0;
  __m512i previous = _mm512_set1_epi8(' ' - '0');
  unsigned trailing = 0;  // the digits that end the window before

  alignas(64) unsigned char slots[kChunk * 16];
  for (bool stop = false; !stop;) {
    // The windows of a chunk, each number's digits into its slot.
    unsigned m = 0;
    const char* chunkWindow = lastWindow;
    uint64_t chunkEnds = lastEnds;
    int64_t chunkLine = lastLine;
    const char* chunkLineWindow = lastLineWindow;
    uint64_t chunkLineEnds = lastLineEnds;
    for (;;) {
      const auto room = static_cast<size_t>(outEnd - o) - m;
      if (room == 0 || end - p < 64) {
        stop = true;
        break;
      }
      if (m + 32 > kChunk) break;
      const __m512i bytes = _mm512_loadu_si512(p);
      const __m512i here = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
      const uint64_t digit = _cvtmask64_u64(_mm512_cmplt_epu8_mask(here, _mm512_set1_epi8(10)));
      const uint64_t space =
          _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(spaces, bytes), bytes));
      const uint64_t carry = trailing != 0;
      const uint64_t afterDigit = digit << 1 | carry;
      uint64_t ends = space & afterDigit;
      const uint64_t starts = (digit & ~afterDigit) | carry;  // the stretch before starts at 0
      if (room < 32) ends = _pdep_u64(_bzhi_u64(~uint64_t{0}, static_cast<unsigned>(room)), ends);
      const auto n = static_cast<unsigned>(std::popcount(ends));
      const __m512i endAt = _mm512_maskz_compress_epi8(_cvtu64_mask64(ends), at);
      const __m512i lengths = _mm512_add_epi8(
          _mm512_sub_epi8(endAt, _mm512_maskz_compress_epi8(_cvtu64_mask64(starts), at)),
          _mm512_maskz_set1_epi8(__mmask64{1}, static_cast<char>(trailing)));
      const __mmask64 longer = _mm512_mask_cmpgt_epu8_mask(
          _cvtu64_mask64(_bzhi_u64(~uint64_t{0}, n)), lengths, _mm512_set1_epi8(10));
      if ((digit | space) != ~uint64_t{0} || _cvtmask64_u64(longer) != 0) {
        stop = true;
        break;
      }
      // Four numbers a register: quarter i holds the 16 bytes that end at number k + i's last
      // digit, that digit first, with only its digits left.
      __m512i pick = pickFirst;
      for (unsigned k = 0; k < n; k += 4) {
        const __m512i from =
            _mm512_sub_epi8(_mm512_maskz_permutexvar_epi8(kAll64, pick, endAt), back);
        const __mmask64 ownDigits =
            _mm512_cmplt_epu8_mask(place, _mm512_maskz_permutexvar_epi8(kAll64, pick, lengths));
        _mm512_storeu_si512(slots + 16 * (m + k),
                            _mm512_maskz_permutex2var_epi8(ownDigits, previous, from, here));
        pick = _mm512_add_epi8(pick, _mm512_set1_epi8(4));
      }
      m += n;
      if (ends != 0) {
        chunkWindow = p;
        chunkEnds = ends;
        chunkLine = line;
        chunkLineWindow = lineWindow;
        chunkLineEnds = lineEnds;
      }
      const uint64_t newline =
          _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')));
      line += std::popcount(newline);
      if (newline != 0) {
        lineWindow = p;
        lineEnds = newline;
      }
      trailing = 63 - (widthOf(~digit | 1) - 1);
      previous = here;
      p += 64;  // (a window cut short by the room left fills it: the next stops)
    }

    // The chunk's numbers, taken when all are plain (else the portable kernel reads them).
    __m512i worst = _mm512_setzero_si512();
    unsigned k = 0;
    for (; k + 8 <= m; k += 8) worst = convertEight(slots + 16 * k, 8, lo64, worst, o + k);
    if (k < m) worst = convertEight(slots + 16 * k, m - k, lo64, worst, o + k);
    if (_mm512_cmpgt_epu64_mask(worst, span64) != 0) break;
    o += m;
    lastWindow = chunkWindow;
    lastEnds = chunkEnds;
    lastLine = chunkLine;
    lastLineWindow = chunkLineWindow;
    lastLineEnds = chunkLineEnds;
  }

  // From just after the last number taken on, the portable kernel.
  Cursor tail = c;
  if (lastWindow != nullptr) {
    const unsigned lastEnd = widthOf(lastEnds) - 1;
    const uint64_t newline = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(lastWindow),
                                                                   _mm512_set1_epi8('\n'))) &
                             _bzhi_u64(~uint64_t{0}, lastEnd);
    tail.p = lastWindow + lastEnd;
    tail.line = lastLine + std::popcount(newline);
    if (newline != 0) {
      tail.lineStart = (lastWindow - begin) + widthOf(newline);
    } else if (lastLineWindow != nullptr) {
      tail.lineStart = (lastLineWindow - begin) + widthOf(lastLineEnds);
    }
  }
  return handOver(c, tail, lastWindow != nullptr, start, out, static_cast<size_t>(o - out), max, lo,
                  hi);
}

}  // namespace
}  // namespace avx512

size_t readAvx512(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return leadIn<avx512::readWindows>(c, out, max, lo, hi, 0);
}

#undef IO_AVX512_INLINE
#undef IO_AVX512

}  // namespace io::bulk
#endif
