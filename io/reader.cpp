#include "io/reader.h"

#include <cerrno>
#include <cstring>

namespace io {
namespace {

constexpr size_t kPreviewMax = 40;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string quote(std::string_view bytes) {
  std::string q = "'";
  for (size_t i = 0; i < bytes.size() && i < kPreviewMax; ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 || c >= 0x7f || c == '\'' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      q += hex;
    } else {
      q += static_cast<char>(c);
    }
  }
  if (bytes.size() > kPreviewMax) q += "...";
  return q + "'";
}

Reader::Reader(std::FILE* file, std::string name, size_t blockSize, kernel::Kind kernel)
    : file_(file),
      name_(std::move(name)),
      buf_(blockSize == 0 ? 1 : blockSize),
      kernel_(kernel::runs(kernel) ? kernel : kernel::Kind::none) {
  cur_ = end_ = buf_.data();
}

UnexpectedToken::UnexpectedToken(std::string where, const std::string& expected, std::string detail,
                                 Found found)
    : InputError(where + ": expected " + expected + detail),
      where_(std::move(where)),
      detail_(std::move(detail)),
      found_(found) {}

UnexpectedToken UnexpectedToken::renamed(std::string_view expected, std::string_view note) const {
  return {where_, std::string(expected), detail_ + std::string(note), found_};
}

namespace {

std::string located(const std::string& name, Position at) {
  return name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

}  // namespace

void Reader::fail(Position at, std::string_view message) const {
  throw InputError(located(name_, at) + ": " + std::string(message));
}

void Reader::failExpected(Position at, std::string_view what, std::string detail,
                          UnexpectedToken::Found found) const {
  throw UnexpectedToken(located(name_, at), std::string(what), std::move(detail), found);
}

Position Reader::here() const { return {line_, (cur_ - buf_.data()) - lineStart_ + 1}; }

// To the stream's end, whatever size the system reports for its file (files under /proc
// report 0).
bool Reader::refill() {
  lineStart_ -= end_ - buf_.data();
  const size_t got = std::fread(buf_.data(), 1, buf_.size(), file_);
  cur_ = buf_.data();
  end_ = cur_ + got;
  if (got == 0 && std::ferror(file_)) {
    throw InputError(systemFault(name_, "cannot read", errno));
  }
  return got != 0;
}

bool Reader::skipSpace() {
  for (;;) {
    const char* p = cur_;
    const char* e = end_;
    while (p < e && isSpace(*p)) {
      if (*p == '\n') {
        ++line_;
        lineStart_ = (p - buf_.data()) + 1;
      }
      ++p;
    }
    cur_ = p;
    if (p < e) return true;
    if (!refill()) return false;
  }
}

bool Reader::continueToken() {
  if (preview_.size() < kPreviewMax + 1) {
    size_t room = kPreviewMax + 1 - preview_.size();
    size_t have = static_cast<size_t>(end_ - tokenBegin_);
    preview_.append(tokenBegin_, have < room ? have : room);
  }
  bool more = refill();
  tokenBegin_ = cur_;
  return more;
}

Position Reader::startToken(std::string_view what) {
  if (!skipSpace()) {
    failExpected(here(), what, ", found end of input", UnexpectedToken::Found::endOfInput);
  }
  return last_ = here();
}

void Reader::failToken(Position at, std::string_view what, std::string_view kind,
                       std::string_view why) {
  // Finish the token, as far as the message quotes it.
  auto quoted = [&] { return preview_.size() + static_cast<size_t>(cur_ - tokenBegin_); };
  for (;;) {
    while (cur_ < end_ && !isSpace(*cur_) && quoted() <= kPreviewMax) ++cur_;
    if (cur_ < end_ || quoted() > kPreviewMax || !continueToken()) break;
  }
  std::string bytes = preview_;
  bytes.append(tokenBegin_, static_cast<size_t>(cur_ - tokenBegin_));
  failExpected(at, what, std::string(kind) + ", found " + quote(bytes) + std::string(why),
               UnexpectedToken::Found::token);
}

int32_t Reader::readInt32(std::string_view what) {
  const Position at = startToken(what);
  tokenBegin_ = cur_;
  preview_.clear();

  bool negative = false;
  if (*cur_ == '+' || *cur_ == '-') {
    negative = *cur_ == '-';
    ++cur_;
  }
  // Digits, across blocks if need be; the value saturates just above the 32-bit range.
  constexpr uint64_t kCap = uint64_t{1} << 31;
  uint64_t value = 0;
  bool sawDigit = false;
  for (;;) {
    const char* p = cur_;
    const char* e = end_;
    while (p < e && isDigit(*p)) {
      value = value * 10 + static_cast<uint64_t>(*p - '0');
      if (value > kCap) value = kCap + 1;
      ++p;
    }
    sawDigit = sawDigit || p != cur_;
    cur_ = p;
    if (p < e || !continueToken()) break;
  }
  bool ended = cur_ == end_ || isSpace(*cur_);
  if (!sawDigit || !ended) failToken(at, what, " (an integer)", "");
  if (value > (negative ? kCap : kCap - 1)) {
    failToken(at, what, " (a 32-bit integer)", ", which is out of range");
  }
  return negative ? static_cast<int32_t>(0 - value) : static_cast<int32_t>(value);
}

size_t Reader::readInt32s(int32_t* out, size_t max, int32_t lo, int32_t hi) {
  bulk::Cursor c{cur_, buf_.data(), end_, line_, lineStart_, last_};
  const size_t got =
      bulk::read(kernel_, c, out, max, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
  cur_ = c.p;
  line_ = c.line;
  lineStart_ = c.lineStart;
  last_ = c.last;
  return got;
}

Position Reader::readToken(std::string& out, size_t maxLen, std::string_view what) {
  const Position at = startToken(what);
  out.clear();
  for (;;) {
    const char* p = cur_;
    const char* e = end_;
    while (p < e && !isSpace(*p)) ++p;
    size_t room = maxLen + 1 - out.size();
    size_t have = static_cast<size_t>(p - cur_);
    out.append(cur_, have < room ? have : room);
    cur_ = p;
    if (p < e || out.size() > maxLen || !refill()) break;
  }
  return at;
}

}  // namespace io
