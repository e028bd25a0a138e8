// Every reading kernel that this processor runs must take the tokens that a simple reference
// reader takes from the same bytes (the contract read a byte at a time, here in the test) and
// stop before the same one. Each is driven as the reader drives it: bulk reads of random
// length, and after one that takes nothing the next token read by the general path. The
// transcript of what was read (values, the general tokens with their places, where each read's
// last token starts) must be the reference's, and after every read the cursor must stand where
// the contract puts it. The block is placed against a page that cannot
// be read, before or after it, and the output ends against one, so that a kernel that reads
// or writes outside them ends the test.
#include "io/bulk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/kernel.h"
#include "tests/forms.h"
#include "tests/kernels.h"
#include "tests/support.h"

namespace {

using io::isDigit;
using io::bulk::Cursor;
using io::kernel::Kernel;
using testing_support::Fenced;

// The value of the token [t, e) when a bulk read takes it inside [.., end): an optional sign,
// then digits, 16 bytes at most, '-' only before a value of 0, the value in lo..hi, and the
// byte after it inside the block (whitespace, as the token ends there); -1 otherwise.
int64_t bulkValue(const char* t, const char* e, const char* end, uint32_t lo, uint32_t hi) {
  const char* d = t < e && (*t == '+' || *t == '-') ? t + 1 : t;
  if (e == d || e - t > 16 || e == end) return -1;
  int64_t v = 0;
  for (const char* q = d; q < e; ++q) {
    if (!isDigit(*q)) return -1;
    v = v * 10 + (*q - '0');
  }
  if (*t == '-' && v != 0) return -1;
  return v >= lo && v <= hi ? v : -1;
}

// The bulk contract read a byte at a time, as simply as it can be: skip whitespace, then take
// the token when bulkValue gives its value; otherwise stop before it (past the whitespace).
size_t referenceRead(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  size_t got = 0;
  while (got < max) {
    const char* p = c.p;
    int64_t line = c.line;
    int64_t lineStart = c.lineStart;
    for (; p < c.end && io::isSpace(*p); ++p) {
      if (*p == '\n') {
        ++line;
        lineStart = (p - c.begin) + 1;
      }
    }
    c.p = p;
    c.line = line;
    c.lineStart = lineStart;
    const char* t = p;
    while (t < c.end && !io::isSpace(*t)) ++t;
    const int64_t v = bulkValue(p, t, c.end, lo, hi);
    if (v < 0) break;
    out[got++] = static_cast<int32_t>(v);
    c.last = {line, (p - c.begin) - lineStart + 1};
    c.p = t;
  }
  return got;
}

// The reference as a kernel is driven.
const Kernel kReference{io::dispatch::Isa::portable, "reference", [] { return true; },
                        referenceRead};

enum class Fence { before, after };  // the side of the block that meets an unreadable page

// Bulk reads ask for 1..70 values, and one in four for up to kMaxRun: as many as a chunk's
// slots hold before they are converted (io::bulk::kChunk), and more.
constexpr size_t kShortRun = 70;
constexpr size_t kMaxRun = 600;

// The range of the values and the lines before the block: the cursor starts at the block's
// first byte on line `line`, which started `-lineStart` bytes before the block.
struct Setting {
  uint32_t lo;
  uint32_t hi;
  int64_t line = 1;
  int64_t lineStart = 0;
};

// One token read: a value, or a token that no bulk read takes with its bytes. `at` is where it
// starts, or {0, 0} where the read that took it does not tell (all but its last).
struct Item {
  int64_t value = -1;
  std::string general;
  io::Position at{0, 0};
};

struct Transcript {
  std::vector<Item> items;
  size_t inBulk = 0;  // values that bulk reads took
};

// Bytes as a C string literal would spell them, for messages.
std::string quote(const std::string& bytes) {
  std::string q = "\"";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '"') {
      q += '\\';
      q += ch;
    } else if (b >= 0x20 && b < 0x7f) {
      q += ch;
    } else {
      static const char kHex[] = "0123456789abcdef";
      q += "\\x";
      q += kHex[b >> 4];
      q += kHex[b & 15];
    }
  }
  return q + "\"";
}

// Line and line start at each place of the block, from the setting's on: the contract's count.
class Lines {
 public:
  Lines(const char* begin, const Setting& s) : at_(begin), line_(s.line), lineStart_(s.lineStart) {}
  void advanceTo(const char* p, const char* begin) {
    for (; at_ < p; ++at_) {
      if (*at_ == '\n') {
        ++line_;
        lineStart_ = (at_ - begin) + 1;
      }
    }
  }
  int64_t line() const { return line_; }
  int64_t lineStart() const { return lineStart_; }

