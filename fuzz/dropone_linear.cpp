// Runs the one-pass GCD core and the exhaustive one on the fuzzer's bytes as "gcd.in":
// the two runs must be identical in status, message and answer, and agree with an
// independent reading (and, while n is small, with the direct recount).
#include <cstddef>
#include <cstdint>

#include "dropone/exhaustive.h"
#include "dropone/linear.h"
#include "fuzz/dropone_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::GcdInput in = fuzzing::readGcdInput(data, size);
  const fuzzing::RunResult linear = fuzzing::runCore(dropone::linearCore, data, size);
  const fuzzing::RunResult exhaustive = fuzzing::runCore(dropone::exhaustiveCore, data, size);
  fuzzing::check(
      linear.status == exhaustive.status && linear.err == exhaustive.err,
      "linear and exhaustive end differently: [" + linear.err + "] vs [" + exhaustive.err + "]");
  fuzzing::check(linear.out == exhaustive.out,
                 "linear answers " + linear.out + ", exhaustive " + exhaustive.out);
  const bool direct = in.faultAt.empty() && in.x.size() <= fuzzing::kDirectMax;
  const dropone::Best want = direct ? fuzzing::directBest(in.x, true) : dropone::Best{};
  fuzzing::checkRun(linear, in, direct ? &want : nullptr);
  return 0;
}
