#include "io/writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

// SSE2 is part of every x86-64 processor: code for it needs no run-time check.
#if defined(__SSE2__) && defined(__x86_64__)
#define IO_HAS_SSE2 1
#include <emmintrin.h>
#endif

namespace io {
namespace {

constexpr uint64_t k8 = 100000000;
constexpr uint64_t k16 = k8 * k8;

// 10^0 .. 10^19.
constexpr auto kPow10 = [] {
  std::array<uint64_t, 20> p{};
  uint64_t v = 1;
  for (uint64_t& x : p) {
    x = v;
    v *= 10;  // wraps after the last entry, unused
  }
  return p;
}();

// The 8 characters of `word`, the first in its lowest byte, at out in that order: one store,
// its bytes reversed first on a big-endian machine, so that every machine runs the same
// formatter.
void storeWord(char* out, uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  static_assert(std::endian::native == std::endian::big);
  word = __builtin_bswap64(word);
#else
  static_assert(std::endian::native == std::endian::little, "a byte order of its own");
#endif
  std::memcpy(out, &word, 8);
}

// Eight decimal digits of v < 10^8, the first in the lowest byte, as values 0..9: the
// divisions by 10^4, 100 and 10 done on all lanes at once by multiply and shift.
uint64_t formatEight(uint32_t v) {
  uint64_t x = v / 10000 | uint64_t{v % 10000} << 32;
  uint64_t y = ((x * 10486) >> 20) & 0x0000007f0000007fu;
  x = y | (x - y * 100) << 16;
  y = ((x * 103) >> 10) & 0x000f000f000f000fu;
  return y | (x - y * 10) << 8;
}

void storeDigits(char* out, uint64_t digits) { storeWord(out, digits + 0x3030303030303030u); }

// The number of decimal digits of u, from its bit width: not on the digits' own path, so
// that the next number's place is known before this one's digits are.
int digitCount(uint64_t u) {
  const int t = static_cast<int>(std::bit_width(u | 1)) * 1233 >> 12;  // about log10(2) * width
  return t - static_cast<int>((u | 1) < kPow10[static_cast<size_t>(t)]) + 1;
}

// Writes 8 bytes per eight digits, the leading group first (its store reaches into the groups
// after it), so needs 8 bytes of slack past the digits.
char* formatUnsigned(char* out, uint64_t u) {
  const int len = digitCount(u);
  char* const end = out + len;
  if (len <= 8) {
    storeDigits(out, formatEight(static_cast<uint32_t>(u)) >> (8 * (8 - len)));
    return end;
  }
  const uint64_t high = u / k8;
  const auto low = static_cast<uint32_t>(u - high * k8);
  if (len <= 16) {
    storeDigits(out, formatEight(static_cast<uint32_t>(high)) >> (8 * (16 - len)));
  } else {
    const uint64_t top = high / k8;
    storeDigits(out, formatEight(static_cast<uint32_t>(top)) >> (8 * (24 - len)));
    storeDigits(end - 16, formatEight(static_cast<uint32_t>(high - top * k8)));
  }
  storeDigits(end - 8, formatEight(low));
  return end;
}

char* formatSigned(char* p, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  if (v < 0) {
    *p++ = '-';
    u = 0 - u;
  }
  return formatUnsigned(p, u);
}

// The one-line formatter: any value and its line end, in at most Writer::kLineRoom bytes.
char* formatLine(char* p, int64_t v) {
  p = formatSigned(p, v);
  *p = '\n';
  return p + 1;
}

#ifdef IO_HAS_SSE2
// The eight digits (leading zeros too) of four values below 10^8 at once, as characters,
// each line stored with its line end as 16 bytes. Each division by d is a multiply by a
// reciprocal rounded up and a shift, exact while the excess stays below 1/d (v / d is then
// at least that far below the next integer):
// - x / 10^4 as (x * 109951163) >> 40, 109951163 * 10^4 = 2^40 + 2224: an excess of
//   x * 2224 / (10^4 * 2^40) < 2.1e-5 for x < 10^8;
// - each 4-digit group v / 100 as ((v * 5243) >> 16) >> 3, 5243 * 100 = 2^19 + 12: an
//   excess below 9999 * 12 / (100 * 2^19) < 0.003;
// - each 2-digit group w / 10 as (w * 6554) >> 16, 6554 * 10 = 2^16 + 4: below 0.001.
// Quotient and remainder go into neighbouring lanes, the quotient in the lower one, which
// holds the earlier characters; the last step forms tens | units << 8 as 256 w - 2559 tens.
// A test converts every 4-digit group in every place.
struct FourEights {
  struct Input {
    __m128i ab;  // the four values in 64-bit lanes
    __m128i cd;
  };
  static Input of(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return {pair(a, b), pair(c, d)};
  }
  static __m128i pair(uint64_t a, uint64_t b) {
    return _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<int64_t>(a)),
                              _mm_cvtsi64_si128(static_cast<int64_t>(b)));
  }
  // v[0..3] less base, all four being non-negative.
  static Input less(const int64_t* v, uint64_t base) {
    const __m128i b = _mm_set1_epi64x(static_cast<int64_t>(base));
    return {_mm_sub_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), b),
            _mm_sub_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2)), b)};
  }
  // Whether all four are below 10^8: in each the high 32 bits below 1 and the low ones below
  // 10^8, as unsigned numbers, which compare as signed ones once their top bits are flipped.
  static bool below8(const Input& in) {
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i limit =
        _mm_xor_si128(_mm_set_epi32(1, static_cast<int>(k8), 1, static_cast<int>(k8)), flip);
    const __m128i ok = _mm_and_si128(_mm_cmplt_epi32(_mm_xor_si128(in.ab, flip), limit),
                                     _mm_cmplt_epi32(_mm_xor_si128(in.cd, flip), limit));
    return _mm_movemask_epi8(ok) == 0xffff;
  }

  __m128i first;   // the first line's characters in bytes 0..7, the second's in 8..15
  __m128i second;  // the third's and the fourth's

  explicit FourEights(const Input& in) {
    const __m128i q4ab = quarter(in.ab);
    const __m128i q4cd = quarter(in.cd);
    const __m128i r4ab = _mm_sub_epi32(in.ab, _mm_mul_epu32(q4ab, _mm_set1_epi32(10000)));
    const __m128i r4cd = _mm_sub_epi32(in.cd, _mm_mul_epu32(q4cd, _mm_set1_epi32(10000)));
    // 16-bit lanes: a / 10^4, a % 10^4, b / 10^4, ..., d % 10^4.
    const __m128i by4 =
        _mm_or_si128(_mm_packs_epi32(q4ab, q4cd), _mm_slli_epi32(_mm_packs_epi32(r4ab, r4cd), 16));
    const __m128i q2 = _mm_srli_epi16(_mm_mulhi_epu16(by4, _mm_set1_epi16(5243)), 3);
    const __m128i r2 = _mm_sub_epi16(by4, _mm_mullo_epi16(q2, opaque(_mm_set1_epi16(100))));
    first = characters(_mm_unpacklo_epi16(q2, r2));
    second = characters(_mm_unpackhi_epi16(q2, r2));
  }
  static __m128i quarter(__m128i x) {
    return _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(109951163)), 40);
  }
  // Eight 2-digit groups to their sixteen characters.
  static __m128i characters(__m128i w) {
    const __m128i tens = _mm_mulhi_epu16(w, _mm_set1_epi16(6554));
    const __m128i both =
        _mm_sub_epi16(_mm_slli_epi16(w, 8), _mm_mullo_epi16(tens, opaque(_mm_set1_epi16(2559))));
    return _mm_add_epi8(both, _mm_set1_epi8('0'));
  }
  // A constant the compiler cannot see: it would expand a multiply by it into shifts and
  // adds, more instructions than the one multiply.
  static __m128i opaque(__m128i c) {
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+x"(c));
#endif
    return c;
  }
  // Line i's characters, the first in the lowest byte.
  uint64_t word(int i) const {
    const __m128i v = i < 2 ? first : second;
    return static_cast<uint64_t>(_mm_cvtsi128_si64((i & 1) == 0 ? v : _mm_unpackhi_epi64(v, v)));
  }
  // Writes 16 bytes at p: line i's eight digits, its line end and slack.
  void store(int i, char* p) const {
    const __m128i v = i < 2 ? first : second;
    const __m128i nl = _mm_set1_epi8('\n');
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     (i & 1) == 0 ? _mm_unpacklo_epi64(v, nl) : _mm_unpackhi_epi64(v, nl));
  }
};
#else
// Elsewhere the same, the eight digits of each by multiply and shift in one word.
struct FourEights {
  using Input = std::array<uint64_t, 4>;
  static Input of(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return {a, b, c, d}; }
  static Input less(const int64_t* v, uint64_t base) {
    Input in{};
    for (size_t i = 0; i < 4; ++i) in[i] = static_cast<uint64_t>(v[i]) - base;
    return in;
  }
  static bool below8(const Input& in) {
    return std::max(std::max(in[0], in[1]), std::max(in[2], in[3])) < k8;
  }

