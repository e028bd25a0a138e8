#include "dropone/solvers.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dropone/hugepages.h"

namespace dropone {
namespace {

struct LargeFree {
  size_t bytes;
  void operator()(int32_t* p) const noexcept { freeLarge(p, bytes); }
};

// A running divisor g with a test of "g divides x" by one multiplication: for 32-bit x,
// x * ceil(2^64 / g) wraps to below ceil(2^64 / g) exactly when g divides x (g = 1 gives
// c = 0, which passes every x; g = 0 takes c = 1, which passes x = 0 only, as gcd(0, x) = x).
// Then gcd(g, x) = g with no division, the usual case once the running value has settled;
// it changes at most 31 times, each a new division.
struct Running {
  uint32_t g;
  uint64_t c;

  explicit Running(int32_t v) : g(static_cast<uint32_t>(v)), c(g == 0 ? 1 : UINT64_MAX / g + 1) {}

  bool divides(int32_t x) const { return static_cast<uint32_t>(x) * c <= c - 1; }
  int32_t value() const { return static_cast<int32_t>(g); }

  // g <- gcd(g, x).
  void fold(int32_t x) {
    if (!divides(x)) *this = Running(gcd(value(), x));
  }
};

}  // namespace

Best slowsolve(const int32_t* x, int32_t n) {
  int32_t g = x[1];
  for (int32_t k = 1; k < n; ++k) g = gcd(g, x[k]);
  Best best{1, g};
  for (int32_t j = 1; j < n; ++j) {
    int32_t d = x[0];
    for (int32_t k = 0; k < n; ++k) {
      if (k != j) d = gcd(d, x[k]);
    }
    consider(best, j + 1, d);
  }
  return best;
}

Best fastsolve(const int32_t* x, int32_t n, bool withLast) {
  const size_t bytes = static_cast<size_t>(n) * sizeof(int32_t);
  // Every entry is written before it is read, so the array is not zero-filled first.
  const std::unique_ptr<int32_t[], LargeFree> sufOwner(static_cast<int32_t*>(allocateLarge(bytes)),
                                                       LargeFree{bytes});
  int32_t* suf = sufOwner.get();  // suf[k]: divisor of x[k..n-1]
  Running back(x[n - 1]);
  suf[n - 1] = x[n - 1];
  for (int32_t k = n - 2; k >= 0; --k) {
    back.fold(x[k]);
    suf[k] = back.value();
  }

  // Each prefix divisor is needed once, in order: a running value serves, and saves the
  // array's n entries (and the clearing of their pages, a third of the run at 10^7).
  Running pre(x[0]);      // divisor of x[0..j-1]
  Running after(suf[1]);  // the last suffix divisor met, as it changes seldom too
  Best best{1, suf[1]};
  for (int32_t j = 1; j < n - 1; ++j) {
    const int32_t s = suf[j + 1];
    if (s != after.value()) after = Running(s);
    // gcd(pre, s): one of them divides the other, as a rule.
    const int32_t d = pre.divides(s)               ? pre.value()
                      : after.divides(pre.value()) ? s
                                                   : gcd(pre.value(), s);
    consider(best, j + 1, d);
    pre.fold(x[j]);
  }
  if (withLast) consider(best, n, pre.value());
  return best;
}

int runExhaustive(std::FILE* in, std::FILE* out, std::FILE* err) {
  return runFrame(in, out, err, slowsolve);
}

int runLinear(std::FILE* in, std::FILE* out, std::FILE* err) {
  return runFrame(in, out, err, [](const int32_t* x, int32_t n) { return fastsolve(x, n, true); });
}

int runLinearNoLast(std::FILE* in, std::FILE* out, std::FILE* err) {
  return runFrame(in, out, err, [](const int32_t* x, int32_t n) { return fastsolve(x, n, false); });
}

}  // namespace dropone
