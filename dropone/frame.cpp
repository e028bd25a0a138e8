/*
 * Reads and checks the count, words the faults and writes the answer line.
 */
#include "dropone/frame.h"

#include <string>

namespace dropone {

int32_t readCount(io::Reader& in) {
  const int32_t n = in.readInt32("the count of numbers n");
  // Called before another token is read, so the fault is placed at n itself.
  if (n < 2) in.fail(in.lastToken(), "n must be at least 2, found " + std::to_string(n));
  return n;
}

void failNumber(const io::UnexpectedToken& e, int64_t k, int32_t n) {
  // Number k itself was not read: input that ends at k = 2 gives "(1 number read)".
  const int64_t read = k - 1;
  const std::string note =
      e.atEnd() ? " (" + std::to_string(read) + (read == 1 ? " number read)" : " numbers read)")
                : "";
  throw e.renamed("number " + std::to_string(k) + " of " + std::to_string(n), note);
}

void failNegative(const io::Reader& in, int64_t k, int32_t v) {
  in.fail(in.lastToken(),
          "number " + std::to_string(k) + " must not be negative, found " + std::to_string(v));
}

void writeAnswer(io::Writer& out, Best best) {
  out.putInt64(best.p);
  out.putChar(' ');
  out.putInt64(best.v);
  out.putChar('\n');
}

}  // namespace dropone
