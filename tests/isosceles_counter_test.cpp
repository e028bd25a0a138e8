#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "isosceles/counter.h"
#include "tests/forms.h"

#ifdef IO_TEST_EMULATED_AVX512
namespace isosceles::avx512 {
void changeAllAvx512Emulated(const int32_t* v, size_t count, int64_t* answers);
}  // namespace isosceles::avx512
#endif

namespace {

using isosceles::answer;
using isosceles::change;
using isosceles::fastsolve;
using isosceles::slowsolve;

struct State {
  int32_t n, sum, sum0, sum1, eq;
  int64_t curAns;
  bool operator==(const State&) const = default;
};

State state() {
  using namespace isosceles;
  return {n, sum, sum0, sum1, eq, curAns};
}

// The colour bits of the first len vertices, as whole words of the bit array.
std::vector<uint64_t> bits(int len) {
  return std::vector<uint64_t>(isosceles::a, isosceles::a + (len + 63) / 64);
}

std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << "{n " << s.n << " sum " << s.sum << " sum0 " << s.sum0 << " sum1 " << s.sum1
            << " eq " << s.eq << " curAns " << s.curAns << "}";
}

TEST(Counter, CountsKnownColourings) {
  const struct {
    std::string colours;
    int64_t count;
  } cases[] = {
      {"", 0},       {"B", 0},          {"W", 0},         {"BW", 0},
      {"WW", 0},     {"BBB", 1},        {"BBW", 0},       {"BBBB", 4},
      {"BWBW", 0},   {"BBBBB", 10},     {"BBBBBB", 8},    {"WBWBWB", 2},
      {"WWBWWB", 0}, {"BBBBBBBBB", 30}, {"BWBBWBBWB", 3}, {std::string(12, 'W'), 52},
  };
  for (const auto& c : cases) {
    fastsolve(c.colours);
    EXPECT_EQ(answer(), c.count) << c.colours;
    EXPECT_EQ(slowsolve(c.colours), c.count) << c.colours;
  }
}

TEST(Counter, LoadAgreesWithDirectCountOnEveryShortColouring) {
  // What a longer load leaves past the colouring must not count.
  fastsolve(std::string(300, 'W'));
  for (int len = 0; len <= 13; ++len) {
    for (uint32_t mask = 0; mask < (1u << len); ++mask) {
      std::string s(static_cast<size_t>(len), 'B');
      for (int i = 0; i < len; ++i) {
        if ((mask >> i) & 1u) s[static_cast<size_t>(i)] = 'W';
      }
      fastsolve(s);
      ASSERT_EQ(answer(), slowsolve(s)) << s;
    }
  }
  // Longer ones, whose halves and thirds start inside a word of the bit array.
  std::mt19937 rng(3);
  for (const int len : {128, 129, 192, 387, 999, 1500, 3000}) {
    std::string s(static_cast<size_t>(len), 'B');
    for (char& c : s) c = rng() % 2 == 0 ? 'W' : 'B';
    fastsolve(s);
    ASSERT_EQ(answer(), slowsolve(s)) << len;
  }
}

// Any character but 'W' is a 0, bytes above 0x7f and those one bit away from 'W' included,
// at every place of the words the load packs eight bytes at a time.
TEST(Counter, LoadTakesEveryOtherCharacterAsB) {
  std::mt19937 rng(5);
  const char odd[] = {'w', 'V', '\xd7', '\x57' ^ 0x01, '\0', '\xff', 'B', ' '};
  for (const int len : {1, 7, 8, 9, 63, 64, 65, 200, 1001}) {
    std::string s(static_cast<size_t>(len), 'B');
    std::string onlyWB = s;
    for (int i = 0; i < len; ++i) {
      const auto k = static_cast<size_t>(i);
      if (rng() % 2 == 0) {
        s[k] = onlyWB[k] = 'W';
      } else {
        s[k] = odd[rng() % sizeof odd];
      }
    }
    fastsolve(onlyWB);
    const State want = state();
    const std::vector<uint64_t> wantBits = bits(len);
    fastsolve(s);
    ASSERT_EQ(state(), want) << len;
    ASSERT_EQ(bits(len), wantBits) << len;
  }
}

// The bundled example (examples/triangles): an all-B hexagon, then vertices 1, 1, 4, 2,
// which change counts from 0.
TEST(Counter, FlipsOfTheBundledExample) {
  fastsolve("BBBBBB");
  const std::pair<int32_t, int64_t> steps[] = {{0, 4}, {0, 8}, {3, 4}, {1, 2}};
  for (const auto& [vertex, count] : steps) {
    change(vertex);
    EXPECT_EQ(answer(), count) << "after flipping " << vertex;
  }
}

