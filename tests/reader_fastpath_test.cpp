// The reader parses short tokens inside a block on an inline path, runs of plain numbers on
// a bulk path (in a wide, a fast and a portable twin) and everything else on a general one. With
// one-byte blocks only the general path runs, so all must agree on every input: the values,
// where each token starts, and the first error.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "io/reader.h"
#include "io/scan.h"
#include "tests/support.h"

namespace {

using io::scan::Kind;

// Every twin of the bulk path. Where the processor lacks the wide twin's instructions, a
// reader asked for it reads with the fast one, and the tests of the two are the same.
constexpr Kind kBulkTwins[] = {Kind::wide, Kind::fast, Kind::portable};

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
Transcript transcribe(const std::string& bytes, size_t block, Kind kind, Step&& step) {
  const testing_support::File f(fileWith(bytes));
  io::Reader in(f.get(), "in.txt", block, kind);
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
  return transcribe(bytes, block, Kind::fast, [](io::Reader& in, Transcript& t) {
    const int32_t v = in.readInt32("a number");
    t.numbers.push_back({v, in.lastToken(), true});
  });
}

// In bulk runs of random length, of numbers in lo..hi, each number the bulk path leaves read
// alone by readInt32, as the programs read. The bulk path tells where the last number of a
// run starts only. Adds to `bulk` the numbers read in bulk.
Transcript readInBulk(const std::string& bytes, size_t block, Kind kind, int32_t lo, int32_t hi,
                      std::mt19937& rng, size_t& bulk) {
  std::vector<int32_t> values(70);
  return transcribe(bytes, block, kind, [&](io::Reader& in, Transcript& t) {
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

TEST(ReaderPaths, InlineBulkAndGeneralPathsAgree) {
  std::mt19937 rng(2024);
  size_t bulk = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string input = rng() % 2 == 0 ? "" : randomSpace(rng);
    const int tokens = 1 + static_cast<int>(rng() % (round % 10 == 0 ? 400 : 40));
    for (int k = 0; k < tokens; ++k) input += randomToken(rng) + randomSpace(rng);
    if (rng() % 3 == 0) input.pop_back();  // a last token that ends the input
    const Transcript general = readOneByOne(input, 1);
    expectSame(readOneByOne(input, io::Reader::kDefaultBlock), general, input);
    expectSame(readOneByOne(input, 16), general, input);  // block edges inside tokens
    // Every bulk twin, on the ranges of a vertex number and of any number >= 0, in blocks
    // that put every window and block edge somewhere else.
    const size_t block = 80 + rng() % 300;
    for (const Kind kind : kBulkTwins) {
      for (const int32_t hi : {1000, INT32_MAX}) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " hi " << hi);
        expectSame(readInBulk(input, io::Reader::kDefaultBlock, kind, 1, hi, rng, bulk), general,
                   input);
        expectSame(readInBulk(input, block, kind, 0, hi, rng, bulk), general, input);
      }
    }
  }
  EXPECT_GT(bulk, size_t{10000});  // the bulk path did take plain numbers
}

// Plain numbers as the generators write them, across every offset of a block edge: the bulk
// path leaves what it cannot see whole to the others, which must carry on from there.
TEST(ReaderPaths, BulkReadsAcrossEveryBlockEdge) {
  std::mt19937 rng(7);
  for (const char* sep : {"\n", "\r\n", " ", "  ", "\n\n"}) {
    std::string input;
    for (int k = 0; k < 300; ++k) input += std::to_string(rng() % 1048576 + 1) + sep;
    const Transcript general = readOneByOne(input, 1);
    for (const Kind kind : kBulkTwins) {
      size_t bulk = 0;
      for (size_t block = 80; block < 160; ++block) {
        expectSame(readInBulk(input, block, kind, 1, 1048576, rng, bulk), general, input);
      }
      EXPECT_GT(bulk, 80 * general.numbers.size() / 10);  // a tenth or more in bulk
    }
  }
}

// Tokens of any bytes but whitespace, long and short, read whole: the fast twins look for
// a token's end 64 bytes at a time, so its length and place are varied across windows and
// blocks, and every twin must give the bytes and places of the byte-by-byte split.
TEST(ReaderPaths, WordsEndAtTheirWhitespaceInEveryTwin) {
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
    for (const Kind kind : {Kind::portable, Kind::fast, Kind::wide}) {
      for (const size_t block : {size_t{1}, size_t{100}, size_t{1000}, io::Reader::kDefaultBlock}) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " block " << block);
        const testing_support::File f(fileWith(input));
        io::Reader in(f.get(), "in.txt", block, kind);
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
}

// Every byte value at every place of a window, for the masks, and every length and digit
// pattern, for the values: the twins must say the same.
TEST(ScanTwins, ClassifyAndConvertAlike) {
  std::mt19937 rng(99);
  char window[80];
  for (int round = 0; round < 2000; ++round) {
    for (char& c : window) c = static_cast<char>(rng() % 256);
    if (round < 256) {
      for (int i = 0; i < 64; ++i) window[i] = static_cast<char>((round + i) % 256);
    }
    const io::scan::Masks fast = io::scan::classifyFast(window);
    const io::scan::Masks portable = io::scan::classifyPortable(window);
    ASSERT_EQ(fast.digit, portable.digit);
    ASSERT_EQ(fast.space, portable.space);
    ASSERT_EQ(fast.newline, portable.newline);
#ifdef IO_SCAN_WIDE
    if (io::scan::wideSupported()) {
      const io::scan::Masks wide = io::scan::classifyWide(window);
      ASSERT_EQ(wide.digit, portable.digit);
      ASSERT_EQ(wide.space, portable.space);
      ASSERT_EQ(wide.newline, portable.newline);
    }
#endif
    ASSERT_EQ(io::scan::countBits(fast.digit), std::popcount(fast.digit));
    const int len = 1 + round % 10;
    for (int i = 0; i < len; ++i) window[i] = static_cast<char>('0' + rng() % 10);
    if (round % 7 == 0) std::fill(window, window + len, round % 2 == 0 ? '9' : '0');
    ASSERT_EQ(io::scan::digitsFast(window, len), io::scan::digitsPortable(window, len))
        << std::string(window, static_cast<size_t>(len));
    ASSERT_EQ(io::scan::digitsPortable(window, len),
              std::stoull(std::string(window, static_cast<size_t>(len))));
#ifdef IO_SCAN_SSE2
    // Up to 24 digits ending at a place with 15 bytes of anything before them: the value of
    // the last 16 at most.
    const int wide = 1 + round % 24;
    for (int i = 16; i < 16 + wide; ++i) window[i] = static_cast<char>('0' + rng() % 10);
    const int kept = wide < 16 ? wide : 16;
    const char* const last = window + 15 + wide;
    ASSERT_EQ(io::scan::digitsBefore(last, wide), io::scan::digitsPortable(last + 1 - kept, kept))
        << std::string(window + 16, static_cast<size_t>(wide));
#endif
#ifdef IO_SCAN_WIDE
    if (io::scan::wideSupported()) {
      ASSERT_EQ(io::scan::digitsBeforeWide(last, wide),
                io::scan::digitsPortable(last + 1 - kept, kept))
          << std::string(window + 16, static_cast<size_t>(wide));
      // Up to 8 digits with anything after them, as the bulk path gives them: on top.
      const int eight = 1 + round % 8;
      char* const at = window + 40;
      for (int i = 0; i < eight; ++i) at[i] = static_cast<char>('0' + rng() % 10);
      ASSERT_EQ(io::scan::eightDigitsWide(io::scan::load8(at) << (8 * (8 - eight))),
                io::scan::digitsPortable(at, eight))
          << std::string(at, static_cast<size_t>(eight));
    }
#endif
  }
}

}  // namespace
