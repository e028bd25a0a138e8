// Eight bytes of text as one 64-bit word, byte i of the text in bits 8i..8i+7 on either byte
// order, and what word arithmetic tells of them with no branch: where the first byte that is
// not a digit is, and the value of up to eight digits. Four operations for the first, about
// ten (two multiplies) for the value; a load needs eight readable bytes.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace io::bulk {

inline constexpr uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr uint64_t kHighBits = 0x8080808080808080u;  // bit 7 of every byte
inline constexpr uint64_t kZeros = kEveryByte * '0';

// The eight bytes at p, p[0] lowest.
inline uint64_t loadWord(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  x = __builtin_bswap64(x);
#endif
  return x;
}

// Bit 7 of the first byte that is not '0'..'9', and of no byte before it; later bytes may be
// marked or not. A digit plus 0x46 is 0x76..0x7f and a digit minus '0' is 0..9: bit 7 clear in
// both, and no carry or borrow into the next byte, so the first byte that is not a digit gets
// none either. Of that byte, b + 0x46 has bit 7 for b in 0x3a..0xb9 and b - '0' has it for b
// below '0' (wrapping to 0xd0 and more) and for b of 0xba and more. Both sums are taken on the
// whole word at once; the two of them in parallel, so the mark is three operations from the word.
inline uint64_t nonDigits(uint64_t word) {
  return ((word + kEveryByte * 0x46) | (word - kZeros)) & kHighBits;
}

// The number of digits the word starts with, 0..8.
inline int digitCount(uint64_t word) { return std::countr_zero(nonDigits(word)) >> 3; }

// The value of the first len (1..8) bytes of the word as decimal digits, which they must be
// for the value to mean anything. Subtracting '0' from the word leaves each digit's value in
// its byte, as in nonDigits (a borrow from a later byte goes up, away from them); shifted up
// by the bytes beyond them, the digits stand on top with zeros (leading zero digits) below.
// Then pairs, quads and the eight are summed in place: ten times each byte plus the byte
// after it (the later, less significant digit) puts each pair's value in its even byte; a
// multiply by 1 + 100 * 2^16 and a shift do the same for 16-bit lanes, then 10^4 for 32-bit
// lanes. A sum is at most 99, 9999 and 99999999, within its lane: nothing carries into the
// lane kept next to it.
inline uint64_t eightDigits(uint64_t word, size_t len) {
  assert(len >= 1 && len <= 8);
  uint64_t x = (word - kZeros) << ((0 - 8 * len) & 63);  // 64 - 8 len, or 0 for 8
  x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ffu;
  x = ((x * (1 + (100 << 16))) >> 16) & 0x0000ffff0000ffffu;
  return (x * (1 + (uint64_t{10000} << 32))) >> 32;
}

}  // namespace io::bulk
