#include <cstdio>
#include <ctime>

#include "io/program.h"
#include "isosceles/driver.h"

namespace {

// The processor time of the run in seconds, the last line of its output. A line that cannot
// be written fails the run; there is no stream left to say so, so the status alone does.
bool writeTiming(std::FILE* err) {
  const double seconds = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  return std::fprintf(err, "%g\n", seconds) > 0 && std::fflush(err) == 0 && !std::ferror(err);
}

}  // namespace

int main() {
  const int status =
      io::runProgram(isosceles::kInputName, "r", isosceles::kOutputName, "w", isosceles::core);
  if (status != 0) return status;
  return writeTiming(stderr) ? 0 : 1;
}
