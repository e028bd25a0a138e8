#include "isosceles/counter.h"

namespace isosceles {

int32_t n = 0;
uint64_t a[kCapacity / 64] = {};
int32_t sum = 0;
int32_t sum0 = 0;
int32_t sum1 = 0;
int32_t eq = 0;
int64_t curAns = 0;

namespace derived {
int32_t K = 0;
int32_t half = 0;
int32_t third = 0;
bool even = false;
bool byThree = false;
}  // namespace derived

namespace {

using namespace derived;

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
  for (int32_t w = 0; w < (n + 63) / 64; ++w) a[w] = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t bit = s[static_cast<size_t>(i)] == 'W' ? 1 : 0;
    a[i >> 6] |= uint64_t(bit) << (i & 63);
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