  std::array<uint64_t, 4> words;  // the characters of each, the first in the lowest byte

  explicit FourEights(const Input& in) : words{} {
    for (size_t i = 0; i < 4; ++i) {
      words[i] = formatEight(static_cast<uint32_t>(in[i])) + 0x3030303030303030u;
    }
  }
  uint64_t word(int i) const { return words[static_cast<size_t>(i)]; }
  void store(int i, char* p) const {
    storeWord(p, words[static_cast<size_t>(i)]);
    p[8] = '\n';
  }
};
#endif

// The number of digits of x < 10^8 (1 for 0): one compare for each power of ten, which
// become flag adds, with no table and no bit scan, so that the next line's place is known
// early.
int digitsBelow8(uint64_t x) {
  int n = 1;
  for (uint64_t t = 10; t < k8; t *= 10) n += static_cast<int>(x >= t);
  return n;
}

}  // namespace

// Lines four at a time, for magnitudes below 10^16 (isosceles' answers are below 2^40); any
// four with one of 10^16 or more, and the last lines of a batch, by formatLine. Each store
// lands at or after the end of the line before it, so slack written past a line's end is
// overwritten by the next; a line takes at most 1 + 8 + 16 bytes of room, within kLineRoom.
struct Writer::Formatter {
  using Signs = std::array<bool, 4>;
  using Magnitudes = std::array<uint64_t, 4>;
  struct Progress {
    char* p;   // where the next line goes
    size_t k;  // the next value's index
  };

