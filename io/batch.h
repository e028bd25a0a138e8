// How every program runs: its core reads one input stream and writes one output stream,
// and turns every fault into one line on the error stream and exit status 1.
// runBatch binds the fixed files the way every program does; runStreams sets up a core's
// reader and writer and runs its work under runGuarded.
#pragma once

#include <cstdio>
#include <new>
#include <string>

#include "io/reader.h"
#include "io/writer.h"

namespace io {

// A program's core: reads `in`, writes `out`, reports on `err`; returns the exit status.
using Core = int (*)(std::FILE* in, std::FILE* out, std::FILE* err);

// Rebinds stdin to inName, then stdout to outName (created empty before anything is read),
// runs core on them and closes stdout. Open and close failures are reported on stderr; an
// outName that leads to the input file itself is refused before either file is touched.
int runBatch(const char* inName, const char* inMode, const char* outName, const char* outMode,
             Core core);

void report(std::FILE* err, const char* line);

// Runs work(), then flushes `out`. A fault ends the run: what was written so far is flushed,
// the fault is reported on `err` (a failed flush is a second line) and 1 is returned; else 0.
template <class Work>
int runGuarded(Writer& out, std::FILE* err, Work&& work) {
  try {
    work();
    out.flush();
    return 0;
  } catch (const InputError& e) {
    std::string lost;  // the answers so far reach the file before the message is written
    try {
      out.flush();
    } catch (const OutputError& we) {
      lost = we.what();
    }
    report(err, e.what());
    if (!lost.empty()) report(err, lost.c_str());
  } catch (const OutputError& e) {
    report(err, e.what());
  } catch (const std::bad_alloc&) {
    report(err, "out of memory");
  }
  return 1;
}

// Runs work(reader, writer) under runGuarded, on a Reader of `in` and a Writer of `out`; the
// names are what messages call the two files.
template <class Work>
int runStreams(std::FILE* in, const char* inName, std::FILE* out, const char* outName,
               std::FILE* err, Work&& work) {
  Reader reader(in, inName);
  Writer writer(out, outName);
  return runGuarded(writer, err, [&] { work(reader, writer); });
}

}  // namespace io
