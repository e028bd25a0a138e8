// The best-removal task shared by the three GCD programs: reads n >= 2 and n numbers >= 0,
// lets a method pick the removal, writes "position divisor". Reading is O(n) and holds at
// most n numbers, in room for what the file's size allows (or grown as they arrive), so a
// false n costs nothing; gcd is O(log) per step.
// Callers of gcd keep both arguments >= 0; the first is the running divisor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "dropone/hugepages.h"
#include "io/reader.h"
#include "io/writer.h"

namespace dropone {

inline constexpr const char* kInputName = "gcd.in";
inline constexpr const char* kOutputName = "gcd.out";

// The divisor of the running value g and x; gcd(g, 0) = g, so a zero is neutral.
// Euclid by remainders, except that a value larger than the running one is first reduced
// by it: the running value is usually the smaller, and that saves a division per step.
inline int32_t gcd(int32_t g, int32_t x) {
  uint32_t a = static_cast<uint32_t>(g);
  uint32_t b = static_cast<uint32_t>(x);
  if (b == 0) return g;
  if (a == 0) return x;
  if (b > a) b %= a;
  while (b != 0) {
    const uint32_t r = a % b;
    a = b;
    b = r;
  }
  return static_cast<int32_t>(a);
}

// A removal: 1-based position p and the divisor v of the numbers that remain.
struct Best {
  int32_t p;
  int32_t v;
};

// Candidates come in increasing position; a later one wins only with a strictly greater
// divisor, so among equal divisors the smallest position stays.
inline void consider(Best& best, int32_t p, int32_t v) {
  if (v > best.v) best = {p, v};
}

// The numbers in huge pages where the kernel offers them: at ten million numbers the page
// faults of ordinary pages cost as much as reading the numbers.
using Numbers = std::vector<int32_t, HugePageAllocator<int32_t>>;

// Reads n and the numbers; faults (early end, bad token, n < 2, a negative number, no
// memory for them) throw io::InputError with the whole message.
Numbers readNumbers(io::Reader& in);

void writeAnswer(io::Writer& out, Best best);

// A method: the best removal of x[0..n-1], n >= 2, every x >= 0.
using Method = Best (*)(const int32_t* x, int32_t n);

// One run: reads `in`, answers on `out`, reports faults on `err`; returns the exit status.
int runFrame(std::FILE* in, std::FILE* out, std::FILE* err, Method method);

}  // namespace dropone
