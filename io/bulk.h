// The reader's bulk path: plain tokens read from one block of input at a time by one of the
// kernels of io/kernel.h. A plain token is 1..10 digits with a value in lo..hi and whitespace
// on both sides. Every kernel takes the same tokens and stops before the same one: the first
// that is anything else, or that the block may not hold whole. O(1) per token; the caller
// keeps the cursor at a token boundary and room for `max` values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/kernel.h"

namespace io {

// 1-based line and byte column.
struct Position {
  int64_t line;
  int64_t column;
};

// Where formatted extraction splits: ' ' and \t \n \v \f \r.
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace io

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

// Each reads up to `max` plain tokens from c.p on into out[0..max) and returns how many.
// c.p then stands after the last token taken, or, with none, before the next token (possibly
// past whitespace); c.line and c.lineStart count the line ends before c.p; c.last is the
// last token taken. A token is taken only when the byte after it lies inside the block. A
// kernel may stop sooner at a token boundary (near the block's end): the caller then reads
// the next token by the general path. 0 <= lo <= hi < 2^31.
size_t readPortable(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
#ifdef IO_KERNEL_HAS_SSE2
size_t readSse2(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
#endif
#ifdef IO_KERNEL_HAS_AVX2
size_t readAvx2(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
#endif
#ifdef IO_KERNEL_HAS_AVX512
size_t readAvx512(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
#endif

// By kind; 0 for none (or a kind this build lacks).
size_t read(kernel::Kind kind, Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);

}  // namespace io::bulk
