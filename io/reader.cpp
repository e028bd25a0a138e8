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

Reader::Reader(std::FILE* file, std::string name, size_t blockSize, scan::Kind scan)
    : file_(file),
      name_(std::move(name)),
      buf_((blockSize == 0 ? 1 : blockSize) + 1),
      scan_(scan == scan::Kind::wide && !scan::wideSupported() ? scan::Kind::fast : scan) {
  begin_ = cur_ = end_ = buf_.data();
  // Views only for blocks of 64 KiB and more: smaller ones are asked for to test the block
  // edges.
  viewing_ = blockSize >= (size_t{64} << 10) && platform::canView(file_, base_);
}

Reader::~Reader() { platform::closeView(view_); }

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

void Reader::failIfLost() const {
  // Also a file that now ends inside the view: the rest of its last page reads as zeros.
  if (viewing_ &&
      (platform::viewLost() || platform::regularFileSize(file_) < base_ + (end_ - begin_))) {
    throw InputError(name_ + ": cannot read: the file shrank while it was read");
  }
}

void Reader::fail(Position at, std::string_view message) const {
  failIfLost();
  throw InputError(located(name_, at) + ": " + std::string(message));
}

void Reader::failExpected(Position at, std::string_view what, std::string detail,
                          UnexpectedToken::Found found) const {
  failIfLost();
  throw UnexpectedToken(located(name_, at), std::string(what), std::move(detail), found);
}

void Reader::failFile(std::string_view message) const {
  failIfLost();
  throw InputError(name_ + ": " + std::string(message));
}

Position Reader::here() const { return {line_, (cur_ - begin_) - lineBias_ + 1}; }

bool Reader::nextView() {
  platform::closeView(view_);
  const int64_t size = platform::regularFileSize(file_);
  if (size <= base_) return false;
  const auto left = static_cast<uint64_t>(size - base_);
  view_ =
      platform::openView(file_, base_, left < kViewBlock ? static_cast<size_t>(left) : kViewBlock);
  if (view_.data == nullptr) {
    // No view after all: the stream reads on from here.
    viewing_ = false;
    if (!platform::seekTo(file_, base_)) {
      failFile(std::string("cannot read: ") + std::strerror(errno));
    }
    return false;
  }
  begin_ = cur_ = view_.data;
  end_ = begin_ + view_.length;
  return true;
}

