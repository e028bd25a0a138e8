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

// All lanes, for the masked forms of intrinsics whose unmasked forms g++ 12's headers build
// on an uninitialized register (which its -Wuninitialized reports).
constexpr __mmask8 kAll8 = 0xff;
constexpr __mmask16 kAll16 = 0xffff;
constexpr __mmask64 kAll64 = ~__mmask64{0};

// Bits up to the highest set (the place after it).
inline int widthOf(uint64_t x) { return static_cast<int>(std::bit_width(x)); }

IO_KERNEL_AVX512_TARGET inline __attribute__((always_inline)) __m512i everyLane(__m128i x) {
  return _mm512_maskz_broadcast_i32x4(kAll16, x);
}

// The 128 bytes of two steps, less '0' each (a digit is 0..9): `before` is the step before
// (whitespace before c.p), `here` this one. Byte t of the pair is before[t] for t < 64 and
// here[t - 64] from 64 on.
struct Pair {
  __m512i before;
  __m512i here;
};

// Numbers `first`..first+7 of a step, `real` of them (1..8), stored at out (the real ones
// only); returns which of them lie outside lo..hi. Byte k of `ends` is where in the pair
// number k is followed by whitespace, byte k of `lengths` its digit count (up to 10 here).
//
// Number first + 2i goes to lane i of `even`, first + 2i + 1 to lane i of `odd`: each 16-byte
// lane holds the 16 bytes of the pair that end at the number's last digit, that digit first,
// and keeps only the number's digits (the rest cleared). The byte and word multiply-adds give
// pairs (at most 99) and fours (9999) of digits; packed into words, the two registers' fours
// give eights (99999999) in one multiply-add, where lane i holds number 2i's two eights in
// its first 64 bits and number 2i + 1's in its second, so the numbers stand in order. The
// higher eight (at most 99) times 10^8 plus the lower is the value, exact in the 52 bits of
// the multiply.
IO_KERNEL_AVX512_TARGET inline __attribute__((always_inline)) uint32_t convertEight(
    const Pair& pair, __m512i ends, __m512i lengths, __m512i first, unsigned real, __m512i lo,
    __m512i span, int32_t* out) {
  // Lane i, every byte: number first + 2i (or 2i + 1).
  const __m512i pickEven = _mm512_add_epi8(
      first, _mm512_set_epi64(0x0606060606060606, 0x0606060606060606, 0x0404040404040404,
                              0x0404040404040404, 0x0202020202020202, 0x0202020202020202, 0,
                              0));
  const __m512i pickOdd = _mm512_add_epi8(pickEven, _mm512_set1_epi8(1));
  // Byte j of a lane: j, and j + 1 back from the whitespace is j back from the last digit.
  const __m512i place =
      everyLane(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m512i back = _mm512_add_epi8(place, _mm512_set1_epi8(1));
  const __m512i even = _mm512_permutex2var_epi8(
      pair.before, _mm512_sub_epi8(_mm512_maskz_permutexvar_epi8(kAll64, pickEven, ends), back),
      pair.here);
  const __m512i odd = _mm512_permutex2var_epi8(
      pair.before, _mm512_sub_epi8(_mm512_maskz_permutexvar_epi8(kAll64, pickOdd, ends), back),
      pair.here);
  const __mmask64 keepEven =
      _mm512_cmplt_epu8_mask(place, _mm512_maskz_permutexvar_epi8(kAll64, pickEven, lengths));
  const __mmask64 keepOdd =
      _mm512_cmplt_epu8_mask(place, _mm512_maskz_permutexvar_epi8(kAll64, pickOdd, lengths));

  const __m512i tens = _mm512_set1_epi16(0x0a01);          // bytes 1, 10
  const __m512i hundreds = _mm512_set1_epi32(0x00640001);  // words 1, 100
  const __m512i tenThousands = _mm512_set1_epi32(0x27100001);
  const __m512i fourEven = _mm512_madd_epi16(
      _mm512_maddubs_epi16(_mm512_maskz_mov_epi8(keepEven, even), tens), hundreds);
  const __m512i fourOdd = _mm512_madd_epi16(
      _mm512_maddubs_epi16(_mm512_maskz_mov_epi8(keepOdd, odd), tens), hundreds);
  const __m512i eights = _mm512_madd_epi16(_mm512_packus_epi32(fourEven, fourOdd), tenThousands);
  const __m512i value =
      _mm512_madd52lo_epu64(_mm512_and_si512(eights, _mm512_set1_epi64(0xffffffff)),
                            _mm512_maskz_srli_epi64(kAll8, eights, 32),
                            _mm512_set1_epi64(100000000));

  const auto mask = static_cast<__mmask8>(_bzhi_u32(0xff, real));
  _mm256_mask_storeu_epi32(out, mask, _mm512_maskz_cvtepi64_epi32(kAll8, value));
  return static_cast<uint32_t>(
      _mm512_mask_cmpgt_epu64_mask(mask, _mm512_sub_epi64(value, lo), span));
}

}  // namespace

