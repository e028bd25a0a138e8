#include "dropone/exhaustive.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <string>
#include <vector>

namespace dropone {
namespace {

constexpr size_t kFirstCapacity = 4096;

// Collects the numbers, then answers by the exhaustive method.
class Collect {
 public:
  explicit Collect(int32_t n) : n_(n) {}

  void feed(int32_t /*p*/, const int32_t* x, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      if (x_.size() == x_.capacity()) grow();
      x_.push_back(x[i]);
    }
  }

  Best answer() const { return exhaustive(x_.data(), n_); }

 private:
  // Doubles the room, up to n: the numbers are copied about once on average.
  void grow() {
    const size_t cap =
        std::min(std::max(kFirstCapacity, 2 * x_.capacity()), static_cast<size_t>(n_));
    try {
      x_.reserve(cap);
    } catch (const std::bad_alloc&) {
      throw io::Fault(std::string(kInputName) + ": " + io::kOutOfMemory + " holding " +
                      std::to_string(cap) + " numbers (n = " + std::to_string(n_) + ")");
    }
  }

  int32_t n_;
  std::vector<int32_t> x_;
};

}  // namespace

// Every removal in turn, its divisor from scratch in the order of the positions, each GCD step
// gcd(d, x[k]) with the running divisor first: simple enough to be trusted, which is its point.
Best exhaustive(const int32_t* x, int32_t n) {
  assert(n >= 2 && std::all_of(x, x + n, [](int32_t v) { return v >= 0; }));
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

int exhaustiveCore(std::FILE* in, std::FILE* out, std::FILE* err) {
  return solve(in, out, err, [](int32_t n) { return Collect(n); });
}

}  // namespace dropone
