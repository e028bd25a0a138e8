// Buffered token reader over a FILE*: splits input where formatted extraction does (space,
// \t, \n, \v, \f, \r), knows the line and column of every token and reads 32-bit integers
// whose whole token must be the number, one at a time or in bulk. Reads the stream to
// its end in blocks of a fixed size, so memory is bounded whatever the input's length. Every
// fault throws InputError with a full message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "io/bulk.h"
#include "io/fault.h"
#include "io/kernel.h"

namespace io {

// Input that cannot be read or is not what was expected.
class InputError : public Fault {
 public:
  using Fault::Fault;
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

class Reader {
 public:
  // Small enough that a block stays in the L2 cache from its copy to its parse.
  static constexpr size_t kDefaultBlock = size_t{1} << 16;

  // `kernel` does the bulk reads: the one chosen for this processor unless a test compares
  // them. With none, or one this processor does not run, nothing is read in bulk.
  Reader(std::FILE* file, std::string name, size_t blockSize = kDefaultBlock,
         const kernel::Kernel* kernel = kernel::chosen());
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads up to `max` tokens that are decimal numbers in lo..hi (0 <= lo <= hi), 16 bytes at
  // most with an optional sign ('-' only before 0), into out, as readInt32 would; returns how
  // many. It stops before the first token that is anything else (a bad byte, out of lo..hi,
  // longer, or near the block's end), which readInt32 then reads or rejects with its message.
  // lastToken() is the last token read.
  size_t readInt32s(int32_t* out, size_t max, int32_t lo, int32_t hi);

  // The next token as a signed 32-bit decimal integer: optional sign, then digits only.
  // `what` names the value in messages ("the number of queries").
  int32_t readInt32(std::string_view what);

  // The next token, of any bytes but whitespace, into `out`: at most maxLen + 1 bytes are
  // kept, so out.size() > maxLen tells a token that is too long. The reader then stands after
  // the whole token. Returns where it starts.
  Position readToken(std::string& out, size_t maxLen, std::string_view what);

  // Where the token read last starts.
  Position lastToken() const { return cursor_.last; }

  [[noreturn]] void fail(Position at, std::string_view message) const;

 private:
  Position startToken(std::string_view what);  // skips to the next token; throws at the end
  bool skipSpace();      // moves to the next token's first byte; false at end of input
  bool refill();         // reads the next block; false at end of input
  bool continueToken();  // refill inside a token, keeping a preview of its bytes
  Position here() const;
  [[noreturn]] void failExpected(Position at, std::string_view what, std::string detail,
                                 UnexpectedToken::Found found) const;
  // Quotes the rest of the token: "expected <what><kind>, found '...'<why>".
  [[noreturn]] void failToken(Position at, std::string_view what, std::string_view kind,
                              std::string_view why);

  std::FILE* file_;
  std::string name_;
  std::vector<char> buf_;
  bulk::Cursor cursor_;  // the block in buf_, the place in it, its line and the last token
  const char* tokenBegin_ = nullptr;
  std::string preview_;  // bytes of the current token from earlier blocks, capped
  kernel::Read read_;    // the bulk reads
};

// Quotes the first 40 bytes of a token for a message, escaping control bytes, with "..."
// when there are more.
std::string quote(std::string_view bytes);

}  // namespace io
