// Runs the one-pass GCD core without the last candidate, and with it, on the fuzzer's
// bytes as "gcd.in": the same status and message; the same answer unless removing the last
// number is strictly best, and then the best of the other positions, with a smaller divisor.
#include <cstddef>
#include <cstdint>

#include "dropone/linear.h"
#include "fuzz/dropone_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::GcdInput in = fuzzing::readGcdInput(data, size);
  const fuzzing::RunResult noLast = fuzzing::runCore(dropone::linearNoLastCore, data, size);
  const fuzzing::RunResult linear = fuzzing::runCore(dropone::linearCore, data, size);
  fuzzing::check(noLast.status == linear.status && noLast.err == linear.err,
                 "with and without the last candidate end differently: [" + noLast.err + "] vs [" +
                     linear.err + "]");
  if (!in.faultAt.empty()) {
    fuzzing::checkRun(noLast, in, nullptr);
    return 0;
  }
  const auto n = static_cast<int32_t>(in.x.size());
  const dropone::Best others =
      n <= fuzzing::kDirectMax ? fuzzing::directBest(in.x, false)
                               : dropone::linear(in.x.data(), n, dropone::LastPosition::skipped);
  fuzzing::checkRun(noLast, in, &others);
  // Ties go to the smaller position, so the last one is named only when strictly best.
  const dropone::Best all = dropone::linear(in.x.data(), n, dropone::LastPosition::considered);
  fuzzing::check(linear.out == fuzzing::answerLine(all), "linear answers " + linear.out);
  if (all.p == n) {
    fuzzing::check(others.v < all.v, "the last removal was named but is not strictly best");
  } else {
    fuzzing::check(noLast.out == linear.out,
                   "answers differ though the last is not strictly "
                   "best: " +
                       noLast.out + " vs " + linear.out);
  }
  return 0;
}
