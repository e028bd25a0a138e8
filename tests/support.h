// Helpers that run a program's core in-process on given bytes, or a built program in a
// scratch folder, and collect its exit status, output file and error stream.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "io/batch.h"

namespace testing_support {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

std::string readAll(std::FILE* f);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);

// Runs core with `input` as its input stream; output and error go to temporary files.
RunResult runCore(io::Core core, std::string_view input);

enum class Link { none, symbolic, hard };

struct Scratch {
  std::string input;
  bool inputMissing = false;        // no input file at all
  bool inputIsFolder = false;       // the input name is a folder
  bool outputToDevFull = false;     // the output file is a link to /dev/full
  bool outputIsFolder = false;      // the output name is a folder
  Link outputToInput = Link::none;  // the output name is a link to the input file
  bool errorToDevFull = false;      // the error stream goes to /dev/full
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

// Runs the built program `binary` in a new scratch folder holding inName (from scratch).
// With the output linked to the input, `out` is what the input file holds afterwards.
RunResult runBinary(const std::string& binary, const std::string& inName,
                    const std::string& outName, const Scratch& scratch);

}  // namespace testing_support
