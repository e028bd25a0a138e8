#include "isosceles/counter.h"

namespace isosceles {

int32_t n = 0;
uint64_t colours[kCapacity / 64] = {};
int32_t sum = 0;
int32_t sum0 = 0;
int32_t sum1 = 0;
int32_t eq = 0;
int64_t curAns = 0;

namespace {

// Derived from n alone at load, so that change needs no division.
int32_t K = 0;      // 3 * ((n - 1) / 2): the pairs an apex loses per W corner
int32_t half = 0;   // n / 2
int32_t third = 0;  // n / 3
bool even = false;
bool byThree = false;  // n is a multiple of 3

int32_t wrap(int32_t i) { return i >= n ? i - n : i; }

int32_t opp(int32_t i) { return even ? colour(wrap(i + half)) : 0; }

int64_t baseTerm() {
  if (!even) return int64_t{sum} * (sum - 1) / 2;
  return int64_t{sum0} * (sum0 - 1) + int64_t{sum1} * (sum1 - 1);
}

}  // namespace

int64_t fastsolve(std::string s) {
  n = static_cast<int32_t>(s.size());
  even = n % 2 == 0;
  byThree = n % 3 == 0;
  half = n / 2;
  third = n / 3;
  const int32_t L = (n - 1) / 2;
  K = (n - 1) - (even ? 1 : 0) + L;

  sum = sum0 = sum1 = 0;
  for (int32_t w = 0; w < (n + 63) / 64; ++w) colours[w] = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t bit = s[static_cast<size_t>(i)] == 'W' ? 1 : 0;
    colours[i >> 6] |= uint64_t(bit) << (i & 63);
    sum += bit;
    (i % 2 == 0 ? sum0 : sum1) += bit;
  }
  int64_t T = int64_t{n} * L;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t bit = colour(i);
    T -= int64_t{bit * K};
    T += int64_t{bit * (sum - bit - opp(i))};
  }

  eq = 0;
  if (byThree && n > 2) {
    for (int32_t i = 0; i < third; ++i) {
      const auto at = [&](int32_t k) { return s[static_cast<size_t>(k)]; };
      if (at(i) == at(i + third) && at(i) == at(i + 2 * third)) ++eq;
    }
  }
  curAns = T + baseTerm();
  return curAns;
}

// Branch-free on the vertex: the parity and the equilateral test are arithmetic, because
// random queries make any branch on them a coin toss.
void change(int32_t i) {
  const int32_t b = colour(i);
  const int32_t d = 1 - 2 * b;  // +1 when i turns W, -1 when it turns B
  int64_t r = curAns - int64_t{K * d};
  r += int64_t{2 * (sum - b - opp(i)) * d};
  // The base pairs: s(s - 1) grows by d(2s + d - 1) when s moves by d.
  const int32_t odd = i & 1;
  const int32_t side = sum0 + (sum1 - sum0) * odd;  // arithmetic, not a branch
  if (even) {
    r += int64_t{d} * (2 * side + d - 1);
  } else {
    r += int64_t{d} * (2 * sum + d - 1) / 2;
  }
  sum += d;
  sum1 += d * odd;
  sum0 += d * (1 - odd);
  curAns = r;
  colours[i >> 6] ^= uint64_t{1} << (i & 63);
  if (byThree) {
    // i's equilateral triangle was one colour (b) or becomes one (1 - b).
    const int32_t j = wrap(i + third);
    const int32_t others = colour(j) + colour(wrap(j + third));
    eq += static_cast<int32_t>(others == 2 * (1 - b)) - static_cast<int32_t>(others == 2 * b);
  }
}

int64_t slowsolve(const std::string& s) {
  const auto len = static_cast<int64_t>(s.size());
  int64_t count = 0;
  for (int64_t i = 0; i < len; ++i) {
    for (int64_t j = 1; j < (len + 1) / 2; ++j) {
      const char apex = s[static_cast<size_t>(i)];
      if (apex == s[static_cast<size_t>((i + j) % len)] &&
          apex == s[static_cast<size_t>((i - j + len) % len)]) {
        ++count;
      }
    }
  }
  if (len % 3 == 0) {
    const int64_t t = len / 3;
    for (int64_t i = 0; i < t; ++i) {
      const char c = s[static_cast<size_t>(i)];
      if (c == s[static_cast<size_t>(i + t)] && c == s[static_cast<size_t>(i + 2 * t)]) count -= 2;
    }
  }
  return count;
}

}  // namespace isosceles
