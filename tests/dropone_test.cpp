// The GCD programs' answers: small cases worked by hand and cases aimed at the one-pass
// method through each core, the gcd step against Euclid, and both methods against an
// independent oracle on many small random inputs and on inputs fed in batches of every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dropone/exhaustive.h"
#include "dropone/linear.h"
#include "dropone/multiples.h"
#include "tests/forms.h"
#include "tests/support.h"

#ifdef IO_TEST_EMULATED_AVX512
namespace dropone::avx512 {
bool allMultiplesAvx512Emulated(const int32_t* x, uint64_t c);
}  // namespace dropone::avx512
#endif

namespace {

using dropone::Best;
using dropone::LastPosition;
using testing_support::runCore;

struct Case {
  std::vector<int32_t> x;
  std::string exhaustive, linear, nolast;  // the answer line of each program
};

std::string input(const std::vector<int32_t>& x) {
  std::string s = std::to_string(x.size()) + "\n";
  for (int32_t v : x) s += std::to_string(v) + " ";
  return s + "\n";
}

void expectLines(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string in = input(c.x);
    SCOPED_TRACE(in);
    const auto e = runCore(dropone::exhaustiveCore, in);
    const auto l = runCore(dropone::linearCore, in);
    const auto nl = runCore(dropone::linearNoLastCore, in);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(nl.status, 0);
    EXPECT_EQ(e.out, c.exhaustive);
    EXPECT_EQ(l.out, c.linear);
    EXPECT_EQ(nl.out, c.nolast);
    EXPECT_EQ(e.err + l.err + nl.err, "");
  }
}

// Worked by hand: the examples of the README, ties, zeros, the last removal strictly best
// (where the program without it differs) and the top of the range.
TEST(DroponePrograms, SmallCasesWorkedByHand) {
  expectLines({
      {{4, 6}, "1 6\n", "1 6\n", "1 6\n"},
      {{6, 6, 6}, "1 6\n", "1 6\n", "1 6\n"},
      {{0, 0, 0}, "1 0\n", "1 0\n", "1 0\n"},
      {{0, 5, 10}, "2 10\n", "2 10\n", "2 10\n"},
      {{6, 4}, "2 6\n", "2 6\n", "1 4\n"},
      {{8, 12, 5}, "3 4\n", "3 4\n", "1 1\n"},
      {{3, 6, 9, 12, 5}, "5 3\n", "5 3\n", "1 1\n"},
      {{2, 4, 6, 8}, "1 2\n", "1 2\n", "1 2\n"},
      {{7, 14, 28, 21}, "1 7\n", "1 7\n", "1 7\n"},
      {{12, 18, 24, 7, 36}, "4 6\n", "4 6\n", "4 6\n"},
      // Values at the top of the range and a zero next to them.
      {{2147483647, 0, 2147483647}, "1 2147483647\n", "1 2147483647\n", "1 2147483647\n"},
  });
}

std::vector<int32_t> halvingPrefix() {
  std::vector<int32_t> x = {int32_t{1} << 30};
  for (int k = 29; k >= 0; --k) x.push_back((int32_t{1} << k) * 3);
  return x;
}

// Each case aims at one step of why the one-pass method may forget all but a few positions.
TEST(DroponePrograms, OnePassCases) {
  expectLines({
      // Zeros after a first number: position 1 leaves 0, and the first position whose prefix
      // divisor stays (2) stands for all that leave the divisor of everything.
      {{5, 0, 0}, "2 5\n", "2 5\n", "2 5\n"},
      {{5, 0, 0, 0, 0}, "2 5\n", "2 5\n", "2 5\n"},
      {{0, 0, 5}, "1 5\n", "1 5\n", "1 5\n"},
      // The prefix divisor changes at every one of 31 positions: 2^30, then 2^29 * 3, ..., 3.
      {halvingPrefix(), "1 3\n", "1 3\n", "1 3\n"},
      // The last position strictly best, found by a candidate made at the last number.
      {{3, 6, 9, 12, 5}, "5 3\n", "5 3\n", "1 1\n"},
      // Positions 1 and 2 are dropped at the third number, as they end at the divisor of
      // everything, 2; position 1 must still win the tie against position 3.
      {{4, 6, 2, 8}, "1 2\n", "1 2\n", "1 2\n"},
      // Nine candidates kept apart to the end (x(k) = 2*3*5*...*23 / k-th prime): each leaves
      // its own prime.
      {{111546435, 74364290, 44618574, 31870410, 20281170, 17160990, 13123110, 11741730, 9699690},
       "9 23\n",
       "9 23\n",
       "8 19\n"},
      // Two live divisors whose multiple is beyond 31 bits: the zeros after them pass, and a
      // later number divisible by only one of them still lowers the other.
      {{0, 2147483647, 2147483646, 0, 0, 2147483646},
       "2 2147483646\n",
       "2 2147483646\n",
       "2 2147483646\n"},
      {{0, 2147483647, 2147483646, 0, 0, 2147483647},
       "3 2147483647\n",
       "3 2147483647\n",
       "3 2147483647\n"},
  });
}

