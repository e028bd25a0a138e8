// What the forms of the counter's changeAll share (isosceles/counter.cpp, and the AVX-512
// form's own file, isosceles/counter_avx512.cpp): the values derived from n at load, the sums
// a batch of flips holds in registers, the portable forms of the two passes a batch goes in
// (O(1) a flip, no division) and the loop that takes a batch through them a segment at a
// time. Internal to the counter; the callers keep the preconditions of isosceles/counter.h.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "isosceles/counter.h"

namespace isosceles {

// Derived from n alone at load, so that change needs no division.
namespace derived {
extern int32_t K;      // 3 * ((n - 1) / 2): the pairs an apex loses per W corner
extern int32_t half;   // n / 2
extern int32_t third;  // n / 3
extern bool even;
extern bool byThree;  // n is a multiple of 3
}  // namespace derived

// Of internal linkage, as each file's own: the tests' emulated build of the AVX-512 form links
// beside the one the table holds.
namespace {

inline int32_t colour(int32_t i) {
  return static_cast<int32_t>(a[static_cast<uint32_t>(i) >> 6] >> (i & 63) & 1);
}
inline int32_t wrap(int32_t i) { return i >= n ? i - n : i; }  // for 0 <= i < 2n

// The members a flip moves, apart from the bits, held in registers for a batch of flips.
struct Sums {
  int32_t sum;
  int32_t sum0;
  int32_t sum1;
  int32_t eq;
  int64_t curAns;
};

inline Sums current() { return {sum, sum0, sum1, eq, curAns}; }

inline void save(const Sums& t) {
  sum = t.sum;
  sum0 = t.sum0;
  sum1 = t.sum1;
  eq = t.eq;
  curAns = t.curAns;
}

// A batch of flips goes in two passes over segments of it, kSegment flips at most. The first,
// `recordFlips`, flips the bits in order and records, for each flip, the bits its change of the
// count depends on; the second, `settle`, turns the records into the sums and the answers.
// Only the first touches the bit array (its loads are independent of one another), and the
// second is arithmetic on a short array.
constexpr size_t kSegment = 1024;

// A record: bit 0 the old colour b of vertex i, bit 1 the old colour of its opposite (even n),
// bit 2 the parity of i, and bits 3 and up how many of the two other corners of its
// equilateral triangle are W (n a multiple of 3). All are read before i flips; none of them
// is i itself.
template <bool kEven, bool kByThree>
void recordFlips(const int32_t* v, size_t count, uint32_t* records) {
  // Locals, not the members, in the loop: the stores of the records may alias any member.
  const int32_t half = derived::half;
  const int32_t third = derived::third;
  for (size_t k = 0; k < count; ++k) {
    const int32_t i = v[k];
    auto record = static_cast<uint32_t>(colour(i) | (i & 1) << 2);
    if constexpr (kEven) record |= static_cast<uint32_t>(colour(wrap(i + half))) << 1;
    if constexpr (kByThree) {
      const int32_t j = wrap(i + third);
      record |= static_cast<uint32_t>(colour(j) + colour(wrap(j + third))) << 3;
    }
    a[i >> 6] ^= uint64_t{1} << (i & 63);
    records[k] = record;
  }
}

// The change of the count by a flip with old bit b, d = 1 - 2b the change of sum, from the
// sums before it. It is
//   d * (2 * (sum - b - opp) - K) + [even] d * (2 * side + d - 1) + [odd] d * (2 * sum + d - 1) / 2
// (the base pairs s(s - 1) of the side of i, or s(s - 1) / 2 of all, as s moves by d); as
// d * d = 1, d * b = -b and 1 - d = 2b, that is d * (2 * (sum + side - opp) - K - 2) + 2 for
// even n and d * (3 * sum - K) + 3b for odd n. Every term stays below 2^23, so it is formed in
// 32 bits.
template <bool kEven>
int32_t countChange(int32_t b, int32_t d, int32_t opp, int32_t sum, int32_t side) {
  if constexpr (kEven) return d * (2 * (sum + side - opp) - derived::K - 2) + 2;
  return d * (3 * sum - derived::K) + 3 * b;
}

// The second pass: one record at a time, branch-free on its bits (under
// random queries a branch on them is a coin toss). The triangle of i was one colour (the
// others both b) or becomes one (both 1 - b): others - 1 is -1, 0 or 1 for 0, 1 or 2 W
// corners, and eq moves by d times that. The sums are a local copy, which the stores of the
// answers cannot alias, so that they stay in registers where the loop is not inlined.
template <bool kEven, bool kByThree>
void settle(const uint32_t* records, size_t count, int64_t* answers, Sums& sums) {
  Sums t = sums;
  for (size_t k = 0; k < count; ++k) {
    const auto r = static_cast<int32_t>(records[k]);
    const int32_t b = r & 1;
    const int32_t d = 1 - 2 * b;
    const int32_t odd = r >> 2 & 1;
    const int32_t side = odd != 0 ? t.sum1 : t.sum0;
    t.curAns += countChange<kEven>(b, d, r >> 1 & 1, t.sum, side);
    t.sum += d;
    // Kept for odd n too, as a load counts them there too.
    t.sum1 += d & -odd;
    t.sum0 += d & (odd - 1);
    if constexpr (kByThree) t.eq += d * ((r >> 3) - 1);
    answers[k] = t.curAns - int64_t{2 * t.eq};
  }
  sums = t;
}

// A form of each pass, for one parity and divisibility of n.
using RecordFlips = void (*)(const int32_t* v, size_t count, uint32_t* records);
using Settle = void (*)(const uint32_t* records, size_t count, int64_t* answers, Sums& t);

template <RecordFlips kRecord, Settle kSettle>
void flipAll(const int32_t* v, size_t count, int64_t* answers) {
  Sums t = current();
  uint32_t records[kSegment];
  for (size_t k = 0; k < count; k += kSegment) {
    const size_t part = count - k < kSegment ? count - k : kSegment;
    kRecord(v + k, part, records);
    kSettle(records, part, answers + k, t);
  }
  save(t);
}

[[maybe_unused]] inline bool isVertex(int32_t i) { return 0 <= i && i < n; }

// changeAll with one form's passes for each n: odd, odd and a multiple of 3, even, and a
// multiple of 6, the first passes first.
template <RecordFlips kOddRecord, RecordFlips kOddByThreeRecord, RecordFlips kEvenRecord,
          RecordFlips kEvenByThreeRecord, Settle kOdd, Settle kOddByThree, Settle kEven,
          Settle kEvenByThree>
void changeAllWith(const int32_t* v, size_t count, int64_t* answers) {
  assert(std::all_of(v, v + count, isVertex));
  if (derived::even) {
    derived::byThree ? flipAll<kEvenByThreeRecord, kEvenByThree>(v, count, answers)
                     : flipAll<kEvenRecord, kEven>(v, count, answers);
  } else {
    derived::byThree ? flipAll<kOddByThreeRecord, kOddByThree>(v, count, answers)
                     : flipAll<kOddRecord, kOdd>(v, count, answers);
  }
}

}  // namespace

#ifdef IO_HAS_AVX512
// The AVX-512 form's features beyond the instruction set's own: the conflict masks (CD) and
// the counts of set bits in each lane (VPOPCNTDQ).
#define ISOSCELES_AVX512_FEATURES(f) f("avx512cd") f("avx512vpopcntdq")
#endif

}  // namespace isosceles
