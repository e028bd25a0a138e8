// The AVX2 kernel of the bulk path: 64 bytes a window as two halves of 32, each number's last 16
// bytes loaded into a lane of its own with the bytes before it cleared, then converted eight at
// a time: O(1) per number with no branch per number, and no pdep/pext (slow on some
// processors). Windows are taken a chunk at a time, when nothing in the chunk stops the read; at
// the first that has something, the portable kernel takes over from the last number taken, so
// every stop is its own. Runs only where the processor has AVX2, BMI1, BMI2 and POPCNT; reads
// nothing outside the block.
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_AVX2
#include <immintrin.h>

#include <array>
#include <bit>
#include <cassert>

namespace io::bulk {
namespace {

// Numbers gathered before they are converted: a sequence of windows, then their numbers.
constexpr unsigned kChunk = 256;

// The farthest a number's end lies from the end before it that a lane is given: from just
// after the window before (ends there or further back count as that far) to the window's end.
constexpr unsigned kFarthest = 64 + 65;

// 16 bytes from kKeep + d keep the low five bits of the last d - 1 (at most 16) of 16 and
// clear the others: a digit then holds 16 + its value, whitespace less than 16.
constexpr std::array<unsigned char, 17 + kFarthest> keepTable() {
  std::array<unsigned char, 17 + kFarthest> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = i < 17 ? 0 : 0x1f;
  return t;
}
alignas(16) constexpr std::array<unsigned char, 17 + kFarthest> kKeep = keepTable();

// Bits up to the highest set (the place after it).
inline unsigned widthOf(uint64_t x) { return static_cast<unsigned>(std::bit_width(x)); }

// The next number of a window into `lane`: the 16 bytes that end before the lowest of `ends`
// (the whitespace after it), with those up to `before` (the end before it: whitespace, then
// only the number's own digits follow) cleared. Once the window's numbers are gathered, the
// lanes the next calls fill are never read: the next window's numbers or the chunk's last
// number take their place.
IO_KERNEL_AVX2_TARGET inline __attribute__((always_inline)) void gather(const char* p,
                                                                        uint64_t& ends,
                                                                        int64_t& before,
                                                                        unsigned char* lane) {
  const auto e = static_cast<int64_t>(_tzcnt_u64(ends));
  const int64_t d = e - before;
  assert(d >= 0 && d <= kFarthest);
  before = e;
  ends = _blsr_u64(ends);
  const __m128i last16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + e - 16));
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep.data() + d));
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), _mm_and_si128(last16, keep));
}

// The digits of four lanes (numbers 0..3) as eights: 32-bit words in the order high 0, low 0,
// high 2, low 2, high 1, low 1, high 3, low 3; `seen` gathers the lanes' bytes. Each lane
// holds a number's last sixteen digits in order, each 16 + its value, whitespace (less than 16)
// before them; less 16, saturated, every byte is a digit's value or 0. The byte and word
// multiply-adds then give pairs (at most 99) and fours (9999) in place; packed into words, the
// two registers' fours give eights (99999999) in one more.
IO_KERNEL_AVX2_TARGET inline __attribute__((always_inline)) __m256i fourEights(
    const unsigned char* lanes, __m256i& seen) {
  const __m256i sixteen = _mm256_set1_epi8(16);
  const __m256i tens = _mm256_set1_epi16(0x010a);          // bytes 10, 1
  const __m256i hundreds = _mm256_set1_epi32(0x00010064);  // words 100, 1
  const __m256i tenThousands = _mm256_set1_epi32(0x00012710);
  const __m256i front = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
  const __m256i rear = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes + 32));
  seen = _mm256_or_si256(seen, _mm256_or_si256(front, rear));
  const __m256i fourFront =
      _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_subs_epu8(front, sixteen), tens), hundreds);
  const __m256i fourRear =
      _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_subs_epu8(rear, sixteen), tens), hundreds);
  return _mm256_madd_epi16(_mm256_packus_epi32(fourFront, fourRear), tenThousands);
}

