#include "io/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

// Everything `write` puts through a writer of the given buffer size, as the file received it.
template <class Write>
std::string written(size_t buffer, Write&& write) {
  std::FILE* f = testing_support::tempFile();
  io::Writer out(f, "out.txt", buffer);
  write(out);
  out.flush();
  std::string bytes = testing_support::readAll(f);
  std::fclose(f);
  return bytes;
}

// "" when got is expected, else the first line where they part: gtest's diff of megabytes of
// lines would take too long and too much memory.
std::string firstDifference(const std::string& got, const std::string& expected) {
  const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  if (g == got.end() && e == expected.end()) return "";
  const auto at = static_cast<size_t>(g - got.begin());
  const size_t newline = at == 0 ? std::string::npos : got.rfind('\n', at - 1);
  const size_t start = newline == std::string::npos ? 0 : newline + 1;  // the line's start
  const auto line = [&](const std::string& text) {
    return start >= text.size() ? std::string("(the end)")
                                : text.substr(start, text.find('\n', start) - start);
  };
  return "at byte " + std::to_string(at) + ": \"" + line(got) + "\" where \"" + line(expected) +
         "\" was expected";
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
  // Small buffers put numbers against every buffer edge.
  for (size_t buffer :
       {size_t{1}, size_t{29}, size_t{31}, size_t{100}, io::Writer::kDefaultBuffer}) {
    EXPECT_EQ(written(buffer,
                      [&](io::Writer& out) {
                        for (int64_t x : values) out.putLine(x);
                      }),
              expected)
        << "buffer " << buffer;
    EXPECT_EQ(written(buffer,
                      [&](io::Writer& out) {
                        for (int64_t x : values) {
                          out.putInt64(x);
                          out.putChar('\n');
                        }
                      }),
              expected)
        << "buffer " << buffer;
  }
}

// putLine keeps the digits above the last eight from one value to the next: a walk of small
// steps across group edges, signs and widths must still print every value afresh.
TEST(Writer, PrintsWalksOfCloseValues) {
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

// Lines given in batches of every length, mixed with other calls, come out as one by one: a
// batch's room is counted once per buffer, and the kept high digits pass from batch to batch.
TEST(Writer, LinesInBatchesAreTheLinesOneByOne) {
  std::mt19937_64 rng(5);
  std::vector<int64_t> values = awkwardValues();
  int64_t v = 137438953472;
  for (int k = 0; k < 100000; ++k) values.push_back(v += static_cast<int64_t>(rng() % 4001) - 2000);
  std::string expected;
  std::vector<size_t> batches;
  for (size_t k = 0; k < values.size(); k += batches.back()) {
    batches.push_back(std::min(values.size() - k, static_cast<size_t>(rng() % 5000)));
    for (size_t i = k; i < k + batches.back(); ++i) expected += std::to_string(values[i]) + "\n";
    expected += "-\n";
  }
  for (const size_t buffer : {size_t{64}, size_t{4096}, io::Writer::kDefaultBuffer}) {
    SCOPED_TRACE(buffer);
    const std::string got = written(buffer, [&](io::Writer& out) {
      size_t k = 0;
      for (const size_t batch : batches) {
        out.putLines(values.data() + k, batch);
        out.putText("-\n");
        k += batch;
      }
    });
    EXPECT_EQ(firstDifference(got, expected), "");
  }
}

// The lines of values as std::to_chars writes them.
std::string lines(const std::vector<int64_t>& values) {
  std::string text;
  for (int64_t x : values) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, x).ptr);
    text += '\n';
  }
  return text;
}

// values through putLines in batches of `batch` lines.
std::string inBatches(size_t buffer, const std::vector<int64_t>& values, size_t batch) {
  return written(buffer, [&](io::Writer& out) {
    for (size_t k = 0; k < values.size(); k += batch) {
      out.putLines(values.data() + k, std::min(batch, values.size() - k));
    }
  });
}

