// The built isosceles program end to end: its answers and timing line, what a fault leaves in
// its files, and what io::runProgram does with the files of every program.
#include <gtest/gtest.h>

#include <regex>
#include <string>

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

// On a fault the program ends with status 1 and the one message (no timing line), and
// triangles.out, created empty before anything is read, keeps the answers written before
// the fault. Every kind of bad input is in tests/isosceles_bad_input_test.cpp, in-process.
TEST(IsoscelesProgram, ReportsBadInputAndKeepsEarlierAnswers) {
  const struct {
    std::string input;
    std::string out;
    std::string message;
  } cases[] = {
      {"", "", "triangles.in:1:1: expected the vertex count, found end of input"},
      {"6 4 BBBBBB\n1 1\n", "4\n8\n",
       "triangles.in:3:1: expected a vertex number, found end of input"},
  };
  for (const auto& c : cases) {
    const RunResult r = runProgram({.input = c.input});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, testing_support::asText(c.out)) << c.message;
    EXPECT_EQ(r.err, testing_support::asText(c.message + "\n"));
  }
}

// The timing line is part of the output: losing it is a failed run, though nothing can say so;
// a pipe that no process reads fails it as a full disk does, not by a signal.
TEST(IsoscelesProgram, FailsWhenTheTimingLineCannotBeWritten) {
  for (const Scratch& s : {testing_support::errorToFullDisk("6 1 BBBBBB 1"),
                           testing_support::errorToGonePipe("6 1 BBBBBB 1")}) {
    if (const std::string why = testing_support::cannotRun(s); !why.empty()) GTEST_SKIP() << why;
    const RunResult r = runProgram(s);
    EXPECT_EQ(r.status, 1) << (s.errorToGonePipe ? "pipe" : "full disk");
    EXPECT_EQ(r.out, testing_support::asText("4\n"));
  }
}

// What io::runProgram does with the two files is the same for every program, whose main
// hands them to it; it is tested here, with this program, once.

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

// 2 bytes an answer, q of them.
std::string flips(int q) {
  std::string input = "6 " + std::to_string(q) + " BBBBBB";
  for (int k = 0; k < q; ++k) input += " 1";
  return input;
}

// The streams behind a full disk and behind a pipe whose reader has gone (with more answers
// than the pipe holds), as the program gets them: a failed write, reported, never a signal that
// ends the program without a word. (How a fault and a failed write are reported together is
// tested in-process, tests/program_test.cpp.)
TEST(IsoscelesProgram, ReportsAFailedWriteOfTheOutput) {
  const struct {
    Scratch scratch;
    std::string message;
  } cases[] = {
      {testing_support::outputToFullDisk("6 2 BBBBBB 1 1"),
       "triangles.out: cannot write: No space left on device\n"},
      {testing_support::outputToGonePipe(flips(200000)),
       "triangles.out: cannot write: Broken pipe\n"},
  };
  for (const auto& c : cases) {
    const std::string why = testing_support::cannotRun(c.scratch);
    if (!why.empty()) GTEST_SKIP() << why;
    const RunResult r = runProgram(c.scratch);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, c.message);
  }
}

// A write past the limit on file sizes fails as a full disk does, not by a signal that ends
// the program without a word; the answers up to the limit stay.
TEST(IsoscelesProgram, ReportsAFileSizeLimit) {
  const std::string input = flips(10000);
  std::string answers;
  for (int k = 0; k < 10000; ++k) answers += k % 2 == 0 ? "4\n" : "8\n";
  const Scratch s = testing_support::withFileSizeLimit(input, 1);  // 512 bytes
  if (const std::string why = testing_support::cannotRun(s); !why.empty()) GTEST_SKIP() << why;
  const RunResult r = runProgram(s);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "triangles.out: cannot write: File too large\n");
  EXPECT_LE(r.out.size(), size_t{512});
  EXPECT_EQ(r.out, answers.substr(0, r.out.size()));
}

// Under every cap on memory from the least the program answers in down to one under which
// it cannot start, a run that started (its output file was created) answers, or says that it
// ran out of memory and ends with status 1: never by a signal. Among these caps lies a band
// under which the C++ library's pool for throwing without memory, allocated before main, is
// missing.
TEST(IsoscelesProgram, ReportsRunningOutOfMemoryUnderAnyCap) {
  const std::string input = "6 4\nBBBBBB\n1 1 4 2\n";
  const std::string why = testing_support::cannotRun(testing_support::withAddressSpace(input, 1));
  if (!why.empty()) GTEST_SKIP() << why;
  const auto runs = testing_support::runUnderTightCaps(ISOSCELES_BINARY, "triangles.in",
                                                       "triangles.out", input, 8, 32);
  int reported = 0;
  for (const auto& [kib, r] : runs) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    if (testing_support::neverStarted(r)) {   // refused by the loader or the kernel
      EXPECT_NE(r.status, 128 + 6) << r.err;  // not SIGABRT, as from std::terminate
    } else if (r.status == 0) {
      EXPECT_EQ(r.out, "4\n8\n4\n2\n");
      EXPECT_TRUE(isTimingLine(r));
    } else {
      ++reported;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "out of memory\n");
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_GT(reported, 0);
  EXPECT_TRUE(testing_support::neverStarted(runs.back().run))
      << "the caps do not reach below the start";
}

}  // namespace
