// Runs a program's core in-process on a fuzzer's bytes as its input file and collects the
// exit status, output and error stream; check() stops the fuzzer with a message when a
// property of the run does not hold. One run costs the core's own time plus two copies.
// Apart from tests/support.h on purpose: a fuzzer runs a core millions of times, so on memory
// streams (Linux, where the fuzzers build), where the tests use temporary files, which every
// platform they run on has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "io/program.h"

namespace fuzzing {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

RunResult runCore(io::Core core, const uint8_t* data, size_t size);

// The bytes as an input stream, of either kind a program may be given: even lengths get a
// regular in-memory file with a descriptor, as a named file is, odd ones a memory stream over
// `bytes`, which has none, like a pipe. The reader must read both alike, in blocks to the
// stream's end; the length decides the kind, so a failing input replays the same way.
// nullptr when neither opens.
std::FILE* openInput(const uint8_t* data, size_t size, std::string& bytes);

// Reports `what` on stderr and aborts, which libFuzzer records as a crash, keeping the input
// that caused it. check() does so when ok is false.
[[noreturn]] void fail(std::string_view what);
inline void check(bool ok, std::string_view what) {
  if (!ok) fail(what);
}

// The lines of `text`, each without its '\n'; a last line without one is kept as it is.
std::vector<std::string> lines(const std::string& text);

// The input's tokens as formatted extraction splits them (on space and \t..\r), each with
// its 1-based line and byte column, and the position just past the last byte.
struct Token {
  std::string bytes;
  int64_t line;
  int64_t column;
};
struct Tokens {
  std::vector<Token> list;
  int64_t endLine;
  int64_t endColumn;
};
Tokens tokenize(const uint8_t* data, size_t size);

// "NAME:LINE:COLUMN: " as a fault at that place starts its message.
std::string where(const char* name, int64_t line, int64_t column);

// A signed 32-bit decimal as the programs accept it: optional sign, then digits only.
bool parseInt32(std::string_view token, int32_t& value);

}  // namespace fuzzing