 private:
  const char* at_;
  int64_t line_;
  int64_t lineStart_;
};

// Drives `kernel` over the block [begin, end) as the reader would, checking each read against
// the reference from the same cursor and the cursor against the contract. The read lengths
// come from `seed`. Output goes to the end of `out`, which a write past the read's room
// reaches.
Transcript drive(const Kernel& kernel, const char* begin, const char* end, const Setting& s,
                 uint32_t seed, const Fenced& out) {
  std::mt19937 rng(seed);
  Transcript t;
  Cursor c{begin, begin, end, s.line, s.lineStart, {0, 0}};
  Lines lines(begin, s);
  std::vector<int32_t> want(kMaxRun);
  const std::string where = std::string(kernel.name) + " at byte ";
  for (;;) {
    const size_t most = rng() % 4 == 0 ? kMaxRun : kShortRun;
    const size_t max = 1 + rng() % most;
    int32_t* const o = reinterpret_cast<int32_t*>(out.back()) - max;
    Cursor reference = c;
    const size_t expected = referenceRead(reference, want.data(), max, s.lo, s.hi);
    const Cursor before = c;
    const size_t got = kernel.fn(c, o, max, s.lo, s.hi);
    const std::string at = where + std::to_string(before.p - begin);

    // The same tokens as the reference, and the cursor where it leaves it.
    EXPECT_EQ(got, expected) << at;
    for (size_t k = 0; k < got && k < expected; ++k) EXPECT_EQ(o[k], want[k]) << at;
    EXPECT_TRUE(c.begin == begin && c.end == end) << at;
    EXPECT_EQ(c.p - begin, reference.p - begin) << at;
    EXPECT_EQ(c.line, reference.line) << at;
    EXPECT_EQ(c.lineStart, reference.lineStart) << at;
    if (got == expected && got > 0) {
      EXPECT_EQ(c.last.line, reference.last.line) << at;
      EXPECT_EQ(c.last.column, reference.last.column) << at;
    }

    // The cursor where the contract puts it: between the last token taken (or the place of
    // the call) and the next token, past whitespace only; its lines count the line ends
    // before it; c.last the start of the last token taken.
    EXPECT_TRUE(c.p >= before.p && c.p <= end) << at;
    if (c.p < before.p || c.p > end) return t;
    const char* last = c.p;  // just after the last token taken
    while (got > 0 && last > before.p && io::isSpace(last[-1])) --last;
    EXPECT_TRUE(std::all_of(got > 0 ? last : before.p, c.p, io::isSpace)) << at;
    if (got > 0) {
      EXPECT_TRUE(last > before.p && isDigit(last[-1]) && last < end) << at;
      const char* first = last;
      while (first > before.p && isDigit(first[-1])) --first;
      if (first > before.p && (first[-1] == '+' || first[-1] == '-')) --first;
      lines.advanceTo(first, begin);
      EXPECT_EQ(c.last.line, lines.line()) << at;
      EXPECT_EQ(c.last.column, (first - begin) - lines.lineStart() + 1) << at;
    } else {
      EXPECT_EQ(c.last.line, before.last.line) << at;
      EXPECT_EQ(c.last.column, before.last.column) << at;
    }
    lines.advanceTo(c.p, begin);
    EXPECT_EQ(c.line, lines.line()) << at;
    EXPECT_EQ(c.lineStart, lines.lineStart()) << at;
    if (::testing::Test::HasFailure()) return t;

    if (got > 0) {
      for (size_t k = 0; k < got; ++k) t.items.push_back({o[k], "", {0, 0}});
      t.items.back().at = c.last;
      t.inBulk += got;
      continue;
    }
    // The general path: past whitespace, then everything up to the next whitespace.
    while (c.p < end && io::isSpace(*c.p)) ++c.p;
    if (c.p == end) break;
    lines.advanceTo(c.p, begin);
    c.line = lines.line();
    c.lineStart = lines.lineStart();
    const char* e = c.p;
    while (e < end && !io::isSpace(*e)) ++e;
    const io::Position place{c.line, (c.p - begin) - c.lineStart + 1};
    const int64_t v = bulkValue(c.p, e, end, s.lo, s.hi);
    if (v >= 0) {
      t.items.push_back({v, "", place});
    } else {
      t.items.push_back({-1, std::string(c.p, e), place});
    }
    c.p = e;
  }
  return t;
}

