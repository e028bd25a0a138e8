// The best-removal task shared by the three GCD programs: reads n >= 2, then n numbers >= 0,
// each handed to a method as it is read, and writes the method's "position divisor". The
// frame holds nothing that grows with n; a method holds what it needs. gcd is O(log) per step.
// Callers of gcd keep both arguments >= 0; the first is the running divisor.
#pragma once

#include <cstdint>
#include <cstdio>

#include "io/batch.h"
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

// Reads n; n < 2 throws io::InputError.
int32_t readCount(io::Reader& in);

// The k-th number (1-based) of n. The reader names every number alike, so that the loop
// stays free of string work; a fault is renamed by its place here, out of line.
[[noreturn]] void failNumber(const io::InputError& e, int64_t k, int32_t n);
[[noreturn]] void failNegative(const io::Reader& in, int64_t k, int32_t v);

inline int32_t readNumber(io::Reader& in, int64_t k, int32_t n) {
  int32_t v;
  try {
    v = in.readInt32("a number");
  } catch (const io::InputError& e) {
    failNumber(e, k, n);
  }
  if (v < 0) failNegative(in, k, v);
  return v;
}

void writeAnswer(io::Writer& out, Best best);

// One run: reads `in`, answers on `out`, reports faults on `err`; returns the exit status.
// make(n) gives the method: feed(p, x) is called for each number x, at 1-based position p, in
// input order, and then answer(). The answer is written only after the n-th number, so on any fault
// `out` stays empty. A template, so that feed is inlined into the reading loop.
template <class Make>
int runFrame(std::FILE* in, std::FILE* out, std::FILE* err, Make make) {
  // 64 KiB blocks: the block being parsed stays in the L2 cache while the kernel copies the
  // next; with 256 KiB ten million numbers take a quarter longer.
  io::Reader reader(in, kInputName, size_t{64} << 10);
  io::Writer writer(out, kOutputName);
  return io::runGuarded(writer, err, [&] {
    const int32_t n = readCount(reader);
    auto method = make(n);
    for (int32_t k = 0; k < n; ++k) method.feed(k + 1, readNumber(reader, int64_t{k} + 1, n));
    writeAnswer(writer, method.answer());
  });
}

}  // namespace dropone
