// Inputs that fuzzing once broke the code with, kept so the fault cannot return. Each test
// says what went wrong; the asan suite turns an out-of-bounds read back into a failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "io/reader.h"
#include "tests/support.h"

namespace {

// A token of up to a sign and sixteen digits that ends exactly at the end of a block, whether
// or not it goes on in the next: it must read as the whole number, at its place, and nothing
// past the block may be read (fuzzing once found a read one byte past it here).
TEST(FuzzRegression, NumberEndingAtABlockEdge) {
  const struct {
    std::string head;  // ends at the block edge
    std::string tail;  // starts the next block
    int32_t value;
  } cases[] = {
      {"+0000000000000012", "3 7", 123},
      {"-0000000000000012", " 7", -12},
      {"0000000000000000", "7 7", 7},
      {"+000000002147483", "647 7", 2147483647},
  };
  for (const auto& c : cases) {
    for (size_t block = c.head.size() + 2; block <= c.head.size() + 9; ++block) {
      SCOPED_TRACE(c.head + "|" + c.tail + " in blocks of " + std::to_string(block));
      std::string input = "5";
      input.append(block - c.head.size() - 1, ' ');
      input += c.head + c.tail;
      testing_support::File f(testing_support::tempFile());
      std::fwrite(input.data(), 1, input.size(), f.get());
      std::rewind(f.get());
      io::Reader r(f.get(), "in.txt", block);
      EXPECT_EQ(r.readInt32("a number"), 5);
      EXPECT_EQ(r.readInt32("a number"), c.value);
      EXPECT_EQ(r.lastToken().column, static_cast<int64_t>(block - c.head.size()) + 1);
      EXPECT_EQ(r.readInt32("a number"), 7);
    }
  }
}

}  // namespace
