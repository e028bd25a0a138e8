// Monochromatic isosceles triangles of a two-coloured regular n-gon ('W' and 'B').
// fastsolve loads a colouring in O(n); change flips one vertex in O(1) with no division;
// slowsolve is the direct O(n^2) count. The state is process-wide, the colouring a
// fixed-capacity bit array: callers keep n <= kCapacity and call change only with n >= 1 and 0 <= i
// < n.
#pragma once

#include <cstdint>
#include <string>

namespace isosceles {

inline constexpr int32_t kCapacity = int32_t{1} << 20;

extern int32_t n;
// The colour bits, 1 for 'W' and 0 otherwise, packed 64 to a word: vertex i is bit i % 64 of
// a[i / 64]. Packed, the whole colouring (128 KiB at capacity) stays in cache under random
// queries, which halves the time per query against one 32-bit entry per vertex.
extern uint64_t a[kCapacity / 64];
extern int32_t sum;     // W vertices
extern int32_t sum0;    // W vertices at even positions
extern int32_t sum1;    // W vertices at odd positions
extern int32_t eq;      // monochromatic equilateral triangles
extern int64_t curAns;  // the count + 2 * eq

// Derived from n alone at load, so that change needs no division.
namespace derived {
extern int32_t K;      // 3 * ((n - 1) / 2): the pairs an apex loses per W corner
extern int32_t half;   // n / 2
extern int32_t third;  // n / 3
extern bool even;
extern bool byThree;  // n is a multiple of 3
}  // namespace derived

int64_t fastsolve(std::string s);
inline int64_t answer() { return curAns - int64_t{2 * eq}; }
inline int32_t colour(int32_t i) {
  return static_cast<int32_t>(a[static_cast<uint32_t>(i) >> 6] >> (i & 63) & 1);
}
inline int32_t wrap(int32_t i) { return i >= n ? i - n : i; }  // for 0 <= i < 2n

// Inline, as it runs once per query: branch-free on the vertex (the parity and the
// equilateral test are arithmetic), because under random queries any branch on it is a
// coin toss.
inline void change(int32_t i) {
  using namespace derived;
  const int32_t b = colour(i);
  const int32_t d = 1 - 2 * b;  // +1 when i turns W, -1 when it turns B
  const int32_t opp = even ? colour(wrap(i + half)) : 0;
  int64_t r = curAns - int64_t{K * d} + int64_t{2 * (sum - b - opp) * d};
  // The base pairs: s(s - 1) grows by d(2s + d - 1) when s moves by d.
  const int32_t odd = i & 1;
  const int32_t side = odd != 0 ? sum1 : sum0;
  if (even) {
    r += int64_t{d} * (2 * side + d - 1);
  } else {
    r += int64_t{d} * (2 * sum + d - 1) / 2;
  }
  sum += d;
  sum1 += d & -odd;  // masks, not a branch on the parity
  sum0 += d & (odd - 1);
  curAns = r;
  a[i >> 6] ^= uint64_t{1} << (i & 63);
  if (byThree) {
    // i's equilateral triangle was one colour (b) or becomes one (1 - b).
    const int32_t j = wrap(i + third);
    const int32_t others = colour(j) + colour(wrap(j + third));
    eq += static_cast<int32_t>(others == 2 * (1 - b)) - static_cast<int32_t>(others == 2 * b);
  }
}

int64_t slowsolve(const std::string& s);

}  // namespace isosceles