// Where the writer changes what it does: the edges of the digits it keeps above the last
// eight (10^8, 10^16, a digit more, the kept digits changing within four lines), signs, the
// ends of int64 and short numbers. Each sequence comes after 4..7 lines of its first value,
// so that the digits kept are its own and every value takes every place among four
// converted together; in batches of 1, 2, 3, 5 and all at once; into buffers from the least
// up, so that a buffer fills in the middle of four.
TEST(Writer, CrossesTheEdgesOfTheKeptDigits) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kAnswer = 130000000000;  // about the size of isosceles' answers
  struct Case {
    const char* name;
    std::vector<int64_t> values;
  };
  const std::vector<Case> cases = {
      {"the digits kept at first (\"1\", before any are kept)",
       {100000000, 100000001, 199999999, 150000000, 100000000, 99999999, 200000000}},
      {"the 10^8 edge",
       {99999998, 99999999, 100000000, 100000001, 99999999, 100000000, 199999999, 200000000,
        100000000}},
      {"the 10^16 edge",
       {9999999999999999, 10000000000000000, 9999999999999999, 9999999999999998, 10000000000000001,
        9999999900000000, 10000000000000000}},
      {"a digit more above the last eight",
       {99999999999, 100000000000, 99999999999, 100000000000, 100000000001, 999999999999,
        1000000000000, 999999999999}},
      {"one value just past the kept digits among four",
       {kAnswer - 1, kAnswer, kAnswer - 2, kAnswer - 3, kAnswer - 4, kAnswer - 100000001,
        kAnswer - 5, kAnswer - 6, kAnswer - 7, kAnswer - 100000000 + (int64_t{1} << 32),
        kAnswer - 8, kAnswer - 9, kAnswer - 10, kAnswer - 11}},
      {"the kept digits change within four",
       {kAnswer - 1, kAnswer, kAnswer + 100000000, kAnswer - 1, kAnswer, kAnswer + 1,
        kAnswer + 99999999, kAnswer + 100000000, kAnswer - 100000000}},
      {"last eight all zeros and all nines",
       {kAnswer, kAnswer + 99999999, kAnswer, kAnswer + 99999999, 100000000, 9999999999999999,
        9999999900000000}},
      {"close negative values",
       {-kAnswer, -kAnswer - 1, -kAnswer + 1, -kAnswer, -kAnswer - 100000000, -kAnswer, -5}},
      {"signs mixed within four",
       {kAnswer, -kAnswer, kAnswer, -1, 0, 1, -100000000, 100000000, -99999999}},
      {"long magnitudes, and one just below among them",
       {10000000000000000, 99999999999999999, 100000000000000000, 999999999999999999,
        1000000000000000000, 1000000000000000001, 1009999999999999999, 9999999999999999,
        9000000000000000000, kMax, -1000000000000000000, kMin, -10000000000000000, kMax}},
      {"the ends of int64", {kMax, kMin, kMax - 1, kMin + 1, 0, kMin, kAnswer, kMax, -kAnswer}},
      {"short numbers and zero", {0, 1, 9, 10, 99999999, 0, 12345678, 7, 100}},
  };
  const size_t least = io::Writer::kLineRoom;
  for (const Case& c : cases) {
    for (size_t lead = 4; lead < 8; ++lead) {
      std::vector<int64_t> values(lead, c.values.front());
      values.insert(values.end(), c.values.begin(), c.values.end());
      const std::string expected = lines(values);
      for (const size_t buffer :
           {least, least + 1, least + 13, size_t{64}, size_t{200}, io::Writer::kDefaultBuffer}) {
        for (const size_t batch : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, values.size()}) {
          ASSERT_EQ(inBatches(buffer, values, batch), expected)
              << c.name << ", " << lead << " before, buffer " << buffer << ", batch " << batch;
        }
      }
    }
  }
}

// Lines go four at a time when all four magnitudes are below 10^8, or below 10^16, and one
// at a time otherwise and at a batch's end. Every four drawn from values at the edges of
// those ranges, of both signs, in every order, in batches of 1 to 5 lines (so that each four
// also straddles a batch's end and meets the one-line formatter there).
TEST(Writer, FormatsEveryMixOfRangesInFour) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const std::vector<int64_t> edges = {0,
                                      9,
                                      10,
                                      99999999,
                                      100000000,
                                      130000000000,
                                      9999999999999999,
                                      10000000000000000,
                                      kMax,
                                      kMin,
                                      -1,
                                      -100000000,
                                      -9999999999999999,
                                      -10000000000000000};
  std::vector<int64_t> values;
  for (const int64_t a : edges) {
    for (const int64_t b : edges) {
      for (const int64_t c : edges) {
        for (const int64_t d : edges) values.insert(values.end(), {a, b, c, d});
      }
    }
  }
  const std::string expected = lines(values);
  for (size_t batch = 1; batch <= 5; ++batch) {
    EXPECT_EQ(firstDifference(inBatches(io::Writer::kDefaultBuffer, values, batch), expected), "")
        << "batch " << batch;
  }
  EXPECT_EQ(firstDifference(inBatches(io::Writer::kLineRoom + 7, values, values.size()), expected),
            "")
      << "all at once into the least buffers";
}

