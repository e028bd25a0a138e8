/*
 * Runs a core over in-memory streams and supplies a separate parse to judge it by. runCore takes
 * its input from openInput, hands three streams to the core, then closes them to collect the text.
 * Apart from that, tokenize and parseInt32 work on the raw bytes alone, sharing no state with a
 * run.
 */
#include "fuzz/harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzing {
namespace {

std::string closeMemstream(std::FILE* f, char*& buf, size_t& len) {
  // Closing flushes and sets buf and len for the last time, so both are read only afterwards;
  // hence the references.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

}  // namespace

std::FILE* openInput(const uint8_t* data, size_t size, std::string& bytes) {
  if (size % 2 == 0) {
    static const int fd = memfd_create("fuzz-input", 0);
    // One descriptor serves every run, so truncating first drops the tail of a longer earlier
    // input.
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
      return nullptr;
    }
    const int copy = dup(fd);
    std::FILE* f = copy < 0 ? nullptr : fdopen(copy, "r");
    // dup shares the file offset, which the previous run's reads moved and pwrite leaves alone;
    // without the rewind this run could start at the end.
    if (f != nullptr) std::rewind(f);
    return f;
  }
  bytes.assign(reinterpret_cast<const char*>(data), size);
  return fmemopen(bytes.data(), size, "r");  // size is odd, so never the empty buffer
}

RunResult runCore(io::Core core, const uint8_t* data, size_t size) {
  // Backs the stream for odd sizes, so it must outlive `in`.
  std::string bytes;
  std::FILE* in = openInput(data, size, bytes);
  char* outBuf = nullptr;
  size_t outLen = 0;
  char* errBuf = nullptr;
  size_t errLen = 0;
  std::FILE* out = open_memstream(&outBuf, &outLen);
  std::FILE* err = open_memstream(&errBuf, &errLen);
  if (in == nullptr || out == nullptr || err == nullptr) {
    std::fputs("fuzz harness: cannot open memory streams\n", stderr);
    std::abort();
  }
  RunResult r{core(in, out, err), "", ""};
  std::fclose(in);
  r.out = closeMemstream(out, outBuf, outLen);
  r.err = closeMemstream(err, errBuf, errLen);
  return r;
}

void fail(std::string_view what) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return out;
}

Tokens tokenize(const uint8_t* data, size_t size) {
  Tokens t{{}, 1, 1};
  int64_t line = 1;
  size_t lineStart = 0;
  size_t i = 0;
  const auto space = [](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < size) {
    if (space(data[i])) {
      if (data[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
      ++i;
      continue;
    }
    const size_t from = i;
    while (i < size && !space(data[i])) ++i;
    t.list.push_back({std::string(reinterpret_cast<const char*>(data) + from, i - from), line,
                      static_cast<int64_t>(from - lineStart) + 1});
  }
  t.endLine = line;
  // After a final newline this is column 1 of the next line: "7\n" ends at 2:1.
  t.endColumn = static_cast<int64_t>(size - lineStart) + 1;
  return t;
}

std::string where(const char* name, int64_t line, int64_t column) {
  return std::string(name) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

bool parseInt32(std::string_view token, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i == token.size()) return false;
  int64_t v = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    v = v * 10 + (token[i] - '0');
    // Stopping here keeps v * 10 within 64 bits however long the token. 2147483648 itself passes,
    // since it is valid after a minus; the range test below refuses it otherwise.
    if (v > (int64_t{1} << 31)) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace fuzzing
