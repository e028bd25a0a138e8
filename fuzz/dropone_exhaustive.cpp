// Runs the exhaustive GCD core on the fuzzer's bytes as "gcd.in": faults where an independent
// reading finds them, and on good input the direct recount's answer (the one-pass method's
// when n is too large to recount).
#include <cstddef>
#include <cstdint>

#include "dropone/exhaustive.h"
#include "dropone/linear.h"
#include "fuzz/dropone_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::GcdInput in = fuzzing::readGcdInput(data, size);
  const fuzzing::RunResult r = fuzzing::runCore(dropone::exhaustiveCore, data, size);
  if (!in.faultAt.empty()) {
    fuzzing::checkRun(r, in, nullptr);
    return 0;
  }
  const auto n = static_cast<int32_t>(in.x.size());
  const dropone::Best want =
      n <= fuzzing::kDirectMax ? fuzzing::directBest(in.x, true)
                               : dropone::linear(in.x.data(), n, dropone::LastPosition::considered);
  fuzzing::checkRun(r, in, &want);
  return 0;
}
