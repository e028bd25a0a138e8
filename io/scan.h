// The reader's bulk path: which of 64 bytes are digits, whitespace and line ends, as bit
// masks, and the value of a run of 1..10 digits. O(1) per 64 bytes or per number; callers
// keep 64 bytes readable from where they classify and 16 from where a number starts.
// Each routine has a fast twin (SSE2, little-endian words) and a portable one that
// says the same thing byte by byte; both give the same result on every input. On x86-64
// processors that have them, a wide twin classifies with AVX2 (chosen at run time: best()).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define IO_SCAN_SSE2 1
#endif

// The wide twin is compiled for these instructions whatever the build's baseline, and runs
// only where the processor reports them all (wideSupported).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define IO_SCAN_WIDE 1
#define IO_SCAN_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#endif

// For what must be compiled into its caller: the wide twin's code is compiled for its
// instructions only inside the function that has them.
#if defined(__GNUC__) || defined(__clang__)
#define IO_ALWAYS_INLINE __attribute__((always_inline))
#else
#define IO_ALWAYS_INLINE
#endif

namespace io::scan {

// `fast` is the twin with SSE2 and word loads, wherever the machine has them (elsewhere it
// falls back to the portable one piece by piece); `wide` is the fast one with 32-byte AVX2
// compares and the bit instructions of the same processors (elsewhere it is `fast`). Tests
// and the fuzzer run them all.
enum class Kind : uint8_t { portable, fast, wide };

// Whether this processor (and its system) runs the wide twin's instructions.
inline bool wideSupported() {
#ifdef IO_SCAN_WIDE
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

// The twin readers use unless told otherwise, decided once.
inline Kind best() {
  static const Kind kind = wideSupported() ? Kind::wide : Kind::fast;
  return kind;
}

// Bit i describes byte i.
struct Masks {
  uint64_t digit;    // '0'..'9'
  uint64_t space;    // ' ' and \t \n \v \f \r, where formatted extraction splits
  uint64_t newline;  // '\n'
};

inline Masks classifyPortable(const char* p) {
  Masks m{0, 0, 0};
  for (int i = 0; i < 64; ++i) {
    const char c = p[i];
    const uint64_t bit = uint64_t{1} << i;
    if (c >= '0' && c <= '9') m.digit |= bit;
    if (c == ' ' || (c >= '\t' && c <= '\r')) m.space |= bit;
    if (c == '\n') m.newline |= bit;
  }
  return m;
}

#ifdef IO_SCAN_SSE2
// Sixteen bytes a step. A byte b is in lo..lo+w exactly when b + (128 - lo), wrapping, is
// below -128 + w + 1 as a signed byte: the range moves to the bottom of the signed bytes,
// where one signed compare bounds it.
inline Masks classifyFast(const char* p) {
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
#else
inline Masks classifyFast(const char* p) { return classifyPortable(p); }
#endif

#ifdef IO_SCAN_WIDE
// classifyFast on 32 bytes a step, with the same compares.
IO_SCAN_WIDE_TARGET inline Masks classifyWide(const char* p) {
  const __m256i toDigits = _mm256_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m256i digitsEnd = _mm256_set1_epi8(static_cast<char>(0x80 + 10));
  const __m256i toControls = _mm256_set1_epi8(static_cast<char>(0x80 - '\t'));
  const __m256i controlsEnd = _mm256_set1_epi8(static_cast<char>(0x80 + 5));
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i nl = _mm256_set1_epi8('\n');
  Masks m{0, 0, 0};
  for (int i = 0; i < 2; ++i) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    const __m256i digit = _mm256_cmpgt_epi8(digitsEnd, _mm256_add_epi8(v, toDigits));
    const __m256i space =
        _mm256_or_si256(_mm256_cmpgt_epi8(controlsEnd, _mm256_add_epi8(v, toControls)),
                        _mm256_cmpeq_epi8(v, blank));
    // (A lambda here would not have the instructions of its function.)
    const auto digitBits = static_cast<uint32_t>(_mm256_movemask_epi8(digit));
    const auto spaceBits = static_cast<uint32_t>(_mm256_movemask_epi8(space));
    const auto lineBits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, nl)));
    m.digit |= uint64_t{digitBits} << (32 * i);
    m.space |= uint64_t{spaceBits} << (32 * i);
    m.newline |= uint64_t{lineBits} << (32 * i);
  }
  return m;
}
#endif

// The index of the lowest bit set in x != 0.
inline int lowestSet(uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(x);  // no test for 0, which std::countr_zero has
#else
  return std::countr_zero(x);
#endif
}

