// The AVX-512 kernel of the bulk path: 64 bytes a step, every number of the step converted
// in the vector unit eight at a time, with no branch per number. A step is committed only
// when nothing in it stops a run; at the first step that has something, the portable kernel
// takes over from the last token committed, so every stop is the portable kernel's own.
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_AVX512
#include <immintrin.h>

#include <bit>

namespace io::bulk {
namespace {

// Bit i of a mask describes byte i of a step; byte j of a 16-byte lane is bit 16 * lane + j.
constexpr uint64_t kLaneLow = 0x0001000100010001u;   // byte 0 of each lane
constexpr uint64_t kLaneTop = 0x8000800080008000u;   // byte 15 of each lane
constexpr uint64_t kEleventh = 0x0400040004000400u;  // byte 10 of each lane

// All lanes, for the masked forms of intrinsics that g++ 12's headers give an unmasked form
// only through an uninitialized register (which its -Wuninitialized reports).
constexpr __mmask8 kAll8 = 0xff;
constexpr __mmask16 kAll16 = 0xffff;
constexpr __mmask64 kAll64 = ~__mmask64{0};

// Bits up to the highest set (the place after it).
inline int widthOf(uint64_t x) { return static_cast<int>(std::bit_width(x)); }

// The problems met by a step's numbers, tested once a step.
struct Flags {
  uint64_t digits;  // bit 10 of a lane: a token of eleven digits or more
  uint32_t range;   // a number outside lo..hi
};

// The numbers in a step. `ends` holds in byte k the place in the step of the whitespace after
// number k (of 0..n-1), plus 63: the index, into the 128 bytes of the step before and this
// one, of the number's last digit. Bytes hold their value less '0' (a digit is 0..9).
struct Step {
  __m512i before;
  __m512i here;
  __m512i ends;
};

// Eight numbers (k of them real, 1..8) from k = 8 * group on, stored at out (only the k).
// Number 2i goes to lane i of `even`, 2i + 1 to lane i of `odd`, each lane holding the 16
// bytes that end at the number's last digit, last digit first; the bytes from the first
// that is not a digit on are cleared, so a lane holds exactly its number's digits (or the
// last 15 of a longer run: then byte 10 is a digit, which the caller refuses). The byte and
// word multiply-adds give pairs (at most 99), fours (9999), and after packing the two
// registers' fours into words, eights (99999999): lane i then holds number 2i's two eights
// in its first 64 bits and number 2i + 1's in its second, so the numbers stand in order;
// the higher eight (at most 99 for a number of ten digits) times 10^8 plus the lower is the
// value, exact in the 52 bits of the multiply.
IO_KERNEL_AVX512_TARGET inline __attribute__((always_inline)) void convertEight(
    const Step& s, __m512i ends, int k, __m512i lo, __m512i span, int32_t* out, Flags& f) {
  // Lane i, byte j: number 2i (or 2i + 1) of the group, j bytes back from its last digit.
  const __m512i pickEven = _mm512_set_epi64(0x0606060606060606, 0x0606060606060606,
                                            0x0404040404040404, 0x0404040404040404,
                                            0x0202020202020202, 0x0202020202020202, 0, 0);
  const __m512i pickOdd = _mm512_add_epi8(pickEven, _mm512_set1_epi8(1));
  const __m512i back = _mm512_maskz_broadcast_i32x4(kAll16, 
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m512i even = _mm512_permutex2var_epi8(
      s.before, _mm512_sub_epi8(_mm512_maskz_permutexvar_epi8(kAll64, pickEven, ends), back), s.here);
  const __m512i odd = _mm512_permutex2var_epi8(
      s.before, _mm512_sub_epi8(_mm512_maskz_permutexvar_epi8(kAll64, pickOdd, ends), back), s.here);

  // The lanes of real numbers: ceil(k / 2) in `even`, floor(k / 2) in `odd`.
  const auto kk = static_cast<unsigned>(k);
  const uint64_t realEven = _bzhi_u64(~uint64_t{0}, ((kk + 1) >> 1) << 4);
  const uint64_t realOdd = _bzhi_u64(~uint64_t{0}, (kk >> 1) << 4);
  // Below the first byte that is not a digit in each lane: the top byte stands in for one
  // so that no lane is all zero and the subtraction borrows inside its lane only.
  const uint64_t stopEven =
      _cvtmask64_u64(_mm512_cmpge_epu8_mask(even, _mm512_set1_epi8(10))) | kLaneTop;
  const uint64_t stopOdd =
      _cvtmask64_u64(_mm512_cmpge_epu8_mask(odd, _mm512_set1_epi8(10))) | kLaneTop;
  const uint64_t keepEven = ~stopEven & (stopEven - kLaneLow) & realEven;
  const uint64_t keepOdd = ~stopOdd & (stopOdd - kLaneLow) & realOdd;
  f.digits |= keepEven | keepOdd;

  const __m512i tens = _mm512_set1_epi16(0x0a01);         // bytes 1, 10
  const __m512i hundreds = _mm512_set1_epi32(0x00640001);  // words 1, 100
  const __m512i tenThousands = _mm512_set1_epi32(0x27100001);
  const __m512i fourEven = _mm512_madd_epi16(
      _mm512_maddubs_epi16(_mm512_maskz_mov_epi8(_cvtu64_mask64(keepEven), even), tens),
      hundreds);
  const __m512i fourOdd = _mm512_madd_epi16(
      _mm512_maddubs_epi16(_mm512_maskz_mov_epi8(_cvtu64_mask64(keepOdd), odd), tens),
      hundreds);
  const __m512i eights = _mm512_madd_epi16(_mm512_packus_epi32(fourEven, fourOdd), tenThousands);
  const __m512i value =
      _mm512_madd52lo_epu64(_mm512_and_si512(eights, _mm512_set1_epi64(0xffffffff)),
                            _mm512_maskz_srli_epi64(kAll8, eights, 32), _mm512_set1_epi64(100000000));

  const auto real = static_cast<__mmask8>(_bzhi_u32(0xff, kk));
  f.range |= static_cast<uint32_t>(
      _mm512_mask_cmpgt_epu64_mask(real, _mm512_sub_epi64(value, lo), span));
  _mm256_mask_storeu_epi32(out, real, _mm512_maskz_cvtepi64_epi32(kAll8, value));
}

}  // namespace

// Steps of 64 bytes from c.p on, while a whole step lies in the block and values are left
// to read. Each step finds its digits and whitespace; a number ends at whitespace after a
// digit, the digit before the step (the last of the step before, or whitespace at c.p, a
// token boundary) included, and is converted from the two steps held in registers, which
// hold at least its last 64 digits. The numbers ending in a step are stored at out + count
// but counted only when the step has no byte that is neither digit nor whitespace, no number
// of more than ten digits and none out of range: then each is a plain token, whitespace on
// both sides inside the block, and the run of digits at the step's end, if any, is read by
// the next. A run of 64 digits or more is refused where it ends (its last eleven bytes are
// digits), or is left to the portable kernel with the rest. Only the place of the last
// number counted and the line ends before each step are kept; the portable kernel then goes
// on from just after that number, where it would itself stand, and takes every token up to
// the stop (or up to max, or the block's end), so the result is the portable kernel's.
IO_KERNEL_AVX512_TARGET size_t readAvx512(Cursor& c, int32_t* out, size_t max, uint32_t lo,
                                          uint32_t hi) {
  const char* const begin = c.begin;
  const char* const start = c.p;
  const char* p = start;
  int64_t line = c.line;  // before p
  int64_t lineStart = c.lineStart;
  size_t count = 0;

  const char* lastStep = nullptr;  // the step of the last number counted, with its place
  int lastEnd = 0;                 // (the whitespace after it) and the lines before the step
  int64_t lastLine = 0;
  int64_t lastLineStart = 0;

  // ' ' at 0 and \t..\r at 9..13: the only bytes that a 16-entry table indexed by the low
  // four bits gives back as themselves (bytes with the high bit set give 0).
  const __m512i spaces = _mm512_maskz_broadcast_i32x4(kAll16, 
      _mm_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i endsBase = _mm512_add_epi8(
      _mm512_set_epi64(0x3f3e3d3c3b3a3938, 0x3736353433323130, 0x2f2e2d2c2b2a2928,
                       0x2726252423222120, 0x1f1e1d1c1b1a1918, 0x1716151413121110,
                       0x0f0e0d0c0b0a0908, 0x0706050403020100),
      _mm512_set1_epi8(63));
  const __m512i lo64 = _mm512_set1_epi64(lo);
  const __m512i span64 = _mm512_set1_epi64(hi - lo);
  Step s{_mm512_set1_epi8(' ' - '0'), zero, zero};  // before c.p: whitespace
  uint64_t carry = 0;  // the last byte of the step before is a digit

  while (count < max && c.end - p >= 64) {
    const __m512i bytes = _mm512_loadu_si512(p);
    s.here = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    const uint64_t digit = _cvtmask64_u64(_mm512_cmplt_epu8_mask(s.here, _mm512_set1_epi8(10)));
    const uint64_t space =
        _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(spaces, bytes), bytes));
    uint64_t ends = space & (digit << 1 | carry);
    const size_t room = max - count;
    if (room < 32) ends = _pdep_u64(_bzhi_u64(~uint64_t{0}, static_cast<unsigned>(room)), ends);
    const int n = std::popcount(ends);
    s.ends = _mm512_maskz_compress_epi8(_cvtu64_mask64(ends), endsBase);
    Flags f{0, 0};
    __m512i group = s.ends;
    for (int k = 0; k < n; k += 8) {
      convertEight(s, group, n - k < 8 ? n - k : 8, lo64, span64, out + count + k, f);
      group = _mm512_maskz_alignr_epi64(kAll8, zero, group, 1);  // the next eight places
    }
    if (((digit | space) != ~uint64_t{0}) | ((f.digits & kEleventh) != 0) | (f.range != 0)) break;

    count += static_cast<size_t>(n);
    if (ends != 0) {
      lastStep = p;
      lastEnd = widthOf(ends) - 1;
      lastLine = line;
      lastLineStart = lineStart;
    }
    const uint64_t newline = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')));
    line += std::popcount(newline);
    if (newline != 0) lineStart = (p - begin) + widthOf(newline);
    carry = digit >> 63;
    s.before = s.here;
    p += 64;
  }

  // From just after the last number counted on, the portable kernel, as if it had read
  // every number counted: it stands where it would, and if it takes nothing the last
  // number counted is the last taken.
  Cursor tail = c;
  if (lastStep != nullptr) {
    const uint64_t newline =
        _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(lastStep),
                                              _mm512_set1_epi8('\n'))) &
        _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(lastEnd));
    tail.p = lastStep + lastEnd;
    tail.line = lastLine + std::popcount(newline);
    tail.lineStart = newline != 0 ? (lastStep - begin) + widthOf(newline) : lastLineStart;
    const char* first = tail.p;  // the number's first digit, at or after c.p
    while (first > start && static_cast<unsigned char>(first[-1] - '0') < 10) --first;
    tail.last = {tail.line, (first - begin) - tail.lineStart + 1};
  }
  const size_t more = readPortable(tail, out + count, max - count, lo, hi);
  c = tail;
  return count + more;
}

}  // namespace io::bulk
#endif
