// Writes a seeded input for the isosceles program to stdout: the vertex count, the query
// count, a colouring of n vertices and q uniformly random 1-based vertex numbers, one a line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/writer.h"
#include "tools/args.h"
#include "tools/random.h"

namespace {

constexpr const char* kUsage =
    "gen_triangles N Q SEED [random|single|alternating] [MULTIPLE] [lf|crlf|double]\n"
    "  N vertices (rounded down to a multiple of MULTIPLE, 1, 2, 3 or 6; at least MULTIPLE),\n"
    "  Q queries, colouring random (default), single (all W) or alternating (WBWB...),\n"
    "  line ends LF (default), CR LF, or every separator doubled";

// Random mode draws once per vertex in index order and the other modes draw nothing, so for one
// seed the queries that follow differ between modes.
std::string colouring(const char* mode, int64_t n, tools::Random& rng) {
  std::string s(static_cast<size_t>(n), 'W');
  if (std::strcmp(mode, "single") == 0) return s;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool white = std::strcmp(mode, "alternating") == 0 ? i % 2 == 0 : rng.below(2) == 1;
    s[i] = white ? 'W' : 'B';
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 7) tools::usage(kUsage);
  int64_t n = tools::intArg(argv[1], 1, int64_t{1} << 24, kUsage);
  const int64_t q = tools::intArg(argv[2], 0, INT32_MAX, kUsage);
  tools::Random rng{static_cast<uint64_t>(tools::intArg(argv[3], 0, INT64_MAX, kUsage))};
  const char* mode = argc > 4 ? argv[4] : "random";
  // Checked here because colouring would treat an unknown mode as random.
  if (std::strcmp(mode, "random") != 0 && std::strcmp(mode, "single") != 0 &&
      std::strcmp(mode, "alternating") != 0) {
    tools::usage(kUsage);
  }
  const int64_t multiple = argc > 5 ? tools::intArg(argv[5], 1, 6, kUsage) : 1;
  // The range check lets 1..6 through, so 4 and 5 have to be turned away separately.
  if (multiple == 4 || multiple == 5) tools::usage(kUsage);
  const tools::Separators sep = tools::separatorsArg(argc > 6 ? argv[6] : "lf", kUsage);
  // Rounds down but never to 0, as below(n) needs a bound of at least 1: with MULTIPLE 6, N = 20
  // gives 20 - 2 = 18, and N = 4 gives 6.
  n = n < multiple ? multiple : n - n % multiple;

  try {
    io::Writer out(stdout, "stdout", size_t{1} << 20);
    out.putInt64(n);
    out.putText(sep.space);
    out.putInt64(q);
    out.putText(sep.lineEnd);
    // Must come before the query loop: both draw from rng, and swapping them would change the
    // output for a given seed.
    out.putText(colouring(mode, n, rng));
    out.putText(sep.lineEnd);
    for (int64_t k = 0; k < q; ++k) {
      // below(n) yields 0..n-1, so adding 1 gives vertices 1..n.
      out.putInt64(static_cast<int64_t>(rng.below(static_cast<uint64_t>(n))) + 1);
      out.putText(sep.lineEnd);
    }
    // Kept inside the try so that an OutputError from this last write also ends in status 1.
    out.flush();
  } catch (const io::OutputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