// The number of bits set, by adding neighbouring fields: as std::popcount, but inline where
// the baseline instruction set has no population count (it is a library call there).
inline int countBits(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// The value of the len (1..10) digits at p (modulo 2^64 for any longer run).
inline uint64_t digitsPortable(const char* p, int len) {
  uint64_t v = 0;
  for (int i = 0; i < len; ++i) v = v * 10 + static_cast<uint64_t>(p[i] - '0');
  return v;
}

// The value of the digits in the top bytes of x (one per byte, 0..9, the first digit in the
// lowest of them) with zero bytes below, as leading zeros: pairs, then quads, then the
// eight are summed in place, each step a multiply that weighs the lower lane by 10, 100 or
// 10^4 and a shift that brings the higher lane down.
inline uint64_t eightDigits(uint64_t x) {
  x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ffu;
  x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffffu;
  return (x * 10000 + (x >> 32)) & 0xffffffffu;
}

inline uint64_t load8(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x ^ 0x3030303030303030u;  // '0'..'9' become 0..9 (other bytes are shifted out)
}

// Little-endian words: byte i of the token is byte i of the word, so shifting the word up by
// the bytes it has beyond the token leaves the token's digits on top and zeros below. Reads
// max(8, len) bytes from p. A len beyond 10 gives some value, which callers refuse.
inline uint64_t digitsFast(const char* p, int len) {
  if constexpr (std::endian::native != std::endian::little) return digitsPortable(p, len);
  if (len <= 8) return eightDigits(load8(p) << (8 * (8 - len)));
  const uint64_t high = eightDigits(load8(p) << ((8 * (16 - len)) & 63));  // the first len - 8
  return high * 100000000 + eightDigits(load8(p + len - 8));
}

// digitsFast for len <= 8, without the test for longer ones: a len beyond 8 gives some value,
// which callers refuse.
inline uint64_t digitsFast8(const char* p, int len) {
  if constexpr (std::endian::native != std::endian::little) return digitsPortable(p, len);
  return eightDigits(load8(p) << ((8 * (8 - len)) & 63));
}

#ifdef IO_SCAN_SSE2
inline constexpr bool kDigitsBefore = std::endian::native == std::endian::little;
// The first 32-bit lane of o times 10^8 plus the second, in the vector unit.
inline uint64_t joinOctets(__m128i o) {
  const __m128i high = _mm_mul_epu32(o, _mm_set1_epi64x(100000000));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_add_epi64(high, _mm_srli_epi64(o, 32))));
}
// 16 bytes from kKeep + len keep the last len of 16, or all 16 for len 16..64: a run of
// digits in a window of 64 bytes needs no clamp.
constexpr std::array<unsigned char, 16 + 64> keepTable() {
  std::array<unsigned char, 16 + 64> t{};
  for (size_t i = 16; i < 16 + 64; ++i) t[i] = 0xff;
  return t;
}
alignas(16) inline constexpr std::array<unsigned char, 16 + 64> kKeep = keepTable();
// The value of the last min(len, 16) of the len (1..64) digits that end at `last`, from the
// 16 bytes that end there (which must be readable): bytes before them are masked off, then
// digit pairs, quads and octets are summed on all lanes at once (a multiply by 10 and an add;
// multiply-adds by 100 and by 10^4), and the two octets are joined. Every partial sum fits
// its lane: a pair is at most 99, a quad 9999 (16 bits, signed), an octet 99999999 (32 bits).
inline uint64_t digitsBefore(const char* last, int len) {
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep.data() + len));
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 15));
  const __m128i d = _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), keep);
  // Byte 2k is the higher digit of pair k: the low byte of its 16-bit lane.
  const __m128i pairs =
      _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi16(0xff)), _mm_set1_epi16(10)),
                    _mm_srli_epi16(d, 8));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
  const __m128i octets = _mm_madd_epi16(_mm_packs_epi32(quads, quads),
                                        _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
  return joinOctets(octets);
}
#else
inline constexpr bool kDigitsBefore = false;
// Declared for the callers that test kDigitsBefore; the same value as there.
inline uint64_t digitsBefore(const char* last, int len) {
  const int kept = len < 16 ? len : 16;
  return digitsPortable(last + 1 - kept, kept);
}
#endif

#ifdef IO_SCAN_WIDE
// digitsBefore with the byte multiply-add of the same processors: the pairs in one step,
// each the higher digit (the even byte) times 10 plus the lower, as unsigned bytes times
// signed weights; the rest as there.
IO_SCAN_WIDE_TARGET inline uint64_t digitsBeforeWide(const char* last, int len) {
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep.data() + len));
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 15));
  const __m128i d = _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), keep);
  const __m128i pairs = _mm_maddubs_epi16(d, _mm_set1_epi16(0x010a));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  const __m128i octets = _mm_madd_epi16(_mm_packs_epi32(quads, quads), _mm_set1_epi32(0x00012710));
  return joinOctets(octets);
}

// eightDigits in the same steps, on one word: its digits in the top bytes, zeros below.
IO_SCAN_WIDE_TARGET inline uint64_t eightDigitsWide(uint64_t x) {
  const __m128i d = _mm_cvtsi64_si128(static_cast<int64_t>(x));
  const __m128i pairs = _mm_maddubs_epi16(d, _mm_set1_epi16(0x010a));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  const __m128i octet = _mm_madd_epi16(_mm_packs_epi32(quads, quads), _mm_set1_epi32(0x00012710));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(octet));
}
#endif

}  // namespace io::scan
