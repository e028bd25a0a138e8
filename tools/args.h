// Command-line parsing shared by the input generators: whole-token decimal integers within
// given bounds. A bad argument prints the usage line on stderr and exits with status 2.
#pragma once

#include <cstdint>

namespace tools {

[[noreturn]] void usage(const char* line);

// argv[i] as an integer in lo..hi, or usage(line) when it is not one.
int64_t intArg(const char* text, int64_t lo, int64_t hi, const char* line);

// How the generators separate tokens: `lf` (a space within a line, '\n' at its end),
// `crlf` (CR LF line ends), `double` (every separator written twice).
struct Separators {
  const char* space;
  const char* lineEnd;
};
Separators separatorsArg(const char* text, const char* line);

}  // namespace tools
