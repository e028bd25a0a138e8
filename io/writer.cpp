#include "io/writer.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "io/kernel.h"
#include "io/platform.h"

#ifdef IO_HAS_SSE2
#include <emmintrin.h>
#endif

namespace io {

Writer::Writer(std::FILE* file, std::string name, size_t blockSize)
    : file_(file),
      name_(std::move(name)),
      buf_(std::max(blockSize, static_cast<size_t>(kLineRoom))) {
  cur_ = buf_.data();
  end_ = cur_ + buf_.size();
}

Writer::~Writer() {
  if (reserved_ != 0) platform::releaseReserved(file_);
}

namespace {

constexpr uint64_t k8 = 100000000;
constexpr uint64_t k16 = k8 * k8;

}  // namespace

char* Writer::formatPortable(char* out, uint64_t u) {
  char tmp[kMaxInt64Chars];
  char* t = tmp + kMaxInt64Chars;
  do {
    *--t = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  const auto len = static_cast<size_t>(tmp + kMaxInt64Chars - t);
  std::memcpy(out, t, len);
  return out + len;
}

// Big-endian machines: each line digit by digit.
char* Writer::portableLines(char* p, const int64_t* v, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    p = formatSigned(p, v[k]);
    *p++ = '\n';
  }
  return p;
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
struct Writer::LowQuad {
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

  explicit LowQuad(const Input& in) {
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
struct Writer::LowQuad {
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

  explicit LowQuad(const Input& in) : words{} {
    for (size_t i = 0; i < 4; ++i) {
      words[i] = eightDigits(static_cast<uint32_t>(in[i])) + 0x3030303030303030u;
    }
  }
  uint64_t word(int i) const { return words[static_cast<size_t>(i)]; }
  void store(int i, char* p) const {
    std::memcpy(p, &words[static_cast<size_t>(i)], 8);
    p[8] = '\n';
  }
};
#endif

// The number of digits of x < 10^8 (1 for 0): one compare for each power of ten, which
// become flag adds, with no table and no bit scan, so that the next line's place is known
// early.
int Writer::digitsBelow8(uint64_t x) {
  int n = 1;
  for (uint64_t t = 10; t < k8; t *= 10) n += static_cast<int>(x >= t);
  return n;
}

// What is kept for a high in 1..10^8-1: its characters from the first significant one.
Writer::Kept Writer::keepHigh(uint64_t high) {
  const int length = digitCount(high);
  const uint64_t digits = eightDigits(static_cast<uint32_t>(high)) >> (8 * (8 - length));
  return {high * k8, digits + 0x3030303030303030u, length};
}

// One line: the sign, then the kept digits and the last eight when the
// magnitude lies in the kept range, after keeping its own when it is in 10^8..10^16-1;
// other magnitudes whole. Writes at most kLineRoom bytes.
char* Writer::fastLine(char* p, int64_t x, Kept& kept) {
  const bool negative = x < 0;  // no branch: signs may come in any order
  *p = '-';
  p += negative;
  const uint64_t u = negative ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
  if (u - kept.base >= k8) {
    if (u - k8 >= k16 - k8) {
      p = formatUnsigned(p, u);
      *p = '\n';
      return p + 1;
    }
    kept = keepHigh(u / k8);
  }
  std::memcpy(p, &kept.digits, 8);
  p += kept.length;
  store8(p, eightDigits(static_cast<uint32_t>(u - kept.base)));
  p[8] = '\n';
  return p + 9;
}

// Four lines whose magnitudes u are below 10^8: each one's eight digits converted together,
// shown from the first significant one.
char* Writer::shortFour(char* p, const Four& negative, const Magnitudes& u) {
  const LowQuad lows(LowQuad::of(u[0], u[1], u[2], u[3]));
  for (size_t i = 0; i < 4; ++i) {
    *p = '-';
    p += negative[i];
    const int length = digitsBelow8(u[i]);
    const uint64_t word = lows.word(static_cast<int>(i)) >> (8 * (8 - length));
    std::memcpy(p, &word, 8);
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
char* Writer::middleFour(char* p, const Four& negative, const Magnitudes& u, Kept& kept) {
  Magnitudes high{};
  Magnitudes low{};
  for (size_t i = 0; i < 4; ++i) {
    high[i] = u[i] / k8;
    low[i] = u[i] - high[i] * k8;
  }
  const LowQuad highs(LowQuad::of(high[0], high[1], high[2], high[3]));
  const LowQuad lows(LowQuad::of(low[0], low[1], low[2], low[3]));
  int highLength = 0;
  uint64_t highWord = 0;
  for (size_t i = 0; i < 4; ++i) {
    *p = '-';
    p += negative[i];
    const int line = static_cast<int>(i);
    if (high[i] != 0) {  // the high's digits from its first significant one, all eight of low
      highLength = digitsBelow8(high[i]);
      highWord = highs.word(line) >> (8 * (8 - highLength));
      std::memcpy(p, &highWord, 8);
      p += highLength;
      lows.store(line, p);
      p += 9;
    } else {  // low's digits from its first significant one
      const int length = digitsBelow8(low[i]);
      const uint64_t word = lows.word(line) >> (8 * (8 - length));
      std::memcpy(p, &word, 8);
      p[length] = '\n';
      p += length + 1;
    }
  }
  if (high[3] != 0) kept = {high[3] * k8, highWord, highLength};
  return p;
}

// Four lines whose magnitudes are 10^16 or more: each is top * 10^16 + middle * 10^8 + low
// with top in 1..922; the four middles and the four lows converted together, top's one to
// three digits by division.
char* Writer::longFour(char* p, const Four& negative, const Magnitudes& u) {
  Magnitudes top{};
  Magnitudes middle{};
  Magnitudes low{};
  for (size_t i = 0; i < 4; ++i) {
    top[i] = u[i] / k16;
    const uint64_t rest = u[i] - top[i] * k16;
    middle[i] = rest / k8;
    low[i] = rest - middle[i] * k8;
  }
  const LowQuad middles(LowQuad::of(middle[0], middle[1], middle[2], middle[3]));
  const LowQuad lows(LowQuad::of(low[0], low[1], low[2], low[3]));
  for (size_t i = 0; i < 4; ++i) {
    *p = '-';
    p += negative[i];
    const uint64_t t = top[i];
    const int length = 1 + static_cast<int>(t >= 10) + static_cast<int>(t >= 100);
    const uint64_t digits = (t / 100 | (t / 10 % 10) << 8 | (t % 10) << 16) + 0x303030u;
    const uint64_t word = digits >> (8 * (3 - length));
    std::memcpy(p, &word, 8);
    p += length;
    const uint64_t middleWord = middles.word(static_cast<int>(i));
    std::memcpy(p, &middleWord, 8);
    lows.store(static_cast<int>(i), p + 8);
    p += 17;
  }
  return p;
}

// Four lines of any values, by the widths of their magnitudes: all below 10^8, all below
// 10^16, or all from 10^16 up, each with its digits converted four at a time; a mix of the
// last two one line at a time. Signs take no branch. Each writes at most kLineRoom bytes a
// line.
char* Writer::anyFour(char* p, const int64_t* v, Kept& kept) {
  Four negative{};
  Magnitudes u{};
  for (size_t i = 0; i < 4; ++i) {
    negative[i] = v[i] < 0;
    u[i] = negative[i] ? 0 - static_cast<uint64_t>(v[i]) : static_cast<uint64_t>(v[i]);
  }
  const uint64_t least = std::min(std::min(u[0], u[1]), std::min(u[2], u[3]));
  const uint64_t most = std::max(std::max(u[0], u[1]), std::max(u[2], u[3]));
  if (most < k8) return shortFour(p, negative, u);
  if (most < k16) return middleFour(p, negative, u, kept);
  if (least >= k16) return longFour(p, negative, u);
  for (size_t i = 0; i < 4; ++i) p = fastLine(p, v[i], kept);
  return p;
}

// Four lines at a time while all four values lie in the kept range: then there is no
// division and no branch but that test, and the last eight digits of the four are converted
// together. Stops before four that are not all in the range (never a negative value, as the
// range is within 10^8..10^16+10^8).
Writer::Progress Writer::keptLines(char* p, const int64_t* v, size_t k, size_t n,
                                   const Kept& kept) {
  const uint64_t base = kept.base;
  const uint64_t digits = kept.digits;
  const size_t length = static_cast<size_t>(kept.length);
  for (; n - k >= 4; k += 4) {
    const LowQuad::Input low = LowQuad::less(v + k, base);
    if (!LowQuad::below8(low)) break;
    const LowQuad lows(low);
    for (int i = 0; i < 4; ++i) {
      std::memcpy(p, &digits, 8);
      p += length;
      lows.store(i, p);
      p += 9;
    }
  }
  return {p, k};
}

// Quads of lines in the kept range, and the four that end them by anyFour, which keeps new
// digits; the last lines one at a time. Each store lands at or after the end of the line
// before it, so slack written past a line's end is overwritten by the next; a line takes at
// most 1 + 8 + 16 bytes of room, within kLineRoom.
char* Writer::fastLines(char* p, const int64_t* v, size_t n, Kept& kept) {
  size_t k = 0;
  while (n - k >= 4) {
    const Progress done = keptLines(p, v, k, n, kept);
    p = done.p;
    k = done.k;
    if (n - k < 4) break;
    p = anyFour(p, v + k, kept);
    k += 4;
  }
  for (; k < n; ++k) p = fastLine(p, v[k], kept);
  return p;
}

void Writer::putLines(const int64_t* v, size_t count) {
  constexpr bool fast = std::endian::native == std::endian::little;
  if (count == 1 && fast) {  // putLine: no loop
    if (end_ - cur_ < kLineRoom) drain();
    cur_ = fastLine(cur_, *v, kept_);
    return;
  }
  while (count != 0) {
    if (end_ - cur_ < kLineRoom) drain();
    const auto fit = static_cast<size_t>((end_ - cur_) / kLineRoom);
    const size_t lines = fit < count ? fit : count;
    cur_ = fast ? fastLines(cur_, v, lines, kept_) : portableLines(cur_, v, lines);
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
  // Only here, not for the last block: output that fits one block needs no reserving.
  if (reserving_ && handed_ + (cur_ - buf_.data()) > reserved_) {
    if (start_ < 0) start_ = static_cast<int64_t>(std::ftell(file_));
    reserving_ = start_ >= 0 && platform::reserveSpace(file_, start_ + reserved_, kReserveStep);
    if (reserving_) reserved_ += kReserveStep;
  }
  handOver();
}

void Writer::handOver() {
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
  handOver();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) failWrite(errno != 0 ? errno : EIO);
}

}  // namespace io
