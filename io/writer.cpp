#include "io/writer.h"

#include <algorithm>
#include <array>
#include <cerrno>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define IO_WRITER_SSE2 1
#endif

namespace io {

Writer::Writer(std::FILE* file, std::string name, size_t blockSize)
    : file_(file),
      name_(std::move(name)),
      buf_(std::max(blockSize, static_cast<size_t>(kLineRoom))) {
  cur_ = buf_.data();
  end_ = cur_ + buf_.size();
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

char* Writer::formatSignedPortable(char* p, int64_t v) {
  if (v < 0) *p++ = '-';
  return formatPortable(p, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
}

// The portable twin: each line digit by digit.
char* Writer::portableLines(char* p, const int64_t* v, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    p = formatSignedPortable(p, v[k]);
    *p++ = '\n';
  }
  return p;
}

#ifdef IO_WRITER_SSE2
// The last eight digits of four lines, each value below 10^8, as characters, each stored
// with its line end as 16 bytes. The divisions are multiplies by reciprocals, rounded up,
// that stay exact over the range:
// - x / 10^4 as (x * 109951163) >> 40, 109951163 = ceil(2^40 / 10^4): the product is above
//   x / 10^4 by less than 10^8 * 2224 / 2^40 < 10^-3 / 4, less than the gap from x / 10^4 to
//   the next integer (at least 10^-4);
// - each 4-digit group v / 100 as ((v * 5243) >> 16) >> 3, 5243 = ceil(2^19 / 100): above
//   by at most 9999 * 12 / 2^19 < 0.01, the gap;
// - each 2-digit group w / 10 as (w * 6554) >> 16, 6554 = ceil(2^16 / 10): above by at most
//   99 * 4 / 2^16 < 0.1.
// Quotient and remainder go into neighbouring lanes, the quotient in the lower one, which
// holds the earlier characters; the last step forms tens | units << 8 as 256 w - 2559 tens.
struct Writer::LowQuad {
  struct Input {
    __m128i ab;  // the four values in 64-bit lanes
    __m128i cd;
  };
  static Input of(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return {_mm_set_epi64x(static_cast<int64_t>(b), static_cast<int64_t>(a)),
            _mm_set_epi64x(static_cast<int64_t>(d), static_cast<int64_t>(c))};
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
    const __m128i limit = _mm_xor_si128(_mm_set_epi32(1, k8, 1, k8), flip);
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
    const __m128i by4 = _mm_or_si128(_mm_packs_epi32(q4ab, q4cd),
                                     _mm_slli_epi32(_mm_packs_epi32(r4ab, r4cd), 16));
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
  // Writes 16 bytes at p: line i's eight digits, its line end and slack.
  void store(int i, char* p) const {
    const __m128i v = i < 2 ? first : second;
    const __m128i nl = _mm_set1_epi8('\n');
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     (i & 1) == 0 ? _mm_unpacklo_epi64(v, nl) : _mm_unpackhi_epi64(v, nl));
  }
};
#else
// The same with the eight digits of each by multiply and shift in one word.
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

  std::array<uint64_t, 4> digits;

  explicit LowQuad(const Input& in)
      : digits{eightDigits(static_cast<uint32_t>(in[0])), eightDigits(static_cast<uint32_t>(in[1])),
               eightDigits(static_cast<uint32_t>(in[2])), eightDigits(static_cast<uint32_t>(in[3]))} {}
  void store(int i, char* p) const {
    store8(p, digits[static_cast<size_t>(i)]);
    p[8] = '\n';
  }
};
#endif

Writer::Kept Writer::keepHigh(uint64_t high) {
  const int length = digitCount(high);
  const uint64_t digits = eightDigits(static_cast<uint32_t>(high)) >> (8 * (8 - length));
  return {high * k8, digits + 0x3030303030303030u, length};
}

// One line of the fast twin: the sign, then the kept digits and the last eight when the
// magnitude lies in the kept range, after keeping its own when it is in 10^8..10^16-1;
// other magnitudes whole. Writes at most kLineRoom bytes.
template <bool kSigns>
char* Writer::fastLine(char* p, int64_t x, Kept& kept) {
  auto u = static_cast<uint64_t>(x);
  if constexpr (kSigns) {  // no branch: signs may come in any order
    const bool negative = x < 0;
    *p = '-';
    p += negative;
    u = negative ? 0 - u : u;
  }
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

// Four lines whose magnitudes are in 10^8..10^16-1 but not all in the kept range: each
// takes the kept digits, kept afresh where it leaves their range, and the last eight of the
// four are converted together. Other magnitudes among them: one line at a time.
template <bool kSigns>
char* Writer::mixedFour(char* p, const int64_t* v, Kept& kept) {
  std::array<uint64_t, 4> low{};
  std::array<Kept, 4> high{};
  std::array<bool, 4> negative{};
  for (size_t i = 0; i < 4; ++i) {
    auto u = static_cast<uint64_t>(v[i]);
    if constexpr (kSigns) {
      negative[i] = v[i] < 0;
      u = negative[i] ? 0 - u : u;
    }
    if (u - kept.base >= k8) {
      if (u - k8 >= k16 - k8) {
        for (size_t j = 0; j < 4; ++j) p = fastLine<kSigns>(p, v[j], kept);
        return p;
      }
      kept = keepHigh(u / k8);
    }
    low[i] = u - kept.base;
    high[i] = kept;
  }
  const LowQuad lows(LowQuad::of(low[0], low[1], low[2], low[3]));
  for (size_t i = 0; i < 4; ++i) {
    if constexpr (kSigns) {
      *p = '-';
      p += negative[i];
    }
    std::memcpy(p, &high[i].digits, 8);
    p += high[i].length;
    lows.store(static_cast<int>(i), p);
    p += 9;
  }
  return p;
}

// Lines four at a time. When all four magnitudes lie in the kept range (the usual case for
// close values) there is no division and no branch but that test; the last eight of the
// four are converted together. Each store lands at or after the end of the line before it,
// so slack written past a line's end is overwritten by the next; a line takes at most
// 1 + 8 + 16 bytes of room, within kLineRoom. kSigns: some value of the batch is negative.
template <bool kSigns>
char* Writer::fastLines(char* p, const int64_t* v, size_t n, Kept& keptOut) {
  Kept kept = keptOut;  // in registers: its address is not taken
  size_t k = 0;
  for (; n - k >= 4; k += 4) {
    std::array<bool, 4> negative{};
    LowQuad::Input low{};
    if constexpr (kSigns) {
      std::array<uint64_t, 4> u{};
      for (size_t i = 0; i < 4; ++i) {
        negative[i] = v[k + i] < 0;
        u[i] = static_cast<uint64_t>(v[k + i]);
        u[i] = (negative[i] ? 0 - u[i] : u[i]) - kept.base;
      }
      low = LowQuad::of(u[0], u[1], u[2], u[3]);
    } else {
      low = LowQuad::less(v + k, kept.base);
    }
    if (!LowQuad::below8(low)) {
      Kept next = kept;
      p = mixedFour<kSigns>(p, v + k, next);
      kept = next;
      continue;
    }
    const LowQuad lows(low);
    for (size_t i = 0; i < 4; ++i) {
      if constexpr (kSigns) {
        *p = '-';
        p += negative[i];
      }
      std::memcpy(p, &kept.digits, 8);
      p += kept.length;
      lows.store(static_cast<int>(i), p);
      p += 9;
    }
  }
  Kept next = kept;
  for (; k < n; ++k) p = fastLine<kSigns>(p, v[k], next);
  keptOut = next;
  return p;
}

void Writer::putLines(const int64_t* v, size_t count) {
  const bool fast = kind_ == Kind::fast && std::endian::native == std::endian::little;
  // Whether any value is negative, once for the batch: then the sign is no branch per line.
  uint64_t bits = 0;
  for (size_t k = 0; k < count; ++k) bits |= static_cast<uint64_t>(v[k]);
  const bool signs = (bits >> 63) != 0;
  while (count != 0) {
    if (end_ - cur_ < kLineRoom) drain();
    const auto fit = static_cast<size_t>((end_ - cur_) / kLineRoom);
    const size_t run = fit < count ? fit : count;
    if (!fast) {
      cur_ = portableLines(cur_, v, run);
    } else if (signs) {
      cur_ = fastLines<true>(cur_, v, run, kept_);
    } else {
      cur_ = fastLines<false>(cur_, v, run, kept_);
    }
    v += run;
    count -= run;
  }
}

void Writer::fail(const char* action, int err) {
  failed_ = true;
  cur_ = buf_.data();
  throw OutputError(name_ + ": " + action + ": " + std::strerror(err));
}

void Writer::drain() {
  if (failed_) {
    cur_ = buf_.data();
    throw OutputError(name_ + ": output was lost after an earlier failure");
  }
  const auto len = static_cast<size_t>(cur_ - buf_.data());
  errno = 0;
  if (len != 0 && std::fwrite(buf_.data(), 1, len, file_) != len) {
    fail("cannot write", errno != 0 ? errno : EIO);
  }
  cur_ = buf_.data();
}

void Writer::flush() {
  drain();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail("cannot write", errno != 0 ? errno : EIO);
}

}  // namespace io
