// The reader's bulk path: bulk tokens read from one block of input at a time by one of the
// kernels of io/kernel.h. A bulk token has whitespace on both sides and is 16 bytes at most:
// an optional sign, then digits whose value is in lo..hi, the sign '-' only before a value of
// 0 (so every value is the one the general path gives). Every kernel takes exactly the
// tokens that the portable kernel takes, stops before the same one and leaves the cursor
// where it does: the first token that is anything else, or whose following byte is not in the
// block. O(1) per token; the caller keeps the cursor at a token boundary and room for `max`
// values (the boundary and lo..hi asserted in debug builds).
//
// The words of the kernels, each in one meaning:
//   window token an optional '+' and 1..15 digits, value in lo..hi, whitespace on both
//                sides: what the windows take; the portable kernel takes every bulk token
//   window       the 64 input bytes a vector kernel classifies at once
//   clean        a window of only digits and whitespace
//   chunk        the numbers of consecutive windows (up to kChunk) converted and taken together
//   slot         a number's 16-byte place in a chunk's buffer: its last 16 bytes, with those
//                before the number cleared
//   group        the slots converted at once (Simd::kGroup)
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "io/kernel.h"
#include "io/position.h"

namespace io::bulk {

// A block [begin, end) of the input and the place in it: p is the input's start or follows
// whitespace or a token's last byte, so a digit there starts a token.
struct Cursor {
  const char* p;
  const char* begin;
  const char* end;
  int64_t line;       // the line of p
  int64_t lineStart;  // where that line starts, as an index into the block (maybe < 0)
  Position last;      // where the last token taken starts
};

// Each reads up to `max` bulk tokens from c.p on into out[0..max) and returns how many.
// c.p then stands after the last token taken, or, with none, before the next token (possibly
// past whitespace); c.line and c.lineStart count the line ends before c.p; c.last is the
// last token taken (where its sign or first digit stands). A token is taken only when the byte
// after it lies inside the block. 0 <= lo <= hi < 2^31.
size_t readPortable(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
// The same, but the read also ends just after the odd-th token it takes that is not a window
// token (a '-', or sixteen digits; odd > 0): the cursor then stands at the whitespace after
// that token.
size_t readPortableUntil(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi, size_t odd);
#ifdef IO_KERNEL_HAS_SSE42
size_t readSse42(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
#endif
#ifdef IO_KERNEL_HAS_AVX2
size_t readAvx2(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
#endif
#ifdef IO_KERNEL_HAS_AVX512
size_t readAvx512(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
#endif
#ifdef IO_KERNEL_HAS_NEON
size_t readNeon(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
#endif

// What the kernels that read in windows of 64 bytes share.
// A chunk's numbers at most: its windows' numbers are put in slots, then converted together.
inline constexpr unsigned kChunk = 256;

// ' ' at 0 and \t..\r at 9..13: the only bytes that this table, indexed by a byte's low four
// bits, gives back as themselves; so a byte is whitespace when its entry equals it (a byte
// table lookup of 16 entries that gives 0 for a byte with its high bit set, or that is
// given the low four bits alone, finds the entry).
alignas(16) inline constexpr std::array<unsigned char, 16> kSpaceByLowBits = {
    ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0};

// Whether c.p stands at a token boundary, as far as the block shows it: at the block's start
// or end, or with whitespace before or at it. A kernel's first token starts at c.p or after
// whitespace, and its scans back for a token's first digit stop at the call's start.
inline bool atTokenBoundary(const Cursor& c) {
  return c.begin <= c.p && c.p <= c.end &&
         (c.p == c.begin || c.p == c.end || isSpace(c.p[-1]) || isSpace(*c.p));
}

// Whether c.p stands just after a token's last digit, at the whitespace that ends it inside
// the block, as a read that took a token leaves it when it stops at `max`: the window
// kernels start there, the byte at c.p ending no number they read.
inline bool afterToken(const Cursor& c) {
  return c.begin < c.p && c.p < c.end && isDigit(c.p[-1]) && isSpace(*c.p);
}

// What every kernel asserts of its call: the cursor at a token boundary, and lo..hi within
// 0..2^31 - 1.
inline bool validCall(const Cursor& c, uint32_t lo, uint32_t hi) {
  return atTokenBoundary(c) && lo <= hi && hi <= uint32_t{INT32_MAX};
}

// Bits up to the highest set (the place after it).
inline unsigned widthOf(uint64_t x) { return static_cast<unsigned>(std::bit_width(x)); }

// How a kernel that reads in windows ends: `tail` stands just after the last number the
// windows took (its line and line start counted), or is the call's cursor when they took
// none; `start` is where they began. The last number is placed and the cursor put there;
// returns `count`, what they took. leadIn reads on from there.
inline size_t handOver(Cursor& c, Cursor tail, bool took, const char* start, size_t count) {
  if (took) {
    const char* first = tail.p;  // the number's sign or first digit, after start
    while (first > start && static_cast<unsigned char>(first[-1] - '0') < 10) --first;
    if (first[-1] == '+') --first;  // start is whitespace, so first > start
    tail.last = {tail.line, (first - tail.begin) - tail.lineStart + 1};
  }
  c = tail;
  return count;
}

// Where windows stop, the portable kernel reads on from their last number until it has passed
// `odd` tokens that windows do not take, and windows start again just after the last: as far
// as can be from the next such token. A call of windows that takes kFew tokens costs about
// what the portable kernel does on them, its set-up and the window it gives up on included
// (bench/README.md): one that takes fewer multiplies `odd` by four, up to kMostOdd, and one
// that takes none makes it kMostOdd, so that where such tokens are dense the cost of trying
// windows is spread over hundreds of tokens; one that takes as many halves it. An input whose
// windows take about kFew costs the same either way. The portable kernel also ends after
// kMostPortable tokens, so that windows read again soon once such tokens end; where every
// token is such, it then reads kMostPortable between two tries.
inline constexpr size_t kFew = 16;
inline constexpr size_t kMostPortable = 1024;
inline constexpr size_t kMostOdd = kMostPortable;

// How a kernel that reads in windows begins: the portable kernel takes the first token (a
// read that stops there is then its own at once), and then every next token while the
// cursor stands in the block's first `lead` bytes, so that the kernel may read `lead` bytes
// before a number's end.
// Then, while room is left, `windows` (c, out, max, lo, hi) reads on, up to a window that is
// not clean (or out of range, or the block's end), and the portable kernel from just after
// their last number past the tokens that stopped them, where windows start again. The
// portable kernel reads every token that windows do not, so every stop is its own. Returns
// how many were taken.
template <size_t (*windows)(Cursor&, int32_t*, size_t, uint32_t, uint32_t)>
inline size_t leadIn(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi,
                     ptrdiff_t lead) {
  assert(validCall(c, lo, hi));
  size_t got = 0;
  do {
    if (got == max || readPortable(c, out + got, 1, lo, hi) == 0) return got;
    ++got;
  } while (c.p - c.begin < lead);
  if (got == max) return got;
  for (size_t odd = 1;;) {
    assert(afterToken(c));
    const size_t took = windows(c, out + got, max - got, lo, hi);
    got += took;
    if (got == max) return got;
    odd = took >= kFew ? (odd + 1) / 2 : took == 0 ? kMostOdd : std::min(odd * 4, kMostOdd);
    const size_t room = max - got < kMostPortable ? max - got : kMostPortable;
    got += readPortableUntil(c, out + got, room, lo, hi, odd);
    // Just after a token with room left: past `odd` such tokens, or kMostPortable tokens;
    // else the portable kernel's own stop.
    if (got == max || !afterToken(c)) return got;
  }
}

}  // namespace io::bulk
