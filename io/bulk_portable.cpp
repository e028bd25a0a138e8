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

// The bulk token at p that is not 1..10 digits alone: a sign, then digits, or more than ten
// digits; with its byte after it, p[0..16] must lie in the block. Returns that byte's place
// and the value, or nullptr when the token is not one (no digit, more than 16 bytes, a digit
// other than 0 before its last ten, or '-' before a value other than 0: the general path
// gives those their messages). Two words from the first digit hold all its digits; beyond
// ten, the leading ones are compared with '0' at once and the last ten valued as the plain
// path does: the pair before the last eight, then those eight as one word.
const char* signedOrPadded(const char* p, uint64_t& value) {
  const size_t sign = isSign(*p) ? 1 : 0;
  const char* const d = p + sign;
  const uint64_t first = loadWord(d);
  auto n = static_cast<size_t>(digitCount(first));
  if (n == 8) n += static_cast<size_t>(digitCount(loadWord(d + 8)));  // d + 15 <= p + 16
  if (n == 0 || sign + n > 16) return nullptr;
  uint64_t v;
  if (n <= 8) {
    v = eightDigits(first, n);
  } else if (n <= 10) {
    v = eightDigits(first, 8) * kTens[n - 8] + twoDigits(loadWord(d + 8), n - 8);
  } else {
    const size_t zeros = n - 10;  // 1..6, all in the first word
    if (((first ^ kZeros) & ((uint64_t{1} << (8 * zeros)) - 1)) != 0) return nullptr;
    const auto pair = static_cast<uint64_t>((d[zeros] - '0') * 10 + (d[zeros + 1] - '0'));
    v = pair * 100000000 + eightDigits(loadWord(d + n - 8), 8);
  }
  if (*p == '-' && v != 0) return nullptr;
  value = v;
  return d + n;
}

// Where the line of q starts, as an index into the block that begins at `begin`: after the
// last line end in [from, q), or, with none, fromLineStart.
int64_t lineStartBefore(const char* q, const char* from, const char* begin, int64_t fromLineStart) {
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
// when all eight bytes are digits, the next word gives the ninth and tenth. A sign, or more
// than ten digits, leaves that path for signedOrPadded. The byte after the token must be
// whitespace. Seventeen bytes from the token's start must lie in the block for its words and
// the byte after it; nearer the block's end tokens are read byte by byte, and no byte at or
// past the end is read. The loop keeps only what each token changes,
// the place and the count of line ends; where the line starts and where the last token taken
// starts are found once, on leaving, by searching back from the cursor over the bytes the
// call read: a line end is near it in the inputs that matter (lines of a few numbers), and no
// search goes further back than the call's start.
//
// Given `until`, the fast loop also ends at the first token boundary at or past it once a
// token is taken, and the cursor is put back just after that token, over the whitespace
// passed (a byte or two in the inputs that matter): the cost is that of a shorter block.
size_t readPortableUntil(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi,
                         const char* until) {
  assert(validCall(c, lo, hi));
  if (max == 0) return 0;
  const char* const from = c.p;
  const char* const end = c.end;
  const char* p = from;
  int32_t* o = out;
  int32_t* const full = out + max;
  int64_t line = c.line;
  const uint64_t span = hi - lo;
  bool stopped = false;

  // p stands at a token's start, at whitespace to pass, or at a stop.
  const char* const fastEnd = end - p >= 17 ? end - 16 : p;
  bool passed = false;  // ended past `until`, just after a token
  for (const char* bound = until < fastEnd ? until : fastEnd;; bound = fastEnd) {
    while (p < bound) {
      const uint64_t word = loadWord(p);
      const uint64_t marks = nonDigits(word);
      uint64_t value;
      const char* after;          // the byte after the digits
      if ((marks & 0x80) != 0) {  // no digit here: whitespace beyond one byte, a sign, or a stop
        if (kIsSpace[static_cast<unsigned char>(*p)]) {
          do {
            line += *p == '\n';
            ++p;
          } while (p < end && kIsSpace[static_cast<unsigned char>(*p)]);
          continue;
        }
        after = isSign(*p) ? signedOrPadded(p, value) : nullptr;
        if (after == nullptr) {
          stopped = true;
          break;
        }
      } else if (marks != 0) {
        const size_t len = static_cast<unsigned>(std::countr_zero(marks)) >> 3;
        value = eightDigits(word, len);
        after = p + len;
      } else {
        const uint64_t next = loadWord(p + 8);
        const size_t more = static_cast<unsigned>(std::countr_zero(nonDigits(next))) >> 3;
        if (more <= 2) {
          value = eightDigits(word, 8) * kTens[more] + twoDigits(next, more);
          after = p + 8 + more;
        } else if (after = signedOrPadded(p, value); after == nullptr) {
          stopped = true;
          break;
        }
      }
      const auto term = static_cast<unsigned char>(*after);
      if (!kIsSpace[term] || value - lo > span) {
        stopped = true;
        break;
      }
      *o++ = static_cast<int32_t>(value);
      p = after;
      if (o == full) break;
      // The whitespace after the token: its first byte with no branch, as most separators are
      // one byte; any more (CR LF, doubled separators) are passed at the loop's top.
      ++p;
      line += term == '\n';
    }

    if (stopped || o == full || bound == fastEnd) break;
    if (o != out) {  // else nothing taken yet: on to the block's end
      while (isSpace(p[-1])) line -= *--p == '\n';
      passed = true;
      break;
    }
  }

  // Near the block's end: byte by byte, skip whitespace, then a sign and at most seventeen
  // digits (a value below 10^17) and the byte after them, each read only inside the block.
  while (!stopped && !passed && o != full) {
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
  return readPortableUntil(c, out, max, lo, hi, c.end);
}

}  // namespace io::bulk
