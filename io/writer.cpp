#include "io/writer.h"

#include <cerrno>

namespace io {
namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

Writer::Writer(std::FILE* file, std::string name, size_t blockSize)
    : file_(file),
      name_(std::move(name)),
      buf_(blockSize < kMaxInt64Chars + 1 ? kMaxInt64Chars + 1 : blockSize) {
  cur_ = buf_.data();
  end_ = cur_ + buf_.size();
}

char* Writer::formatUnsigned(char* out, uint64_t u) {
  char tmp[kMaxInt64Chars];
  char* t = tmp + kMaxInt64Chars;
  while (u >= 100) {
    const char* pair = kPairs + 2 * (u % 100);
    u /= 100;
    *--t = pair[1];
    *--t = pair[0];
  }
  if (u >= 10) {
    *--t = kPairs[2 * u + 1];
    *--t = kPairs[2 * u];
  } else {
    *--t = static_cast<char>('0' + u);
  }
  size_t len = static_cast<size_t>(tmp + kMaxInt64Chars - t);
  std::memcpy(out, t, len);
  return out + len;
}

void Writer::fail(const char* action, int err) {
  failed_ = true;
  cur_ = buf_.data();
  throw OutputError(name_ + ": " + action + ": " + std::strerror(err));
}

void Writer::drain() {
  if (failed_) {
    cur_ = buf_.data();
    throw OutputError(name_ + ": output was lost after an earlier failure");
  }
  size_t len = static_cast<size_t>(cur_ - buf_.data());
  errno = 0;
  if (len != 0 && std::fwrite(buf_.data(), 1, len, file_) != len) {
    fail("cannot write", errno != 0 ? errno : EIO);
  }
  cur_ = buf_.data();
}

void Writer::flush() {
  drain();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail("cannot write", errno != 0 ? errno : EIO);
}

}  // namespace io
