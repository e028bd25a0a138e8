#include "io/program.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>

#include "io/kernel.h"
#include "io/platform.h"

namespace io {

namespace {

// Writes `line` and a line end to err, and flushes it.
void report(std::FILE* err, const char* line) {
  std::fputs(line, err);
  std::fputc('\n', err);
  std::fflush(err);
}

void reportFile(const char* name, const char* action, int errnum) {
  report(stderr, systemFault(name, action, errnum).c_str());
}

std::terminate_handler libraryTerminate = nullptr;

// A throw takes the memory of its exception from malloc or, when malloc has none, from the C++
// library's emergency pool. libstdc++ allocates that pool before main and goes without it
// should that fail, as under a cap on memory just above what starting the program takes; the
// first bad_alloc then finds no memory for itself and ends in std::terminate with no exception
// active (no code here calls terminate, or rethrows outside a handler). That is running out of
// memory: said as guard says it, after what the writer handed on, and status 1.
[[noreturn]] void terminateWithoutMemory() {
  if (std::current_exception() != nullptr) libraryTerminate();
  std::fflush(stdout);
  report(stderr, kOutOfMemory);
  std::_Exit(1);
}

int runFiles(const char* inName, const char* inMode, const char* outName, const char* outMode,
             Core core) {
  // Only a build for one kernel alone can have none that runs here.
  if (kernel::chosen() == nullptr) {
    report(stderr, (std::string("this build reads with the ") + kernel::all().front().name +
                    " kernel alone, which this processor does not run")
                       .c_str());
    return 1;
  }
  platform::ignoreWriteSignals();
  std::FILE* in = std::freopen(inName, inMode, stdin);
  const int inErr = errno;
  // Creating the output would truncate the input before a byte of it is read.
  if (in != nullptr && platform::isSameFile(in, outName)) {
    report(stderr, (std::string(outName) + ": is the same file as " + inName).c_str());
    return 1;
  }
  std::FILE* out = std::freopen(outName, outMode, stdout);
  if (out == nullptr) {
    reportFile(outName, "cannot create", errno);
    return 1;
  }
  int status = 1;
  if (in == nullptr) {
    reportFile(inName, "cannot open", inErr);
  } else {
    status = core(in, out, stderr);
  }
  if (std::fclose(out) != 0 && status == 0) {
    reportFile(outName, kCannotWrite, errno);
    status = 1;
  }
  return status;
}

}  // namespace

void reportFault(std::FILE* err, const char* line) { report(err, line); }

void reportFault(Writer& out, std::FILE* err, const char* line) {
  std::string lost;
  if (!out.failed()) {
    try {
      out.flush();
    } catch (const OutputError& e) {
      lost = e.what();
    }
  }
  report(err, line);
  if (!lost.empty()) report(err, lost.c_str());
}

int runProgram(const char* inName, const char* inMode, const char* outName, const char* outMode,
               Core core) {
  libraryTerminate = std::set_terminate(terminateWithoutMemory);
  try {
    return runFiles(inName, inMode, outName, outMode, core);
  } catch (const std::bad_alloc&) {  // building a message of runFiles' own
    report(stderr, kOutOfMemory);
    return 1;
  }
}

}  // namespace io