// Every flip must leave the state a fresh load of the current colouring would give, the
// colour bits included: the reload puts a wrong bit right before a later flip could show it.
TEST(Counter, RandomFlipsMatchARecountAndAFreshLoad) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    const int len = 1 + static_cast<int>(rng() % 40);
    std::string s(static_cast<size_t>(len), 'B');
    for (char& c : s) c = (rng() % 3 == 0) ? 'W' : 'B';
    fastsolve(s);
    for (int step = 0; step < 30; ++step) {
      const auto i = static_cast<int32_t>(rng() % static_cast<uint32_t>(len));
      change(i);
      s[static_cast<size_t>(i)] = s[static_cast<size_t>(i)] == 'W' ? 'B' : 'W';
      const State flipped = state();
      const std::vector<uint64_t> flippedBits = bits(len);
      ASSERT_EQ(answer(), slowsolve(s)) << s;
      fastsolve(s);
      ASSERT_EQ(flipped, state()) << s;
      ASSERT_EQ(flippedBits, bits(len)) << s;
    }
  }
}

// The forms of changeAll a form test runs on: the build's; in the tests of the emulated AVX-512
// form (IO_TEST_EMULATED_AVX512), that form alone: isosceles/counter_avx512.cpp compiled over
// tests/emulated_avx512.h, which runs on any x86-64 processor.
std::span<const isosceles::ChangeAllForm> formsUnderTest() {
#ifdef IO_TEST_EMULATED_AVX512
  static const isosceles::ChangeAllForm kEmulated[] = {
      {io::dispatch::Isa::avx512, "avx512_emulated", io::dispatch::everywhere,
       isosceles::avx512::changeAllAvx512Emulated}};
  return kEmulated;
#else
  return isosceles::changeAllForms();
#endif
}

// Each test of a form of changeAll runs on every form under test; those this processor does
// not run are skipped, with the reason.
class CounterForm : public testing_support::FormTest<isosceles::ChangeAllForm> {};

// A batch of flips in one call must leave what as many calls of change leave, with the answer
// after each: for n of every residue mod 6 (the four loops of changeAll), at full capacity
// too, by changeAll and by every form of it that runs here. Besides random vertices the
// batches flip one vertex again at once, then an opposite pair and the corners of an
// equilateral triangle one after another, across the segments changeAll takes a batch in, and
// end at four neighbouring counts.
TEST_P(CounterForm, BatchOfFlipsMatchesOneByOne) {
  const isosceles::ChangeAll flip = GetParam().fn;
  std::mt19937 rng(77);
  for (const int32_t len : {1, 2, 3, 4, 5, 6, 7, 11, 12, 30, 31, 64, 65, 999, 1000,
                            isosceles::kCapacity, isosceles::kCapacity - 1, 1048575 - 2}) {
    std::string s(static_cast<size_t>(len), 'B');
    for (char& c : s) c = rng() % 2 == 0 ? 'W' : 'B';
    std::vector<int32_t> v;
    const auto vertex = [&] { return static_cast<int32_t>(rng() % static_cast<uint32_t>(len)); };
    while (v.size() < 3003) {
      const int32_t i = vertex();
      switch (rng() % 4) {
        case 0:
          v.insert(v.end(), {i, i});
          break;
        case 1:
          v.insert(v.end(), {i, (i + len / 2) % len, i});
          break;
        case 2:
          v.insert(v.end(), {i, (i + len / 3) % len, (i + 2 * (len / 3)) % len});
          break;
        default:
          v.push_back(i);
      }
    }
    fastsolve(s);
    std::vector<int64_t> want;
    std::vector<State> after;
    for (const int32_t i : v) {
      change(i);
      want.push_back(answer());
      after.push_back(state());
    }
    for (const size_t count : {v.size(), v.size() - 1, v.size() - 2, v.size() - 3}) {
      fastsolve(s);
      std::vector<int64_t> got(count);
      flip(v.data(), 1, got.data());
      flip(v.data() + 1, 6, got.data() + 1);
      flip(v.data() + 7, count - 7, got.data() + 7);
      const auto why = "n = " + std::to_string(len) + ", " + std::to_string(count) + " flips";
      EXPECT_EQ(got,
                std::vector<int64_t>(want.begin(), want.begin() + static_cast<ptrdiff_t>(count)))
          << why;
      EXPECT_EQ(state(), after[count - 1]) << why;
    }
  }
}

// Flips for batches of the given lengths, one after another: random vertices, a vertex
// again and again, two vertices by turns, opposite pairs and equilateral corners as the
// batch test above takes them, and runs of 16 to 32 drawn from one vertex, its opposite, its
// corners and theirs, so that the 16 flips a vector form takes at once meet one another's
// vertices in every way a flip reads them.
std::vector<int32_t> mixedFlips(int32_t len, size_t count, std::mt19937& rng) {
  const auto vertex = [&] { return static_cast<int32_t>(rng() % static_cast<uint32_t>(len)); };
  std::vector<int32_t> v;
  while (v.size() < count) {
    const int32_t i = vertex();
    const int32_t j = vertex();
    const auto times = static_cast<size_t>(2 + rng() % 20);
    switch (rng() % 7) {
      case 0:
        v.insert(v.end(), times, i);
        break;
      case 1:
        for (size_t k = 0; k < times; ++k) v.push_back(k % 2 == 0 ? i : j);
        break;
      case 2:
        v.insert(v.end(), {i, (i + len / 2) % len, i, (i + len / 2) % len});
        break;
      case 3:
        v.insert(v.end(), {i, (i + len / 3) % len, (i + 2 * (len / 3)) % len});
        break;
      case 4: {
        const int32_t orbit[] = {i,
                                 (i + len / 2) % len,
                                 (i + len / 3) % len,
                                 (i + 2 * (len / 3)) % len,
                                 (i + len / 2 + len / 3) % len,
                                 (i + len / 2 + 2 * (len / 3)) % len};
        const size_t run = 16 + rng() % 17;
        for (size_t k = 0; k < run; ++k) v.push_back(orbit[rng() % std::size(orbit)]);
        break;
      }
      default:
        for (size_t k = 0; k < times; ++k) v.push_back(vertex());
    }
  }
  v.resize(count);
  return v;
}