// Every value of each group of four digits among the last eight, in each of the four places
// converted together: after kept digits, alone (below 10^8) and negative.
TEST(Writer, ConvertsEveryGroupOfFourDigitsInEveryPlace) {
  for (const int64_t high : {int64_t{1300}, int64_t{0}, int64_t{-1300}}) {
    std::vector<int64_t> values;
    for (int64_t lead = 0; lead < 4; ++lead) {
      for (int64_t i = 0; i < lead; ++i) values.push_back(high * 100000000);
      for (int64_t i = 0; i < 10000; ++i) {
        const int64_t low = i * 10001;  // i in both groups
        values.push_back(high < 0 ? high * 100000000 - low : high * 100000000 + low);
      }
    }
    EXPECT_EQ(firstDifference(inBatches(io::Writer::kDefaultBuffer, values, 4096), lines(values)),
              "")
        << "above the last eight " << high;
  }
}

// Random walks of every width, step and sign, in random batches into random buffers: the
// digits kept from one batch serve the next.
TEST(Writer, PrintsRandomWalksInRandomBatches) {
  std::mt19937_64 rng(13);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<int64_t> values;
    for (int walk = 0; walk < 8; ++walk) {
      const int bits = static_cast<int>(rng() % 63) + 1;
      const int stepBits = static_cast<int>(rng() % static_cast<uint64_t>(bits)) + 1;
      auto v = static_cast<int64_t>(rng() >> (64 - bits));
      if (rng() % 4 == 0) v = -v;
      for (int k = 0; k < 300; ++k) {
        const auto step = static_cast<int64_t>(rng() >> (64 - stepBits));
        // Up or down at random; back from an end of int64 (no step reaches 2^63).
        const bool up = rng() % 2 == 0;
        if (up ? v <= std::numeric_limits<int64_t>::max() - step
               : v >= std::numeric_limits<int64_t>::min() + step) {
          v = up ? v + step : v - step;
        } else {
          v = up ? v - step : v + step;
        }
        values.push_back(v);
      }
    }
    const size_t buffer = io::Writer::kLineRoom + rng() % 3000;
    std::vector<size_t> batches;
    for (size_t k = 0; k < values.size(); k += batches.back()) {
      batches.push_back(std::min(values.size() - k, static_cast<size_t>(rng() % 700) + 1));
    }
    const std::string got = written(buffer, [&](io::Writer& out) {
      size_t k = 0;
      for (size_t b = 0; b < batches.size(); ++b) {
        out.putLines(values.data() + k, batches[b]);
        k += batches[b];
      }
    });
    ASSERT_EQ(firstDifference(got, lines(values)), "")
        << "trial " << trial << ", buffer " << buffer;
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

// Stands in for the system's reservation: grants the first `grants` calls and fails every
// one after them as the system would (errno set), recording where each asked.
struct FakeReserve {
  static inline int grants = 0;
  static inline int error = 0;
  static inline std::vector<int64_t> offsets;
  static bool reserve(std::FILE*, int64_t offset, int64_t length) {
    EXPECT_EQ(length, io::Writer::kReserveAhead);
    offsets.push_back(offset);
    if (static_cast<int>(offsets.size()) <= grants) return true;
    errno = error;
    return false;
  }
};

// A file system without reservation (EOPNOTSUPP at the first call) or one that fills up
// (ENOSPC after a grant): the writer stops asking and writes everything all the same.
TEST(Writer, WritesEverythingWhenSpaceCannotBeReserved) {
  const int64_t step = io::Writer::kReserveAhead;
  struct Case {
    const char* name;
    int grants;
    int error;
    std::vector<int64_t> offsets;  // the reservations asked for
  };
  const std::vector<Case> cases = {{"not supported", 0, EOPNOTSUPP, {0}},
                                   {"no space left after one step", 1, ENOSPC, {0, step}}};
  // Two and a half steps of output, written as isosceles writes its answers.
  std::vector<int64_t> values;
  for (int64_t x = 100000000000; static_cast<int64_t>(values.size()) * 13 < step * 5 / 2; ++x) {
    values.push_back(x);
  }
  const std::string expected = lines(values);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeReserve::grants = c.grants;
    FakeReserve::error = c.error;
    FakeReserve::offsets.clear();
    std::FILE* f = testing_support::tempFile();
    ASSERT_NE(f, nullptr);
    {
      io::Writer out(f, "out.txt", io::Writer::kDefaultBuffer, FakeReserve::reserve);
      for (size_t k = 0; k < values.size(); k += 4096) {
        out.putLines(values.data() + k, std::min(size_t{4096}, values.size() - k));
      }
      EXPECT_NO_THROW(out.flush());
      EXPECT_FALSE(out.failed());
    }
    EXPECT_EQ(FakeReserve::offsets, c.offsets);
    EXPECT_EQ(firstDifference(testing_support::readAll(f), expected), "");
    std::fclose(f);
  }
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
