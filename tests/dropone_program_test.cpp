// The built GCD programs end to end: their answers, what a fault leaves in gcd.out, memory
// limits and a named pipe. What io::runProgram does with the files is the same for every
// program and is tested once, with isosceles (tests/isosceles_program_test.cpp).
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

// Each program answers through its files; the second input tells the one that never removes
// the last number from the other two.
TEST(DroponeProgramEnds, AnswersThroughTheirFiles) {
  const struct {
    std::string input;
    std::string exhaustive, linear, nolast;
  } cases[] = {
      {"5\n12 18 24 7 36\n", "4 6\n", "4 6\n", "4 6\n"},
      {"3\n8 12 5\n", "3 4\n", "3 4\n", "1 1\n"},
  };
  for (const auto& c : cases) {
    const std::string* want[] = {&c.exhaustive, &c.linear, &c.nolast};
    for (size_t k = 0; k < kPrograms.size(); ++k) {
      SCOPED_TRACE(kPrograms[k] + " on " + c.input);
      const auto r = runBinary(kPrograms[k], "gcd.in", "gcd.out", withInput(c.input));
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, asText(*want[k]));
      EXPECT_EQ(r.err, "");
    }
  }
}

// A fault ends each program with status 1 and its message, and gcd.out is left as it was
// created, empty: no answer exists before the n-th number. Every kind of bad input is in
// tests/dropone_bad_input_test.cpp, in-process.
TEST(DroponeProgramEnds, ReportsBadInputAndLeavesTheOutputEmpty) {
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"", "gcd.in:1:1: expected the count of numbers n, found end of input\n"},
      {"5\n12 18 24\n",
       "gcd.in:3:1: expected number 4 of 5, found end of input (3 numbers read)\n"},
  };
  for (const auto& c : cases) {
    for (const std::string& program : kPrograms) {
      SCOPED_TRACE(program + " on " + c.input);
      const auto r = runBinary(program, "gcd.in", "gcd.out", withInput(c.input));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, asText(c.message));
      EXPECT_EQ(r.out, "");
    }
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

// Under every cap on memory from the least a program answers in down to one under which it
// cannot start, a run that started (gcd.out was created) answers, or says that it ran out of
// memory and ends with status 1: never by a signal. Among these caps lies a band under which
// the C++ library's pool for throwing without memory, allocated before main, is missing.
TEST(DroponeProgramEnds, ReportsRunningOutOfMemoryUnderAnyCap) {
  const std::string input = "3\n8 12 5\n";
  const std::string why = testing_support::cannotRun(testing_support::withAddressSpace(input, 1));
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string answers[] = {"3 4\n", "3 4\n", "1 1\n"};
  const std::string holding = "gcd.in: out of memory holding ";  // dropone_exhaustive's own
  for (size_t k = 0; k < kPrograms.size(); ++k) {
    const auto runs =
        testing_support::runUnderTightCaps(kPrograms[k], "gcd.in", "gcd.out", input, 8, 32);
    int reported = 0;
    for (const auto& [kib, r] : runs) {
      SCOPED_TRACE(kPrograms[k] + " under ulimit -v " + std::to_string(kib));
      if (testing_support::neverStarted(r)) {   // refused by the loader or the kernel
        EXPECT_NE(r.status, 128 + 6) << r.err;  // not SIGABRT, as from std::terminate
      } else if (r.status == 0) {
        EXPECT_EQ(r.out, answers[k]);
        EXPECT_EQ(r.err, "");
      } else {
        ++reported;
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err == "out of memory\n" || (k == 0 && r.err.rfind(holding, 0) == 0 &&
                                                   r.err.find('\n') == r.err.size() - 1))
            << r.err;
        EXPECT_EQ(r.out, "");
      }
    }
    EXPECT_GT(reported, 0) << kPrograms[k];
    EXPECT_TRUE(testing_support::neverStarted(runs.back().run))
        << kPrograms[k] << ": the caps do not reach below the start";
  }
}

// "gcd.in" as a named pipe that another thread writes, read once, in order, to its end. Under
// a capped address space (where it can be capped) the numbers could not be held.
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
