#include "dropone/linear.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

#include "dropone/multiples.h"

namespace dropone {
namespace {

// A running divisor g with a test of "g divides x" by one multiplication: for 32-bit x,
// x * ceil(2^64 / g) wraps to below ceil(2^64 / g) exactly when g divides x (g = 1 gives
// c = 0, which passes every x; g = 0 takes c = 1, which passes x = 0 only, as gcd(0, x) = x).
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

// lcm(a, b) for a, b <= 2^31 - 1; 0 when either is 0 or the result needs more than 31 bits.
// The test of 0 passes x = 0 only: right for a divisor of 0, and, for a multiple larger than
// every number, right as well.
int32_t lcmOr0(int32_t a, int32_t b) {
  if (a == 0 || b == 0) return 0;
  const int64_t l = int64_t{a} / gcd(a, b) * b;
  return l > INT32_MAX ? 0 : static_cast<int32_t>(l);
}

// The prefix divisor changes at most 31 times, and each change adds one candidate.
constexpr size_t kMaxCandidates = 31;

class OnePass {
 public:
  OnePass(int32_t n, LastPosition last) : last_(last == LastPosition::considered ? n : n - 1) {
    assert(n >= 2);
  }

  // x[0..count) at positions p..p+count-1; positions come in order from 1. A strip whose
  // every number is a multiple of L changes nothing but atG_, which the first of them sets
  // as feedOne would; a strip with another goes a number at a time.
  void feed(int32_t p, const int32_t* x, int32_t count) {
    assert(std::all_of(x, x + count, [](int32_t v) { return v >= 0; }));
    int32_t i = 0;
    for (; i + kStrip <= count; i += kStrip) {
      if (allMultiples(x + i, all_.c)) {
        if (atG_ == 0 && p + i <= last_) atG_ = p + i;
      } else {
        for (int32_t j = i; j < i + kStrip; ++j) feedOne(p + j, x[j]);
      }
    }
    for (; i < count; ++i) feedOne(p + i, x[i]);
  }

  Best answer() const {
    const int32_t g = pre_.value();
    Best best{0, -1};  // below every divisor: the first candidate, position 1, takes it
    bool atGDone = atG_ == 0;
    for (size_t i = 0; i < count_; ++i) {
      if (!atGDone && atG_ < live_[i].p) {
        consider(best, atG_, g);
        atGDone = true;
      }
      consider(best, live_[i].p, live_[i].d.value());
    }
    if (!atGDone) consider(best, atG_, g);
    return best;
  }

 private:
  struct Candidate {
    int32_t p = 0;  // its position
    Running d{0};   // pre(p-1) folded with every later number
  };

  // x at position p.
  void feedOne(int32_t p, int32_t x) {
    if (!all_.divides(x)) {
      lowerDivisors(p, x);
    } else if (atG_ == 0 && p <= last_) {
      atG_ = p;  // the prefix divisor stays: this position leaves G
    }
  }

  // x, at position t, changes pre or some candidate's d.
  [[gnu::noinline]] void lowerDivisors(int32_t t, int32_t x) {
    for (size_t i = 0; i < count_; ++i) live_[i].d.fold(x);
    const int32_t before = pre_.value();
    if (pre_.divides(x)) {
      if (atG_ == 0 && t <= last_) atG_ = t;
    } else {
      pre_ = Running(gcd(before, x));
      if (t <= last_) {
        assert(count_ < live_.size());  // pre changes at most 31 times (linear.h)
        live_[count_++] = {t, Running(before)};
      }
    }
    size_t stillLive = 0;
    for (size_t i = 0; i < count_; ++i) {
      if (live_[i].d.value() != pre_.value()) {
        live_[stillLive++] = live_[i];
      } else if (atG_ == 0 || live_[i].p < atG_) {
        atG_ = live_[i].p;  // ends at G
      }
    }
    count_ = stillLive;
    int32_t l = pre_.value();
    for (size_t i = 0; i < count_; ++i) l = lcmOr0(l, live_[i].d.value());
    all_ = Running(l);
  }

  Running pre_{0};  // pre(t)
  Running all_{0};  // lcm of pre(t) and every live d: what a number must be a multiple of
  std::array<Candidate, kMaxCandidates> live_{};  // in increasing position
  size_t count_ = 0;
  int32_t atG_ = 0;  // the smallest position known to leave G; 0 while there is none
  int32_t last_;     // the last position considered
};

}  // namespace

Best linear(const int32_t* x, int32_t n, LastPosition last) {
  OnePass method(n, last);
  method.feed(1, x, n);
  return method.answer();
}

int linearCore(std::FILE* in, std::FILE* out, std::FILE* err) {
  return solve(in, out, err, [](int32_t n) { return OnePass(n, LastPosition::considered); });
}

int linearNoLastCore(std::FILE* in, std::FILE* out, std::FILE* err) {
  return solve(in, out, err, [](int32_t n) { return OnePass(n, LastPosition::skipped); });
}

}  // namespace dropone