  // Four lines whose magnitudes u are below 10^8: each one's eight digits converted together,
  // shown from the first significant one.
  static char* shortFour(char* p, const Signs& negative, const Magnitudes& u) {
    const FourEights lows(FourEights::of(u[0], u[1], u[2], u[3]));
    for (size_t i = 0; i < 4; ++i) {
      *p = '-';
      p += negative[i];
      const int length = digitsBelow8(u[i]);
      storeWord(p, lows.word(static_cast<int>(i)) >> (8 * (8 - length)));
      p[length] = '\n';
      p += length + 1;
    }
    return p;
  }

  // Four lines whose magnitudes are below 10^16: each is high * 10^8 + low, and the eight
  // digits of the four highs and of the four lows are converted together. A line with a high
  // shows its digits from the first significant one, then all eight of low; one without,
  // low's from its first significant one. The kept digits become the last line's high, if it
  // has one.
  static char* middleFour(char* p, const Signs& negative, const Magnitudes& u, Kept& kept) {
    Magnitudes high{};
    Magnitudes low{};
    for (size_t i = 0; i < 4; ++i) {
      high[i] = u[i] / k8;
      low[i] = u[i] - high[i] * k8;
    }
    const FourEights highs(FourEights::of(high[0], high[1], high[2], high[3]));
    const FourEights lows(FourEights::of(low[0], low[1], low[2], low[3]));
    int highLength = 0;
    uint64_t highWord = 0;
    for (size_t i = 0; i < 4; ++i) {
      *p = '-';
      p += negative[i];
      const int line = static_cast<int>(i);
      if (high[i] != 0) {
        highLength = digitsBelow8(high[i]);
        highWord = highs.word(line) >> (8 * (8 - highLength));
        storeWord(p, highWord);
        p += highLength;
        lows.store(line, p);
        p += 9;
      } else {
        const int length = digitsBelow8(low[i]);
        storeWord(p, lows.word(line) >> (8 * (8 - length)));
        p[length] = '\n';
        p += length + 1;
      }
    }
    if (high[3] != 0) kept = {high[3] * k8, highWord, highLength};
    return p;
  }

