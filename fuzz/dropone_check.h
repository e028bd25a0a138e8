// The body of the three GCD programs' fuzz targets (fuzz/dropone.cpp): an independent
// reading of "gcd.in" bytes (n >= 2, then n numbers >= 0; the first fault's place) and a
// direct O(n^2) best removal with the library's gcd left out, to hold each program's run
// against, and the run of a second program it must agree with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dropone/linear.h"
#include "io/program.h"

namespace fuzzing {

// What one target runs: the program's core, whether it considers removing the last number,
// and the core of a program that considers it, whose run the first must agree with (nullptr
// for none).
struct GcdTarget {
  io::Core core;
  dropone::LastPosition last;
  io::Core other;
};

// Runs t.core on the bytes as "gcd.in". On a fault: status 1, one message at its place, no
// answer. Else: status 0, no message and the best removal among the positions it considers,
// recounted directly while n is small, else by the one-pass method. With another core, runs
// it too: the same status and message, and the same answer, unless the first skips the last
// position and removing the last number is strictly best (the other then names it).
void checkGcdTarget(const GcdTarget& t, const uint8_t* data, size_t size);

}  // namespace fuzzing
