// Block writer over a FILE*: formats integers into a block and hands whole blocks to stdio
// (so a text-mode stream keeps its line ends). A failed write or flush throws OutputError;
// after one, nothing more is written. Memory is one block. Output that outgrows its block
// has its file's space reserved ahead, kReserveStep at a time, where the system can; what is
// left over is freed when the writer goes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/fault.h"

namespace io {

// A write to the output file failed.
class OutputError : public Fault {
 public:
  using Fault::Fault;
};

// 10^0 .. 10^19.
inline constexpr auto kPow10 = [] {
  std::array<uint64_t, 20> p{};
  uint64_t v = 1;
  for (uint64_t& x : p) {
    x = v;
    v *= 10;  // wraps after the last entry, unused
  }
  return p;
}();

class Writer {
 public:
  static constexpr size_t kDefaultBlock = size_t{1} << 18;
  static constexpr size_t kMaxInt64Chars = 20;
  // Room a number needs in the block: its characters and the slack of 8-byte stores.
  static constexpr ptrdiff_t kNumberRoom = kMaxInt64Chars + 8;
  static constexpr ptrdiff_t kLineRoom = kNumberRoom + 1;  // and its line end; the least block

  // Space reserved ahead of the writes, at a time: few calls, and at most this much reserved
  // beyond the file's end, should the process be killed before it frees it.
  static constexpr int64_t kReserveStep = int64_t{16} << 20;

  Writer(std::FILE* file, std::string name, size_t blockSize = kDefaultBlock);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void putInt64(int64_t v) {
    if (end_ - cur_ < kNumberRoom) drain();
    cur_ = formatSigned(cur_, v);
  }
  // v and a line end.
  void putLine(int64_t v) { putLines(&v, 1); }
  // A line for each of v[0..count-1]. Keeps the digits above the last eight of the previous
  // value, so that a sequence of close values (counts that move a little per line) formats them
  // once, and formats four lines at a time; other values cost about what putInt64 does.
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
  // Eight decimal digits of v < 10^8, the first in the lowest byte, as values 0..9: the
  // divisions by 10^4, 100 and 10 done on all lanes at once by multiply and shift.
  static uint64_t eightDigits(uint32_t v) {
    uint64_t x = v / 10000 | uint64_t{v % 10000} << 32;
    uint64_t y = ((x * 10486) >> 20) & 0x0000007f0000007fu;
    x = y | (x - y * 100) << 16;
    y = ((x * 103) >> 10) & 0x000f000f000f000fu;
    return y | (x - y * 10) << 8;
  }

  static void store8(char* out, uint64_t digits) {
    const uint64_t ascii = digits + 0x3030303030303030u;
    std::memcpy(out, &ascii, 8);
  }

  // The number of decimal digits of u, from its bit width: not on the digits' own path, so
  // that the next number's place is known before this one's digits are.
  static int digitCount(uint64_t u) {
    const int t = static_cast<int>(std::bit_width(u | 1)) * 1233 >> 12;  // about log10(2) * width
    return t - static_cast<int>((u | 1) < kPow10[static_cast<size_t>(t)]) + 1;
  }

  // Writes 8 bytes per eight digits, so needs kNumberRoom bytes of room.
  static char* formatUnsigned(char* out, uint64_t u) {
    if constexpr (std::endian::native != std::endian::little) return formatPortable(out, u);
    constexpr uint64_t k8 = 100000000;
    const int len = digitCount(u);
    char* const end = out + len;
    if (len <= 8) {
      store8(out, eightDigits(static_cast<uint32_t>(u)) >> (8 * (8 - len)));
      return end;
    }
    const uint64_t high = u / k8;
    const auto low = static_cast<uint32_t>(u - high * k8);
    // The leading group first: its 8-byte store reaches into the groups after it.
    if (len <= 16) {
      store8(out, eightDigits(static_cast<uint32_t>(high)) >> (8 * (16 - len)));
    } else {
      const uint64_t top = high / k8;
      store8(out, eightDigits(static_cast<uint32_t>(top)) >> (8 * (24 - len)));
      store8(end - 16, eightDigits(static_cast<uint32_t>(high - top * k8)));
    }
    store8(end - 8, eightDigits(low));
    return end;
  }

  static char* formatSigned(char* p, int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    if (v < 0) {
      *p++ = '-';
      u = 0 - u;
    }
    return formatUnsigned(p, u);
  }
  static char* formatPortable(char* out, uint64_t u);

  // Lines in batches (io/writer.cpp). Kept: the digits above the last eight of a value in
  // 10^8..10^16-1, from line to line: base is them times 10^8, so that u lies in the kept
  // range exactly when u - base < 10^8 (unsigned); digits are their characters, the first in
  // the lowest byte (stored as 8 bytes, `length` of them used).
  struct Kept {
    uint64_t base;
    uint64_t digits;
    int length;
  };
  struct LowQuad;
  static int digitsBelow8(uint64_t x);
  static Kept keepHigh(uint64_t high);
  static char* fastLine(char* p, int64_t x, Kept& kept);
  using Four = std::array<bool, 4>;
  using Magnitudes = std::array<uint64_t, 4>;
  static char* shortFour(char* p, const Four& negative, const Magnitudes& u);
  static char* middleFour(char* p, const Four& negative, const Magnitudes& u, Kept& kept);
  static char* longFour(char* p, const Four& negative, const Magnitudes& u);
  static char* anyFour(char* p, const int64_t* v, Kept& kept);
  struct Progress {
    char* p;   // where the next line goes
    size_t k;  // the next value's index
  };
  static Progress keptLines(char* p, const int64_t* v, size_t k, size_t n, const Kept& kept);
  static char* fastLines(char* p, const int64_t* v, size_t n, Kept& kept);
  static char* portableLines(char* p, const int64_t* v, size_t n);

  void drain();     // the block is full: hands it to the file; throws OutputError on failure
  void handOver();  // hands the block to the file; throws OutputError on failure
  [[noreturn]] void failWrite(int err);

  std::FILE* file_;
  std::string name_;
  std::vector<char> buf_;
  char* cur_;
  char* end_;
  bool failed_ = false;
  bool reserving_ = true;  // until the file's space cannot be reserved
  int64_t handed_ = 0;     // bytes handed to the file, from `start_`
  int64_t start_ = -1;     // where the file stood at the first drain
  int64_t reserved_ = 0;   // bytes reserved from `start_`
  // At first the digits of 10^8..2*10^8-1 ("1"): the fast test needs a range within
  // 10^8..10^16-1, where no negative value can lie.
  Kept kept_ = {100000000, 0x3030303030303031u, 1};
};

}  // namespace io
