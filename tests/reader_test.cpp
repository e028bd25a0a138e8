#include "io/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

using testing_support::File;

File fileWith(const std::string& bytes) {
  File f(testing_support::tempFile());
  std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  std::rewind(f.get());
  return f;
}

std::string errorOf(const std::string& bytes, size_t block = io::Reader::kDefaultBlock) {
  File f = fileWith(bytes);
  io::Reader r(f.get(), "in.txt", block);
  try {
    for (;;) r.readInt32("a number");
  } catch (const io::InputError& e) {
    return e.what();
  }
}

TEST(Reader, SplitsOnEveryWhitespaceKindAcrossAnyBlockSize) {
  const std::string input = " \t12\n-7\v+3\f\r\n0042  ABC 2147483647\r\n-2147483648";
  for (size_t block = 1; block <= 12; ++block) {
    SCOPED_TRACE(block);
    File f = fileWith(input);
    io::Reader r(f.get(), "in.txt", block);
    EXPECT_EQ(r.readInt32("x"), 12);
    EXPECT_EQ(r.readInt32("x"), -7);
    EXPECT_EQ(r.readInt32("x"), 3);
    EXPECT_EQ(r.readInt32("x"), 42);
    std::string word;
    const io::Position at = r.readToken(word, 10, "a word");
    EXPECT_EQ(word, "ABC");
    EXPECT_EQ(at.line, 3);
    EXPECT_EQ(at.column, 7);
    EXPECT_EQ(r.readInt32("x"), 2147483647);
    EXPECT_EQ(r.readInt32("x"), -2147483648);
    EXPECT_EQ(r.lastToken().line, 4);
    EXPECT_EQ(r.lastToken().column, 1);
    EXPECT_THROW(r.readInt32("x"), io::InputError);
  }
}

TEST(Reader, AcceptsWhatFormattedExtractionAccepts) {
  const struct {
    std::string token;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+0", 0},
      {"007", 7},
      {"+2147483647", 2147483647},
      {"-2147483648", -2147483648},
      {std::string(5000, '0') + "42", 42},
      {"-" + std::string(5000, '0') + "2147483648", -2147483648},
  };
  for (const auto& c : cases) {
    for (size_t block : {size_t{3}, io::Reader::kDefaultBlock}) {
      File f = fileWith(c.token);
      io::Reader r(f.get(), "in.txt", block);
      EXPECT_EQ(r.readInt32("x"), c.value) << c.token.substr(0, 20) << " block " << block;
    }
  }
}

TEST(Reader, RejectsTokensThatAreNotWholly32BitIntegers) {
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"12abc", "in.txt:1:1: expected a number (an integer), found '12abc'"},
      {"1 2\n 3x", "in.txt:2:2: expected a number (an integer), found '3x'"},
      {"abc", "in.txt:1:1: expected a number (an integer), found 'abc'"},
      {"+", "in.txt:1:1: expected a number (an integer), found '+'"},
      {"- 5", "in.txt:1:1: expected a number (an integer), found '-'"},
      {"--1", "in.txt:1:1: expected a number (an integer), found '--1'"},
      {"1-2", "in.txt:1:1: expected a number (an integer), found '1-2'"},
      {"0x10", "in.txt:1:1: expected a number (an integer), found '0x10'"},
      {"1.5", "in.txt:1:1: expected a number (an integer), found '1.5'"},
      {std::string("7\r\n8\0009", 6),
       "in.txt:2:1: expected a number (an integer), found '8\\x009'"},
      {"2147483648",
       "in.txt:1:1: expected a number (a 32-bit integer), found '2147483648', which is out of "
       "range"},
      {"-2147483649",
       "in.txt:1:1: expected a number (a 32-bit integer), found '-2147483649', which is out of "
       "range"},
      {"  99999999999999999999999",
       "in.txt:1:3: expected a number (a 32-bit integer), found '99999999999999999999999', "
       "which is out of range"},
      {"", "in.txt:1:1: expected a number, found end of input"},
      {"5\n\n  ", "in.txt:3:3: expected a number, found end of input"},
  };
  for (const auto& c : cases) {
    for (size_t block : {size_t{1}, size_t{4}, io::Reader::kDefaultBlock}) {
      EXPECT_EQ(errorOf(c.input, block), c.message) << "block " << block;
    }
  }
}