// Plain Euclid by remainders, running value first, which dropone::gcd must equal on values
// of 0 and above.
int32_t euclid(int32_t g, int32_t x) {
  while (x != 0) {
    const int32_t r = g % x;
    g = x;
    x = r;
  }
  return g;
}

TEST(DroponeGcd, MatchesEuclidOnTheDomain) {
  const std::vector<int32_t> edges = {0,       1,          2,          3,     4,     6,        12,
                                      1 << 30, 2147483647, 2147483646, 65536, 65537, 999999937};
  for (int32_t g : edges) {
    for (int32_t x : edges) EXPECT_EQ(dropone::gcd(g, x), euclid(g, x)) << g << " " << x;
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> any(0, 2147483647);
  std::uniform_int_distribution<int32_t> shift(0, 30);
  for (int i = 0; i < 200000; ++i) {
    // Shared powers of two and small values both take their own paths.
    const int32_t common = int32_t{1} << (shift(rng) % 8);
    const int32_t g = (any(rng) >> shift(rng)) / common * common;
    const int32_t x = (any(rng) >> shift(rng)) / common * common;
    ASSERT_EQ(dropone::gcd(g, x), euclid(g, x)) << g << " " << x;
  }
}

// Independent of both methods: each removal's divisor by std::gcd over the others, the
// first position with the largest value, over positions 1..last.
Best oracle(const std::vector<int32_t>& x, size_t last) {
  Best best{0, -1};
  for (size_t j = 0; j < last; ++j) {
    int32_t d = 0;
    for (size_t k = 0; k < x.size(); ++k) {
      if (k != j) d = std::gcd(d, x[k]);
    }
    if (d > best.v) best = {static_cast<int32_t>(j + 1), d};
  }
  return best;
}

// Small inputs built to hit the interesting shapes: a common factor with one outlier
// (anywhere, the last position included), zeros, all equal, products of small primes and
// uniformly random values.
std::vector<int32_t> randomInput(std::mt19937& rng) {
  auto pick = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  const int32_t n = pick(2, 9);
  const int32_t factor = pick(1, 12);
  std::vector<int32_t> x(static_cast<size_t>(n));
  for (int32_t& v : x) v = factor * pick(0, 6);
  switch (pick(0, 5)) {
    case 0:
      x[static_cast<size_t>(pick(0, n - 1))] = pick(1, 97);
      break;
    case 1:
      x.back() = pick(1, 97);
      break;
    case 2:
      for (int32_t& v : x) v = pick(0, 2) == 0 ? 0 : v;
      break;
    case 3:
      std::fill(x.begin(), x.end(), x[0]);
      break;
    case 4:  // products of a few small primes: the prefix divisor changes often, and
             // candidates stay apart
      for (int32_t& v : x) {
        v = 1;
        for (int32_t prime : {2, 3, 5, 7, 11, 13}) v *= pick(0, 1) == 0 ? 1 : prime;
      }
      break;
    default:
      for (int32_t& v : x) v = pick(0, 2147483647);
  }
  return x;
}

TEST(DroponeMethods, AgreeWithOracleOnRandomInputs) {
  std::mt19937 rng(2026);
  int lastStrictlyBest = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::vector<int32_t> x = randomInput(rng);
    const int32_t n = static_cast<int32_t>(x.size());
    const Best all = oracle(x, x.size());
    const Best others = oracle(x, x.size() - 1);
    const Best slow = dropone::exhaustive(x.data(), n);
    const Best fast = dropone::linear(x.data(), n, LastPosition::considered);
    const Best nolast = dropone::linear(x.data(), n, LastPosition::skipped);
    const std::string shown = input(x);
    ASSERT_EQ(slow.p, all.p) << shown;
    ASSERT_EQ(slow.v, all.v) << shown;
    ASSERT_EQ(fast.p, all.p) << shown;
    ASSERT_EQ(fast.v, all.v) << shown;
    ASSERT_EQ(nolast.p, others.p) << shown;
    ASSERT_EQ(nolast.v, others.v) << shown;
    if (all.p == n) ++lastStrictlyBest;
  }
  // The comparison above only shows the variant's point if that case came up often.
  EXPECT_GT(lastStrictlyBest, 1000);
}

