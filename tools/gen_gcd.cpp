// Writes a seeded input for the GCD programs to stdout: n, then n non-negative numbers, 16 a
// line. All are multiples of one common divisor (about one in 16 is zero) except one outlier,
// at the last position unless OUTLIER names another: removing it is then the best removal
// (for all but a few tiny n, where zeros can decide).
#include <cstdint>
#include <cstdio>

#include "io/writer.h"
#include "tools/args.h"
#include "tools/random.h"

namespace {

constexpr const char* kUsage =
    "gen_gcd N SEED [OUTLIER] [lf|crlf|double]\n"
    "  N numbers (N >= 2), the outlier at 1-based position OUTLIER (default N),\n"
    "  line ends LF (default), CR LF, or every separator doubled";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) tools::usage(kUsage);
  const int64_t n = tools::intArg(argv[1], 2, INT32_MAX, kUsage);
  tools::Random rng{static_cast<uint64_t>(tools::intArg(argv[2], 0, INT64_MAX, kUsage))};
  const int64_t outlier = argc > 3 ? tools::intArg(argv[3], 1, n, kUsage) : n;
  const tools::Separators sep = tools::separatorsArg(argc > 4 ? argv[4] : "lf", kUsage);

  // A divisor of 2..1000 leaves multipliers of up to a million or more, so that the numbers
  // have many digits and the rest's divisor is the common one.
  const auto divisor = static_cast<int64_t>(rng.below(999)) + 2;
  const int64_t maxFactor = INT32_MAX / divisor;
  try {
    io::Writer out(stdout, "stdout", size_t{1} << 20);
    out.putInt64(n);
    out.putText(sep.lineEnd);
    for (int64_t k = 1; k <= n; ++k) {
      int64_t x = 0;
      if (k == outlier) {
        // Not a multiple of the divisor: every other removal keeps it and loses the divisor.
        x = divisor * static_cast<int64_t>(rng.below(static_cast<uint64_t>(maxFactor))) +
            static_cast<int64_t>(rng.below(static_cast<uint64_t>(divisor - 1))) + 1;
      } else if (rng.below(16) != 0) {
        x = divisor * (static_cast<int64_t>(rng.below(static_cast<uint64_t>(maxFactor))) + 1);
      }
      out.putInt64(x);
      out.putText(k % 16 == 0 || k == n ? sep.lineEnd : sep.space);
    }
    out.flush();
  } catch (const io::OutputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
