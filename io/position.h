// What the reader's tokens are made of: where one stands in the input, and the bytes that
// separate them.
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

}  // namespace io