// Equal values and general tokens in the same order, and equal places where both tell.
void expectSame(const Transcript& got, const Transcript& want, const std::string& what) {
  ASSERT_EQ(got.items.size(), want.items.size()) << what;
  for (size_t k = 0; k < got.items.size(); ++k) {
    const Item& g = got.items[k];
    const Item& w = want.items[k];
    ASSERT_EQ(g.value, w.value) << "token " << k << " of " << what;
    ASSERT_EQ(quote(g.general), quote(w.general)) << "token " << k << " of " << what;
    if (g.at.line != 0 && w.at.line != 0) {
      ASSERT_EQ(g.at.line, w.at.line) << "token " << k << " of " << what;
      ASSERT_EQ(g.at.column, w.at.column) << "token " << k << " of " << what;
    }
  }
}

Fenced& inputPages() {
  static Fenced pages(1 << 18);
  return pages;
}
Fenced& outputPages() {
  static Fenced pages(kMaxRun * sizeof(int32_t));
  return pages;
}

// Reads `bytes` with `kernel` and with the reference, the block against the fence on the
// given side, and requires the same transcript. Returns the kernel's.
Transcript expectAsReference(const Kernel& kernel, const std::string& bytes, Fence fence,
                             const Setting& s, uint32_t seed) {
  Fenced& pages = inputPages();
  if (bytes.size() > pages.size()) throw std::runtime_error("input too long for the test");
  char* const begin = fence == Fence::before ? pages.front() : pages.back() - bytes.size();
  std::copy(bytes.begin(), bytes.end(), begin);  // no terminator: the block has its end
  const char* const end = begin + bytes.size();
  const Transcript want = drive(kReference, begin, end, s, seed, outputPages());
  Transcript got = drive(kernel, begin, end, s, seed, outputPages());
  const std::string what = std::string(kernel.name) + " on " + quote(bytes.substr(0, 120)) +
                           (bytes.size() > 120 ? "..." : "") + " (" + std::to_string(bytes.size()) +
                           " bytes, fence " + (fence == Fence::before ? "before" : "after") + ", " +
                           std::to_string(s.lo) + ".." + std::to_string(s.hi) + ")";
  expectSame(got, want, what);
  return got;
}

// The ranges of a vertex number, of any number >= 0 and of the generators' numbers.
constexpr Setting kRanges[] = {{1, 1000}, {0, INT32_MAX}, {1, 1048576}};

// Random tokens: mostly numbers of 1..10 digits (some at the range's edges, some signed or
// with leading zeros up to 16 digits), and, one in `oddOneIn`, one that may stop a read: more
// than ten digits (up to stretches longer than 64, and with leading zeros), a sign alone or
// before a number, or a byte that is neither digit nor whitespace in it or next to it.
// Separated by every kind of whitespace, doubled, and now and then by a stretch of whitespace
// longer than 64.
class Tokens {
 public:
  Tokens(uint64_t seed, const Setting& s) : rng_(seed), s_(s) {}

  std::string text(int tokens, int oddOneIn) {
    std::string t = pick(2) == 0 ? space() : "";
    for (int k = 0; k < tokens; ++k) {
      t += oddOneIn > 0 && pick(static_cast<unsigned>(oddOneIn)) == 0 ? odd() : number();
      if (k + 1 < tokens || pick(2) == 0) t += space();
    }
    return t;
  }

  // A number in lo..hi, now and then with leading zeros (up to ten digits in all, or up to
  // sixteen) or a '+'.
  std::string inRange() {
    std::string d = std::to_string(s_.lo + rng_() % (uint64_t{s_.hi} - s_.lo + 1));
    const unsigned kind = pick(16);
    if (kind < 2) d = std::string(pick(11 - static_cast<unsigned>(d.size())), '0') + d;
    if (kind == 2) d = std::string(pick(17 - static_cast<unsigned>(d.size())), '0') + d;
    if (kind == 3) d = "+" + d;
    return d;
  }

  // Plain tokens, but for one in `oddOneIn` that is not (which may also be a number out of
  // range).
  std::string longText(int tokens, unsigned oddOneIn) {
    std::string t;
    for (int k = 0; k < tokens; ++k) {
      t += pick(oddOneIn) != 0 ? inRange() : pick(3) == 0 ? number() : odd();
      t += pick(8) == 0 ? space() : pick(2) == 0 ? " " : "\n";
    }
    return t;
  }

