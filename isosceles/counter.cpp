#include "isosceles/counter.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace isosceles {

int32_t n = 0;
uint64_t a[kCapacity / 64] = {};
int32_t sum = 0;
int32_t sum0 = 0;
int32_t sum1 = 0;
int32_t eq = 0;
int64_t curAns = 0;

namespace {

// Derived from n alone at load, so that change needs no division.
namespace derived {
int32_t K = 0;      // 3 * ((n - 1) / 2): the pairs an apex loses per W corner
int32_t half = 0;   // n / 2
int32_t third = 0;  // n / 3
bool even = false;
bool byThree = false;  // n is a multiple of 3
}  // namespace derived

using namespace derived;

int32_t colour(int32_t i) {
  return static_cast<int32_t>(a[static_cast<uint32_t>(i) >> 6] >> (i & 63) & 1);
}
int32_t wrap(int32_t i) { return i >= n ? i - n : i; }  // for 0 <= i < 2n

// Bits 0, 2, 4, ... of a word: as 64 is even, vertex 64w + j has the parity of j.
constexpr uint64_t kEvenBits = 0x5555555555555555u;

int32_t bitCount(uint64_t x) { return static_cast<int32_t>(std::popcount(x)); }

// The low `count` bits (count >= 0), all of them from 64 on.
uint64_t lowBits(int32_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

// The 64 colour bits from vertex `at` on, across two words. Bits past n may be anything
// (words past the colouring keep an earlier load's), so callers mask what they use.
uint64_t bitsFrom(int32_t at) {
  const auto w = static_cast<uint32_t>(at) >> 6;
  const int shift = at & 63;
  uint64_t bits = a[w] >> shift;
  if (shift != 0 && w + 1 < kCapacity / 64) bits |= a[w + 1] << (64 - shift);
  return bits;
}

// The W vertices i < n/2 whose opposite vertex i + n/2 is W too, for even n: each word of the
// first half against the 64 bits half places on, its bits from n/2 on masked off (their
// opposites would be past n).
int32_t oppositePairs() {
  int32_t pairs = 0;
  for (int32_t first = 0; first < half; first += 64) {
    pairs += bitCount(a[first / 64] & lowBits(half - first) & bitsFrom(first + half));
  }
  return pairs;
}

// The W bits of c[0..count-1] (count <= 64), c[j] as bit j.
uint64_t whiteBits(const char* c, int32_t count) {
  uint64_t word = 0;
  for (int32_t j = 0; j < count; ++j) word |= uint64_t{c[j] == 'W'} << j;
  return word;
}

// The i < n/3 whose triangle i, i + n/3, i + 2n/3 is one colour, for n a multiple of 3: the
// colours compared 64 vertices at a time, bits from n/3 on masked off.
int32_t equilateral() {
  int32_t count = 0;
  for (int32_t first = 0; first < third; first += 64) {
    const uint64_t x = bitsFrom(first);
    const uint64_t same = ~(x ^ bitsFrom(first + third)) & ~(x ^ bitsFrom(first + 2 * third));
    count += bitCount(same & lowBits(third - first));
  }
  return count;
}

}  // namespace

// T = n L - K sum + sum_i a[i] (sum - a[i] - opp(i)), and the last sum is over the W vertices:
// sum (sum - 1) less the W vertices whose opposite is W, twice the opposite W pairs.
// The interface takes the colouring by value; the load only reads it.
// cppcheck-suppress passedByValue
int64_t fastsolve(std::string s) {
  assert(s.size() <= static_cast<size_t>(kCapacity));
  n = static_cast<int32_t>(s.size());
  even = n % 2 == 0;
  byThree = n % 3 == 0;
  half = n / 2;
  third = n / 3;
  const int32_t L = (n - 1) / 2;
  K = (n - 1) - (even ? 1 : 0) + L;

  // Locals, not the members, in the loops: the string's bytes may alias any member.
  const char* c = s.data();
  int32_t w0 = 0;  // W vertices at even positions
  int32_t w1 = 0;
  for (int32_t w = 0; w < (n + 63) / 64; ++w) {
    const int32_t first = 64 * w;
    const int32_t count = n - first < 64 ? n - first : 64;
    const uint64_t word = whiteBits(c + first, count);
    a[w] = word;
    w0 += bitCount(word & kEvenBits);
    w1 += bitCount(word & ~kEvenBits);
  }
  sum = w0 + w1;
  sum0 = w0;
  sum1 = w1;
  const int32_t opposite = even ? 2 * oppositePairs() : 0;
  const int64_t T = int64_t{n} * L - int64_t{K} * sum + int64_t{sum} * (sum - 1) - opposite;
  const int64_t B =
      even ? int64_t{sum0} * (sum0 - 1) + int64_t{sum1} * (sum1 - 1) : int64_t{sum} * (sum - 1) / 2;

  eq = byThree ? equilateral() : 0;
  curAns = T + B;
  return curAns;
}

namespace {

// The members a flip moves, apart from the bits, held in registers for a batch of flips.
struct Sums {
  int32_t sum;
  int32_t sum0;
  int32_t sum1;
  int32_t eq;
  int64_t curAns;
};

Sums current() { return {sum, sum0, sum1, eq, curAns}; }

void save(const Sums& t) {
  sum = t.sum;
  sum0 = t.sum0;
  sum1 = t.sum1;
  eq = t.eq;
  curAns = t.curAns;
}

// A batch of flips goes in two passes over chunks of it. The first flips the bits in order and
// records, for each flip, the bits its change of the count depends on; the second turns the
// records into the sums and the answers. Only the first touches the bit array (its loads are
// independent of one another), and the second is arithmetic on a short array.
constexpr size_t kChunk = 1024;

// A record: bit 0 the old colour b of vertex i, bit 1 the old colour of its opposite (even n),
// bit 2 the parity of i, and bits 3 and up how many of the two other corners of its
// equilateral triangle are W (n a multiple of 3). All are read before i flips; none of them
// is i itself.
template <bool kEven, bool kByThree>
void gather(const int32_t* v, size_t count, uint32_t* records) {
  for (size_t k = 0; k < count; ++k) {
    const int32_t i = v[k];
    auto record = static_cast<uint32_t>(colour(i) | (i & 1) << 2);
    if constexpr (kEven) record |= static_cast<uint32_t>(colour(wrap(i + derived::half))) << 1;
    if constexpr (kByThree) {
      const int32_t j = wrap(i + derived::third);
      record |= static_cast<uint32_t>(colour(j) + colour(wrap(j + derived::third))) << 3;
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
// corners, and eq moves by d times that.
template <bool kEven, bool kByThree>
void settle(const uint32_t* records, size_t count, int64_t* answers, Sums& t) {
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
}

template <bool kEven, bool kByThree>
void flipAll(const int32_t* v, size_t count, int64_t* answers) {
  Sums t = current();
  uint32_t records[kChunk];
  for (size_t k = 0; k < count; k += kChunk) {
    const size_t part = count - k < kChunk ? count - k : kChunk;
    gather<kEven, kByThree>(v + k, part, records);
    settle<kEven, kByThree>(records, part, answers + k, t);
  }
  save(t);
}

// One flip, as change makes it: the two passes on one record, without the batch's chunking.
template <bool kEven, bool kByThree>
void flipOne(int32_t i) {
  uint32_t record;
  gather<kEven, kByThree>(&i, 1, &record);
  Sums t = current();
  int64_t unused;
  settle<kEven, kByThree>(&record, 1, &unused, t);
  save(t);
}

}  // namespace

[[maybe_unused]] static bool isVertex(int32_t i) { return 0 <= i && i < n; }

void change(int32_t i) {
  assert(isVertex(i));
  if (even) {
    byThree ? flipOne<true, true>(i) : flipOne<true, false>(i);
  } else {
    byThree ? flipOne<false, true>(i) : flipOne<false, false>(i);
  }
}

void changeAll(const int32_t* v, size_t count, int64_t* answers) {
  assert(std::all_of(v, v + count, isVertex));
  if (even) {
    byThree ? flipAll<true, true>(v, count, answers) : flipAll<true, false>(v, count, answers);
  } else {
    byThree ? flipAll<false, true>(v, count, answers) : flipAll<false, false>(v, count, answers);
  }
}

int64_t slowsolve(const std::string& s) {
  const auto len = static_cast<int64_t>(s.size());
  int64_t count = 0;
  for (int64_t i = 0; i < len; ++i) {
    for (int64_t j = 1; j < (len + 1) / 2; ++j) {
      const char apex = s[static_cast<size_t>(i)];
      if (apex == s[static_cast<size_t>((i + j) % len)] &&
          apex == s[static_cast<size_t>((i - j + len) % len)]) {
        ++count;
      }
    }
  }
  if (len % 3 == 0) {
    const int64_t t = len / 3;
    for (int64_t i = 0; i < t; ++i) {
      const char c = s[static_cast<size_t>(i)];
      if (c == s[static_cast<size_t>(i + t)] && c == s[static_cast<size_t>(i + 2 * t)]) count -= 2;
    }
  }
  return count;
}

}  // namespace isosceles
