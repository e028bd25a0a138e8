#include "io/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

// Everything `write` puts through a writer of the given block size, as the file received it.
template <class Write>
std::string written(size_t block, Write&& write) {
  std::FILE* f = testing_support::tempFile();
  io::Writer out(f, "out.txt", block);
  write(out);
  out.flush();
  std::string bytes = testing_support::readAll(f);
  std::fclose(f);
  return bytes;
}

// Every digit count and both sides of every power of ten, where the grouping of digits by
// eight and the length from the bit width can go wrong, then random values of every width.
std::vector<int64_t> awkwardValues() {
  std::vector<int64_t> v = {0, std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min()};
  for (int64_t p = 1; p <= std::numeric_limits<int64_t>::max() / 10; p *= 10) {
    for (int64_t x : {p - 1, p, p + 1, 2 * p, 9 * p, 10 * p - 1}) {
      v.push_back(x);
      v.push_back(-x);
    }
  }
  std::mt19937_64 rng(7);
  for (int bits = 1; bits < 64; ++bits) {
    for (int k = 0; k < 20; ++k) {
      const auto x = static_cast<int64_t>(rng() >> (64 - bits));
      v.push_back(x);
      v.push_back(-x);
    }
  }
  return v;
}

TEST(Writer, FormatsEveryWidthAsPrintfDoes) {
  const std::vector<int64_t> values = awkwardValues();
  std::string expected;
  for (int64_t x : values) expected += std::to_string(x) + "\n";
  // Small blocks put numbers against every block edge.
  for (size_t block : {size_t{1}, size_t{29}, size_t{31}, size_t{100}, io::Writer::kDefaultBlock}) {
    EXPECT_EQ(written(block,
                      [&](io::Writer& out) {
                        for (int64_t x : values) out.putLine(x);
                      }),
              expected)
        << "block " << block;
    EXPECT_EQ(written(block,
                      [&](io::Writer& out) {
                        for (int64_t x : values) {
                          out.putInt64(x);
                          out.putChar('\n');
                        }
                      }),
              expected)
        << "block " << block;
  }
}

// putLine keeps the digits above the last eight from one value to the next: a walk of small
// steps across group edges, signs and widths must still print every value afresh.
TEST(Writer, PrintsRunsOfCloseValues) {
  std::mt19937_64 rng(11);
  std::vector<int64_t> values;
  for (int64_t start : {int64_t{137438953472}, int64_t{99999990}, int64_t{-100000005},
                        int64_t{9999999999999990}, int64_t{100000000}}) {
    int64_t v = start;
    for (int k = 0; k < 300; ++k) {
      v += static_cast<int64_t>(rng() % 13) - 6;
      values.push_back(v);
    }
  }
  std::string expected;
  for (int64_t x : values) expected += std::to_string(x) + "\n";
  EXPECT_EQ(written(64,
                    [&](io::Writer& out) {
                      for (int64_t x : values) out.putLine(x);
                    }),
            expected);
}

// Lines given in runs of every length, mixed with other calls, come out as one by one: the
// run's room is counted once per block, and the kept high digits pass from run to run.
TEST(Writer, LinesInRunsAreTheLinesOneByOne) {
  std::mt19937_64 rng(5);
  std::vector<int64_t> values = awkwardValues();
  int64_t v = 137438953472;
  for (int k = 0; k < 100000; ++k) values.push_back(v += static_cast<int64_t>(rng() % 4001) - 2000);
  std::string expected;
  std::vector<size_t> runs;
  for (size_t k = 0; k < values.size(); k += runs.back()) {
    runs.push_back(std::min(values.size() - k, static_cast<size_t>(rng() % 5000)));
    for (size_t i = k; i < k + runs.back(); ++i) expected += std::to_string(values[i]) + "\n";
    expected += "-\n";
  }
  for (const size_t block : {size_t{64}, size_t{4096}, io::Writer::kDefaultBlock}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(written(block,
                      [&](io::Writer& out) {
                        size_t k = 0;
                        for (const size_t run : runs) {
                          out.putLines(values.data() + k, run);
                          out.putText("-\n");
                          k += run;
                        }
                      }),
              expected);
  }
}

TEST(Writer, KeepsTextAndNumbersInOrder) {
  EXPECT_EQ(written(40,
                    [](io::Writer& out) {
                      out.putInt64(3);
                      out.putChar(' ');
                      out.putInt64(-70);
                      out.putText(" and ");
                      out.putLine(1234567890123);
                    }),
            "3 -70 and 1234567890123\n");
}

// Streams every write to fails: a full disk where there is /dev/full, and everywhere a
// stream open for reading only.
TEST(Writer, ReportsAFailedWriteAndWritesNothingAfterIt) {
  struct Failing {
    const char* name;
    std::FILE* (*open)();
    std::string message;  // the whole message, or "" when only its start is known
  };
  std::vector<Failing> streams = {
      {"a read-only stream", [] { return testing_support::unwritableStream(); }, ""}};
#ifndef _WIN32
  streams.push_back({"/dev/full", [] { return std::fopen("/dev/full", "w"); },
                     "out.txt: cannot write: No space left on device"});
#endif
  for (const Failing& f : streams) {
    SCOPED_TRACE(f.name);
    std::FILE* file = f.open();
    ASSERT_NE(file, nullptr);
    io::Writer out(file, "out.txt", 64);
    try {
      const std::vector<int64_t> lines(1000, 7);
      out.putLines(lines.data(), lines.size());
      for (int k = 0; k < 100; ++k) out.putLine(k);
      out.flush();
      ADD_FAILURE() << "no error";
    } catch (const io::OutputError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("out.txt: cannot write: ", 0), 0U) << what;
      if (!f.message.empty()) {
        EXPECT_EQ(what, f.message);
      }
    }
    EXPECT_TRUE(out.failed());
    EXPECT_THROW(out.flush(), io::OutputError);
    std::fclose(file);
  }
}

}  // namespace
