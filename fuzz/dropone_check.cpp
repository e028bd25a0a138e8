#include "fuzz/dropone_check.h"

#include <numeric>

namespace fuzzing {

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

dropone::Best directBest(const std::vector<int32_t>& x, bool withLast) {
  const size_t n = x.size();
  dropone::Best best{0, -1};
  for (size_t j = 0; j < (withLast ? n : n - 1); ++j) {
    int32_t g = 0;  // gcd(0, v) = v: the divisor of no numbers yet
    for (size_t k = 0; k < n; ++k) {
      if (k != j) g = std::gcd(g, x[k]);
    }
    if (g > best.v) best = {static_cast<int32_t>(j + 1), g};
  }
  return best;
}

std::string answerLine(dropone::Best b) {
  return std::to_string(b.p) + " " + std::to_string(b.v) + "\n";
}

void checkRun(const RunResult& r, const GcdInput& in, const dropone::Best* want) {
  if (!in.faultAt.empty()) {
    check(r.status == 1, "bad input accepted, expected a fault at " + in.faultAt);
    check(r.err.rfind(in.faultAt, 0) == 0 && r.err.find('\n') == r.err.size() - 1,
          "not one message at " + in.faultAt + ": " + r.err);
    check(r.out.empty(), "an answer for bad input: " + r.out);
    return;
  }
  check(r.status == 0 && r.err.empty(), "good input refused: " + r.err);
  if (want != nullptr) {
    check(r.out == answerLine(*want), "wrong answer " + r.out + ", expected " + answerLine(*want));
  } else {
    check(lines(r.out).size() == 1 && r.out.back() == '\n', "not one answer line: " + r.out);
  }
}

}  // namespace fuzzing