  std::string number() {
    const unsigned kind = pick(16);
    if (kind == 0) {
      const uint64_t edges[] = {s_.lo == 0 ? 0 : s_.lo - uint64_t{1},
                                s_.lo,
                                s_.hi,
                                s_.hi + uint64_t{1},
                                2147483647,
                                2147483648,
                                4294967295,
                                4294967296,
                                9999999999};
      return std::to_string(edges[pick(9)]);
    }
    std::string d = digits(1 + pick(10));
    if (kind == 1) d = std::string(pick(11 - static_cast<unsigned>(d.size())), '0') + d;
    if (kind == 2) d = std::string(1, "+-"[pick(2)]) + d;
    if (kind == 3) d = std::string(pick(17 - static_cast<unsigned>(d.size())), '0') + d;
    return d;
  }

  std::string odd() {
    static const char kBad[] = {'\0', '\x7f', '\xff', '\x80', 'a',  'Z',    'x', '.', ',',
                                '/',  ':',    '\x1f', '!',    '\b', '\x0e', '+', '-'};
    switch (pick(6)) {
      case 0:  // eleven digits or more: just over, or across a whole block
        return pick(3) == 0 ? digits(60 + pick(80)) : digits(11 + pick(4));
      case 1:  // eleven or more with leading zeros
        return std::string(1 + pick(4), '0') + digits(10);
      case 2:
        return std::string(1, "+-"[pick(2)]) + (pick(4) == 0 ? "" : number());
      case 3:  // a bad byte inside a number, or at either end of it
      {
        std::string n = number();
        n.insert(pick(static_cast<unsigned>(n.size()) + 1), 1, kBad[pick(sizeof kBad)]);
        return n;
      }
      case 4:
        return std::string(1 + pick(2), kBad[pick(sizeof kBad)]);
      default:
        return number() + "-";
    }
  }

  std::string space() {
    static const char* const kSpaces[] = {" ",  "\n",   "\t", "\v",   "\f",  "\r",   " ",
                                          "\n", "\r\n", "  ", "\n\n", " \n", "\t\t", "\r\n\r\n"};
    if (pick(40) == 0) return blanks(65 + pick(80));
    return kSpaces[pick(sizeof kSpaces / sizeof kSpaces[0])];
  }

  std::string blanks(unsigned n) {
    static const char kBlank[] = " \t\n\v\f\r";
    std::string b;
    for (unsigned k = 0; k < n; ++k) b += kBlank[pick(6)];
    return b;
  }

  unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

 private:
  std::string digits(unsigned n) {
    std::string d;
    for (unsigned k = 0; k < n; ++k) d += static_cast<char>('0' + pick(10));
    return d;
  }

  std::mt19937_64 rng_;
  Setting s_;
};

class BulkKernel : public testing_support::FormTest<Kernel> {};

// The shifts of a text that bring each of its bytes to every place of a window: windows start
// just after a token that the kernel's lead-in takes, so blanks at the block's start move the
// text only against the block (shifts 0..15); after a lead of tokens longer than any kernel's
// lead-in, they move it against the windows too (16 on, 64 of them).
constexpr unsigned kShifts = 16 + 64;
std::string shifted(unsigned shift, const std::string& text, Tokens* gen = nullptr) {
  const auto blanks = [&](unsigned n) {
    return gen != nullptr ? gen->blanks(n) : std::string(n, ' ');
  };
  return shift < 16 ? blanks(shift) + text : "1 22 333 4444 55555 " + blanks(shift - 16) + text;
}

