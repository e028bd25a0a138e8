#include "fuzz/dropone_check.h"

#include <numeric>
#include <string>
#include <vector>

#include "dropone/frame.h"
#include "fuzz/harness.h"

namespace fuzzing {
namespace {

using dropone::Best;
using dropone::LastPosition;

// Small enough that the direct count costs little per input.
constexpr int32_t kDirectMax = 128;

struct GcdInput {
  std::vector<int32_t> x;  // every number, when the input is good
  std::string faultAt;     // "gcd.in:LINE:COLUMN: " of the first fault, empty when good
};

GcdInput readGcdInput(const uint8_t* data, size_t size) {
  const Tokens t = tokenize(data, size);
  const auto at = [&](size_t i) {
    return i < t.list.size() ? where(dropone::kInputName, t.list[i].line, t.list[i].column)
                             : where(dropone::kInputName, t.endLine, t.endColumn);
  };
  GcdInput in;
  int32_t n = 0;
  if (t.list.empty() || !parseInt32(t.list[0].bytes, n) || n < 2) return {{}, at(0)};
  for (size_t k = 1; k <= static_cast<size_t>(n); ++k) {
    int32_t v = 0;
    if (k >= t.list.size() || !parseInt32(t.list[k].bytes, v) || v < 0) return {{}, at(k)};
    in.x.push_back(v);
  }
  return in;
}

// The best removal among positions 1..n (1..n-1 without withLast), by recounting each one.
Best directBest(const std::vector<int32_t>& x, bool withLast) {
  const size_t n = x.size();
  Best best{0, -1};
  for (size_t j = 0; j < (withLast ? n : n - 1); ++j) {
    int32_t g = 0;  // gcd(0, v) = v: the divisor of no numbers yet
    for (size_t k = 0; k < n; ++k) {
      if (k != j) g = std::gcd(g, x[k]);
    }
    if (g > best.v) best = {static_cast<int32_t>(j + 1), g};
  }
  return best;
}

Best bestRemoval(const std::vector<int32_t>& x, LastPosition last) {
  const auto n = static_cast<int32_t>(x.size());
  return n <= kDirectMax ? directBest(x, last == LastPosition::considered)
                         : dropone::linear(x.data(), n, last);
}

std::string answerLine(Best b) { return std::to_string(b.p) + " " + std::to_string(b.v) + "\n"; }

}  // namespace

void checkGcdTarget(const GcdTarget& t, const uint8_t* data, size_t size) {
  const GcdInput in = readGcdInput(data, size);
  const bool good = in.faultAt.empty();
  const RunResult r = runCore(t.core, data, size);
  Best want{};
  if (good) {
    want = bestRemoval(in.x, t.last);
    check(r.status == 0 && r.err.empty(), "good input refused: " + r.err);
    check(r.out == answerLine(want), "wrong answer " + r.out + ", expected " + answerLine(want));
  } else {
    check(r.status == 1, "bad input accepted, expected a fault at " + in.faultAt);
    check(r.err.rfind(in.faultAt, 0) == 0 && r.err.find('\n') == r.err.size() - 1,
          "not one message at " + in.faultAt + ": " + r.err);
    check(r.out.empty(), "an answer for bad input: " + r.out);
  }
  if (t.other == nullptr) return;

  const RunResult other = runCore(t.other, data, size);
  check(r.status == other.status && r.err == other.err,
        "the two programs end differently: [" + r.err + "] vs [" + other.err + "]");
  if (good && t.last == LastPosition::skipped) {
    const Best all = bestRemoval(in.x, LastPosition::considered);
    check(other.out == answerLine(all),
          "the other program answers " + other.out + ", expected " + answerLine(all));
    // Ties go to the smaller position, so the last one is named only when strictly best.
    if (all.p == static_cast<int32_t>(in.x.size())) {
      check(want.v < all.v, "the last removal was named but is not strictly best");
      return;
    }
  }
  check(r.out == other.out, "the two programs answer " + r.out + " and " + other.out);
}

}  // namespace fuzzing
