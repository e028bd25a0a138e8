#include "isosceles/counter.h"

#include <bit>

namespace isosceles {

int32_t n = 0;
uint64_t a[kCapacity / 64] = {};
int32_t sum = 0;
int32_t sum0 = 0;
int32_t sum1 = 0;
int32_t eq = 0;
int64_t curAns = 0;

namespace derived {
int32_t K = 0;
int32_t half = 0;
int32_t third = 0;
bool even = false;
bool byThree = false;
}  // namespace derived

namespace {

using namespace derived;

// Bits 0, 2, 4, ... of a word: as 64 is even, vertex 64w + j has the parity of j.
constexpr uint64_t kEvenBits = 0x5555555555555555u;

int32_t bitCount(uint64_t x) { return static_cast<int32_t>(std::popcount(x)); }

// The W vertices i < n/2 whose opposite vertex i + n/2 is W too, for even n.
int32_t oppositePairs() {
  int32_t pairs = 0;
  for (int32_t i = 0; i < half; ++i) pairs += colour(i) & colour(i + half);
  return pairs;
}

}  // namespace

// T = n L - K sum + sum_i a[i] (sum - a[i] - opp(i)), and the last sum is over the W vertices:
// sum (sum - 1) less the W vertices whose opposite is W, twice the opposite W pairs.
int64_t fastsolve(std::string s) {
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
    uint64_t word = 0;
    for (int32_t j = 0; j < count; ++j) word |= uint64_t{c[first + j] == 'W'} << j;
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

  int32_t triangles = 0;
  if (byThree && n > 2) {
    for (int32_t i = 0; i < third; ++i) {
      triangles += static_cast<int32_t>(c[i] == c[i + third]) & (c[i] == c[i + 2 * third]);
    }
  }
  eq = triangles;
  curAns = T + B;
  return curAns;
}

namespace {

// The members a flip moves, apart from the bits.
struct Sums {
  int32_t sum;
  int32_t sum0;
  int32_t sum1;
  int32_t eq;
  int64_t curAns;
};

// One flip of vertex i, for an n that is even or not and a multiple of 3 or not. With
// b the old bit and d = 1 - 2b the change of sum, the count moves by
//   d * (2 * (sum - b - opp) - K) + [even] d * (2 * side + d - 1) + [odd] d * (2 * sum + d - 1) / 2
// (the base pairs s(s - 1) of the side of i, or s(s - 1) / 2 of all, as s moves by d), and as
// d * d = 1 and 1 - d = 2b the last two are 2d * side + 2b and d * sum + b. Every term stays
// below 2^23, so the sum is formed in 32 bits. Branch-free on the vertex (the parity and the
// equilateral test are arithmetic), because under random queries any branch on it is a coin
// toss.
template <bool kEven, bool kByThree>
inline void flip(int32_t i, Sums& t) {
  const int32_t b = colour(i);
  const int32_t d = 1 - 2 * b;
  const int32_t odd = i & 1;
  int32_t delta;
  if constexpr (kEven) {
    const int32_t opp = colour(wrap(i + derived::half));
    const int32_t side = odd != 0 ? t.sum1 : t.sum0;
    delta = d * (2 * (t.sum - b - opp + side) - derived::K) + 2 * b;
  } else {
    delta = d * (3 * t.sum - 2 * b - derived::K) + b;
  }
  t.sum += d;
  // Masks, not a branch on the parity; kept for odd n too, as a load counts them there too.
  t.sum1 += d & -odd;
  t.sum0 += d & (odd - 1);
  t.curAns += delta;
  a[i >> 6] ^= uint64_t{1} << (i & 63);
  if constexpr (kByThree) {
    // The triangle of i was one colour (the others both b) or becomes one (both 1 - b):
    // others - 1 is -1, 0 or 1 for 0, 1 or 2 W corners among the two others.
    const int32_t j = wrap(i + derived::third);
    const int32_t others = colour(j) + colour(wrap(j + derived::third));
    t.eq += d * (others - 1);
  }
}

template <bool kEven, bool kByThree>
void flipAll(const int32_t* v, size_t count, int64_t* answers) {
  Sums t{sum, sum0, sum1, eq, curAns};
  for (size_t k = 0; k < count; ++k) {
    flip<kEven, kByThree>(v[k], t);
    answers[k] = t.curAns - int64_t{2 * t.eq};
  }
  sum = t.sum;
  sum0 = t.sum0;
  sum1 = t.sum1;
  eq = t.eq;
  curAns = t.curAns;
}

void flipAny(const int32_t* v, size_t count, int64_t* answers) {
  if (even) {
    byThree ? flipAll<true, true>(v, count, answers) : flipAll<true, false>(v, count, answers);
  } else {
    byThree ? flipAll<false, true>(v, count, answers) : flipAll<false, false>(v, count, answers);
  }
}

}  // namespace

void change(int32_t i) {
  int64_t unused;
  flipAny(&i, 1, &unused);
}

void changeAll(const int32_t* v, size_t count, int64_t* answers) { flipAny(v, count, answers); }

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
