// Which one of n numbers to remove so that the divisor of the rest is largest, as the three
// GCD programs share it: reads n >= 2, then n numbers >= 0, handed to a method in batches of
// at most 1024 as they are read, and writes the method's "position divisor". The frame holds
// nothing that grows with n; a method holds what it needs. gcd, the GCD step, is O(log).
// Callers of gcd keep both arguments >= 0; the first is the running divisor.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>

#include "io/program.h"
#include "io/reader.h"
#include "io/writer.h"

namespace dropone {

inline constexpr const char* kInputName = "gcd.in";
inline constexpr const char* kOutputName = "gcd.out";

// The divisor of the running value g and x; gcd(g, 0) = g, so a zero is neutral.
// Euclid by remainders, except that a value larger than the running one is first reduced
// by it: the running value is usually the smaller, and that saves a division per step.
inline int32_t gcd(int32_t g, int32_t x) {
  assert(g >= 0 && x >= 0);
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

[[noreturn]] void failNegative(const io::Reader& in, int64_t k, int32_t v);

// Number k >= 1. The reader names every number alike, so that the loop stays free of string
// work; feedNumbers renames a token fault by its place.
inline int32_t readNumber(io::Reader& in, int32_t k) {
  const int32_t v = in.readInt32("a number");
  if (v < 0) failNegative(in, k, v);
  return v;
}

// A fault in the token of number k of n, named by its place; at the input's end the count
// read so far is added.
[[noreturn]] void failNumber(const io::UnexpectedToken& e, int64_t k, int32_t n);

void writeAnswer(io::Writer& out, Best best);

// Numbers 1..n into the method, in batches of at most kBatch: plain tokens from the
// reader's bulk read, and a token it leaves (a sign, a bad byte, a block's end) read by its
// general path, with its message. A token fault is renamed by its place once, here, outside
// the loop.
template <class Method>
void feedNumbers(io::Reader& reader, Method& method, int32_t n) {
  constexpr int32_t kBatch = 1024;
  std::array<int32_t, kBatch> x;
  int32_t k = 0;  // numbers fed so far; k + got <= n, so no overflow
  try {
    while (k < n) {
      auto got = static_cast<int32_t>(reader.readInt32s(
          x.data(), static_cast<size_t>(n - k < kBatch ? n - k : kBatch), 0, INT32_MAX));
      if (got == 0) {
        x.front() = readNumber(reader, k + 1);
        got = 1;
      }
      method.feed(k + 1, x.data(), got);
      k += got;
    }
  } catch (const io::UnexpectedToken& e) {
    failNumber(e, int64_t{k} + 1, n);
  }
}

// A GCD program's core on its method: reads `in`, answers on `out`, reports faults on `err`;
// returns the exit status. make(n) gives the method: feed(p, x, count) is called for each
// batch x[0..count) of numbers, at 1-based positions from p, in input order, and then
// answer(). The answer is written only after the n-th number, so on any fault `out` stays
// empty. A template, so that feed is inlined into the reading loop.
template <class Make>
int solve(std::FILE* in, std::FILE* out, std::FILE* err, Make make) {
  return io::guard(in, kInputName, out, kOutputName, err,
                   [&](io::Reader& reader, io::Writer& writer) {
                     const int32_t n = readCount(reader);
                     auto method = make(n);
                     feedNumbers(reader, method, n);
                     writeAnswer(writer, method.answer());
                   });
}

}  // namespace dropone
