// The fuzz target of one GCD program, chosen by GCD_PROGRAM when this file is compiled
// (fuzz/CMakeLists.txt builds it once for each). Each runs its program's core on the
// fuzzer's bytes as "gcd.in" and checks, as fuzzing::checkGcdTarget says:
// - dropone_exhaustive: faults where an independent reading finds them, else the best
//   removal (recounted directly while n is small, else by the one-pass method);
// - dropone_linear: the same, and a run identical to dropone_exhaustive's in status, message
//   and answer;
// - dropone_linear_nolast: the same over the positions but the last, and dropone_linear's
//   status and message, and its answer unless removing the last number is strictly best.
#include <cstddef>
#include <cstdint>

#include "dropone/exhaustive.h"
#include "dropone/linear.h"
#include "fuzz/dropone_check.h"

namespace {

enum class Program { exhaustive, linear, linear_nolast };

constexpr fuzzing::GcdTarget target(Program program) {
  using dropone::LastPosition;
  switch (program) {
    case Program::exhaustive:
      return {dropone::exhaustiveCore, LastPosition::considered, nullptr};
    case Program::linear:
      return {dropone::linearCore, LastPosition::considered, dropone::exhaustiveCore};
    case Program::linear_nolast:
      return {dropone::linearNoLastCore, LastPosition::skipped, dropone::linearCore};
  }
  return {};
}

constexpr fuzzing::GcdTarget kTarget = target(Program::GCD_PROGRAM);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::checkGcdTarget(kTarget, data, size);
  return 0;
}