// Eight numbers from their lanes: their values, in order, in 32 bits (`seen` as fourEights);
// `bad` gathers a lane of all ones for each out of lo..hi. A value in range (below 2^31) has a
// high eight of at most 21, and then high times 10^8 plus low is below 2^32, exact in 32 bits:
// the unsigned compares of that sum to lo and hi, with the high eight's, decide.
IO_KERNEL_AVX2_TARGET inline __attribute__((always_inline)) __m256i eightValues(
    const unsigned char* lanes, __m256i lo, __m256i hi, __m256i& bad, __m256i& seen) {
  const __m256 front = _mm256_castsi256_ps(fourEights(lanes, seen));
  const __m256 rear = _mm256_castsi256_ps(fourEights(lanes + 64, seen));
  // Numbers 0, 2, 4, 6, 1, 3, 5, 7.
  const __m256i high = _mm256_castps_si256(_mm256_shuffle_ps(front, rear, 0x88));
  const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(front, rear, 0xdd));
  const __m256i value =
      _mm256_add_epi32(_mm256_mullo_epi32(high, _mm256_set1_epi32(100000000)), low);
  const __m256i inRange = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(value, lo), value),
                                           _mm256_cmpeq_epi32(_mm256_min_epu32(value, hi), value));
  bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(high, _mm256_set1_epi32(21)));
  bad = _mm256_or_si256(bad, _mm256_andnot_si256(inRange, _mm256_set1_epi32(-1)));
  return _mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Bit i: byte i of the 64 at p is '\n'.
IO_KERNEL_AVX2_TARGET inline __attribute__((always_inline)) uint64_t newlines(const char* p) {
  const __m256i nl = _mm256_set1_epi8('\n');
  const auto front = static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), nl)));
  const auto rear = static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), nl)));
  return uint64_t{rear} << 32 | front;
}

// The '\n' in the windows of 64 bytes from `from` up to `to`, and the last of them (at or after
// `from`; nullptr for none). The counts add up in bytes, 2 a window at most, and are summed every
// 127 windows.
struct Lines {
  int64_t count;
  const char* last;
};
IO_KERNEL_AVX2_TARGET inline __attribute__((always_inline)) Lines linesBetween(const char* from,
                                                                               const char* to) {
  const __m256i nl = _mm256_set1_epi8('\n');
  __m256i total = _mm256_setzero_si256();
  for (const char* q = from; q < to;) {
    __m256i bytes = _mm256_setzero_si256();
    for (const char* const stop = q + 127 * 64 < to ? q + 127 * 64 : to; q < stop; q += 64) {
      const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const __m256i rear = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
      bytes = _mm256_sub_epi8(
          bytes, _mm256_add_epi8(_mm256_cmpeq_epi8(front, nl), _mm256_cmpeq_epi8(rear, nl)));
    }
    total = _mm256_add_epi64(total, _mm256_sad_epu8(bytes, _mm256_setzero_si256()));
  }
  const __m128i half =
      _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
  const int64_t count = _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1);
  for (const char* q = to; q > from;) {
    q -= 64;
    const uint64_t at = newlines(q);
    if (at != 0) return {count, q + widthOf(at) - 1};
  }
  return {count, nullptr};
}

// Where the windows stand: the next window, whether the window before ends in a digit, the end
// before the next window's first (less 64 than its place in the window before, -65 for none
// there), and the last window with a number end, with its ends (the highest is the whitespace
// after its last number).
struct Windows {
  const char* p;
  uint64_t carry;
  int64_t before;
  const char* lastWindow;
  uint64_t lastEnds;
};

