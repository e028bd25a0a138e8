#include "io/writer.h"

#include <algorithm>
#include <cerrno>

namespace io {

Writer::Writer(std::FILE* file, std::string name, size_t blockSize)
    : file_(file),
      name_(std::move(name)),
      buf_(std::max(blockSize, static_cast<size_t>(kNumberRoom))) {
  cur_ = buf_.data();
  end_ = cur_ + buf_.size();
}

char* Writer::formatPortable(char* out, uint64_t u) {
  char tmp[kMaxInt64Chars];
  char* t = tmp + kMaxInt64Chars;
  do {
    *--t = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  const auto len = static_cast<size_t>(tmp + kMaxInt64Chars - t);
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
