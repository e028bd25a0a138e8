#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "isosceles/counter.h"
#include "isosceles/driver.h"
#include "tests/support.h"

namespace {

using testing_support::Link;
using testing_support::runBinary;
using testing_support::RunResult;
using testing_support::Scratch;

RunResult runProgram(const Scratch& scratch) {
  return runBinary(ISOSCELES_BINARY, "triangles.in", "triangles.out", scratch);
}

bool isTimingLine(const std::string& err) {
  return std::regex_match(err, std::regex(R"([0-9]+(\.[0-9]+)?(e[-+][0-9]+)?\n)"));
}

// The queries go in batches: every count of them, up to the largest q, must end after
// exactly that many, in full batches but the last.
TEST(IsoscelesProgram, BatchesAddUpToEveryQueryCount) {
  const auto kBatch = static_cast<int64_t>(isosceles::kBatch);
  for (const int64_t q : {int64_t{1}, kBatch - 1, kBatch, kBatch + 1, 3 * kBatch + 7,
                          int64_t{INT32_MAX} - 1, int64_t{INT32_MAX}}) {
    int64_t batches = 0;
    int64_t done = 0;
    for (int64_t left = q; left > 0; left -= static_cast<int64_t>(isosceles::batchSize(left))) {
      const auto size = static_cast<int64_t>(isosceles::batchSize(left));
      ASSERT_TRUE(size >= 1 && size <= left && (size == kBatch || size == left)) << q;
      done += size;
      ++batches;
    }
    EXPECT_EQ(done, q);
    EXPECT_EQ(batches, (q + kBatch - 1) / kBatch) << q;
  }
}

TEST(IsoscelesProgram, AnswersTheBundledExample) {
  const RunResult r = runProgram({.input = "6 4\nBBBBBB\n1 1 4 2\n"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "4\n8\n4\n2\n");
  EXPECT_TRUE(isTimingLine(r.err)) << r.err;
}

TEST(IsoscelesProgram, WritesOneLinePerQueryOnly) {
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
    const RunResult r = runProgram({.input = c.input});
    EXPECT_EQ(r.status, 0) << c.input << r.err;
    EXPECT_EQ(r.out, c.out) << c.input;
    EXPECT_TRUE(isTimingLine(r.err)) << r.err;
  }
}

TEST(IsoscelesProgram, RepeatedVertexRestoresTheCountBeforeIt) {
  const std::string colours = "WBBWBWWBWB";
  const RunResult r = runProgram({.input = "10 3 " + colours + " 3 3 3"});
  std::string flipped = colours;
  flipped[2] = 'W';
  const std::string once = std::to_string(isosceles::slowsolve(flipped)) + "\n";
  EXPECT_EQ(r.out, once + std::to_string(isosceles::slowsolve(colours)) + "\n" + once);
}

TEST(IsoscelesProgram, WritesAnswersAbove32BitsInFull) {
  const std::string colours(size_t{1} << 20, 'W');
  const RunResult r = runProgram({.input = "1 2 " + colours + " 1 1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "549753192451\n549754765312\n");
}

TEST(IsoscelesProgram, ReportsBadInputAndKeepsEarlierAnswers) {
  const std::string tooLong(size_t{1} << 20 | 1, 'B');
  const struct {
    std::string input;
    std::string out;
    std::string message;
  } cases[] = {
      {"", "", "triangles.in:1:1: expected the vertex count, found end of input"},
      {"6", "", "triangles.in:1:2: expected the number of queries, found end of input"},
      {"6 4\n", "", "triangles.in:2:1: expected the colour string, found end of input"},
      {"6 4 BBBBBB\n1 1\n", "4\n8\n",
       "triangles.in:3:1: expected a vertex number, found end of input"},
      {"6 four BBBBBB", "",
       "triangles.in:1:3: expected the number of queries (an integer), found 'four'"},
      {"6x 1 BBBBBB 1", "", "triangles.in:1:1: expected the vertex count (an integer), found '6x'"},
      {"6 2 BBBBBB 1 99999999999", "4\n",
       "triangles.in:1:14: expected a vertex number (a 32-bit integer), found '99999999999', "
       "which is out of range"},
      {"6 2 BBBBBB 1 2.0", "4\n",
       "triangles.in:1:14: expected a vertex number (an integer), found '2.0'"},
      {"6 1\n  BBbBBB 1", "",
       "triangles.in:2:5: expected colour 'B' or 'W' for vertex 3, found 'b'"},
      {"3 1 WRW 1", "", "triangles.in:1:6: expected colour 'B' or 'W' for vertex 2, found 'R'"},
      {"1 1 " + tooLong + " 1", "",
       "triangles.in:1:5: the colour string is longer than 1048576 characters"},
      {"6 3 BBBBBB 1 7 1", "4\n", "triangles.in:1:14: expected a vertex number in 1..6, found 7"},
      {"6 3 BBBBBB 0", "", "triangles.in:1:12: expected a vertex number in 1..6, found 0"},
      {"6 3 BBBBBB -2147483648", "",
       "triangles.in:1:12: expected a vertex number in 1..6, found -2147483648"},
  };
  for (const auto& c : cases) {
    const RunResult r = runProgram({.input = c.input});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, c.out) << c.message;
    EXPECT_EQ(r.err, c.message + "\n");
  }
}

TEST(IsoscelesProgram, ReportsFilesThatCannotBeUsed) {
  const struct {
    Scratch scratch;
    std::string out;
    std::string message;
  } cases[] = {
      {testing_support::noInputFile(), "", "triangles.in: cannot open: No such file or directory"},
      {testing_support::inputFolder(), "", "triangles.in: cannot read: Is a directory"},
      {testing_support::outputToFullDisk("6 2 BBBBBB 1 1"), "",
       "triangles.out: cannot write: No space left on device"},
      {testing_support::outputFolder("6 1 BBBBBB 1"), "",
       "triangles.out: cannot create: Is a directory"},
      {testing_support::outputToFullDisk("6 3 BBBBBB 1 1"), "",
       "triangles.in:1:15: expected a vertex number, found end of input\n"
       "triangles.out: cannot write: No space left on device"},
      // The input is left as it was.
      {testing_support::outputLinkedToInput("6 1 BBBBBB 1", Link::symbolic), "6 1 BBBBBB 1",
       "triangles.out: is the same file as triangles.in"},
      {testing_support::outputLinkedToInput("6 1 BBBBBB 1", Link::hard), "6 1 BBBBBB 1",
       "triangles.out: is the same file as triangles.in"},
  };
  for (const auto& c : cases) {
    const RunResult r = runProgram(c.scratch);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, c.out) << c.message;
    EXPECT_EQ(r.err, c.message + "\n");
  }
}

// The timing line is part of the output: losing it is a failed run, though nothing can say so.
TEST(IsoscelesProgram, FailsWhenTheTimingLineCannotBeWritten) {
  const RunResult r = runProgram(testing_support::errorToFullDisk("6 1 BBBBBB 1"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "4\n");
}

}  // namespace
