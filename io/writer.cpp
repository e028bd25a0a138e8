#include "io/writer.h"

#include <algorithm>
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
// The last eight digits of two lines, a and b below 10^8, each with its line end; then
// stored as 16 bytes a line. All on 16 lanes at once:
// - a / 10^4 as (a * 109951163) >> 40, where 109951163 = ceil(2^40 / 10^4): the product is
//   a / 10^4 * (1 + e) with e < 2.1e-9, above the quotient by less than 10^4 * e < 10^-4,
//   less than the gap from a / 10^4 to the next integer;
// - each 4-digit group v / 100 as ((v * 5243) >> 16) >> 3, 5243 = ceil(2^19 / 100): above v
//   / 100 by at most 9999 * 2.3e-7 < 0.01, again less than the gap;
// - each 2-digit group w / 10 as (w * 6554) >> 16, 6554 = ceil(2^16 / 10): above by at most
//   99 * 6.2e-6 < 0.1.
// Each remainder is the group less its quotient times 10^4, 100 or 10, moved up one lane of
// half the width, so that the higher digit lands in the lower byte: the order of the text.
struct Writer::LowPair {
  __m128i digits;  // a's characters in bytes 0..7, b's in 8..15

  LowPair(uint64_t a, uint64_t b) {
    const __m128i x = _mm_set_epi64x(static_cast<int64_t>(b), static_cast<int64_t>(a));
    const __m128i q4 = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(109951163)), 40);
    const __m128i r4 = _mm_sub_epi32(x, _mm_mul_epu32(q4, _mm_set1_epi32(10000)));
    const __m128i by4 = _mm_or_si128(q4, _mm_slli_epi64(r4, 32));
    const __m128i q2 = _mm_srli_epi16(_mm_mulhi_epu16(by4, _mm_set1_epi16(5243)), 3);
    const __m128i r2 = _mm_sub_epi16(by4, _mm_mullo_epi16(q2, _mm_set1_epi16(100)));
    const __m128i by2 = _mm_or_si128(q2, _mm_slli_epi32(r2, 16));
    const __m128i q1 = _mm_mulhi_epu16(by2, _mm_set1_epi16(6554));
    const __m128i r1 = _mm_sub_epi16(by2, _mm_mullo_epi16(q1, _mm_set1_epi16(10)));
    digits = _mm_add_epi8(_mm_or_si128(q1, _mm_slli_epi16(r1, 8)), _mm_set1_epi8('0'));
  }
  // Writes 16 bytes: the eight digits, the line end and slack.
  void storeFirst(char* p) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi64(digits, lineEnds()));
  }
  void storeSecond(char* p) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpackhi_epi64(digits, lineEnds()));
  }
  static __m128i lineEnds() { return _mm_set1_epi8('\n'); }
};
#else
// The same with the eight digits of each by multiply and shift in one word.
struct Writer::LowPair {
  uint64_t first;
  uint64_t second;

  LowPair(uint64_t a, uint64_t b)
      : first(eightDigits(static_cast<uint32_t>(a))), second(eightDigits(static_cast<uint32_t>(b))) {}
  void storeFirst(char* p) const {
    store8(p, first);
    p[8] = '\n';
  }
  void storeSecond(char* p) const {
    store8(p, second);
    p[8] = '\n';
  }
};
#endif

void Writer::keep(Kept& kept, uint64_t high) {
  kept.base = high * k8;
  kept.length = digitCount(high);
  kept.digits = (eightDigits(static_cast<uint32_t>(high)) >> (8 * (8 - kept.length))) +
                0x3030303030303030u;
}

// One line of the fast twin: the sign, then the kept digits and the last eight when the
// magnitude lies in the kept range, after keeping its own when it is in 10^8..10^16-1;
// other magnitudes whole. Writes at most kLineRoom bytes.
template <bool kSigns>
char* Writer::fastLine(char* p, int64_t x, Kept& kept) {
  auto u = static_cast<uint64_t>(x);
  if (kSigns && x < 0) {
    *p++ = '-';
    u = 0 - u;
  }
  if (u - kept.base >= k8) {
    if (u < k8 || u >= k16) {
      p = formatUnsigned(p, u);
      *p = '\n';
      return p + 1;
    }
    keep(kept, u / k8);
  }
  std::memcpy(p, &kept.digits, 8);
  p += kept.length;
  store8(p, eightDigits(static_cast<uint32_t>(u - kept.base)));
  p[8] = '\n';
  return p + 9;
}

// Lines two at a time while both magnitudes lie in the kept range: then no division, and
// the only branch is that test. A pair that leaves the range goes one line at a time until
// one is kept again. Each store lands at or after the end of the line before it, so slack
// written past a line's end is overwritten by the next; a line takes at most 1 + 8 + 16
// bytes of room, within kLineRoom. kSigns: some value of the batch is negative.
template <bool kSigns>
char* Writer::fastLines(char* p, const int64_t* v, size_t n, Kept& keptOut) {
  Kept kept = keptOut;
  size_t k = 0;
  while (n - k >= 2) {
    auto u0 = static_cast<uint64_t>(v[k]);
    auto u1 = static_cast<uint64_t>(v[k + 1]);
    bool negative0 = false;
    bool negative1 = false;
    if constexpr (kSigns) {
      negative0 = v[k] < 0;
      negative1 = v[k + 1] < 0;
      u0 = negative0 ? 0 - u0 : u0;
      u1 = negative1 ? 0 - u1 : u1;
    }
    const uint64_t low0 = u0 - kept.base;
    const uint64_t low1 = u1 - kept.base;
    if (low0 >= k8 || low1 >= k8) {
      p = fastLine<kSigns>(p, v[k], kept);
      ++k;
      continue;
    }
    const LowPair lows(low0, low1);
    if constexpr (kSigns) {
      *p = '-';
      p += negative0;
    }
    std::memcpy(p, &kept.digits, 8);
    p += kept.length;
    lows.storeFirst(p);
    p += 9;
    if constexpr (kSigns) {
      *p = '-';
      p += negative1;
    }
    std::memcpy(p, &kept.digits, 8);
    p += kept.length;
    lows.storeSecond(p);
    p += 9;
    k += 2;
  }
  if (k < n) p = fastLine<kSigns>(p, v[k], kept);
  keptOut = kept;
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
