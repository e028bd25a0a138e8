// Helpers that run a program's core in-process on given bytes, or a built program in a
// scratch folder, and collect its exit status, output file and error stream. What differs
// between platforms in the tests is here: the shell a program runs under, its emulator, text
// line ends, and which kinds of run a platform cannot make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/program.h"

namespace testing_support {

struct RunResult {
  int status;
  std::string out;
  std::string err;
  double seconds = 0;  // wall time around a built program's run
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string readAll(std::FILE* f);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);

// A new empty folder under the temporary folder, named at random (tests run in parallel).
std::string newScratchFolder();

// A new read-write binary file that is removed when closed, as std::tmpfile gives; but
// named at random, as the names tmpfile picks collide between processes under Wine.
std::FILE* tempFile();

// Cuts the file that f is open on to `size` bytes, as another process might while it is
// read; false when the system refuses.
bool truncateFile(std::FILE* f, uint64_t size);

// The bytes that the file at `path` has on its disk, or -1 where the system does not tell.
int64_t allocatedBytes(const std::string& path);

// `lines` as a text-mode stream writes them: on Windows each "\n" reaches the file as CR LF.
std::string asText(std::string_view lines);

// Runs core with `input` as its input stream; output and error go to temporary files.
RunResult runCore(io::Core core, std::string_view input);
// The same with an output stream on which every write fails, as on a full disk.
RunResult runCoreFailingOutput(io::Core core, std::string_view input);

// A stream open for reading only: every write to it fails (close it with fclose).
std::FILE* unwritableStream();

// Pages between two that cannot be touched: memory that ends (or starts) where a read or a
// write beyond it faults.
class Fenced {
 public:
  explicit Fenced(size_t bytes);  // rounded up to whole pages
  ~Fenced();
  Fenced(const Fenced&) = delete;
  Fenced& operator=(const Fenced&) = delete;

  size_t size() const { return size_; }
  char* front() const { return front_; }
  char* back() const { return front_ + size_; }

 private:
  char* map_ = nullptr;
  size_t mapSize_ = 0;
  char* front_ = nullptr;
  size_t size_ = 0;
};

enum class Link { none, symbolic, hard };

struct Scratch {
  std::string input;
  bool inputMissing = false;        // no input file at all
  bool inputIsFolder = false;       // the input name is a folder
  bool outputToDevFull = false;     // the output file is a link to /dev/full
  bool outputIsFolder = false;      // the output name is a folder
  Link outputToInput = Link::none;  // the output name is a link to the input file
  bool errorToDevFull = false;      // the error stream goes to /dev/full
  bool errorToGonePipe = false;     // the error stream is a pipe that no process reads
  int64_t addressSpaceKiB = 0;      // caps the program's address space (ulimit -v); 0: no cap
  int64_t fileSizeBlocks = 0;       // caps the files it writes, in 512-byte blocks (ulimit -f)
  uintmax_t inputSize = 0;          // pads the input with NUL bytes to this size (sparse)
  bool inputIsPipe = false;         // the input is a named pipe that a thread writes
  // The output is a named pipe whose reader opens it and leaves without reading: a write
  // fails once the pipe's buffer (64 KiB on Linux) is full, so only an output beyond it is
  // sure to meet the fault. `out` is then empty.
  bool outputToGonePipe = false;
};

inline Scratch noInputFile() { return {.input = "", .inputMissing = true}; }
inline Scratch inputFolder() { return {.input = "", .inputIsFolder = true}; }
inline Scratch outputToFullDisk(std::string input) {
  return {.input = std::move(input), .outputToDevFull = true};
}
inline Scratch outputFolder(std::string input) {
  return {.input = std::move(input), .outputIsFolder = true};
}
inline Scratch outputLinkedToInput(std::string input, Link link) {
  return {.input = std::move(input), .outputToInput = link};
}
inline Scratch errorToFullDisk(std::string input) {
  return {.input = std::move(input), .errorToDevFull = true};
}
inline Scratch outputToGonePipe(std::string input) {
  return {.input = std::move(input), .outputToGonePipe = true};
}
inline Scratch errorToGonePipe(std::string input) {
  return {.input = std::move(input), .errorToGonePipe = true};
}
inline Scratch withAddressSpace(std::string input, int64_t kib) {
  return {.input = std::move(input), .addressSpaceKiB = kib};
}

inline Scratch withFileSizeLimit(std::string input, int64_t blocks) {
  return {.input = std::move(input), .fileSizeBlocks = blocks};
}

// Why a run of this kind cannot be made here (for GTEST_SKIP), or "" when it can.
std::string cannotRun(const Scratch& scratch);

// Runs the built program `binary` in a new scratch folder holding inName (from scratch),
// through the target's emulator where the tests run under one. With the output linked to
// the input, `out` is what the input file holds afterwards.
RunResult runBinary(const std::string& binary, const std::string& inName,
                    const std::string& outName, const Scratch& scratch);

// A run of a program under a cap on its address space of `kib` KiB.
struct CappedRun {
  int64_t kib;
  RunResult run;
};

// A run of a program that made no output file never reached its main: the system could not
// start it (every program creates its output before anything else).
inline bool neverStarted(const RunResult& r) { return r.out == "<no output file>"; }

// Runs `binary` on `input` under caps on its address space, `step` KiB apart and the highest
// first, from the least under which it ends with status 0 (found by halving, below 64 MiB)
// down through those under which it can barely start to the first under which it cannot, and
// `margin` KiB below that. Only where cannotRun() allows a cap.
std::vector<CappedRun> runUnderTightCaps(const std::string& binary, const std::string& inName,
                                         const std::string& outName, const std::string& input,
                                         int64_t step, int64_t margin);

}  // namespace testing_support
