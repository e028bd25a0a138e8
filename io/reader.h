// Buffered token reader over a FILE*: splits input where formatted extraction does (space,
// \t, \n, \v, \f, \r), knows the line and column of every token and reads 32-bit integers
// whose whole token must be the number. Reads whole blocks; memory is bounded by the block
// size whatever the input's length. Every fault throws InputError with a full message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace io {

// 1-based line and byte column.
struct Position {
  int64_t line;
  int64_t column;
};

// Input that cannot be read or is not what was expected. what() is the whole
// "file:line:column: what is wrong" line, without the line end.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

class Reader {
 public:
  static constexpr size_t kDefaultBlock = size_t{1} << 18;

  Reader(std::FILE* file, std::string name, size_t blockSize = kDefaultBlock);

  // The next token as a signed 32-bit decimal integer: optional sign, then digits only.
  // `what` names the value in messages ("the number of queries").
  int32_t readInt32(std::string_view what);

  // The next token, of any bytes but whitespace, into `out`: at most maxLen + 1 bytes are
  // kept, so out.size() > maxLen tells a token that is too long. Returns where it starts.
  Position readToken(std::string& out, size_t maxLen, std::string_view what);

  // Where the token read last starts.
  Position lastToken() const { return last_; }

  [[noreturn]] void fail(Position at, std::string_view message) const;
  [[noreturn]] void failFile(std::string_view message) const;
  const std::string& name() const { return name_; }

 private:
  bool skipSpace();      // moves to the next token's first byte; false at end of input
  bool refill();         // reads the next block; false at end of input
  bool continueToken();  // refill inside a token, keeping a preview of its bytes
  Position here() const;
  [[noreturn]] void failToken(Position at, std::string_view what, std::string_view why);

  std::FILE* file_;
  std::string name_;
  std::vector<char> buf_;
  const char* cur_;
  const char* end_;
  int64_t base_ = 0;  // input offset of buf_[0]
  int64_t line_ = 1;
  int64_t lineStart_ = 0;  // input offset of the current line's first byte
  Position last_ = {1, 1};
  const char* tokenBegin_ = nullptr;
  std::string preview_;  // bytes of the current token from earlier blocks, capped
};

// Quotes the first 40 bytes of a token for a message, escaping control bytes, with "..."
// when there are more.
std::string quote(std::string_view bytes);

}  // namespace io
