#include "io/writer.h"

#include <algorithm>
#include <cerrno>

#include "io/platform.h"

namespace io {

Writer::Writer(std::FILE* file, std::string name, size_t blockSize)
    : file_(file),
      name_(std::move(name)),
      buf_(std::max(blockSize, static_cast<size_t>(kLineRoom))) {
  cur_ = buf_.data();
  end_ = cur_ + buf_.size();
}

Writer::~Writer() {
  if (reserved_ != 0) platform::releaseReserved(file_);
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

void Writer::putLines(const int64_t* v, size_t count) {
  constexpr uint64_t k8 = 100000000;
  while (count != 0) {
    if (end_ - cur_ < kLineRoom) drain();
    const auto fit = static_cast<size_t>((end_ - cur_) / kLineRoom);
    const size_t run = fit < count ? fit : count;
    char* p = cur_;
    uint64_t high = high_;
    uint64_t highDigits = highDigits_;
    int highLength = highLength_;
    for (size_t k = 0; k < run; ++k) {
      uint64_t u = static_cast<uint64_t>(v[k]);
      if (v[k] < 0) {
        *p++ = '-';
        u = 0 - u;
      }
      const uint64_t h = u / k8;
      if (u < k8 || h >= k8 || std::endian::native != std::endian::little) {
        p = formatUnsigned(p, u);
      } else {
        if (h != high) {
          high = h;
          highLength = digitCount(h);
          highDigits = eightDigits(static_cast<uint32_t>(h)) >> (8 * (8 - highLength));
        }
        store8(p, highDigits);
        p += highLength;
        store8(p, eightDigits(static_cast<uint32_t>(u - h * k8)));
        p += 8;
      }
      *p++ = '\n';
    }
    cur_ = p;
    high_ = high;
    highDigits_ = highDigits;
    highLength_ = highLength;
    v += run;
    count -= run;
  }
}

void Writer::fail(const char* action, int err) {
  failed_ = true;
  cur_ = buf_.data();
  throw OutputError(name_ + ": " + action + ": " + std::strerror(err));
}

void Writer::drain() {
  // Only here, not for the last block: output that fits one block needs no reserving.
  if (reserving_ && handed_ + (cur_ - buf_.data()) > reserved_) {
    if (start_ < 0) start_ = static_cast<int64_t>(std::ftell(file_));
    reserving_ = start_ >= 0 && platform::reserveSpace(file_, start_ + reserved_, kReserveStep);
    if (reserving_) reserved_ += kReserveStep;
  }
  handOver();
}

void Writer::handOver() {
  if (failed_) {
    cur_ = buf_.data();
    throw OutputError(name_ + ": output was lost after an earlier failure");
  }
  const auto len = static_cast<size_t>(cur_ - buf_.data());
  errno = 0;
  if (len != 0 && std::fwrite(buf_.data(), 1, len, file_) != len) {
    fail("cannot write", errno != 0 ? errno : EIO);
  }
  handed_ += static_cast<int64_t>(len);
  cur_ = buf_.data();
}

void Writer::flush() {
  handOver();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail("cannot write", errno != 0 ? errno : EIO);
}

}  // namespace io
