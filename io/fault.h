// A fault that ends a program's run: what() is the whole line it reports, without the line
// end ("file:line:column: what is wrong", or "file: what is wrong"). The texts that more than
// one place writes stand here.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace io {

class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& line) : std::runtime_error(line) {}
};

inline constexpr const char* kCannotWrite = "cannot write";
inline constexpr const char* kOutOfMemory = "out of memory";

// "NAME: ACTION: what the system says of errnum", for a system call that failed.
inline std::string systemFault(std::string_view name, std::string_view action, int errnum) {
  return std::string(name) + ": " + std::string(action) + ": " + std::strerror(errnum);
}

}  // namespace io