bool Reader::refill() {
  base_ += end_ - begin_;
  lineBias_ -= end_ - begin_;
  if (viewing_) {
    if (platform::viewLost()) failFile("cannot read: the file shrank while it was read");
    if (nextView()) return true;
    if (viewing_) {
      begin_ = cur_ = end_ = buf_.data();
      return false;
    }
  }
  size_t got = std::fread(buf_.data(), 1, buf_.size() - 1, file_);
  begin_ = cur_ = buf_.data();
  end_ = cur_ + got;
  if (got == 0 && std::ferror(file_)) {
    failFile(std::string("cannot read: ") + std::strerror(errno));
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
        lineBias_ = (p - begin_) + 1;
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
  auto kept = [&] { return preview_.size() + static_cast<size_t>(cur_ - tokenBegin_); };
  for (;;) {
    while (cur_ < end_ && !isSpace(*cur_) && kept() <= kPreviewMax) ++cur_;
    if (cur_ < end_ || kept() > kPreviewMax || !continueToken()) break;
  }
  std::string bytes = preview_;
  bytes.append(tokenBegin_, static_cast<size_t>(cur_ - tokenBegin_));
  failExpected(at, what, std::string(kind) + ", found " + quote(bytes) + std::string(why),
               UnexpectedToken::Found::token);
}

int32_t Reader::readInt32Slow(std::string_view what) {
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

namespace {

constexpr ptrdiff_t kBulkRoom = 64 + 16;  // a window, and a number's loads from inside it

uint64_t lowBits(int count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

template <scan::Kind kind>
IO_ALWAYS_INLINE inline scan::Masks classify(const char* p) {
  if constexpr (kind == scan::Kind::portable) return scan::classifyPortable(p);
#ifdef IO_SCAN_WIDE
  if constexpr (kind == scan::Kind::wide) return scan::classifyWide(p);
#endif
  return scan::classifyFast(p);
}

// The value of the len digits at p by the twin's conversion (some value for a len beyond
// maxDigits, which the caller refuses). Numbers of more than eight digits are read from the
// 16 bytes that end them where the twin can: the caller keeps those bytes in the block.
template <scan::Kind kind, int maxDigits>
IO_ALWAYS_INLINE inline uint64_t digitsOf(const char* p, int len) {
  if constexpr (kind == scan::Kind::portable) return scan::digitsPortable(p, len);
#ifdef IO_SCAN_WIDE
  if constexpr (kind == scan::Kind::wide && maxDigits <= 8) {
    return scan::eightDigitsWide(scan::load8(p) << ((8 * (8 - len)) & 63));
  }
  if constexpr (kind == scan::Kind::wide) {
    return scan::digitsBeforeWide(p + len - 1, len);
  }
#endif
  if constexpr (maxDigits <= 8) return scan::digitsFast8(p, len);
  if constexpr (scan::kDigitsBefore) return scan::digitsBefore(p + len - 1, len);
  return scan::digitsFast(p, len);
}

// The wide twin's processors count bits in one instruction; elsewhere countBits is inline.
template <scan::Kind kind>
IO_ALWAYS_INLINE inline int bitCount(uint64_t x) {
  if constexpr (kind == scan::Kind::wide) return std::popcount(x);
  return scan::countBits(x);
}

}  // namespace

// 64 bytes at a time: up to the first byte that is neither digit nor space, and then up to
// the last space before it, every run of digits is a whole token with whitespace on both
// sides, as the window starts at a token boundary. Tokens that pass every check readInt32
// makes are taken, in order, up to the first that does not. The window is then cut after
// the last token taken (or, with none, where the next may start), so no line end lies
// between that token and the cursor, and the next window begins there: a token across the
// window's end is read whole by the next. Nothing within kBulkRoom of the block's end is read.
// Inlined where it is called, so that the wide twin's body is compiled for its instructions.
template <scan::Kind kind, int maxDigits>
IO_ALWAYS_INLINE inline size_t Reader::readBulk(int32_t* out, size_t max, uint32_t lo,
                                                uint32_t hi) {
  const char* p = cur_;
  const char* const end = end_;
  const char* const begin = begin_;
  int64_t line = line_;
  int64_t lineStart = lineBias_;  // where the line starts, as an index into the block (maybe < 0)
  const uint64_t span = hi - lo;
  int32_t* o = out;
  // Numbers of more than eight digits are read from the 16 bytes that end them (digitsOf), so
  // the window starts 16 bytes into the block or later.
  constexpr bool kFromEnd = kind != scan::Kind::portable && maxDigits > 8 && scan::kDigitsBefore;
  while (static_cast<size_t>(o - out) < max && end - p >= kBulkRoom &&
         (!kFromEnd || p - begin >= 16)) {
    const scan::Masks m = classify<kind>(p);
    const uint64_t other = ~(m.digit | m.space);
    const uint64_t spaces = m.space & lowBits(other == 0 ? 64 : scan::lowestSet(other));
    if (spaces == 0) break;
    int cut = 64 - std::countl_zero(spaces);  // past the last space before any other byte
    const uint64_t digits = m.digit & lowBits(cut);
    uint64_t starts = digits & ~(digits << 1);
    // No more than the room left: the later tokens are dropped (64 bytes hold 32 at most).
    const size_t room = max - static_cast<size_t>(o - out);
    if (room < 32 && static_cast<size_t>(bitCount<kind>(starts)) > room) {
      uint64_t kept = 0;
      for (size_t i = 0; i < room; ++i) {
        kept |= starts & (0 - starts);  // the lowest
        starts &= starts - 1;
      }
      starts = kept;
    }
    int taken = -1;  // where the last token taken starts
    bool stop = false;
    for (; starts != 0; starts &= starts - 1) {
      const int s = scan::lowestSet(starts);
      const int len = scan::lowestSet(~(digits >> s));  // the run ends before `cut`
      const uint64_t v = digitsOf<kind, maxDigits>(p + s, len);
      if (len > maxDigits || v - lo > span) {
        stop = true;
        if (taken < 0) cut = s;  // nothing taken: up to this token's start
        break;
      }
      *o++ = static_cast<int32_t>(v);
      taken = s;
    }
    if (taken >= 0) cut = taken + scan::lowestSet(~(digits >> taken));  // after the last taken
    const uint64_t lineEnds = m.newline & lowBits(cut);
    line += bitCount<kind>(lineEnds);
    lineStart = lineEnds == 0 ? lineStart : (p - begin) + 64 - std::countl_zero(lineEnds | 1);
    if (taken >= 0) last_ = {line, (p - begin) + taken - lineStart + 1};
    p += cut;
    if (stop) break;
  }
  cur_ = p;
  line_ = line;
  lineBias_ = lineStart;
  return static_cast<size_t>(o - out);
}

#ifdef IO_SCAN_WIDE
IO_SCAN_WIDE_TARGET size_t Reader::readBulkWide(int32_t* out, size_t max, uint32_t lo,
                                                uint32_t hi) {
  return hi < 100000000 ? readBulk<scan::Kind::wide, 8>(out, max, lo, hi)
                        : readBulk<scan::Kind::wide, 10>(out, max, lo, hi);
}
#endif

size_t Reader::readInt32s(int32_t* out, size_t max, int32_t lo, int32_t hi) {
  const auto l = static_cast<uint32_t>(lo);
  const auto h = static_cast<uint32_t>(hi);
#ifdef IO_SCAN_WIDE
  if (scan_ == scan::Kind::wide) return readBulkWide(out, max, l, h);
#endif
  if (scan_ != scan::Kind::portable) {
    return h < 100000000 ? readBulk<scan::Kind::fast, 8>(out, max, l, h)
                         : readBulk<scan::Kind::fast, 10>(out, max, l, h);
  }
  return h < 100000000 ? readBulk<scan::Kind::portable, 8>(out, max, l, h)
                       : readBulk<scan::Kind::portable, 10>(out, max, l, h);
}

Position Reader::readToken(std::string& out, size_t maxLen, std::string_view what) {
  const Position at = startToken(what);
  out.clear();
  for (;;) {
    const char* p = cur_;
    const char* e = end_;
    // A long token (a colouring) 64 bytes at a time up to its window with a space; the byte
    // loop, the portable twin, takes the rest.
    if (scan_ != scan::Kind::portable) {
      for (; e - p >= 64; p += 64) {
        const uint64_t space = scan::classifyFast(p).space;
        if (space != 0) {
          p += scan::lowestSet(space);
          break;
        }
      }
    }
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
