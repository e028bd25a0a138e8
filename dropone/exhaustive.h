// The reference method: the divisor of the others is recomputed from scratch for every
// position, n(n-1) gcd steps. Its program holds the n numbers, in room that doubles as they
// arrive (never beyond n), so a false n costs nothing. Requires n >= 2 and every x >= 0.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dropone/frame.h"

namespace dropone {

Best exhaustive(const int32_t* x, int32_t n);

// Reads "gcd.in"-format bytes from `in`, writes the answer line to `out`, reports a fault on
// `err` (memory that runs out for the numbers too) and returns the exit status.
int exhaustiveCore(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace dropone
