// The reader parses short tokens inside a block on an inline path and everything else on a
// general one. With one-byte blocks only the general path runs, so both must agree on every
// input: the values, where each token starts, and the first error.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "io/reader.h"
#include "tests/support.h"

namespace {

// Values and positions of every token, then the error that ends the input, as one text.
std::string readAll(const std::string& bytes, size_t block) {
  std::FILE* f = testing_support::tempFile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  io::Reader in(f, "in.txt", block);
  std::string seen;
  try {
    for (;;) {
      const int32_t v = in.readInt32("a number");
      seen += std::to_string(v) + "@" + std::to_string(in.lastToken().line) + ":" +
              std::to_string(in.lastToken().column) + " ";
    }
  } catch (const io::InputError& e) {
    seen += e.what();
  }
  std::fclose(f);
  return seen;
}

std::string randomToken(std::mt19937& rng) {
  static const char* const kSigns[] = {"", "", "", "-", "+"};
  static const char* const kOdd[] = {"x",  "1x",   "-",   "+-1", "0x1f",  "1.5",
                                     "9a", "\x7f", "12-", "--3", "1\0002"};
  const auto kind = static_cast<unsigned>(rng() % 20);
  if (kind == 0) return kOdd[rng() % (sizeof kOdd / sizeof kOdd[0])];
  std::string t = kSigns[rng() % 5];
  if (kind == 1) t += std::string(rng() % 12, '0');  // leading zeros
  const auto digits = static_cast<unsigned>(1 + rng() % (kind == 2 ? 14 : 10));
  for (unsigned d = 0; d < digits; ++d) t += static_cast<char>('0' + rng() % 10);
  return t;
}

std::string randomSpace(std::mt19937& rng) {
  static const char* const kSpaces[] = {" ", "\n", " ", "\n", "\r\n", "\t", "  \n ", "\v\f"};
  return kSpaces[rng() % (sizeof kSpaces / sizeof kSpaces[0])];
}

TEST(ReaderPaths, InlineAndGeneralPathsAgree) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 3000; ++round) {
    std::string input = rng() % 2 == 0 ? "" : randomSpace(rng);
    const int tokens = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < tokens; ++k) input += randomToken(rng) + randomSpace(rng);
    if (rng() % 3 == 0) input.pop_back();  // a last token that ends the input
    const std::string general = readAll(input, 1);
    ASSERT_EQ(readAll(input, io::Reader::kDefaultBlock), general) << input;
    ASSERT_EQ(readAll(input, 16), general) << input;  // block edges inside tokens
  }
}

}  // namespace