// One window at s.p: its numbers (up to `room` when `limited`, else all, at most 32) into the
// lanes from `lane` on. Returns how many, or -1, with nothing changed, when the window has a
// byte that is neither digit nor whitespace. `first` lanes are filled whatever the count (the
// rest four at a time): as many as the input's windows mostly have, so that the count seldom
// decides a branch.
template <unsigned first, bool limited>
IO_KERNEL_AVX2_TARGET inline __attribute__((always_inline)) int window(Windows& s, size_t room,
                                                                       unsigned char* lane) {
  // ' ' at 0 and \t..\r at 9..13: the only bytes that a 16-entry table indexed by their low
  // four bits gives back as themselves (bytes with the high bit set give 0).
  const __m256i spaces =
      _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0, ' ', 0, 0,
                       0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0);
  // A byte b is a digit when b + (128 - '0'), wrapping, is below -128 + 10 as a signed byte.
  const __m256i toDigits = _mm256_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m256i digitsEnd = _mm256_set1_epi8(static_cast<char>(0x80 + 10));
  const char* const p = s.p;
  const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i rear = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i digitFront = _mm256_cmpgt_epi8(digitsEnd, _mm256_add_epi8(front, toDigits));
  const __m256i digitRear = _mm256_cmpgt_epi8(digitsEnd, _mm256_add_epi8(rear, toDigits));
  const __m256i plain = _mm256_and_si256(
      _mm256_or_si256(digitFront, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(spaces, front), front)),
      _mm256_or_si256(digitRear, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(spaces, rear), rear)));
  if (_mm256_movemask_epi8(plain) != -1) return -1;
  // Every byte is a digit or whitespace.
  const uint64_t digit = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(digitRear))} << 32 |
                         static_cast<uint32_t>(_mm256_movemask_epi8(digitFront));
  uint64_t ends = ~digit & (digit << 1 | s.carry);
  auto n = static_cast<unsigned>(std::popcount(ends));
  if (limited && n > room) {  // only the first `room`
    n = static_cast<unsigned>(room);
    uint64_t kept = 0;
    for (unsigned k = 0; k < n; ++k) {
      kept |= _blsi_u64(ends);
      ends = _blsr_u64(ends);
    }
    ends = kept;
  }
  s.lastWindow = ends != 0 ? p : s.lastWindow;
  s.lastEnds = ends != 0 ? ends : s.lastEnds;
  s.carry = digit >> 63;
  int64_t before = s.before;
  s.before = ends != 0 ? static_cast<int64_t>(widthOf(ends)) - 65 : -65;
  for (unsigned k = 0; k < first; ++k) gather(p, ends, before, lane + 16 * k);
  for (unsigned k = first; k < n; k += 4) {
    for (unsigned j = 0; j < 4; ++j) gather(p, ends, before, lane + 16 * (k + j));
  }
  s.p = p + 64;
  return static_cast<int>(n);
}

// Windows from s.p on while a whole window lies before `stop` and the lanes from `lane` on hold
// a window's 32 before `laneEnd`; `lane` then stands after the numbers gathered. False when a
// window had a byte that is neither digit nor whitespace.
template <unsigned first>
IO_KERNEL_AVX2_TARGET inline __attribute__((always_inline)) bool windows(
    Windows& s, const char* stop, unsigned char*& lane, const unsigned char* laneEnd) {
  while (s.p < stop && laneEnd - lane >= 32 * 16) {
    const int n = window<first, false>(s, 32, lane);
    if (n < 0) return false;
    lane += 16 * n;
  }
  return true;
}

}  // namespace