// Steps of 64 bytes from c.p on, while a whole step lies in the block and values are left to
// read. A number ends at whitespace after a digit (the digit before the step counts: the last
// of the step before, none at c.p, a token boundary), and starts at a digit after anything
// else; a run of digits that reaches the step's end is read where it ends, in the next step,
// from the pair of steps held in registers. Its length counts its digits in the step before
// (all 64 when that step is all digits: then it is too long whatever came before).
//
// A step's numbers are stored at out + count but counted only when the step has no byte that
// is neither digit nor whitespace, no number of more than ten digits and none out of range:
// then each is a plain token, with whitespace on both sides inside the block. The step's line
// ends all lie before the run of digits at its end, if any, which the next step reads. Only
// the place of the last number counted is kept, with the lines before its step; the portable
// kernel then goes on from just after that number, where it would itself stand, and takes
// every token up to its stop, max, or the block's end, so the result is the portable kernel's.
IO_KERNEL_AVX512_TARGET size_t readAvx512(Cursor& c, int32_t* out, size_t max, uint32_t lo,
                                          uint32_t hi) {
  const char* const begin = c.begin;
  const char* const end = c.end;
  const char* const start = c.p;
  const char* p = start;
  int64_t line = c.line;  // before p
  int64_t lineStart = c.lineStart;
  int32_t* o = out;
  int32_t* const outEnd = out + max;

  const char* lastStep = nullptr;  // the step of the last number counted, the whitespace
  int lastEnd = 0;                 // after it there, and the lines before that step
  int64_t lastLine = 0;
  int64_t lastLineStart = 0;

  // ' ' at 0 and \t..\r at 9..13: the only bytes that a 16-entry table indexed by their low
  // four bits gives back as themselves (bytes with the high bit set give 0).
  const __m512i spaces =
      everyLane(_mm_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0));
  const __m512i zero = _mm512_setzero_si512();
  // Byte i: 64 + i, the place of a step's byte i in the pair.
  const __m512i at = _mm512_add_epi8(
      _mm512_set_epi64(0x3f3e3d3c3b3a3938, 0x3736353433323130, 0x2f2e2d2c2b2a2928,
                       0x2726252423222120, 0x1f1e1d1c1b1a1918, 0x1716151413121110,
                       0x0f0e0d0c0b0a0908, 0x0706050403020100),
      _mm512_set1_epi8(64));
  const __m512i lo64 = _mm512_set1_epi64(lo);
  const __m512i span64 = _mm512_set1_epi64(hi - lo);
  const __m512i eight = _mm512_set1_epi8(8);
  Pair pair{_mm512_set1_epi8(' ' - '0'), zero};
  uint64_t carry = 0;  // the step before ends in a digit
  unsigned run = 0;    // the digits it ends in (0..64)

  while (o < outEnd && end - p >= 64) {
    const __m512i bytes = _mm512_loadu_si512(p);
    pair.here = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    const uint64_t digit =
        _cvtmask64_u64(_mm512_cmplt_epu8_mask(pair.here, _mm512_set1_epi8(10)));
    const uint64_t space =
        _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(spaces, bytes), bytes));
    const uint64_t afterDigit = digit << 1 | carry;
    uint64_t ends = space & afterDigit;
    // The run from the step before starts at byte 0, `run` bytes early.
    const uint64_t starts = (digit & ~afterDigit) | carry;
    const auto room = static_cast<size_t>(outEnd - o);
    if (room < 32) ends = _pdep_u64(_bzhi_u64(~uint64_t{0}, static_cast<unsigned>(room)), ends);
    const auto n = static_cast<unsigned>(std::popcount(ends));
    const __m512i endAt = _mm512_maskz_compress_epi8(_cvtu64_mask64(ends), at);
    const __m512i lengths = _mm512_add_epi8(
        _mm512_sub_epi8(endAt, _mm512_maskz_compress_epi8(_cvtu64_mask64(starts), at)),
        _mm512_maskz_set1_epi8(__mmask64{1}, static_cast<char>(run)));
    const uint64_t tooLong = _cvtmask64_u64(_mm512_mask_cmpgt_epu8_mask(
        _cvtu64_mask64(_bzhi_u64(~uint64_t{0}, n)), lengths, _mm512_set1_epi8(10)));
    uint32_t outside = 0;
    __m512i first = zero;
    for (unsigned k = 0; k < n; k += 8) {
      outside |= convertEight(pair, endAt, lengths, first, n - k, lo64, span64, o + k);
      first = _mm512_add_epi8(first, eight);
    }
    if ((~(digit | space) | tooLong | outside) != 0) break;

    o += n;
    if (ends != 0) {
      lastStep = p;
      lastEnd = widthOf(ends) - 1;
      lastLine = line;
      lastLineStart = lineStart;
    }
    const uint64_t newline =
        _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')));
    line += std::popcount(newline);
    if (newline != 0) lineStart = (p - begin) + widthOf(newline);
    carry = digit >> 63;
    run = static_cast<unsigned>(std::countl_one(digit));
    pair.before = pair.here;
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
  const auto count = static_cast<size_t>(o - out);
  const size_t more = readPortable(tail, o, max - count, lo, hi);
  c = tail;
  return count + more;
}

}  // namespace io::bulk
#endif
