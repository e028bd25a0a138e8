// Buffered writer over an open FILE*: formats integers into one buffer and hands it to stdio
// whole (so a text-mode stream keeps its line ends); a few ns a line, lines of close values four
// at a time. A failed write throws OutputError, and nothing more is written. Output beyond one
// buffer has its file's space reserved ahead, kReserveAhead at a time; what is left is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "io/fault.h"
#include "io/platform.h"

namespace io {

// A write to the output file failed.
class OutputError : public Fault {
 public:
  using Fault::Fault;
};

class Writer {
 public:
  static constexpr size_t kDefaultBuffer = size_t{1} << 18;
  // Room a line needs in the buffer: a sign, 19 digits, the line end, and the slack of the
  // 8- and 16-byte stores that write it. Also the least buffer.
  static constexpr ptrdiff_t kLineRoom = 1 + 19 + 1 + 8;

  // Space reserved ahead of the writes, at a time: few calls, and at most this much reserved
  // beyond the file's end, should the process be killed before it frees it.
  static constexpr int64_t kReserveAhead = int64_t{16} << 20;
  // How the space is reserved (platform::reserveSpace's contract); another only in tests.
  using Reserve = bool (*)(std::FILE* f, int64_t offset, int64_t length);

  Writer(std::FILE* file, std::string name, size_t bufferSize = kDefaultBuffer,
         Reserve reserve = platform::reserveSpace);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void putInt64(int64_t v);
  // v and a line end.
  void putLine(int64_t v);
  // A line for each of v[0..count-1], four at a time: values close to the line before them
  // cost a few instructions each, values of 10^16 and more about what putInt64 does.
  void putLines(const int64_t* v, size_t count);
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
  // The digits above the last eight of a value in 10^8..10^16-1, kept from line to line:
  // base is them times 10^8, digits their characters (the first in the lowest byte, `length`
  // of them used).
  struct Kept {
    uint64_t base;
    uint64_t digits;
    int length;
  };
  struct Formatter;  // formats lines (io/writer.cpp)

  void drain();        // the buffer is full: hands it to the file; throws OutputError on failure
  void writeBuffer();  // writes the buffer to the file; throws OutputError on failure
  [[noreturn]] void failWrite(int err);

  std::FILE* file_;
  std::string name_;
  std::vector<char> buf_;
  char* cur_;
  char* end_;
  bool failed_ = false;
  Reserve reserve_;
  bool reserving_ = true;  // until the file's space cannot be reserved
  int64_t handed_ = 0;     // bytes handed to the file, from `start_`
  int64_t start_ = -1;     // where the file stood at the first drain
  int64_t reserved_ = 0;   // bytes reserved from `start_`
  // At first the digits of 10^8..2*10^8-1 ("1"): the test of the kept range needs one
  // within 10^8..10^16-1, where no negative value can lie.
  Kept kept_ = {100000000, '1', 1};
};

}  // namespace io
