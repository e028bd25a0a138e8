// Whether every number of a block of kBlock is a multiple of a running divisor g, by the test
// of dropone/linear.cpp: a 32-bit x >= 0 is a multiple of g when x * c, wrapping in 64 bits,
// is at most c - 1 (c = ceil(2^64 / g), wrapping to 0 for g = 1; c = 1 for g = 0). O(1) a
// block: on the vector unit where the processor has AVX-512 (chosen once, as io/kernel.h
// describes it), else a multiply a number with no branch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dropone {

inline constexpr int32_t kBlock = 16;

// x[0..kBlock), each >= 0: every one is a multiple of g, c as above.
bool allMultiples(const int32_t* x, uint64_t c);

// Every form of that test this build has, the preferred first; the last, "plain", a number
// at a time, runs everywhere and is the reference the others match. allMultiples is the
// first that runs here.
struct MultiplesForm {
  const char* name;
  bool (*runs)();
  bool (*test)(const int32_t* x, uint64_t c);
};
std::span<const MultiplesForm> multiplesForms();

}  // namespace dropone
