// The built GCD programs end to end: the example, every kind of bad input (status 1, one
// message, "gcd.out" created and left empty), a failed write, memory limits and a named pipe.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support.h"

namespace {

using testing_support::asText;
using testing_support::runBinary;
using testing_support::Scratch;

const std::vector<std::string> kPrograms = {DROPONE_EXHAUSTIVE, DROPONE_LINEAR,
                                            DROPONE_LINEAR_NOLAST};

Scratch withInput(std::string bytes) { return Scratch{std::move(bytes), false, false}; }

TEST(DroponeProgramEnds, AnswersTheExample) {
  for (const std::string& program : kPrograms) {
    const auto r = runBinary(program, "gcd.in", "gcd.out", withInput("5\n12 18 24 7 36\n"));
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_EQ(r.out, asText("4 6\n")) << program;
    EXPECT_EQ(r.err, "") << program;
  }
}

struct BadInput {
  const char* name;
  Scratch scratch;
  std::string message;  // the whole stderr line
};

TEST(DroponeProgramEnds, RejectsBadInput) {
  const std::vector<BadInput> rows = {
      {"missing file", testing_support::noInputFile(),
       "gcd.in: cannot open: No such file or directory\n"},
  // Windows opens no folder as a file.
#ifdef _WIN32
      {"input is a folder", testing_support::inputFolder(),
       "gcd.in: cannot open: Permission denied\n"},
#else
      {"input is a folder", testing_support::inputFolder(),
       "gcd.in: cannot read: Is a directory\n"},
#endif
      {"empty", withInput(""), "gcd.in:1:1: expected the count of numbers n, found end of input\n"},
      {"ends early", withInput("5\n12 18 24\n"),
       "gcd.in:3:1: expected number 4 of 5, found end of input (3 numbers read)\n"},
      {"no numbers", withInput("2"),
       "gcd.in:1:2: expected number 1 of 2, found end of input (0 numbers read)\n"},
      {"huge n, short file", withInput("2000000000 1 2 3"),
       "gcd.in:1:17: expected number 4 of 2000000000, found end of input (3 numbers read)\n"},
      {"not a number", withInput("3\n1 x2 3\n"),
       "gcd.in:2:3: expected number 2 of 3 (an integer), found 'x2'\n"},
      {"n not a number", withInput("3.0 1 2 3"),
       "gcd.in:1:1: expected the count of numbers n (an integer), found '3.0'\n"},
      {"beyond 32 bits", withInput("3 1 2147483648 3"),
       "gcd.in:1:5: expected number 2 of 3 (a 32-bit integer), found '2147483648', which is "
       "out of range\n"},
      {"n = 1", withInput("1 5"), "gcd.in:1:1: n must be at least 2, found 1\n"},
      {"n = 0", withInput("0"), "gcd.in:1:1: n must be at least 2, found 0\n"},
      {"negative n", withInput("-4 1 2 3 4"), "gcd.in:1:1: n must be at least 2, found -4\n"},
      {"negative number", withInput("3\n4 -2147483648 8\n"),
       "gcd.in:2:3: number 2 must not be negative, found -2147483648\n"},
      {"CR LF line ends", withInput("3\r\n8\r\n1x2\r\n5\r\n"),
       "gcd.in:3:1: expected number 2 of 3 (an integer), found '1x2'\n"},
  };
  for (const BadInput& row : rows) {
    for (const std::string& program : kPrograms) {
      SCOPED_TRACE(std::string(row.name) + " / " + program);
      const auto r = runBinary(program, "gcd.in", "gcd.out", row.scratch);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, asText(row.message));
      EXPECT_EQ(r.out, "");
    }
  }
}

// Creating the output must not truncate the input it leads to.
TEST(DroponeProgramEnds, RefusesAnOutputThatIsTheInput) {
  for (const auto link : {testing_support::Link::hard, testing_support::Link::symbolic}) {
    const Scratch s = testing_support::outputLinkedToInput("3 2 4 8", link);
    if (const std::string why = testing_support::cannotRun(s); !why.empty()) {
      GTEST_SKIP() << why << " (the hard link was tested)";
    }
    for (const std::string& program : kPrograms) {
      SCOPED_TRACE(program);
      const auto r = runBinary(program, "gcd.in", "gcd.out", s);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, asText("gcd.out: is the same file as gcd.in\n"));
      EXPECT_EQ(r.out, "3 2 4 8");  // the input, untouched
    }
  }
}

