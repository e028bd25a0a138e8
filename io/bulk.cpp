#include "io/bulk.h"

#include <array>
#include <bit>
#include <cstring>

#ifdef IO_KERNEL_HAS_SSE2
#include <emmintrin.h>
#endif

// What must be compiled into its caller: a kernel's helpers have its instructions only
// inside the function that has its target.
#if defined(__GNUC__) || defined(__clang__)
#define IO_ALWAYS_INLINE __attribute__((always_inline))
#else
#define IO_ALWAYS_INLINE
#endif

namespace io::bulk {

#ifdef IO_KERNEL_HAS_SSE2
namespace {

// Bit i describes byte i of a window of 64.
struct Masks {
  uint64_t digit;    // '0'..'9'
  uint64_t space;    // whitespace
  uint64_t newline;  // '\n'
};

// Sixteen bytes at a time. A byte b is in lo..lo+w exactly when b + (128 - lo), wrapping, is
// below -128 + w + 1 as a signed byte: the range moves to the bottom of the signed bytes,
// where one signed compare bounds it.
IO_ALWAYS_INLINE inline Masks classifySse2(const char* p) {
  const __m128i toDigits = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i digitsEnd = _mm_set1_epi8(static_cast<char>(0x80 + 10));  // -118
  const __m128i toControls = _mm_set1_epi8(static_cast<char>(0x80 - '\t'));
  const __m128i controlsEnd = _mm_set1_epi8(static_cast<char>(0x80 + 5));  // \t..\r, -123
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i nl = _mm_set1_epi8('\n');
  Masks m{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, toDigits), digitsEnd);
    const __m128i space = _mm_or_si128(_mm_cmplt_epi8(_mm_add_epi8(v, toControls), controlsEnd),
                                       _mm_cmpeq_epi8(v, blank));
    const auto bits = [](__m128i x) {
      return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(x)));
    };
    m.digit |= bits(digit) << (16 * i);
    m.space |= bits(space) << (16 * i);
    m.newline |= bits(_mm_cmpeq_epi8(v, nl)) << (16 * i);
  }
  return m;
}

// The number of bits set, by adding neighbouring fields: as std::popcount, but inline where
// the baseline instruction set has no population count (it is a library call there).
IO_ALWAYS_INLINE inline int countBits(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

IO_ALWAYS_INLINE inline int lowestSet(uint64_t x) { return std::countr_zero(x); }

uint64_t lowBits(int count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

// The value of the len (1..8) digits at p from one little-endian word, where byte i is the
// token's byte i: shifted up by the bytes beyond the token, the digits stand on top with
// zeros (leading zero digits) below; pairs, then quads, then the eight are summed in place,
// each stage a multiply that weighs the lower lane by 10, 100 or 10^4 and a shift that
// brings the higher lane down. A len beyond 8 gives some value, which callers refuse.
IO_ALWAYS_INLINE inline uint64_t eightDigits(const char* p, int len) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  x = (x ^ 0x3030303030303030u) << ((8 * (8 - len)) & 63);
  x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ffu;
  x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffffu;
  return (x * 10000 + (x >> 32)) & 0xffffffffu;
}

// 16 bytes from kLastBytes + len mask all but the last len of 16, or none for len 16..64: a
// token of digits in a window of 64 bytes needs no clamp.
constexpr std::array<unsigned char, 16 + 64> lastBytesTable() {
  std::array<unsigned char, 16 + 64> t{};
  for (size_t i = 16; i < 16 + 64; ++i) t[i] = 0xff;
  return t;
}
alignas(16) constexpr std::array<unsigned char, 16 + 64> kLastBytes = lastBytesTable();

// The first 32-bit lane of o times 10^8 plus the second, in the vector unit.
IO_ALWAYS_INLINE inline uint64_t joinOctets(__m128i o) {
  const __m128i high = _mm_mul_epu32(o, _mm_set1_epi64x(100000000));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_add_epi64(high, _mm_srli_epi64(o, 32))));
}

// The value of the last min(len, 16) of the len (1..64) digits that end at `last`, from the
// 16 bytes that end there (which must be readable): bytes before them are masked off, then
// digit pairs, quads and octets are summed on all lanes at once (a multiply by 10 and an add;
// multiply-adds by 100 and by 10^4), and the two octets are joined. Every partial sum fits
// its lane: a pair is at most 99, a quad 9999 (16 bits, signed), an octet 99999999 (32 bits).
IO_ALWAYS_INLINE inline uint64_t digitsBefore(const char* last, int len) {
  const __m128i last16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytes.data() + len));
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 15));
  const __m128i d = _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), last16);
  // Byte 2k is the higher digit of pair k: the low byte of its 16-bit lane.
  const __m128i pairs =
      _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi16(0xff)), _mm_set1_epi16(10)),
                    _mm_srli_epi16(d, 8));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
  const __m128i octets = _mm_madd_epi16(_mm_packs_epi32(quads, quads),
                                        _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
  return joinOctets(octets);
}

