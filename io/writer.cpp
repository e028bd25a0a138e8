#include "io/writer.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace io {

// The background thread: formats and writes one queue of numbers at a time, with the
// writer's block, which is its own while it is busy; an error ends its writing (the writer
// is then failed) and is handed back to the caller by waitIdle.
struct Writer::Background {
  std::mutex m;
  std::condition_variable cv;
  std::vector<int64_t> numbers;
  bool busy = false;  // numbers are given and not yet written
  bool stop = false;
  std::exception_ptr error;
  std::thread thread;

  void run(Writer& w) {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      cv.wait(lock, [&] { return busy || stop; });
      if (!busy) return;
      lock.unlock();
      std::exception_ptr e;
      try {
        if (!w.failed_) w.formatLines(numbers.data(), numbers.size());
      } catch (...) {
        e = std::current_exception();
      }
      lock.lock();
      if (!error) error = e;
      busy = false;
      cv.notify_all();
    }
  }
};

Writer::Writer(std::FILE* file, std::string name, size_t blockSize, bool background)
    : file_(file),
      name_(std::move(name)),
      buf_(std::max(blockSize, static_cast<size_t>(kNumberRoom))),
      background_(background) {
  if (background_) queue_.reserve(kQueue);
  cur_ = buf_.data();
  end_ = cur_ + buf_.size();
}

Writer::~Writer() {
  if (!bg_) return;
  {
    const std::lock_guard<std::mutex> lock(bg_->m);
    bg_->stop = true;
  }
  bg_->cv.notify_all();
  bg_->thread.join();
}

void Writer::waitIdle() {
  if (!bg_) return;
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(bg_->m);
    bg_->cv.wait(lock, [&] { return !bg_->busy; });
    std::swap(error, bg_->error);
  }
  if (error) std::rethrow_exception(error);
}

void Writer::handOff() {
  if (!bg_) {
    bg_ = std::make_unique<Background>();
    bg_->numbers.reserve(kQueue);
    bg_->thread = std::thread([this] { bg_->run(*this); });
  }
  waitIdle();
  {
    const std::lock_guard<std::mutex> lock(bg_->m);
    bg_->numbers.swap(queue_);
    bg_->busy = true;
  }
  bg_->cv.notify_all();
  queue_.clear();
}

void Writer::settle() {
  if (!queue_.empty()) handOff();
  waitIdle();
}

void Writer::putLines(const int64_t* v, size_t count) {
  if (!background_) {
    formatLines(v, count);
    return;
  }
  while (count != 0) {
    const size_t room = kQueue - queue_.size();
    const size_t run = room < count ? room : count;
    queue_.insert(queue_.end(), v, v + run);
    v += run;
    count -= run;
    if (queue_.size() == kQueue) handOff();
  }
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

void Writer::formatLines(const int64_t* v, size_t count) {
  constexpr ptrdiff_t kLineRoom = kNumberRoom + 1;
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

void Writer::writeBlock() {
  const auto len = static_cast<size_t>(cur_ - buf_.data());
  errno = 0;
  if (len != 0 && std::fwrite(buf_.data(), 1, len, file_) != len) {
    fail("cannot write", errno != 0 ? errno : EIO);
  }
  cur_ = buf_.data();
}

void Writer::drain() {
  if (failed_) {
    cur_ = buf_.data();
    throw OutputError(name_ + ": output was lost after an earlier failure");
  }
  writeBlock();
}

void Writer::flush() {
  settle();  // then the block and the file are this thread's again
  drain();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail("cannot write", errno != 0 ? errno : EIO);
}

}  // namespace io