TEST(Reader, QuotesOnlyTheStartOfAHugeBadToken) {
  const std::string digits(1 << 20, '9');
  const std::string message = errorOf("1 " + digits, 4096);
  EXPECT_EQ(message, "in.txt:1:3: expected a number (a 32-bit integer), found '" +
                         std::string(40, '9') + "...', which is out of range");
}

// A token longer than the limit keeps one byte beyond it, and the reader stands after the
// whole token, whatever block edges the rest of it crosses.
TEST(Reader, KeepsAtMostOneByteBeyondTheTokenLimit) {
  for (size_t block : {size_t{2}, size_t{4}, size_t{7}, io::Reader::kDefaultBlock}) {
    File f = fileWith("abcdefghij 7");
    io::Reader r(f.get(), "in.txt", block);
    std::string s;
    r.readToken(s, 2, "a word");
    EXPECT_EQ(s, "abc") << block;
    EXPECT_EQ(r.readInt32("a number"), 7) << block;
    EXPECT_EQ(r.lastToken().column, 12) << block;
  }
}

// A file that another process cuts shorter while it is read: every number read is one of the
// bytes read, which are the file's at the time each block was read, and the read ends at
// the end of what was read, wherever the cut falls (before, inside or after the block that
// holds the cursor). Only the last number may be the front of a longer one, cut with the file.
TEST(Reader, ReadsAFileThatShrinksAsTheBytesItGot) {
  std::string input;
  std::vector<std::string> tokens;
  while (input.size() < 300000) {
    tokens.push_back(std::to_string(100000 + input.size() % 900000));
    input += tokens.back() + "\n";
  }
  for (const size_t cut : {size_t{1000}, size_t{4096}, size_t{70000}, size_t{150001}}) {
    SCOPED_TRACE(cut);
    File f = fileWith(input);
    io::Reader r(f.get(), "in.txt", 4096);
    std::vector<int32_t> got;
    try {
      for (; got.size() < 100;) got.push_back(r.readInt32("x"));
      ASSERT_TRUE(testing_support::truncateFile(f.get(), cut));
      for (;;) got.push_back(r.readInt32("x"));
    } catch (const io::InputError& e) {
      EXPECT_NE(std::string(e.what()).find("found end of input"), std::string::npos) << e.what();
    }
    size_t whole = 0;  // the numbers the file holds whole after the cut
    for (size_t at = 0; at + tokens[whole].size() < cut; at += tokens[whole++].size() + 1) {
    }
    ASSERT_GE(got.size(), whole);
    ASSERT_LE(got.size(), tokens.size());
    for (size_t k = 0; k + 1 < got.size(); ++k) ASSERT_EQ(std::to_string(got[k]), tokens[k]);
    const std::string last = std::to_string(got.back());
    EXPECT_EQ(tokens[got.size() - 1].substr(0, last.size()), last);
  }
}

// Files under /proc report a size of 0 and still hold bytes: the read goes to the stream's
// end, not to the size.
TEST(Reader, ReadsAFileWhoseSizeSaysNothing) {
  File f(std::fopen("/proc/self/stat", "r"));
  if (f == nullptr) GTEST_SKIP() << "no /proc/self/stat to read";
  io::Reader r(f.get(), "stat");
  EXPECT_GT(r.readInt32("the process id"), 0);
  std::string token;
  r.readToken(token, 100, "the program's name");
  EXPECT_EQ(token.front(), '(');
  int fields = 2;
  try {
    for (;; ++fields) r.readToken(token, 100, "a field");
  } catch (const io::UnexpectedToken& e) {
    EXPECT_TRUE(e.atEnd()) << e.what();
  }
  EXPECT_GE(fields, 40);  // the file holds 52 fields
}

TEST(Reader, ReportsAFileThatCannotBeRead) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows opens no folder as a stream (the programs' tests see that refused)";
#endif
  File f(std::fopen("/", "r"));
  ASSERT_NE(f, nullptr);
  io::Reader r(f.get(), "in.txt");
  try {
    r.readInt32("x");
    FAIL() << "no error";
  } catch (const io::InputError& e) {
    EXPECT_EQ(std::string(e.what()), "in.txt: cannot read: Is a directory");
  }
}

}  // namespace
