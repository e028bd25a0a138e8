#include "io/bulk.h"

namespace io::bulk {

// Token by token: skip whitespace, then at most eleven digits and the byte after them. Away
// from the block's end those twelve bytes are read with no test of the end; the place of the
// last token taken is stored once, on the way out.
size_t readPortable(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  const char* p = c.p;
  const char* const end = c.end;
  int64_t line = c.line;
  int64_t lineStart = c.lineStart;
  const char* last = nullptr;  // the last token taken, with its line's line and start
  int64_t lastLine = 0;
  int64_t lastLineStart = 0;
  const uint64_t span = hi - lo;
  size_t got = 0;
  while (got < max) {
    while (p < end && isSpace(*p)) {
      if (*p == '\n') {
        ++line;
        lineStart = (p - c.begin) + 1;
      }
      ++p;
    }
    const char* t = p;
    uint64_t v = 0;
    const char* const stop = end - p > 11 ? p + 11 : end;
    for (unsigned digit; t < stop && (digit = static_cast<unsigned char>(*t - '0')) < 10; ++t) {
      v = v * 10 + digit;
    }
    if (t == p || t == end || t - p > 10 || !isSpace(*t) || v - lo > span) break;
    out[got++] = static_cast<int32_t>(v);
    last = p;
    lastLine = line;
    lastLineStart = lineStart;
    p = t;
  }
  if (last != nullptr) c.last = {lastLine, (last - c.begin) - lastLineStart + 1};
  c.p = p;
  c.line = line;
  c.lineStart = lineStart;
  return got;
}

}  // namespace io::bulk