// The frame hands the method batches of numbers whose lengths depend on the text: the
// reader's bulk path stops at a sign and near the block's end, and a number it leaves comes
// alone. Inputs long enough for batches, with signs sprinkled, through both linear programs.
TEST(DroponePrograms, AgreeWithOracleInBatchesOfEveryLength) {
  std::mt19937 rng(7);
  auto pick = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  auto line = [](Best b) { return std::to_string(b.p) + " " + std::to_string(b.v) + "\n"; };
  for (int i = 0; i < 300; ++i) {
    const int32_t n = pick(2, 400);
    const int32_t factor = pick(1, 60);
    std::vector<int32_t> x(static_cast<size_t>(n));
    for (int32_t& v : x) v = pick(0, 3) == 0 ? 0 : factor * pick(1, 1000);
    for (int k = pick(0, 2); k > 0; --k) x[static_cast<size_t>(pick(0, n - 1))] = pick(1, 99999);
    std::string in = std::to_string(n) + "\n";
    for (int32_t v : x) {
      if (pick(0, 7) == 0) in += '+';
      in += std::to_string(v);
      in += pick(0, 15) == 0 ? '\n' : ' ';
    }
    SCOPED_TRACE(in);
    EXPECT_EQ(runCore(dropone::linearCore, in).out, line(oracle(x, x.size())));
    EXPECT_EQ(runCore(dropone::linearNoLastCore, in).out, line(oracle(x, x.size() - 1)));
  }
}

// The forms of the strip test a form test runs on: the build's; in the tests of the emulated
// AVX-512 form (IO_TEST_EMULATED_AVX512), that form alone: dropone/multiples_avx512.cpp
// compiled over tests/emulated_avx512.h, which runs on any x86-64 processor.
std::span<const dropone::MultiplesForm> formsUnderTest() {
#ifdef IO_TEST_EMULATED_AVX512
  static const dropone::MultiplesForm kEmulated[] = {{io::dispatch::Isa::avx512, "avx512_emulated",
                                                      io::dispatch::everywhere,
                                                      dropone::avx512::allMultiplesAvx512Emulated}};
  return kEmulated;
#else
  return dropone::multiplesForms();
#endif
}

// Each test of a form of the strip test (io/dispatch.h) runs on every form under test; those
// this processor does not run are skipped, with the reason.
class MultiplesFormTest : public testing_support::FormTest<dropone::MultiplesForm> {};

// Every form of the strip test tells a strip of multiples of g from one with a single other
// number, at every place, as the remainder does: g from 0 (whose only multiple is 0) and 1
// to the largest 31-bit values, numbers from 0 to 2^31 - 1.
TEST_P(MultiplesFormTest, TellsAStripOfMultiplesAsTheRemainderDoes) {
  const dropone::AllMultiples test = GetParam().fn;
  std::mt19937 rng(16);
  auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
  };
  const int64_t divisors[] = {0,    1,     2,     3,       7,          10,        64,
                              1000, 65536, 99991, 1 << 30, 2147483646, 2147483647};
  std::vector<int64_t> gs(std::begin(divisors), std::end(divisors));
  for (int k = 0; k < 40; ++k) gs.push_back(pick(1, 2147483647));
  for (const int64_t g : gs) {
    const uint64_t c = g == 0 ? 1 : UINT64_MAX / static_cast<uint64_t>(g) + 1;
    for (int round = 0; round < 20; ++round) {
      int32_t x[dropone::kStrip];
      for (int32_t& v : x) v = g == 0 ? 0 : static_cast<int32_t>(g * pick(0, INT32_MAX / g));
      ASSERT_TRUE(test(x, c)) << "g " << g;
      for (int at = 0; at < dropone::kStrip; ++at) {
        const int32_t kept = x[at];
        const int64_t other =
            round % 2 == 0 ? pick(0, INT32_MAX) : (int64_t{kept} + 1) % (INT64_C(1) << 31);
        x[at] = static_cast<int32_t>(other);
        const bool multiple = g == 0 ? other == 0 : other % g == 0;
        ASSERT_EQ(test(x, c), multiple) << "g " << g << ", " << other << " at " << at;
        x[at] = kept;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dropone, MultiplesFormTest, testing::ValuesIn(formsUnderTest()),
                         testing_support::FormName());

}  // namespace
