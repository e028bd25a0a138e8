/*
 * Turns a stream into tokens held against one block buffer. The bulk kernels and the general path
 * move the same cursor, so calls to either may alternate as long as each leaves it between tokens.
 * refill replaces the whole block, so a token that crosses blocks must have its earlier bytes
 * copied out first: continueToken does so for messages, readToken into the caller's string.
 */
#include "io/reader.h"

#include <cassert>
#include <cerrno>
#include <cstring>

namespace io {
namespace {

constexpr size_t kPreviewMax = 40;

}  // namespace

std::string quote(std::string_view bytes) {
  std::string q = "'";
  for (size_t i = 0; i < bytes.size() && i < kPreviewMax; ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // c is unsigned, so byte 0xe9 prints as \xe9 without sign extension. Quote and backslash are
    // escaped to keep the quoted text unambiguous.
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

namespace {

// What a reader with no kernel reads in bulk: nothing, so the general path reads every token.
size_t readNone(bulk::Cursor& /*c*/, int32_t* /*out*/, size_t /*max*/, uint32_t /*lo*/,
                uint32_t /*hi*/) {
  return 0;
}

}  // namespace

// A block size of 0 becomes 1, because fread asked for no bytes returns 0, which refill would take
// for the end of input.
Reader::Reader(std::FILE* file, std::string name, size_t blockSize, const kernel::Kernel* kernel)
    : file_(file),
      name_(std::move(name)),
      buf_(blockSize == 0 ? 1 : blockSize),
      read_(kernel != nullptr && kernel->runs() ? kernel->fn : readNone) {
  // The block starts out empty, so the first skipSpace reads the stream.
  cursor_ = {buf_.data(), buf_.data(), buf_.data(), 1, 0, {1, 1}};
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

// lineStart is the line's offset from the block's begin, and is negative when the line began in an
// earlier block.
Position Reader::here() const {
  return {cursor_.line, (cursor_.p - cursor_.begin) - cursor_.lineStart + 1};
}

// To the stream's end, whatever size the system reports for its file (files under /proc
// report 0).
bool Reader::refill() {
  // Must run before end changes. With a block of 100 bytes and a line starting at offset 90,
  // lineStart becomes -10, and the next block's first byte gets column 0 + 10 + 1 = 11.
  cursor_.lineStart -= cursor_.end - cursor_.begin;
  const size_t got = std::fread(buf_.data(), 1, buf_.size(), file_);
  cursor_.p = cursor_.begin;
  cursor_.end = cursor_.p + got;
  if (got == 0 && std::ferror(file_)) {
    throw InputError(systemFault(name_, "cannot read", errno));
  }
  return got != 0;
}

bool Reader::skipSpace() {
  for (;;) {
    const char* p = cursor_.p;
    const char* e = cursor_.end;
    while (p < e && isSpace(*p)) {
      if (*p == '\n') {
        ++cursor_.line;
        cursor_.lineStart = (p - cursor_.begin) + 1;
      }
      ++p;
    }
    cursor_.p = p;
    if (p < e) return true;
    if (!refill()) return false;
  }
}

bool Reader::continueToken() {
  // One byte more than quote shows is kept, which is how quote knows to add "...".
  if (preview_.size() < kPreviewMax + 1) {
    size_t room = kPreviewMax + 1 - preview_.size();
    size_t have = static_cast<size_t>(cursor_.end - tokenBegin_);
    preview_.append(tokenBegin_, have < room ? have : room);
  }
  bool more = refill();
  tokenBegin_ = cursor_.p;
  return more;
}

Position Reader::startToken(std::string_view what) {
  if (!skipSpace()) {
    failExpected(here(), what, ", found end of input", UnexpectedToken::Found::endOfInput);
  }
  // Recorded before the token is parsed, so lastToken() also names a token that is then rejected.
  return cursor_.last = here();
}

void Reader::failToken(Position at, std::string_view what, std::string_view kind,
                       std::string_view why) {
  // Finish the token, as far as the message quotes it.
  auto quoted = [&] { return preview_.size() + static_cast<size_t>(cursor_.p - tokenBegin_); };
  for (;;) {
    while (cursor_.p < cursor_.end && !isSpace(*cursor_.p) && quoted() <= kPreviewMax) ++cursor_.p;
    // At the end of input continueToken has already moved the last piece into preview_ and left
    // tokenBegin_ at p, so the append below adds nothing twice.
    if (cursor_.p < cursor_.end || quoted() > kPreviewMax || !continueToken()) break;
  }
  std::string bytes = preview_;
  bytes.append(tokenBegin_, static_cast<size_t>(cursor_.p - tokenBegin_));
  failExpected(at, what, std::string(kind) + ", found " + quote(bytes) + std::string(why),
               UnexpectedToken::Found::token);
}

int32_t Reader::readInt32(std::string_view what) {
  const Position at = startToken(what);
  tokenBegin_ = cursor_.p;
  preview_.clear();

  bool negative = false;
  if (*cursor_.p == '+' || *cursor_.p == '-') {
    negative = *cursor_.p == '-';
    ++cursor_.p;
  }
  // Digits, across blocks if need be; the value saturates just above the 32-bit range.
  constexpr uint64_t kCap = uint64_t{1} << 31;
  uint64_t value = 0;
  bool sawDigit = false;
  for (;;) {
    const char* p = cursor_.p;
    const char* e = cursor_.end;
    while (p < e && isDigit(*p)) {
      value = value * 10 + static_cast<uint64_t>(*p - '0');
      // Once above kCap the value stays above it however many digits follow, and value * 10 + 9
      // cannot overflow 64 bits.
      if (value > kCap) value = kCap + 1;
      ++p;
    }
    // Kept across passes: when a block ends right after "12", the next pass may find no digit.
    sawDigit = sawDigit || p != cursor_.p;
    cursor_.p = p;
    if (p < e || !continueToken()) break;
  }
  bool ended = cursor_.p == cursor_.end || isSpace(*cursor_.p);
  // Checked before the range, so "99999999999x" is reported as no integer, not as out of range.
  if (!sawDigit || !ended) failToken(at, what, " (an integer)", "");
  if (value > (negative ? kCap : kCap - 1)) {
    failToken(at, what, " (a 32-bit integer)", ", which is out of range");
  }
  // For -2147483648 value is 2^31; the unsigned subtraction wraps, and its low 32 bits are
  // INT32_MIN.
  return negative ? static_cast<int32_t>(0 - value) : static_cast<int32_t>(value);
}

size_t Reader::readInt32s(int32_t* out, size_t max, int32_t lo, int32_t hi) {
  // What the kernels require (io/bulk.h): hi <= INT32_MAX holds by its type, and the general
  // path stops only between tokens.
  assert(0 <= lo && lo <= hi);
  assert(bulk::atTokenBoundary(cursor_));
  return read_(cursor_, out, max, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
}

Position Reader::readToken(std::string& out, size_t maxLen, std::string_view what) {
  const Position at = startToken(what);
  out.clear();
  for (;;) {
    const char* p = cursor_.p;
    const char* e = cursor_.end;
    while (p < e && !isSpace(*p)) ++p;
    // Reaches 0 once maxLen + 1 bytes are held; the loop still walks to the token's end. With
    // maxLen 3, "abcdef" leaves "abcd" in out.
    size_t room = maxLen + 1 - out.size();
    size_t have = static_cast<size_t>(p - cursor_.p);
    out.append(cursor_.p, have < room ? have : room);
    cursor_.p = p;
    if (p < e || !refill()) break;
  }
  return at;
}

}  // namespace io
