// Whether every number of a strip of kStrip is a multiple of a running divisor g, by the test
// of dropone/linear.cpp: a 32-bit x >= 0 is a multiple of g when x * c, wrapping in 64 bits,
// is at most c - 1 (c = ceil(2^64 / g), wrapping to 0 for g = 1; c = 1 for g = 0). O(1) a
// strip: on the vector unit where the processor has AVX-512 (chosen once, io/dispatch.h),
// else a multiply a number with no branch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/dispatch.h"

namespace dropone {

inline constexpr int32_t kStrip = 16;

// x[0..kStrip), each >= 0: every one is a multiple of g, c as above.
bool allMultiples(const int32_t* x, uint64_t c);

// Every form of that test this build has, the preferred first; the last, "portable", a number
// at a time, runs everywhere and is the reference the others match. allMultiples is the
// first that runs here.
using AllMultiples = bool (*)(const int32_t* x, uint64_t c);
using MultiplesForm = io::dispatch::Form<AllMultiples>;
std::span<const MultiplesForm> multiplesForms();
const MultiplesForm& multiplesForm();  // the one allMultiples runs

}  // namespace dropone
