// The one-pass method: every number is folded into a few running divisors as it is read and
// is not kept, so a run costs one multiplication per number and a few hundred bytes whatever
// n is. Requires n >= 2 and every x >= 0. With LastPosition::skipped it never considers
// removing the last number, on purpose (that program's point).
//
// Why it is exact. Write pre(k) for the divisor of x1..xk (pre(0) = 0), G = pre(n), and
// v(j) = gcd(pre(j-1), x(j+1), ..., xn), the divisor left without xj.
// - Where pre(j-1) divides xj, pre(j) = pre(j-1), so v(j) = gcd(pre(j), x(j+1), ...) = G.
// - pre changes at most 31 times (0 to a value below 2^31, then to proper divisors, each at
//   most half the last). Each such j becomes a candidate holding d = pre(j-1), into which
//   every later number is folded, so that d ends as v(j).
// - After position t, pre(t) = gcd(d, xj): once d equals pre(t), the numbers still to come
//   fold alike into both, and v(j) = G. That candidate is dropped.
// - So every considered position that is not a live candidate at the end leaves exactly G.
//   The answer is the smallest position of the top value, so of those at G only the smallest
//   matters, and only it is remembered. Giving the live candidates and it to consider() in
//   increasing position then picks what the exhaustive method picks.
// Cost: a number that pre and every live d divide changes nothing, and one test by their
// least common multiple L finds it. An L past 31 bits is taken as 0, which passes only 0:
// then no other number below 2^31 is a multiple of every d. Any other number lowers pre or
// some d (from 0, or to a proper divisor): at most 31 + 31 * 31 such numbers in a run,
// whatever n is, each a few dozen gcd steps.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dropone/frame.h"

namespace dropone {

enum class LastPosition { considered, skipped };

// The best removal of x[0..n-1], fed in order; for tests and tools that hold the numbers.
Best linear(const int32_t* x, int32_t n, LastPosition last);

// Each reads "gcd.in"-format bytes from `in`, writes the answer line to `out`, reports a
// fault on `err` and returns the exit status.
int linearCore(std::FILE* in, std::FILE* out, std::FILE* err);
int linearNoLastCore(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace dropone
