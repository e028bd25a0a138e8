// The reader takes plain numbers in batches by one of its kernels and everything else by its
// general path. Read one at a time (readOneByOne: readInt32 alone, never a bulk read), at any
// block size, only the general path runs; with one-byte blocks, which put a block edge inside
// every token, it is the reference, and every kernel must agree with it on every input: the
// values, where each token starts, and the first error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "io/kernel.h"
#include "io/reader.h"
#include "tests/forms.h"
#include "tests/kernels.h"
#include "tests/support.h"

namespace {

using io::kernel::Kernel;

// Each test runs on every kernel of the build; those this processor does not run are
// skipped, with the reason.
class Kernels : public testing_support::FormTest<Kernel> {};

// What a reader made of an input: every number with where it starts (when the path tells
// it), then the error that ended the input.
struct Read {
  int32_t value;
  io::Position at;
  bool placed;
};
struct Transcript {
  std::vector<Read> numbers;
  std::string error;
};

std::FILE* fileWith(const std::string& bytes) {
  std::FILE* f = testing_support::tempFile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Runs step(reader, transcript) until the reader throws; its message ends the transcript.
template <class Step>
Transcript transcribe(const std::string& bytes, size_t block, const Kernel* kernel, Step&& step) {
  const testing_support::File f(fileWith(bytes));
  io::Reader in(f.get(), "in.txt", block, kernel);
  Transcript t;
  try {
    for (;;) step(in, t);
  } catch (const io::InputError& e) {
    t.error = e.what();
  }
  return t;
}

// Number by number with readInt32.
Transcript readOneByOne(const std::string& bytes, size_t block) {
  return transcribe(bytes, block, io::kernel::chosen(), [](io::Reader& in, Transcript& t) {
    const int32_t v = in.readInt32("a number");
    t.numbers.push_back({v, in.lastToken(), true});
  });
}

// In bulk batches of random length, of numbers in lo..hi, each number the bulk path leaves
// read by the general path (readInt32), as the programs read. The bulk path tells where the
// last number of a batch starts only. Adds to `bulk` the numbers read in bulk.
Transcript readInBulk(const std::string& bytes, size_t block, const Kernel& kernel, int32_t lo,
                      int32_t hi, std::mt19937& rng, size_t& bulk) {
  std::vector<int32_t> values(70);
  return transcribe(bytes, block, &kernel, [&](io::Reader& in, Transcript& t) {
    const size_t max = 1 + rng() % values.size();
    const size_t got = in.readInt32s(values.data(), max, lo, hi);
    EXPECT_LE(got, max);
    bulk += got;
    for (size_t k = 0; k < got; ++k) {
      EXPECT_TRUE(values[k] >= lo && values[k] <= hi) << values[k];
      t.numbers.push_back({values[k], in.lastToken(), k + 1 == got});
    }
    if (got == 0) {
      const int32_t v = in.readInt32("a number");
      t.numbers.push_back({v, in.lastToken(), true});
    }
  });
}

void expectSame(const Transcript& got, const Transcript& want, const std::string& bytes) {
  const std::string input = io::quote(bytes.substr(0, 40));
  ASSERT_EQ(got.numbers.size(), want.numbers.size()) << input;
  for (size_t k = 0; k < got.numbers.size(); ++k) {
    const Read& g = got.numbers[k];
    const Read& w = want.numbers[k];
    ASSERT_EQ(g.value, w.value) << "number " << k + 1 << " of " << input;
    if (g.placed) {
      ASSERT_EQ(g.at.line, w.at.line) << "number " << k + 1 << " of " << input;
      ASSERT_EQ(g.at.column, w.at.column) << "number " << k + 1 << " of " << input;
    }
  }
  ASSERT_EQ(got.error, want.error) << input;
}

std::string randomToken(std::mt19937& rng) {
  static const char* const kSigns[] = {"", "", "", "-", "+"};
  static const char* const kOdd[] = {"x",  "1x",   "-",   "+-1", "0x1f",   "1.5",
                                     "9a", "\x7f", "12-", "--3", "1\0002", "7\xff"};
  const auto kind = static_cast<unsigned>(rng() % 20);
  if (kind == 0) return kOdd[rng() % (sizeof kOdd / sizeof kOdd[0])];
  std::string t = kSigns[rng() % 5];
  if (kind == 1) t += std::string(rng() % 12, '0');  // leading zeros
  const auto digits = static_cast<unsigned>(1 + rng() % (kind == 2 ? 14 : 10));
  for (unsigned d = 0; d < digits; ++d) t += static_cast<char>('0' + rng() % 10);
  return t;
}

std::string randomSpace(std::mt19937& rng) {
  static const char* const kSpaces[] = {" ", "\n", " ", "\n", "\r\n", "\t", "  \n ", "\v\f", "  "};
  return kSpaces[rng() % (sizeof kSpaces / sizeof kSpaces[0])];
}

TEST_P(Kernels, AgreesWithTheGeneralPathOnRandomTokens) {
  const Kernel& kernel = GetParam();
  std::mt19937 rng(2024);
  size_t bulk = 0;
  for (int round = 0; round < 1000; ++round) {  // fuzz_reader goes further
    std::string input = rng() % 2 == 0 ? "" : randomSpace(rng);
    const int tokens = 1 + static_cast<int>(rng() % (round % 10 == 0 ? 400 : 40));
    for (int k = 0; k < tokens; ++k) input += randomToken(rng) + randomSpace(rng);
    if (rng() % 3 == 0) input.pop_back();  // a last token that ends the input
    const Transcript general = readOneByOne(input, 1);
    expectSame(readOneByOne(input, io::Reader::kDefaultBlock), general, input);
    expectSame(readOneByOne(input, 16), general, input);  // block edges inside tokens
    // On the ranges of a vertex number and of any number >= 0, in blocks that put every
    // 64-byte window and block edge somewhere else.
    const size_t block = 80 + rng() % 300;
    for (const int32_t hi : {1000, INT32_MAX}) {
      SCOPED_TRACE(testing::Message() << "hi " << hi);
      expectSame(readInBulk(input, io::Reader::kDefaultBlock, kernel, 1, hi, rng, bulk), general,
                 input);
      expectSame(readInBulk(input, block, kernel, 0, hi, rng, bulk), general, input);
    }
  }
  EXPECT_GT(bulk, size_t{2000});  // the bulk path did take plain numbers
}

// Numbers as the generators write them, and signed ("+5", "-0") or zero-padded to 12
// characters, across every offset of a block edge (a sign as a block's last byte among them):
// the bulk path leaves what it cannot see whole to the others, which must carry on from there.
TEST_P(Kernels, ReadsAcrossEveryBlockEdge) {
  std::mt19937 rng(7);
  const auto formed = [&](bool forms) {
    std::string t = std::to_string(rng() % 1048576 + 1);
    const auto kind = forms ? rng() % 4 : 0;
    if (kind == 1) t = "+" + t;
    if (kind == 2) t = std::string(12 - t.size(), '0') + t;
    return kind == 3 && rng() % 4 == 0 ? std::string("-0") : t;
  };
  for (const bool forms : {false, true}) {
    for (const char* sep : {"\n", "\r\n", " ", "  ", "\n\n"}) {
      std::string input;
      for (int k = 0; k < 300; ++k) input += formed(forms) + sep;
      const Transcript general = readOneByOne(input, 1);
      size_t bulk = 0;
      for (size_t block = 80; block < 160; ++block) {
        expectSame(readInBulk(input, block, GetParam(), 1, 1048576, rng, bulk), general, input);
      }
      EXPECT_GT(bulk, 80 * general.numbers.size() / 10);  // a tenth or more in bulk
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, Kernels, testing::ValuesIn(testing_support::kernelsUnderTest()),
                         [](const testing::TestParamInfo<Kernel>& kernel) {
                           return std::string(kernel.param.name);
                         });

// A reader with no kernel, as a build for one kernel alone has on a processor without it,
// reads nothing in bulk and every number by its general path.
TEST(KernelChoice, AReaderWithNoKernelReadsEveryNumberAlone) {
  const std::string input = "1 22 333\n4444 55555 ";
  const testing_support::File f(fileWith(input));
  io::Reader in(f.get(), "in.txt", io::Reader::kDefaultBlock, nullptr);
  std::vector<int32_t> values(8);
  std::vector<int32_t> read;
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(in.readInt32s(values.data(), values.size(), 0, INT32_MAX), 0u);
    read.push_back(in.readInt32("a number"));
  }
  EXPECT_EQ(read, (std::vector<int32_t>{1, 22, 333, 4444, 55555}));
  EXPECT_EQ(in.lastToken().line, 2);
  EXPECT_EQ(in.lastToken().column, 6);
}

// Tokens of any bytes but whitespace, long and short, read whole whatever block edges
// they cross, with the places the one-byte blocks give.
TEST(Reader, ReadsWordsToTheirWhitespaceAcrossBlocks) {
  std::mt19937 rng(31);
  for (int round = 0; round < 40; ++round) {
    std::string input = randomSpace(rng);
    std::vector<std::string> words;
    for (int k = 0; k < 30; ++k) {
      std::string w(1 + rng() % (k % 3 == 0 ? 300 : 70), 'x');
      for (char& c : w) {
        do {
          c = static_cast<char>(rng() % 256);
        } while (io::isSpace(c));
      }
      words.push_back(w);
      input += w + randomSpace(rng);
    }
    std::vector<io::Position> places;
    for (const size_t block : {size_t{1}, size_t{100}, size_t{1000}, io::Reader::kDefaultBlock}) {
      SCOPED_TRACE(testing::Message() << "block " << block);
      const testing_support::File f(fileWith(input));
      io::Reader in(f.get(), "in.txt", block);
      for (size_t k = 0; k < words.size(); ++k) {
        std::string got;
        const io::Position at = in.readToken(got, 1000, "a word");
        ASSERT_EQ(got, words[k]) << "word " << k;
        if (places.size() < words.size()) {
          places.push_back(at);
        } else {
          ASSERT_EQ(at.line, places[k].line) << "word " << k;
          ASSERT_EQ(at.column, places[k].column) << "word " << k;
        }
      }
    }
  }
}

}  // namespace
