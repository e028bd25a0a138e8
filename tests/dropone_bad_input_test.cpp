// Damaged "gcd.in" files through the three GCD cores in-process: a truncation at every token
// boundary, a bad token of each kind, control bytes inside tokens, CRLF line ends and
// megabyte-long tokens. The three must end alike: one positioned message and an empty output,
// or the same answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropone/exhaustive.h"
#include "dropone/linear.h"
#include "tests/support.h"

namespace {

using testing_support::runCore;
using testing_support::RunResult;
using namespace std::string_literals;  // "...\0..."s keeps the NUL bytes

const io::Core kCores[] = {dropone::exhaustiveCore, dropone::linearCore, dropone::linearNoLastCore};

void expectAllEnd(const std::string& input, int status, const std::string& out,
                  const std::string& err) {
  for (size_t c = 0; c < std::size(kCores); ++c) {
    SCOPED_TRACE("core " + std::to_string(c));
    const RunResult r = runCore(kCores[c], input);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
  }
}

// Every cut after a whole token leaves the next one missing; the message says which and how
// many numbers came, at the end of the file.
TEST(DroponeBadInput, TruncatedAtEveryTokenBoundary) {
  const std::vector<std::string> tokens = {"4", "12", "18", "7", "24"};
  for (const std::string sep : {" ", "\r\n"}) {
    std::string input;
    for (size_t k = 0; k < tokens.size(); ++k) {
      SCOPED_TRACE("cut before token " + std::to_string(k + 1) + ", separator size " +
                   std::to_string(sep.size()));
      const bool lines = sep != " ";
      const std::string at = "gcd.in:" + std::to_string(lines ? k + 1 : 1) + ":" +
                             std::to_string(lines ? 1 : input.size() + 1) + ": ";
      const std::string read = std::to_string(k == 0 ? 0 : k - 1);
      const std::string what = k == 0 ? "expected the count of numbers n, found end of input"
                                      : "expected number " + std::to_string(k) +
                                            " of 4, found end of input (" + read +
                                            (k == 2 ? " number read)" : " numbers read)");
      expectAllEnd(input, 1, "", at + what + "\n");
      input += tokens[k] + sep;
    }
    expectAllEnd(input, 0, "3 6\n", "");
  }
}

// A bad token of each kind, named by its place: n and the numbers not integers or beyond 32
// bits, n below 2, a negative number, too few numbers for n.
TEST(DroponeBadInput, ReportsTheFirstBadToken) {
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      // The file ends right after a token, with no whitespace to skip.
      {"2", "gcd.in:1:2: expected number 1 of 2, found end of input (0 numbers read)"},
      {"2000000000 1 2 3",
       "gcd.in:1:17: expected number 4 of 2000000000, found end of input (3 numbers read)"},
      {"3\n1 x2 3\n", "gcd.in:2:3: expected number 2 of 3 (an integer), found 'x2'"},
      {"3.0 1 2 3", "gcd.in:1:1: expected the count of numbers n (an integer), found '3.0'"},
      {"3 1 2147483648 3",
       "gcd.in:1:5: expected number 2 of 3 (a 32-bit integer), found '2147483648', which is out "
       "of range"},
      {"1 5", "gcd.in:1:1: n must be at least 2, found 1"},
      {"0", "gcd.in:1:1: n must be at least 2, found 0"},
      {"-4 1 2 3 4", "gcd.in:1:1: n must be at least 2, found -4"},
      {"3\n4 -2147483648 8\n", "gcd.in:2:3: number 2 must not be negative, found -2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    expectAllEnd(c.input, 1, "", c.message + "\n");
  }
}

TEST(DroponeBadInput, ControlBytesLineEndsAndHugeTokens) {
  const std::string megaNines(size_t{1} << 20, '9');
  const std::string megaZeros(size_t{1} << 20, '0');
  const struct {
    std::string name;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"NUL inside a number", "3\n4 1\0002 8\n"s, 1, "",
       "gcd.in:2:3: expected number 2 of 3 (an integer), found '1\\x002'\n"},
      {"NUL as the last byte", "2 4 6\0"s, 1, "",
       "gcd.in:1:5: expected number 2 of 2 (an integer), found '6\\x00'\n"},
      {"bell inside the count", "2\a 4 6", 1, "",
       "gcd.in:1:1: expected the count of numbers n (an integer), found '2\\x07'\n"},
      {"CRLF throughout", "3\r\n8\r\n5\r\n12\r\n", 0, "2 4\n", ""},
      {"CRLF with a bad number", "3\r\n8\r\n1x2\r\n5\r\n", 1, "",
       "gcd.in:3:1: expected number 2 of 3 (an integer), found '1x2'\n"},
      {"a megabyte of nines", "2 4 " + megaNines, 1, "",
       "gcd.in:1:5: expected number 2 of 2 (a 32-bit integer), found '" + megaNines.substr(0, 40) +
           "...', which is out of range\n"},
      {"a megabyte of zeros, then 6", "2 4 " + megaZeros + "6", 0, "1 6\n", ""},
      {"a megabyte of zeros, then x, as n", megaZeros + "x 4 6", 1, "",
       "gcd.in:1:1: expected the count of numbers n (an integer), found '" +
           megaZeros.substr(0, 40) + "...'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectAllEnd(c.input, c.status, c.out, c.err);
  }
}

}  // namespace
