// The two methods for the best single removal, and the three programs' cores built on them.
// slowsolve recomputes every candidate from scratch: n(n-1) gcd steps, no extra memory.
// fastsolve combines prefix and suffix divisors: O(n) steps and one more array of n entries;
// without withLast it never considers removing x[n-1]. Both require n >= 2 and every x >= 0.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dropone/frame.h"

namespace dropone {

Best slowsolve(const int32_t* x, int32_t n);

// Throws std::bad_alloc when the two arrays do not fit.
Best fastsolve(const int32_t* x, int32_t n, bool withLast);

// Each reads "gcd.in"-format bytes from `in`, writes the answer line to `out`, reports a
// fault on `err` and returns the exit status.
int runExhaustive(std::FILE* in, std::FILE* out, std::FILE* err);
int runLinear(std::FILE* in, std::FILE* out, std::FILE* err);
int runLinearNoLast(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace dropone
