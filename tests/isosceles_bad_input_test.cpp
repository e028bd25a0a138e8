// Input that people cut short, write on another system or generate wrongly, through the
// isosceles core in-process: a truncation at every token boundary, a bad token of each
// kind, control bytes inside tokens, CRLF line ends and megabyte-long tokens. Each ends with
// one positioned message and the answers computed before the fault, or, where the bytes are
// still good, with answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isosceles/driver.h"
#include "tests/support.h"

namespace {

using testing_support::runCore;
using testing_support::RunResult;
using namespace std::string_literals;  // "...\0..."s keeps the NUL bytes

// Cutting a good file after each token (and the whitespace after it) leaves a file whose
// next token is missing: the message names it at the file's end, earlier answers stay.
TEST(IsoscelesBadInput, TruncatedAtEveryTokenBoundary) {
  const std::vector<std::string> tokens = {"6", "4", "BBBBBB", "1", "1", "4", "2"};
  const std::vector<std::string> missing = {
      "the vertex count", "the number of queries", "the colour string", "a vertex number",
      "a vertex number",  "a vertex number",       "a vertex number"};
  const std::vector<std::string> answers = {"4\n", "8\n", "4\n", "2\n"};
  for (const std::string sep : {" ", "\n", "\r\n"}) {
    std::string input;
    std::string out;
    for (size_t k = 0; k < tokens.size(); ++k) {
      SCOPED_TRACE("cut before token " + std::to_string(k + 1) + ", separator size " +
                   std::to_string(sep.size()));
      const RunResult r = runCore(isosceles::core, input);
      const bool lines = sep != " ";
      const size_t line = lines ? k + 1 : 1;
      const size_t column = lines ? 1 : input.size() + 1;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "triangles.in:" + std::to_string(line) + ":" + std::to_string(column) +
                           ": expected " + missing[k] + ", found end of input\n");
      EXPECT_EQ(r.out, out);
      input += tokens[k] + sep;
      if (k >= 3) out += answers[k - 3];
    }
    const RunResult whole = runCore(isosceles::core, input);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, out);
  }
}

// A bad token of each kind, named in the message by the value it stands for: not an integer,
// beyond 32 bits, out of its range, not a colour, a colour string too long. The answers
// before it stay.
TEST(IsoscelesBadInput, ReportsTheFirstBadTokenAndKeepsEarlierAnswers) {
  const std::string tooLong(size_t{1} << 20 | 1, 'B');
  const struct {
    std::string input;
    std::string out;
    std::string message;
  } cases[] = {
      // The file ends right after a token, with no whitespace to skip.
      {"6", "", "triangles.in:1:2: expected the number of queries, found end of input"},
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
    SCOPED_TRACE(c.message);
    const RunResult r = runCore(isosceles::core, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.message + "\n");
  }
}

TEST(IsoscelesBadInput, ControlBytesLineEndsAndHugeTokens) {
  const std::string megaNines(size_t{1} << 20, '9');
  const std::string megaZeros(size_t{1} << 20, '0');
  const struct {
    std::string name;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"NUL inside the colour string", "6 1\nBB\0BBB 1"s, 1, "",
       "triangles.in:2:3: expected colour 'B' or 'W' for vertex 3, found '\\x00'\n"},
      {"NUL after a vertex number", "6 2 BBBBBB 1 4\0"s, 1, "4\n",
       "triangles.in:1:14: expected a vertex number (an integer), found '4\\x00'\n"},
      {"DEL inside the query count", "6 1\x7f BBBBBB 1", 1, "",
       "triangles.in:1:3: expected the number of queries (an integer), found '1\\x7f'\n"},
      {"escape byte before the colour string",
       "6 1 \x1b"
       "BBBBBB 1",
       1, "", "triangles.in:1:5: expected colour 'B' or 'W' for vertex 1, found '\\x1b'\n"},
      // \r is whitespace, so a CRLF file reads as its LF version does; columns count bytes.
      {"CRLF with a bad query", "6 2\r\nBBBBBB\r\n1\r\nx\r\n", 1, "4\n",
       "triangles.in:4:1: expected a vertex number (an integer), found 'x'\n"},
      {"a megabyte of nines", "6 1 BBBBBB " + megaNines, 1, "",
       "triangles.in:1:12: expected a vertex number (a 32-bit integer), found '" +
           megaNines.substr(0, 40) + "...', which is out of range\n"},
      {"a megabyte of zeros, then 1", "6 1 BBBBBB " + megaZeros + "1", 0, "4\n", ""},
      {"a megabyte of junk as the vertex count", megaZeros + "x 1 BBBBBB 1", 1, "",
       "triangles.in:1:1: expected the vertex count (an integer), found '" +
           megaZeros.substr(0, 40) + "...'\n"},
      {"only whitespace", "\n \r\n\t\v\f", 1, "",
       "triangles.in:3:4: expected the vertex count, found end of input\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = runCore(isosceles::core, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
