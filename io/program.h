// How every program runs: its core reads one input stream and writes one output stream, and
// every fault becomes one line on the error stream and exit status 1. runProgram binds the
// fixed files as every program's main does; guard gives a core's work its reader and writer
// and turns what the work throws into that line and that status.
#pragma once

#include <cstdio>
#include <new>

#include "io/fault.h"
#include "io/reader.h"
#include "io/writer.h"

namespace io {

// A program's core: reads `in`, writes `out`, reports on `err`; returns the exit status.
using Core = int (*)(std::FILE* in, std::FILE* out, std::FILE* err);

// Rebinds stdin to inName, then stdout to outName (created empty before anything is read),
// runs core on them and closes stdout. Open and close failures are reported on stderr; an
// outName that leads to the input file itself is refused before either file is touched.
// Memory that runs out is reported as guard reports it, with status 1, even where the C++
// library has none left to throw bad_alloc with.
int runProgram(const char* inName, const char* inMode, const char* outName, const char* outMode,
               Core core);

// A fault ends the work: the answers so far reach the file first (unless writing them is what
// failed), then `line` is reported, and a flush that fails as a second line.
void reportFault(Writer& out, std::FILE* err, const char* line);
// A fault before there is a writer: `line` alone.
void reportFault(std::FILE* err, const char* line);

// Runs work(reader, writer) on a Reader of `in` and a Writer of `out`, whose names are what
// messages call the two files, then flushes the writer. Returns 0, or 1 after a fault.
template <class Work>
int guard(std::FILE* in, const char* inName, std::FILE* out, const char* outName, std::FILE* err,
          Work&& work) {
  try {
    Writer writer(out, outName);
    try {
      Reader reader(in, inName);
      work(reader, writer);
      writer.flush();
      return 0;
    } catch (const Fault& e) {
      reportFault(writer, err, e.what());
    } catch (const std::bad_alloc&) {
      reportFault(writer, err, kOutOfMemory);
    }
  } catch (const std::bad_alloc&) {  // no room for the writer's buffer: nothing was written
    reportFault(err, kOutOfMemory);
  }
  return 1;
}

}  // namespace io
