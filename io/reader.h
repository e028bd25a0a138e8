// Buffered token reader over a FILE*: splits input where formatted extraction does (space,
// \t, \n, \v, \f, \r), knows the line and column of every token and reads 32-bit integers
// whose whole token must be the number, one at a time or in bulk runs. Reads whole blocks
// (views of a regular file, else copies through stdio); memory is bounded by the block size
// whatever the input's length. Every fault throws InputError with a full message.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/platform.h"
#include "io/scan.h"

namespace io {

// 1-based line and byte column.
struct Position {
  int64_t line;
  int64_t column;
};

// Input that cannot be read or is not what was expected. what() is the whole
// "file:line:column: what is wrong" line (or "file: what is wrong"), without the line end.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& line) : std::runtime_error(line) {}
};

// A token that is not what was expected, or missing at the input's end. It keeps the parts
// of "where: expected <expected><detail>", so that a caller may name the expected value more
// precisely than the reader could.
class UnexpectedToken : public InputError {
 public:
  enum class Found { token, endOfInput };  // what stood where the token was expected
  UnexpectedToken(std::string where, const std::string& expected, std::string detail, Found found);

  bool atEnd() const { return found_ == Found::endOfInput; }
  // The same fault with the expected value named `expected` and `note` added at the end.
  UnexpectedToken renamed(std::string_view expected, std::string_view note) const;

 private:
  std::string where_;
  std::string detail_;
  Found found_;
};

inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

class Reader {
 public:
  static constexpr size_t kDefaultBlock = size_t{1} << 18;
  // Regular files are read through views of this size instead, with no copy: the kernel
  // maps the file's cached pages. The view is bounded, so the memory is too.
  static constexpr size_t kViewBlock = size_t{1} << 21;

  // `scan` picks the bulk path's twin: the fastest this processor runs unless a test compares
  // them (the wide twin where the processor lacks its instructions is the fast one).
  Reader(std::FILE* file, std::string name, size_t blockSize = kDefaultBlock,
         scan::Kind scan = scan::best());
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads up to `max` tokens that are plain decimal numbers in lo..hi (0 <= lo <= hi), digits
  // only and at most ten, into out, as readInt32 would; returns how many. It stops before the
  // first token that is anything else (a sign, a bad byte, out of lo..hi, or near the block's
  // end), which readInt32 then reads or rejects with its message. lastToken() is the last
  // token read.
  size_t readInt32s(int32_t* out, size_t max, int32_t lo, int32_t hi);

  // The next token as a signed 32-bit decimal integer: optional sign, then digits only.
  // `what` names the value in messages ("the number of queries").
  int32_t readInt32(std::string_view what) {
    // Inline, the usual case: one separator, then at most ten digits and a separator, all
    // inside the block. Anything else (more spaces, a sign, a longer token, a block edge, an
    // error) takes the general path, from wherever this one stopped.
    const char* p = cur_;
    if (end_ - p > kInlineRoom) {
      if (isSpace(*p)) {
        if (*p == '\n') {
          ++line_;
          lineBias_ = (p - begin_) + 1;
        }
        ++p;
      }
      uint64_t value = 0;
      const char* t = p + leadingDigits(p, value);
      if (t - p == 8) {  // at most two more in range; a third sends it the general way
        for (int more = 0; more < 2; ++more, ++t) {
          const auto c = static_cast<unsigned char>(*t - '0');
          if (c >= 10) break;
          value = value * 10 + c;
        }
      }
      if (t != p && isSpace(*t) && value <= kMaxMagnitude) {
        last_ = {line_, (p - begin_) - lineBias_ + 1};
        cur_ = t;
        return static_cast<int32_t>(value);
      }
      cur_ = p;
    }
    return readInt32Slow(what);
  }

  // The next token, of any bytes but whitespace, into `out`: at most maxLen + 1 bytes are
  // kept, so out.size() > maxLen tells a token that is too long. Returns where it starts.
  Position readToken(std::string& out, size_t maxLen, std::string_view what);

  // Where the token read last starts.
  Position lastToken() const { return last_; }

  [[noreturn]] void fail(Position at, std::string_view message) const;
  [[noreturn]] void failFile(std::string_view message) const;
  const std::string& name() const { return name_; }

 private:
  static constexpr ptrdiff_t kInlineRoom = 11;  // a separator, ten digits, the byte after them
  static constexpr uint64_t kMaxMagnitude = INT32_MAX;

  // The number of decimal digits (at most 8) that t[0..7] starts with, and their value.
  static ptrdiff_t leadingDigits(const char* t, uint64_t& value) {
    if constexpr (std::endian::native != std::endian::little) {
      ptrdiff_t len = 0;
      for (; len < 8 && static_cast<unsigned char>(t[len] - '0') < 10; ++len) {
        value = value * 10 + static_cast<unsigned char>(t[len] - '0');
      }
      return len;
    }
    // Eight bytes at once: a byte is a digit when, less '0', it is below 10.
    uint64_t x;
    std::memcpy(&x, t, 8);
    x ^= 0x3030303030303030u;
    constexpr uint64_t kHigh = 0xf0f0f0f0f0f0f0f0u;
    constexpr uint64_t kLow = 0x0f0f0f0f0f0f0f0fu;
    const uint64_t notDigit = (x & kHigh) | (((x & kLow) + 0x0606060606060606u) & kHigh);
    const int len = notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
    if (len == 0) return 0;
    x <<= 64 - 8 * len;  // the digits to the top, zeros (leading zero digits) below
    x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ffu;
    x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffffu;
    value = (x * 10000 + (x >> 32)) & 0xffffffffu;
    return len;
  }

  template <scan::Kind kind, int maxDigits>
  size_t readBulk(int32_t* out, size_t max, uint32_t lo, uint32_t hi);
  size_t readBulkWide(int32_t* out, size_t max, uint32_t lo, uint32_t hi);  // x86-64 only
  int32_t readInt32Slow(std::string_view what);
  Position startToken(std::string_view what);  // skips to the next token; throws at the end
  bool skipSpace();      // moves to the next token's first byte; false at end of input
  bool refill();         // reads the next block; false at end of input
  bool nextView();       // the next block as a view; false at the file's end or without one
  bool continueToken();  // refill inside a token, keeping a preview of its bytes
  Position here() const;
  // A fault found in bytes of a view whose file shrank is that, whatever the bytes say.
  void failIfLost() const;
  [[noreturn]] void failExpected(Position at, std::string_view what, std::string detail,
                                 UnexpectedToken::Found found) const;
  // Quotes the rest of the token: "expected <what><kind>, found '...'<why>".
  [[noreturn]] void failToken(Position at, std::string_view what, std::string_view kind,
                              std::string_view why);

  std::FILE* file_;
  std::string name_;
  std::vector<char> buf_;
  const char* begin_;  // the block: buf_, or a view of the file
  const char* cur_;
  const char* end_;
  int64_t base_ = 0;  // input offset of begin_[0]
  int64_t line_ = 1;
  int64_t lineBias_ = 0;  // where the current line starts, as an index into the block (maybe < 0)
  bool viewing_ = false;  // blocks are views of the file, from base_ on
  platform::View view_{nullptr, 0, nullptr, 0};
  Position last_ = {1, 1};
  const char* tokenBegin_ = nullptr;
  std::string preview_;  // bytes of the current token from earlier blocks, capped
  scan::Kind scan_;
};

// Quotes the first 40 bytes of a token for a message, escaping control bytes, with "..."
// when there are more.
std::string quote(std::string_view bytes);

}  // namespace io
