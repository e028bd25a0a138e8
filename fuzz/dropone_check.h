// What the three GCD programs' fuzz targets check: an independent reading of "gcd.in" bytes
// (n >= 2, then n numbers >= 0; the first fault's place) and a direct O(n^2) best removal
// with the library's gcd left out, to hold each program's run against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dropone/frame.h"
#include "fuzz/harness.h"

namespace fuzzing {

// Small enough that the direct count costs little per input.
inline constexpr int32_t kDirectMax = 128;

struct GcdInput {
  std::vector<int32_t> x;  // every number, when the input is good
  std::string faultAt;     // "gcd.in:LINE:COLUMN: " of the first fault, empty when good
};

GcdInput readGcdInput(const uint8_t* data, size_t size);

// The best removal among positions 1..n (1..n-1 without withLast), by recounting each one.
dropone::Best directBest(const std::vector<int32_t>& x, bool withLast);

std::string answerLine(dropone::Best b);

// A run of a GCD core against the input: on a fault, status 1, one message at its place and
// no answer; else status 0, no message and one answer line, equal to `want` when given.
void checkRun(const RunResult& r, const GcdInput& in, const dropone::Best* want);

}  // namespace fuzzing
