// The portable kernel: bulk tokens a token at a time from one or two 64-bit words, with no
// branch on the digits; a few dozen integer operations a token. It defines the bulk contract
// of io/bulk.h that every kernel matches, and requires what that contract does.
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

#include "io/bulk.h"
#include "io/swar.h"

namespace io::bulk {
namespace {

constexpr std::array<bool, 256> spaceTable() {
  std::array<bool, 256> t{};
  t[' '] = true;  // and \t \n \v \f \r, as isSpace
  for (size_t b = '\t'; b <= '\r'; ++b) t[b] = true;
  return t;
}
constexpr std::array<bool, 256> kIsSpace = spaceTable();  // one load where isSpace compares

// The value of the first n (0..2) bytes of a word as digits d0, d1: d0 + 256 d1 times a
// factor 256 a + b has d0 a + d1 b in its second byte, which kTwoDigits[n] makes 0, d0 or
// 10 d0 + d1. That sum is at most 99 and the first byte's d0 b at most 9: no carry reaches
// the second byte or leaves it.
constexpr uint64_t kTwoDigits[] = {0, 1 << 8, (10 << 8) + 1};
constexpr uint64_t kTens[] = {1, 10, 100};

uint64_t twoDigits(uint64_t word, size_t n) {
  return ((((word - kZeros) & 0xffff) * kTwoDigits[n]) >> 8) & 0xff;
}

bool isSign(char b) { return b == '+' || b == '-'; }

// The byte after n (11..16) digits at d, whose first word is `first`, and their value, when
// those before the last ten are all '0'; else nullptr. The zeros are compared at once, all in
// the first word; the last ten are valued as the pair before the last eight, then those eight
// as one word. Their 16 bytes must lie in the block.
const char* paddedDigits(const char* d, uint64_t first, size_t n, uint64_t& value) {
  const size_t zeros = n - 10;
  if (((first ^ kZeros) & ((uint64_t{1} << (8 * zeros)) - 1)) != 0) return nullptr;
  value = twoDigits(loadWord(d + zeros), 2) * 100000000 + eightDigits(loadWord(d + n - 8), 8);
  return d + n;
}

// The byte after the token at p, a sign and then 1..15 digits, and its value, as the plain
// path values the digits (paddedDigits past ten); nullptr when the token is not that, or is
// '-' before a value other than 0 (the general path gives those their messages). p[0..16]
// must lie in the block.
const char* signedDigits(const char* p, uint64_t& value) {
  const char* const d = p + 1;
  const uint64_t first = loadWord(d);
  const uint64_t marks = nonDigits(first);
  if ((marks & 0x80) != 0) return nullptr;
  const char* after = nullptr;
  if (marks != 0) {
    const size_t len = static_cast<unsigned>(std::countr_zero(marks)) >> 3;
    value = eightDigits(first, len);
    after = d + len;
  } else {
    const uint64_t next = loadWord(d + 8);
    const size_t more = static_cast<unsigned>(std::countr_zero(nonDigits(next))) >> 3;
    if (more <= 2) {
      value = eightDigits(first, 8) * kTens[more] + twoDigits(next, more);
      after = d + 8 + more;
    } else if (more < 8) {
      after = paddedDigits(d, first, 8 + more, value);
    }
  }
  return after != nullptr && *p == '-' && value != 0 ? nullptr : after;
}

// Where the line of q starts, as an index into the block that begins at `begin`: after the
// last line end in [from, q), or, with none, fromLineStart.
int64_t lineStartBefore(const char* q, const char* from, const char* begin, int64_t fromLineStart) {
  // A word at a time: a byte of x = word ^ '\n'... is 0 where a '\n' stands, and only there
  // does the sum of its low seven bits and 0x7f, or-ed with it, leave bit 7 clear (the sum
  // stays within the byte).
  for (; q - from >= 8; q -= 8) {
    const uint64_t x = loadWord(q - 8) ^ (kEveryByte * '\n');
    const uint64_t lineEnds = ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
    if (lineEnds != 0) return (q - 8 - begin) + widthOf(lineEnds) / 8;
  }
  while (q > from && q[-1] != '\n') --q;
  return q > from ? q - begin : fromLineStart;
}

// The place of the last token taken by a call that began at `from` (on a line that started
// at fromLineStart) and left the cursor c after that token, past whitespace only. Its digits
// lie just before that whitespace; line ends in the whitespace are counted back from the
// cursor's line. Its line starts where the cursor's does, unless a line end follows it (rare
// where a call ends): then after the line end before it, searched for back to `from`. Every
// search stays within the bytes the call read.
Position lastPlace(const Cursor& c, const char* from, int64_t fromLineStart) {
  const char* first = c.p;
  int64_t line = c.line;
  while (first > from && isSpace(first[-1])) line -= *--first == '\n';
  while (first > from && isDigit(first[-1])) --first;
  if (first > from && isSign(first[-1])) --first;
  const int64_t lineStart =
      line != c.line ? lineStartBefore(first, from, c.begin, fromLineStart) : c.lineStart;
  return {line, (first - c.begin) - lineStart + 1};
}

}  // namespace

// The word at a token's start (io/swar.h) tells where its digits end and gives their value;
// when all eight bytes are digits, the next word gives the ninth and tenth, or up to sixteen
// (paddedDigits). A sign leads to signedDigits, the same from the next byte. The byte after the
// token must be whitespace. Seventeen bytes from the token's start must lie in the block for its
// words and the byte after it; nearer the block's end tokens are read byte by byte, and no byte at
// or past the end is read. The loop keeps only what each token changes, the place and the count of
// line ends; where the line starts and where the last token taken starts are found once, on
// leaving, by searching back from the cursor over the bytes the call read: a line end is near it in
// the inputs that matter (lines of a few numbers), and no search goes further back than the call's
// start.
//
// The fast loop also ends just after the odd-th token it takes that is not a window token, a
// '-' or sixteen digits: the only tokens past which a window kernel may read on where its
// windows did not.
size_t readPortableUntil(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi,
                         size_t odd) {
  assert(validCall(c, lo, hi));
  if (max == 0) return 0;
  const char* const from = c.p;
  const char* const end = c.end;
  const char* p = from;
  int32_t* o = out;
  int32_t* full = out + max;  // or o, where the odd-th token that is not a window token ends
  int64_t line = c.line;
  const uint64_t span = hi - lo;
  bool stopped = false;

  // p stands at a token's start, at whitespace to pass, or at a stop.
  const char* const fastEnd = end - p >= 17 ? end - 16 : p;
  while (p < fastEnd) {
    const uint64_t word = loadWord(p);
    const uint64_t marks = nonDigits(word);
    uint64_t value = 0;
    const char* after = nullptr;  // the byte after the token
    if ((marks & 0x80) == 0) {
      size_t more = 0;  // digits in the second word
      if (marks != 0) {
        const size_t len = static_cast<unsigned>(std::countr_zero(marks)) >> 3;
        value = eightDigits(word, len);
        after = p + len;
      } else {
        const uint64_t next = loadWord(p + 8);
        more = static_cast<unsigned>(std::countr_zero(nonDigits(next))) >> 3;
        if (more <= 2) {
          value = eightDigits(word, 8) * kTens[more] + twoDigits(next, more);
          after = p + 8 + more;
        }
      }
      if (after != nullptr) {
        const auto term = static_cast<unsigned char>(*after);
        if (!kIsSpace[term] || value - lo > span) {
          stopped = true;
          break;
        }
        *o++ = static_cast<int32_t>(value);
        p = after;
        if (o == full) break;
        // The whitespace after the token: its first byte with no branch, as most separators
        // are one byte; any more (CR LF, doubled separators) are passed at the loop's top.
        ++p;
        line += term == '\n';
        continue;
      }
      after = paddedDigits(p, word, 8 + more, value);       // 11..16 digits
    } else if (kIsSpace[static_cast<unsigned char>(*p)]) {  // whitespace beyond one byte
      do {
        line += *p == '\n';
        ++p;
      } while (p < end && kIsSpace[static_cast<unsigned char>(*p)]);
      continue;
    } else if (isSign(*p)) {
      after = signedDigits(p, value);
    }
    // A sign or more than ten digits, or a stop.
    if (after == nullptr || !kIsSpace[static_cast<unsigned char>(*after)] || value - lo > span) {
      stopped = true;
      break;
    }
    *o++ = static_cast<int32_t>(value);
    const bool windowToken = *p == '+' || (*p != '-' && after - p < 16);
    p = after;
    if (o == full || (!windowToken && --odd == 0)) {
      full = o;
      break;
    }
  }

  // Near the block's end: byte by byte, skip whitespace, then a sign and at most seventeen
  // digits (a value below 10^17) and the byte after them, each read only inside the block.
  while (!stopped && o != full) {
    while (p < end && isSpace(*p)) {
      line += *p == '\n';
      ++p;
    }
    const char* const digits = p < end && isSign(*p) ? p + 1 : p;
    const char* t = digits;
    uint64_t v = 0;
    for (; t < end && t - p <= 16 && isDigit(*t); ++t) v = v * 10 + static_cast<unsigned>(*t - '0');
    if (t == digits || t == end || t - p > 16 || !isSpace(*t) || v - lo > span) break;
    if (*p == '-' && v != 0) break;
    *o++ = static_cast<int32_t>(v);
    p = t;
  }

  const int64_t fromLineStart = c.lineStart;
  if (line != c.line) c.lineStart = lineStartBefore(p, from, c.begin, fromLineStart);
  c.p = p;
  c.line = line;
  if (o != out) c.last = lastPlace(c, from, fromLineStart);
  return static_cast<size_t>(o - out);
}

size_t readPortable(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return readPortableUntil(c, out, max, lo, hi, SIZE_MAX);
}

}  // namespace io::bulk
