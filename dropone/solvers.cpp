#include "dropone/solvers.h"

#include <cstddef>
#include <memory>

#include "io/hugepages.h"

namespace dropone {
namespace {

struct LargeFree {
  size_t bytes;
  void operator()(int32_t* p) const noexcept { io::freeLarge(p, bytes); }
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
  // Every entry is written before it is read, so neither array is zero-filled first.
  const auto array = [bytes] {
    return std::unique_ptr<int32_t[], LargeFree>(static_cast<int32_t*>(io::allocateLarge(bytes)),
                                                 LargeFree{bytes});
  };
  const auto sufOwner = array();
  int32_t* suf = sufOwner.get();  // suf[k]: divisor of x[k..n-1]
  suf[n - 1] = x[n - 1];
  for (int32_t k = n - 2; k >= 0; --k) suf[k] = gcd(suf[k + 1], x[k]);

  // Each prefix divisor is needed once, in order: a running value serves, and saves the
  // array's n entries (and the clearing of their pages, a third of the run at 10^7).
  int32_t pre = x[0];  // divisor of x[0..j-1]
  Best best{1, suf[1]};
  for (int32_t j = 1; j < n - 1; ++j) {
    consider(best, j + 1, gcd(pre, suf[j + 1]));
    pre = gcd(pre, x[j]);
  }
  if (withLast) consider(best, n, pre);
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
