// Block writer over a FILE*: formats integers into a block and hands whole blocks to stdio
// (so a text-mode stream keeps its line ends). A failed write or flush throws OutputError;
// after one, nothing more is written. Memory is one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace io {

// A write to the output file failed. what() is the whole "file: what is wrong" line.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Writer {
 public:
  static constexpr size_t kDefaultBlock = size_t{1} << 18;
  static constexpr size_t kMaxInt64Chars = 20;

  Writer(std::FILE* file, std::string name, size_t blockSize = kDefaultBlock);

  void putInt64(int64_t v) {
    if (static_cast<size_t>(end_ - cur_) < kMaxInt64Chars) drain();
    uint64_t u = static_cast<uint64_t>(v);
    if (v < 0) {
      *cur_++ = '-';
      u = 0 - u;
    }
    cur_ = formatUnsigned(cur_, u);
  }
  void putChar(char c) {
    if (cur_ == end_) drain();
    *cur_++ = c;
  }
  void putText(std::string_view s) {
    for (char c : s) putChar(c);
  }

  // Hands everything to the file and flushes it; throws OutputError on failure.
  void flush();
  bool failed() const { return failed_; }

 private:
  static char* formatUnsigned(char* out, uint64_t u);
  void drain();  // hands the block to the file; throws OutputError on failure
  [[noreturn]] void fail(const char* action, int err);

  std::FILE* file_;
  std::string name_;
  std::vector<char> buf_;
  char* cur_;
  char* end_;
  bool failed_ = false;
};

}  // namespace io