// A Ctrl-Z byte ends text-mode input on Windows, as its C runtime reads files; elsewhere it
// is a byte like any other, here inside a token.
TEST(DroponeProgramEnds, ReadsCtrlZAsThePlatformDoes) {
  for (const std::string& program : kPrograms) {
    const auto r = runBinary(program, "gcd.in", "gcd.out", withInput("2 4 8\x1a 12"));
#ifdef _WIN32
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_EQ(r.out, asText("1 8\n")) << program;
    EXPECT_EQ(r.err, "") << program;
#else
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_EQ(r.out, "") << program;
    EXPECT_EQ(r.err, "gcd.in:1:5: expected number 2 of 2 (an integer), found '8\\x1a'\n")
        << program;
#endif
  }
}

TEST(DroponeProgramEnds, ReportsAFailedWrite) {
  const Scratch s = testing_support::outputToFullDisk("3 2 4 8");
  if (const std::string why = testing_support::cannotRun(s); !why.empty()) GTEST_SKIP() << why;
  for (const std::string& program : kPrograms) {
    const auto r = runBinary(program, "gcd.in", "gcd.out", s);
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_EQ(r.err, "gcd.out: cannot write: No space left on device\n") << program;
  }
}

// An n that lies costs memory only for the numbers that came: in 64 MiB of address space a
// program that believed n = 2,000,000,000 (8 GB of numbers), or sized its room from a 16 GiB
// file (sparse, of NUL bytes), could not get as far as the message.
TEST(DroponeProgramEnds, AFalseCountCostsNoMemory) {
  const Scratch lying = testing_support::withAddressSpace("2000000000 4 6 8", 64 * 1024);
  if (const std::string why = testing_support::cannotRun(lying); !why.empty()) {
    GTEST_SKIP() << why;
  }
  Scratch sparse = testing_support::withAddressSpace("2000000000 ", 64 * 1024);
  sparse.inputSize = uintmax_t{16} << 30;
  std::string quoted = "'";
  for (int k = 0; k < 40; ++k) quoted += "\\x00";
  quoted += "...'";
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    const auto r = runBinary(program, "gcd.in", "gcd.out", lying);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "gcd.in:1:17: expected number 4 of 2000000000, found end of input (3 numbers "
              "read)\n");
    EXPECT_EQ(r.out, "");
    const auto s = runBinary(program, "gcd.in", "gcd.out", sparse);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err,
              "gcd.in:1:12: expected number 1 of 2000000000 (an integer), found " + quoted + "\n");
    EXPECT_EQ(s.out, "");
  }
}

// n numbers "6", then a last number 5, so that removing the last is strictly best.
std::string manySixes(int32_t n) {
  std::string in = std::to_string(n) + "\n";
  in.reserve(in.size() + 2 * static_cast<size_t>(n));
  for (int32_t k = 1; k < n; ++k) in += "6 ";
  return in + "5\n";
}

// 4,000,000 numbers take 16 MB: in 20 MiB of address space the exhaustive program reports
// that it ran out holding them, with exit 1, and the linear programs, which hold none of
// them, answer.
TEST(DroponeProgramEnds, MemoryForTheNumbers) {
  const Scratch s = testing_support::withAddressSpace(manySixes(4000000), 20 * 1024);
  if (const std::string why = testing_support::cannotRun(s); !why.empty()) GTEST_SKIP() << why;
  const auto e = runBinary(DROPONE_EXHAUSTIVE, "gcd.in", "gcd.out", s);
  EXPECT_EQ(e.status, 1);
  const std::string message = "gcd.in: out of memory holding ";
  EXPECT_EQ(e.err.substr(0, message.size()), message);
  EXPECT_EQ(e.err.find('\n'), e.err.size() - 1) << e.err;  // one line
  EXPECT_EQ(e.out, "");
  const auto l = runBinary(DROPONE_LINEAR, "gcd.in", "gcd.out", s);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(l.out, "4000000 6\n");
  const auto nl = runBinary(DROPONE_LINEAR_NOLAST, "gcd.in", "gcd.out", s);
  EXPECT_EQ(nl.status, 0) << nl.err;
  EXPECT_EQ(nl.out, "1 1\n");
}

// "gcd.in" as a named pipe that another thread writes: the input has no size to plan by and
// is read once, in order. Under a capped address space (where it can be capped) the numbers
// could not be held.
TEST(DroponeProgramEnds, ReadsANamedPipe) {
  Scratch s = testing_support::withAddressSpace(manySixes(4000000), 20 * 1024);
  s.inputIsPipe = true;
  if (!testing_support::cannotRun(testing_support::withAddressSpace("", 1)).empty()) {
    s.addressSpaceKiB = 0;
  }
  if (const std::string why = testing_support::cannotRun(s); !why.empty()) GTEST_SKIP() << why;
  const auto r = runBinary(DROPONE_LINEAR, "gcd.in", "gcd.out", s);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, asText("4000000 6\n"));
  EXPECT_EQ(r.err, "");
}

}  // namespace
