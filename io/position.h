// What the reader's tokens are made of: where one stands in the input, the bytes that
// separate them and the bytes of a number.
#pragma once

#include <cstdint>

namespace io {

// 1-based line and byte column.
struct Position {
  int64_t line;
  int64_t column;
};

// Where formatted extraction splits: ' ' and \t \n \v \f \r.
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The bytes of a number: '0'..'9'.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace io