// Runs the flips v from colouring s, in batches of the given lengths, by `form`: it must leave,
// batch after batch, the answers and the sums that as many calls of change leave, and the
// same colour bits at the end.
void expectFlipsOneByOne(const isosceles::ChangeAllForm& form, const std::string& s,
                         const std::vector<int32_t>& v, const std::vector<size_t>& lengths,
                         const std::string& label) {
  const size_t total = v.size();
  const int len = static_cast<int>(s.size());
  fastsolve(s);
  std::vector<int64_t> want;
  std::vector<State> after;
  for (size_t at = 0; const size_t count : lengths) {
    for (size_t k = at; k < at + count; ++k) {
      change(v[k]);
      want.push_back(answer());
    }
    after.push_back(state());
    at += count;
  }
  const std::vector<uint64_t> wantBits = bits(len);
  fastsolve(s);
  std::vector<int64_t> got(total);
  for (size_t at = 0, batch = 0; batch < lengths.size(); at += lengths[batch++]) {
    const size_t count = lengths[batch];
    const auto why = "n = " + std::to_string(len) + " " + label + ", batch of " +
                     std::to_string(count) + " at " + std::to_string(at);
    form.fn(v.data() + at, count, got.data() + at);
    ASSERT_TRUE(std::equal(got.begin() + static_cast<ptrdiff_t>(at),
                           got.begin() + static_cast<ptrdiff_t>(at + count),
                           want.begin() + static_cast<ptrdiff_t>(at)))
        << why;
    ASSERT_EQ(state(), after[batch]) << why;
  }
  ASSERT_EQ(bits(len), wantBits) << "n = " << len << " " << label;
}

// Every form leaves, batch after batch, the answers and the sums of one flip at a time: for
// n small and near full capacity, of every residue mod 6 (odd and even, multiples of 3 and
// 6), on colourings all B, all W (the largest sums) and random; batches of every length up
// to 40 (the whole vectors and what is left of them), then ones that end either side of a
// segment's edge or span several segments. Besides the mixed flips, every flip of a batch at
// one vertex, which each vector of 16 sees 16 times.
TEST_P(CounterForm, FlipsBatchesAsOneByOne) {
  std::vector<size_t> lengths(41);
  std::iota(lengths.begin(), lengths.end(), size_t{0});
  lengths.insert(lengths.end(), {1023, 1024, 1025, 1, 2047, 2048, 2049, 3000, 17});
  const size_t total = std::accumulate(lengths.begin(), lengths.end(), size_t{0});
  const int32_t kTop = isosceles::kCapacity;
  std::mt19937 rng(2027);
  for (const int32_t len :
       {1,    2,        3,        4,        5,        6,        7,        8,   9,    12,
        30,   31,       63,       64,       65,       96,       97,       999, 1000, 1001,
        1002, kTop - 6, kTop - 5, kTop - 4, kTop - 3, kTop - 2, kTop - 1, kTop}) {
    for (const char colours : {'B', 'W', '?'}) {
      std::string s(static_cast<size_t>(len), colours);
      if (colours == '?') {
        for (char& c : s) c = rng() % 2 == 0 ? 'W' : 'B';
      }
      expectFlipsOneByOne(GetParam(), s, mixedFlips(len, total, rng), lengths,
                          std::string(1, colours) + " mixed");
      const auto one = static_cast<int32_t>(rng() % static_cast<uint32_t>(len));
      expectFlipsOneByOne(GetParam(), s, std::vector<int32_t>(total, one), lengths,
                          std::string(1, colours) + " all at " + std::to_string(one));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Counter, CounterForm, testing::ValuesIn(formsUnderTest()),
                         testing_support::FormName());

// With one colour every isosceles triangle counts: n * floor((n - 1) / 2), equilateral ones
// once; one odd vertex takes away the 3 * floor((n - 1) / 2) triangles through it.
TEST(Counter, CountsBeyond32BitsAtFullCapacity) {
  const int64_t n = isosceles::kCapacity;
  const int64_t perApex = (n - 1) / 2;
  fastsolve(std::string(static_cast<size_t>(n), 'W'));
  EXPECT_EQ(answer(), n * perApex);
  EXPECT_GT(answer(), int64_t{1} << 31);
  change(12345);
  EXPECT_EQ(answer(), n * perApex - 3 * perApex);
  change(12345);
  EXPECT_EQ(answer(), n * perApex);
}

}  // namespace
