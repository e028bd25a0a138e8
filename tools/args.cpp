/*
 * Turns one command-line token into a checked value, or reports it on stderr and ends the process
 * through usage, so callers need no error path.
 */
#include "tools/args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tools {

void usage(const char* line) {
  std::fprintf(stderr, "usage: %s\n", line);
  std::exit(2);
}

int64_t intArg(const char* text, int64_t lo, int64_t hi, const char* line) {
  char* end = nullptr;
  // strtoll leaves errno alone on success, so a stale value would reject a good number; overflow
  // sets it to ERANGE.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < lo || v > hi) {
    std::fprintf(stderr, "bad argument '%s': expected an integer in %lld..%lld\n", text,
                 static_cast<long long>(lo), static_cast<long long>(hi));
    usage(line);
  }
  return v;
}

Separators separatorsArg(const char* text, const char* line) {
  if (std::strcmp(text, "lf") == 0) return {" ", "\n"};
  if (std::strcmp(text, "crlf") == 0) return {" ", "\r\n"};
  if (std::strcmp(text, "double") == 0) return {"  ", "\n\n"};
  std::fprintf(stderr, "bad argument '%s': expected lf, crlf or double\n", text);
  usage(line);
}

}  // namespace tools