namespace avx2 {
namespace {

// readAvx2 after leadIn, which leaves c.p 16 bytes or more into the block, so that a number's
// 16-byte load, which ends at its last digit, starts in the block.
//
// Windows of 64 bytes from c.p on, while a whole window lies in the block and values are left
// to read. A number ends at whitespace after a digit (the digit before the window counts: the last
// of the window before, none at the first window, which starts after a token). A stretch of digits
// that reaches the window's end is read where it ends, in the next window. A number's lane holds
// the 16 bytes that end at its last digit, with those up to the end before it cleared (the
// whitespace after the number before; one before the window before counts as just before that
// window, as no lane reaches so far back): what is left is whitespace, then its own digits.
//
// A window that has a byte neither digit nor whitespace ends the windows; in the others every
// number is a stretch of digits with whitespace on both sides inside the block. The chunk's
// numbers are converted together and taken when none is out of range or has a digit in its
// lane's first six bytes (more than ten digits): all plain tokens. Only the window of the last
// number taken is tracked; its line ends and the lines before it are counted once, when
// leaving. The portable kernel then goes on from just after that number, where it would itself
// stand (having skipped nothing), and takes every token up to its stop, max, or the block's
// end, so the result is the portable kernel's. The values of a chunk not taken stay in `out`
// past the count, where the portable kernel writes its own.
IO_KERNEL_AVX2_TARGET size_t readWindows(Cursor& c, int32_t* out, size_t max, uint32_t lo,
                                         uint32_t hi) {
  assert(c.p - c.begin >= 16);
  int32_t* o = out;  // the numbers taken
  int32_t* const outEnd = out + max;

  const char* const begin = c.begin;
  const char* const end = c.end;
  const char* const start = c.p;
  const __m256i lo32 = _mm256_set1_epi32(static_cast<int>(lo));
  const __m256i hi32 = _mm256_set1_epi32(static_cast<int>(hi));

  // The last number taken: its window and the window's number ends.
  const char* lastWindow = nullptr;
  uint64_t lastEnds = 0;
  Windows at{start, 0, 0, nullptr, 0};  // (the byte at c.p ends a token)
  // Whole windows end before windowsEnd.
  const char* const windowsEnd = start + (end - start) / 64 * 64;
  // Lanes a window fills whatever its count: the numbers a window of the chunk before, and one.
  unsigned perWindow = 8;

  alignas(32) unsigned char lanes[(kChunk + 40) * 16];
  for (bool stop = false; !stop;) {
    // The windows of a chunk, each number's digits into its lane.
    const auto room = static_cast<size_t>(outEnd - o);
    const auto most = static_cast<unsigned>(room < kChunk ? room : kChunk);
    unsigned char* lane = lanes;
    const char* const from = at.p;
    at.lastWindow = lastWindow;
    at.lastEnds = lastEnds;
    bool plain = true;
    if (most >= 32) {
      unsigned char* const laneEnd = lanes + 16 * most;
      switch (perWindow) {
        case 6:
          plain = windows<6>(at, windowsEnd, lane, laneEnd);
          break;
        case 7:
          plain = windows<7>(at, windowsEnd, lane, laneEnd);
          break;
        case 8:
          plain = windows<8>(at, windowsEnd, lane, laneEnd);
          break;
        case 9:
          plain = windows<9>(at, windowsEnd, lane, laneEnd);
          break;
        case 10:
        case 11:
          plain = windows<10>(at, windowsEnd, lane, laneEnd);
          break;
        case 12:
        case 13:
          plain = windows<12>(at, windowsEnd, lane, laneEnd);
          break;
        default:
          plain = perWindow < 6 ? windows<6>(at, windowsEnd, lane, laneEnd)
                                : windows<16>(at, windowsEnd, lane, laneEnd);
      }
    }
    auto m = static_cast<unsigned>(lane - lanes) / 16;
    const auto taken = static_cast<unsigned>((at.p - from) / 64);
    if (taken > 0) perWindow = (m + taken / 2) / taken + 1;
    if (!plain || at.p == windowsEnd) {
      stop = true;
    } else if (most < kChunk) {
      // The room ends in this chunk: its last windows, with no more numbers than room.
      stop = true;
      while (m < room && at.p < windowsEnd) {
        const int n = window<8, true>(at, room - m, lanes + 16 * m);
        if (n < 0) break;
        m += static_cast<unsigned>(n);
      }
    }
    if (m == 0) break;

    // The chunk's numbers, taken when all are plain (else the portable kernel reads them). The
    // last eight are made whole with copies of the last number, which change no verdict.
    for (unsigned k = m; k % 8 != 0; ++k) {
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 16 * k),
                      _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 16 * (m - 1))));
    }
    __m256i bad = _mm256_setzero_si256();
    __m256i seen = _mm256_setzero_si256();
    unsigned k = 0;
    for (; k + 8 <= m; k += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + k),
                          eightValues(lanes + 16 * k, lo32, hi32, bad, seen));
    }
    if (k < m) {
      const __m256i real = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(m - k)),
                                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      _mm256_maskstore_epi32(o + k, real, eightValues(lanes + 16 * k, lo32, hi32, bad, seen));
    }
    // A digit in a lane's first six bytes: more than ten digits.
    const __m256i longer = _mm256_and_si256(
        seen, _mm256_setr_epi8(16, 16, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 16, 16, 16,
                               16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    if (!_mm256_testz_si256(bad, bad) || !_mm256_testz_si256(longer, longer)) break;
    o += m;
    lastWindow = at.lastWindow;
    lastEnds = at.lastEnds;
  }

  // From just after the last number taken on, the portable kernel.
  Cursor tail = c;
  if (lastWindow != nullptr) {
    const unsigned lastEnd = widthOf(lastEnds) - 1;
    tail.p = lastWindow + lastEnd;
    const uint64_t newline = _bzhi_u64(newlines(lastWindow), lastEnd);
    const Lines before = linesBetween(start, lastWindow);
    tail.line = c.line + before.count + std::popcount(newline);
    if (newline != 0) {
      tail.lineStart = (lastWindow - begin) + widthOf(newline);
    } else if (before.last != nullptr) {
      tail.lineStart = (before.last - begin) + 1;
    }
  }
  return handOver(c, tail, lastWindow != nullptr, start, out, static_cast<size_t>(o - out), max, lo,
                  hi);
}

}  // namespace
}  // namespace avx2

size_t readAvx2(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return leadIn<avx2::readWindows>(c, out, max, lo, hi, 16);
}

}  // namespace io::bulk
#endif
