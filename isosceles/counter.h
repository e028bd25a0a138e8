// Monochromatic isosceles triangles of a two-coloured regular n-gon ('W' and 'B').
// fastsolve loads a colouring in O(n); change flips one vertex in O(1) with no division;
// slowsolve is the direct O(n^2) count. The state is process-wide, the colours a fixed-capacity
// bit array: callers keep n <= kCapacity and call change only with n >= 1 and 0 <= i < n.
#pragma once

#include <cstdint>
#include <string>

namespace isosceles {

inline constexpr int32_t kCapacity = int32_t{1} << 20;

extern int32_t n;
// Bit i of the array is vertex i's colour, 1 for 'W', 0 otherwise: packed so that the whole
// colouring (128 KiB at capacity) stays in cache under random queries.
extern uint64_t colours[kCapacity / 64];
extern int32_t sum;     // W vertices
extern int32_t sum0;    // W vertices at even positions
extern int32_t sum1;    // W vertices at odd positions
extern int32_t eq;      // monochromatic equilateral triangles
extern int64_t curAns;  // the count + 2 * eq

int64_t fastsolve(std::string s);
void change(int32_t i);
inline int64_t answer() { return curAns - int64_t{2 * eq}; }
inline int32_t colour(int32_t i) {
  return static_cast<int32_t>(colours[static_cast<uint32_t>(i) >> 6] >> (i & 63) & 1);
}

int64_t slowsolve(const std::string& s);

}  // namespace isosceles
