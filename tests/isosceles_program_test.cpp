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

// The processor time in seconds, one line: never more than the wall time the run took (a
// value in clock ticks or in milliseconds would be). On Windows CLOCKS_PER_SEC is 1000.
::testing::AssertionResult isTimingLine(const RunResult& r) {
  std::smatch m;
  const std::string line = testing_support::asText("\n");
  if (!std::regex_match(r.err, m, std::regex("([0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?)" + line))) {
    return ::testing::AssertionFailure() << "not a timing line: '" << r.err << "'";
  }
  const double seconds = std::stod(m[1].str());
  if (seconds > r.seconds + 1e-3) {
    return ::testing::AssertionFailure()
           << "a timing line of " << seconds << " s for a run of " << r.seconds << " s";
  }
  return ::testing::AssertionSuccess();
}

TEST(IsoscelesProgram, AnswersTheBundledExample) {
  const RunResult r = runProgram({.input = "6 4\nBBBBBB\n1 1 4 2\n"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, testing_support::asText("4\n8\n4\n2\n"));
  EXPECT_TRUE(isTimingLine(r));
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
    EXPECT_EQ(r.out, testing_support::asText(c.out)) << c.input;
    EXPECT_TRUE(isTimingLine(r));
  }
}

TEST(IsoscelesProgram, RepeatedVertexRestoresTheCountBeforeIt) {
  const std::string colours = "WBBWBWWBWB";
  const RunResult r = runProgram({.input = "10 3 " + colours + " 3 3 3"});
  std::string flipped = colours;
  flipped[2] = 'W';
  const std::string once = std::to_string(isosceles::slowsolve(flipped)) + "\n";
  EXPECT_EQ(r.out, testing_support::asText(once + std::to_string(isosceles::slowsolve(colours)) +
                                           "\n" + once));
}

TEST(IsoscelesProgram, WritesAnswersAbove32BitsInFull) {
  const std::string colours(size_t{1} << 20, 'W');
  const RunResult r = runProgram({.input = "1 2 " + colours + " 1 1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, testing_support::asText("549753192451\n549754765312\n"));
  EXPECT_TRUE(isTimingLine(r));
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
      // CR LF line ends read as LF ones: the same lines and columns.
      {"6 2\r\nBBBBBB\r\n1\r\nx\r\n", "4\n",
       "triangles.in:4:1: expected a vertex number (an integer), found 'x'"},
  };
  for (const auto& c : cases) {
    const RunResult r = runProgram({.input = c.input});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, testing_support::asText(c.out)) << c.message;
    EXPECT_EQ(r.err, testing_support::asText(c.message + "\n"));
  }
}

// A Ctrl-Z byte ends text-mode input on Windows, as its C runtime reads files; elsewhere it
// is a byte like any other, here inside a token.
TEST(IsoscelesProgram, ReadsCtrlZAsThePlatformDoes) {
  const RunResult r = runProgram({.input = "6 3 BBBBBB 1 1\x1a 4"});
  EXPECT_EQ(r.status, 1);
#ifdef _WIN32
  EXPECT_EQ(r.out, testing_support::asText("4\n8\n"));
  EXPECT_EQ(r.err, testing_support::asText(
                       "triangles.in:1:15: expected a vertex number, found end of input\n"));
#else
  EXPECT_EQ(r.out, "4\n");
  EXPECT_EQ(r.err, "triangles.in:1:14: expected a vertex number (an integer), found '1\\x1a'\n");
#endif
}

// Windows opens no folder as a file: opening or creating one is refused outright.
#ifdef _WIN32
constexpr const char* kInputFolder = "triangles.in: cannot open: Permission denied";
constexpr const char* kOutputFolder = "triangles.out: cannot create: Permission denied";
#else
constexpr const char* kInputFolder = "triangles.in: cannot read: Is a directory";
constexpr const char* kOutputFolder = "triangles.out: cannot create: Is a directory";
#endif

TEST(IsoscelesProgram, ReportsFilesThatCannotBeUsed) {
  const struct {
    Scratch scratch;
    std::string out;
    std::string message;
  } cases[] = {
      {testing_support::noInputFile(), "", "triangles.in: cannot open: No such file or directory"},
      {testing_support::inputFolder(), "", kInputFolder},
      {testing_support::outputFolder("6 1 BBBBBB 1"), "", kOutputFolder},
  };
  for (const auto& c : cases) {
    const RunResult r = runProgram(c.scratch);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, c.out) << c.message;
    EXPECT_EQ(r.err, testing_support::asText(c.message + std::string("\n")));
  }
}

// Creating the output must not truncate the input it leads to: the input is left as it was.
TEST(IsoscelesProgram, RefusesAnOutputThatIsTheInput) {
  for (const Link link : {Link::hard, Link::symbolic}) {
    const Scratch s = testing_support::outputLinkedToInput("6 1 BBBBBB 1", link);
    if (const std::string why = testing_support::cannotRun(s); !why.empty()) {
      GTEST_SKIP() << why << " (the hard link was tested)";
    }
    const RunResult r = runProgram(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "6 1 BBBBBB 1");
    EXPECT_EQ(r.err, testing_support::asText("triangles.out: is the same file as triangles.in\n"));
  }
}

TEST(IsoscelesProgram, ReportsAFullDisk) {
  const struct {
    Scratch scratch;
    std::string message;
  } cases[] = {
      {testing_support::outputToFullDisk("6 2 BBBBBB 1 1"),
       "triangles.out: cannot write: No space left on device"},
      {testing_support::outputToFullDisk("6 3 BBBBBB 1 1"),
       "triangles.in:1:15: expected a vertex number, found end of input\n"
       "triangles.out: cannot write: No space left on device"},
  };
  for (const auto& c : cases) {
    if (const std::string why = testing_support::cannotRun(c.scratch); !why.empty()) {
      GTEST_SKIP() << why;
    }
    const RunResult r = runProgram(c.scratch);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, c.message + "\n");
  }
}

// A write past the limit on file sizes fails as a full disk does, not by a signal that ends
// the program without a word; the answers up to the limit stay.
TEST(IsoscelesProgram, ReportsAFileSizeLimit) {
  std::string input = "6 10000 BBBBBB";
  std::string answers;
  for (int k = 0; k < 10000; ++k) {
    input += " 1";
    answers += k % 2 == 0 ? "4\n" : "8\n";
  }
  const Scratch s = testing_support::withFileSizeLimit(input, 1);  // 512 bytes
  if (const std::string why = testing_support::cannotRun(s); !why.empty()) GTEST_SKIP() << why;
  const RunResult r = runProgram(s);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "triangles.out: cannot write: File too large\n");
  EXPECT_LE(r.out.size(), size_t{512});
  EXPECT_EQ(r.out, answers.substr(0, r.out.size()));
}

// The timing line is part of the output: losing it is a failed run, though nothing can say so.
TEST(IsoscelesProgram, FailsWhenTheTimingLineCannotBeWritten) {
  const Scratch s = testing_support::errorToFullDisk("6 1 BBBBBB 1");
  if (const std::string why = testing_support::cannotRun(s); !why.empty()) GTEST_SKIP() << why;
  const RunResult r = runProgram(s);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, testing_support::asText("4\n"));
}

}  // namespace