// The value of the len digits at p (some value for a len beyond maxDigits, which the caller
// refuses). Numbers of more than eight digits are read from the 16 bytes that end them: the
// caller keeps those bytes in the block.
template <int maxDigits>
IO_ALWAYS_INLINE inline uint64_t digitsOf(const char* p, int len) {
  if constexpr (maxDigits <= 8) return eightDigits(p, len);
  return digitsBefore(p + len - 1, len);
}

constexpr ptrdiff_t kRoom = 64 + 16;  // a window, and a number's loads from inside it

// 64 bytes at a time: up to the first byte that is neither digit nor space, and then up to
// the last space before it, every stretch of digits is a whole token with whitespace on both
// sides, as the window starts at a token boundary. Tokens that pass every check are taken,
// in order, up to the first that does not. The window is then cut after the last token
// taken (or, with none, where the next may start), so no line end lies between that token
// and the cursor, and the next window begins there: a token across the window's end is read
// whole by the next. Nothing within kRoom of the block's end is read, and numbers of more
// than eight digits are read from the 16 bytes that end them, so the window starts 16 bytes
// into the block or later. Where the windows stop, the portable kernel goes on.
template <int maxDigits>
IO_ALWAYS_INLINE inline size_t readWindows(Cursor& c, int32_t* out, size_t max, uint32_t lo,
                                           uint32_t hi) {
  const char* p = c.p;
  const char* const end = c.end;
  const char* const begin = c.begin;
  int64_t line = c.line;
  int64_t lineStart = c.lineStart;
  const uint64_t span = hi - lo;
  int32_t* o = out;
  while (static_cast<size_t>(o - out) < max && end - p >= kRoom) {
    const Masks m = classifySse2(p);
    const uint64_t other = ~(m.digit | m.space);
    const uint64_t spaces = m.space & lowBits(other == 0 ? 64 : lowestSet(other));
    if (spaces == 0) break;
    int cut = 64 - std::countl_zero(spaces);  // past the last space before any other byte
    const uint64_t digits = m.digit & lowBits(cut);
    uint64_t starts = digits & ~(digits << 1);
    // No more than the room left: the later tokens are dropped (64 bytes hold 32 at most).
    const size_t room = max - static_cast<size_t>(o - out);
    if (room < 32 && static_cast<size_t>(countBits(starts)) > room) {
      uint64_t first = 0;
      for (size_t i = 0; i < room; ++i) {
        first |= starts & (0 - starts);  // the lowest
        starts &= starts - 1;
      }
      starts = first;
    }
    int taken = -1;  // where the last token taken starts
    bool stop = false;
    for (; starts != 0; starts &= starts - 1) {
      const int s = lowestSet(starts);
      const int len = lowestSet(~(digits >> s));  // the digits end before `cut`
      const uint64_t v = digitsOf<maxDigits>(p + s, len);
      if (len > maxDigits || v - lo > span) {
        stop = true;
        if (taken < 0) cut = s;  // nothing taken: up to this token's start
        break;
      }
      *o++ = static_cast<int32_t>(v);
      taken = s;
    }
    if (taken >= 0) cut = taken + lowestSet(~(digits >> taken));  // after the last taken
    const uint64_t lineEnds = m.newline & lowBits(cut);
    line += countBits(lineEnds);
    lineStart = lineEnds == 0 ? lineStart : (p - begin) + 64 - std::countl_zero(lineEnds | 1);
    if (taken >= 0) c.last = {line, (p - begin) + taken - lineStart + 1};
    p += cut;
    if (stop) break;
  }
  c.p = p;
  c.line = line;
  c.lineStart = lineStart;
  return static_cast<size_t>(o - out);
}

}  // namespace

size_t readSse2(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  bool more = false;
  size_t got = leadIn(c, out, max, lo, hi, 16, more);
  if (!more) return got;
  got += hi < 100000000 ? readWindows<8>(c, out + got, max - got, lo, hi)
                        : readWindows<10>(c, out + got, max - got, lo, hi);
  return got + readPortable(c, out + got, max - got, lo, hi);
}
#endif  // IO_KERNEL_HAS_SSE2

}  // namespace io::bulk