  // Four lines of any values: all below 10^8 or all below 10^16 four at a time, else one at
  // a time. Signs take no branch.
  static char* anyFour(char* p, const int64_t* v, Kept& kept) {
    Signs negative{};
    Magnitudes u{};
    for (size_t i = 0; i < 4; ++i) {
      negative[i] = v[i] < 0;
      u[i] = negative[i] ? 0 - static_cast<uint64_t>(v[i]) : static_cast<uint64_t>(v[i]);
    }
    const uint64_t most = std::max(std::max(u[0], u[1]), std::max(u[2], u[3]));
    if (most < k8) return shortFour(p, negative, u);
    if (most < k16) return middleFour(p, negative, u, kept);
    for (size_t i = 0; i < 4; ++i) p = formatLine(p, v[i]);
    return p;
  }

  // Four lines at a time while all four values lie in the kept range: then there is no
  // division and no branch but that test, and the last eight digits of the four are
  // converted together. Stops before four that are not all in the range (never a negative
  // value, as the range is within 10^8..10^16-1).
  static Progress keptLines(char* p, const int64_t* v, size_t k, size_t n, const Kept& kept) {
    const uint64_t base = kept.base;
    const uint64_t digits = kept.digits;
    const auto length = static_cast<size_t>(kept.length);
    for (; n - k >= 4; k += 4) {
      const FourEights::Input low = FourEights::less(v + k, base);
      if (!FourEights::below8(low)) break;
      const FourEights lows(low);
      for (int i = 0; i < 4; ++i) {
        storeWord(p, digits);
        p += length;
        lows.store(i, p);
        p += 9;
      }
    }
    return {p, k};
  }

  // n lines: runs in the kept range, and the four that end each by anyFour, which keeps new
  // digits; the last n % 4 or fewer by formatLine.
  static char* all(char* p, const int64_t* v, size_t n, Kept& kept) {
    size_t k = 0;
    while (n - k >= 4) {
      const Progress done = keptLines(p, v, k, n, kept);
      p = done.p;
      k = done.k;
      if (n - k < 4) break;
      p = anyFour(p, v + k, kept);
      k += 4;
    }
    for (; k < n; ++k) p = formatLine(p, v[k]);
    return p;
  }
};

Writer::Writer(std::FILE* file, std::string name, size_t bufferSize, Reserve reserve)
    : file_(file),
      name_(std::move(name)),
      buf_(std::max(bufferSize, static_cast<size_t>(kLineRoom))),
      reserve_(reserve) {
  cur_ = buf_.data();
  end_ = cur_ + buf_.size();
}

Writer::~Writer() {
  if (reserved_ != 0) platform::releaseReserved(file_);
}

void Writer::putInt64(int64_t v) {
  if (end_ - cur_ < kLineRoom) drain();
  cur_ = formatSigned(cur_, v);
}

void Writer::putLine(int64_t v) {
  if (end_ - cur_ < kLineRoom) drain();
  cur_ = formatLine(cur_, v);
}

void Writer::putLines(const int64_t* v, size_t count) {
  while (count != 0) {
    if (end_ - cur_ < kLineRoom) drain();
    const auto fit = static_cast<size_t>((end_ - cur_) / kLineRoom);
    const size_t lines = fit < count ? fit : count;
    cur_ = Formatter::all(cur_, v, lines, kept_);
    v += lines;
    count -= lines;
  }
}

void Writer::failWrite(int err) {
  failed_ = true;
  cur_ = buf_.data();
  throw OutputError(systemFault(name_, kCannotWrite, err));
}

void Writer::drain() {
  // Only here, not for the last buffer: output that fits one buffer needs no reserving.
  if (reserving_ && handed_ + (cur_ - buf_.data()) > reserved_) {
    if (start_ < 0) start_ = static_cast<int64_t>(std::ftell(file_));
    reserving_ = start_ >= 0 && reserve_(file_, start_ + reserved_, kReserveAhead);
    if (reserving_) reserved_ += kReserveAhead;
  }
  writeBuffer();
}

void Writer::writeBuffer() {
  if (failed_) {
    cur_ = buf_.data();
    throw OutputError(name_ + ": output was lost after an earlier failure");
  }
  const auto len = static_cast<size_t>(cur_ - buf_.data());
  errno = 0;
  if (len != 0 && std::fwrite(buf_.data(), 1, len, file_) != len) {
    failWrite(errno != 0 ? errno : EIO);
  }
  handed_ += static_cast<int64_t>(len);
  cur_ = buf_.data();
}

void Writer::flush() {
  writeBuffer();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) failWrite(errno != 0 ? errno : EIO);
}

}  // namespace io
