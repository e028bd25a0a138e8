// The isosceles core in-process on good input: the lines it writes at the edges of the
// format, and answers beyond 32 bits for the longest colouring it takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "isosceles/counter.h"
#include "isosceles/driver.h"
#include "tests/support.h"

namespace {

using testing_support::runCore;
using testing_support::RunResult;

TEST(IsoscelesCore, WritesOneLinePerQueryOnly) {
  const struct {
    std::string input;
    std::string out;
  } cases[] = {
      {"6 0 BBBBBB", ""},
      {"6 -3 BBBBBB 1 2", ""},
      {"6 1 BBBBBB 1 junk after the last query", "4\n"},
      // The colouring's own length counts, not the first number.
      {"100 2\r\nBBBBBB\r\n1\r\n4\r\n", "4\n0\n"},
      {"1 3 W 1 1 1", "0\n0\n0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const RunResult r = runCore(isosceles::core, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

// One colour at full capacity: every isosceles triangle counts, n * floor((n - 1) / 2), and
// one odd vertex takes away the 3 * floor((n - 1) / 2) through it. The answers pass 2^32 on
// their way from the counter to the file.
TEST(IsoscelesCore, WritesAnswersAbove32BitsInFull) {
  const int64_t n = isosceles::kCapacity;
  const int64_t all = n * ((n - 1) / 2);
  const int64_t lessOne = all - 3 * ((n - 1) / 2);
  const RunResult r =
      runCore(isosceles::core, "1 2 " + std::string(static_cast<size_t>(n), 'W') + " 1 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::to_string(lessOne) + "\n" + std::to_string(all) + "\n");
  EXPECT_GT(all, int64_t{1} << 32);
}

}  // namespace