// Random tokens moved to every offset from the block's first byte and from the windows' start
// (so every token crosses the kernels' 64-byte windows at every place), the block cut at many
// places near its end
// (inside tokens too), on both fences, in every range, with lines carried in.
TEST_P(BulkKernel, RandomTokensAtEveryOffset) {
  for (const Setting& range : kRanges) {
    for (const int oddOneIn : {0, 40, 6, 2}) {
      Tokens gen(static_cast<uint64_t>(oddOneIn) * 1000 + range.hi, range);
      for (int round = 0; round < 3; ++round) {
        const std::string text = gen.text(40, oddOneIn);
        for (unsigned shift = 0; shift < kShifts; ++shift) {
          const std::string block = shifted(shift, text, &gen);
          for (int cut = 0; cut < 4; ++cut) {
            const size_t len = block.size() - std::min<size_t>(block.size(), gen.pick(90));
            Setting s = range;
            s.line = 1 + gen.pick(9);
            s.lineStart = -static_cast<int64_t>(gen.pick(100));
            const Fence fence = cut % 2 == 0 ? Fence::after : Fence::before;
            expectAsReference(GetParam(), block.substr(0, len), fence, s, gen.pick(1000));
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

// Long stretches of numbers in range (some signed or padded, up to sixteen digits, which
// windows leave to the portable kernel) with a rare stop among them, so that reads of every
// length up to the kernels' largest, and their chunks' edges, stop at every place.
TEST_P(BulkKernel, LongRunsWithRareStops) {
  for (const Setting& range : kRanges) {
    for (const unsigned oddOneIn : {60u, 250u, 1000u}) {
      Tokens gen(oddOneIn + range.hi, range);
      for (int round = 0; round < 4; ++round) {
        const std::string text = gen.longText(3000, oddOneIn);
        for (const unsigned shift : {0u, 1u, 31u, 63u}) {
          const Fence fence = shift % 2 == 0 ? Fence::after : Fence::before;
          expectAsReference(GetParam(), gen.blanks(shift) + text, fence, range, gen.pick(1000));
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Inputs as the programs get them: many plain numbers over many blocks, the stop only
// at the block's end. (a) numbers below 2^31, sixteen a line; (b) 1..2^20, one a line; each
// with LF, CR LF and doubled separators; and numbers as dense as they come. Bulk reads must take
// nearly all of them.
TEST_P(BulkKernel, TypicalInputs) {
  struct Shape {
    const char* name;
    uint32_t hi;
    int perLine;
    const char* sep;
    const char* lineEnd;
    int runOfDigits = 0;  // when not 0, stretches of this many one-digit numbers alternate with
                          // stretches of any in 1..hi, so that blocks of every density follow
  };
  const Shape shapes[] = {
      {"a", INT32_MAX, 16, " ", "\n"},
      {"a crlf", INT32_MAX, 16, " ", "\r\n"},
      {"a doubled", INT32_MAX, 16, "  ", "\n\n"},
      {"b", 1048576, 1, "", "\n"},
      {"b crlf", 1048576, 1, "", "\r\n"},
      {"b doubled", 1048576, 1, "", "\n\n"},
      {"one digit", 9, 40, " ", "\n"},  // 32 numbers in 64 bytes
      {"dense and sparse", 999, 7, " ", "\n", 37},
  };
  std::mt19937_64 rng(11);
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::string text;
    for (int k = 0; k < 6000; ++k) {
      const bool oneDigit = shape.runOfDigits != 0 && k / shape.runOfDigits % 2 == 0;
      const uint64_t v = oneDigit ? 1 + rng() % 9
                         : shape.hi == INT32_MAX && rng() % 4 != 0
                             ? 1000000000 + rng() % (uint64_t{INT32_MAX} - uint64_t{999999999})
                             : 1 + rng() % shape.hi;
      text += std::to_string(v);
      text += (k + 1) % shape.perLine == 0 ? shape.lineEnd : shape.sep;
    }
    for (const Setting& range : kRanges) {
      for (const Fence fence : {Fence::before, Fence::after}) {
        const Transcript t = expectAsReference(GetParam(), text, fence, range, 5);
        if (HasFailure()) return;
        if (range.hi == shape.hi) {
          EXPECT_GT(t.inBulk, t.items.size() * 9 / 10);
        }
      }
    }
  }
}

// Cases each at every offset from the block's start and from the windows' (kShifts), and with
// the block cut after each byte of its last 70: where a window ends inside them, at their first
// or last byte.
TEST_P(BulkKernel, EdgeCasesAtEveryOffset) {
  using namespace std::string_literals;
  const std::string zeros10 = std::string(9, '0') + "7";
  std::vector<std::string> cases = {
      "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 ",
      zeros10 + " " + zeros10 + "\n" + "0" + zeros10 + " 5 ",
      "2147483647 2147483648 4294967295 4294967296 9999999999 99999999999 1000 1001 0 ",
      std::string(63, '5') + " 7 " + std::string(64, '6') + " 8 " + std::string(65, '7') + " 9 ",
      std::string(130, ' ') + "12 " + std::string(70, '\n') + "34\r\n",
      "12 -3 4 +5 6- 7 8\x00 9 \x00"
      "10 11\x7f 12 \xff 13 ab 14\r\n15"s,
      "1\v2\f3\r4\t5\n6 7\r\n8\n\n9  10\t\t11\r\r12 ",
      "1048576 1048577 1048575 1000000000 0000001048576 00000001 000000000001 ",
      // Signs and zeros past ten digits: taken up to 16 bytes, a '-' only before 0.
      "+7 -0 +0 -00 +-1 + - -5 7 +2147483647 -2147483648 +1048576 ++1 1+ -+0 +1 ",
      "000000000012 +00000000012 -000000000000 0000000000000012 +000000000000012 ",
      "00000000000000012 +0000000000000012 999999999999 000002147483648 00000000001048577 7 ",
  };
  // Each among plain numbers, with a whole window after it whatever the cut, where windows
  // read it at every place: a '+' that
  // begins no number or follows a digit or a '+', and the longest numbers a window takes (a
  // '+' and fifteen digits, or fifteen) next to longer ones and those out of range.
  const std::string around = "1 22 333 4444 55555 6 77 888 9999 ";
  for (const char* odd : {"12+34", "1+ 2", "+ 3", "++4", "+\n5", "6+", "+", "+7+", "8 +9 +",
                          "000000000000012 +000000000000012 0000000000000012 +0000000000000012",
                          "00000000000000012 123456789012345 000002147483648 +000002147483647"}) {
    std::string text = around + around;
    text.append(odd).append(" ");
    for (int k = 0; k < 4; ++k) text += around;
    cases.push_back(text);
  }
  uint32_t seed = 1;
  for (const std::string& text : cases) {
    for (const Setting& range : kRanges) {
      for (unsigned shift = 0; shift < kShifts; ++shift) {
        const std::string block = shifted(shift, text);
        for (size_t cut = 0; cut <= 70 && cut < block.size(); ++cut) {
          const Fence fence = (shift + cut) % 2 == 0 ? Fence::after : Fence::before;
          expectAsReference(GetParam(), block.substr(0, block.size() - cut), fence, range, ++seed);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Tokens of 1..11 digits with a byte after them, or after their eighth digit, that word
// arithmetic could mistake for a digit or for whitespace: the neighbours of '0'..'9' and of the
// whitespace bytes, digits with bit 7 set (0xb0..0xb9) and the bytes a carry or borrow from a
// digit byte would make. Each such token stops a read, which then resumes after it.
TEST_P(BulkKernel, BytesNextToDigitsAndSpaces) {
  const char near[] = {'/',    ':',    '@',    '\xb0', '\xb9', '\xba', '\xaf', '\x8a', '\x89',
                       '\xa0', '\x08', '\x0e', '\x1f', '!',    '\x7f', '\xff', '\0',   '\x1a'};
  std::string text;
  for (int len = 1; len <= 11; ++len) {
    const std::string digits = std::string("98765432109").substr(0, static_cast<size_t>(len));
    for (const char b : near) {
      text.append(digits).append(1, b).append(" ").append(digits).append("\n");
      if (len >= 8) text.append(digits, 0, 8).append(1, b).append(digits, 8).append(" 1 ");
    }
  }
  uint32_t seed = 3;
  for (const Setting& range : kRanges) {
    for (unsigned shift = 0; shift < 64; shift += 9) {
      const std::string shifted = std::string(shift, ' ') + text;
      for (size_t cut = 0; cut <= 24; ++cut) {
        const Fence fence = (shift + cut) % 2 == 0 ? Fence::after : Fence::before;
        expectAsReference(GetParam(), shifted.substr(0, shifted.size() - cut), fence, range,
                          ++seed);
        if (HasFailure()) return;
      }
    }
  }
}

// A call off a token boundary, or with hi past INT32_MAX, breaks what every kernel requires
// (io/bulk.h): the kernel's debug build stops it where it is entered, before it reads.
TEST_P(BulkKernel, AssertsItsCallInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const char kBytes[] = "123 456 789 ";
  const char* const begin = kBytes;
  const char* const end = kBytes + sizeof kBytes - 1;
  int32_t out[4];
  const Kernel& kernel = GetParam();
  const auto read = [&](const char* p, uint32_t hi) {
    Cursor c{p, begin, end, 1, 0, {1, 1}};
    return kernel.fn(c, out, 4, 0, hi);
  };
  ASSERT_EQ(read(begin, INT32_MAX), 3u);                  // the well-formed call, for contrast
  EXPECT_DEATH(read(begin + 1, INT32_MAX), "validCall");  // inside "123"
  EXPECT_DEATH(read(begin, uint32_t{1} << 31), "validCall");
#endif
}

INSTANTIATE_TEST_SUITE_P(bulk, BulkKernel, ::testing::ValuesIn(testing_support::kernelsUnderTest()),
                         [](const ::testing::TestParamInfo<Kernel>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
