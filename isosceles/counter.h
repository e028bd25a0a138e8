// Monochromatic isosceles triangles of a two-coloured regular n-gon ('W' and 'B').
// fastsolve loads a colouring in O(n); change flips one vertex in O(1) with no division;
// slowsolve is the direct O(n^2) count. The state is process-wide, the colouring a
// fixed-capacity bit array: callers keep n <= kCapacity and call change only with n >= 1
// and 0 <= i < n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "io/dispatch.h"

namespace isosceles {

inline constexpr int32_t kCapacity = int32_t{1} << 20;

extern int32_t n;  // vertices
// The colour bits, 1 for 'W' and 0 otherwise, packed 64 to a word: vertex i is bit i % 64 of
// a[i / 64]. Packed, the whole colouring (128 KiB at capacity) stays in cache under random
// queries.
extern uint64_t a[kCapacity / 64];
extern int32_t sum;     // W vertices
extern int32_t sum0;    // W vertices at even positions
extern int32_t sum1;    // W vertices at odd positions
extern int32_t eq;      // monochromatic equilateral triangles
extern int64_t curAns;  // the count + 2 * eq

int64_t fastsolve(std::string s);
inline int64_t answer() { return curAns - int64_t{2 * eq}; }

// Turns vertex i to the other colour.
void change(int32_t i);

// change(v[k]) for k = 0..count-1 in order, answers[k] the answer after the k-th. One call
// for a batch of flips keeps the sums in registers and picks the loop for n's parity and
// divisibility by 3 once, which is what makes it cheaper than as many calls of change.
void changeAll(const int32_t* v, size_t count, int64_t* answers);

// Every form of changeAll this build has (io/dispatch.h), the preferred first. They differ in
// the pass that turns a segment of flips into the sums and the answers: prefix sums on the
// vector unit where the processor has one (AVX-512 or AVX2), or, in the last, "portable", a
// flip at a time; that one runs everywhere and is the reference the others match. The AVX-512
// form also reads the bits the flips depend on sixteen flips at a time, by the vector unit's
// gather loads; the others read them a flip at a time. changeAll is the first that runs here,
// chosen once.
using ChangeAll = void (*)(const int32_t* v, size_t count, int64_t* answers);
using ChangeAllForm = io::dispatch::Form<ChangeAll>;
std::span<const ChangeAllForm> changeAllForms();
const ChangeAllForm& changeAllForm();  // the one changeAll runs

int64_t slowsolve(const std::string& s);

}  // namespace isosceles
