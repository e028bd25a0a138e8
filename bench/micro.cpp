// Micro-benchmarks of the per-token hot paths: one recolouring (change), reading one 32-bit
// integer token, formatting one answer, and (when the GCD programs are built) one GCD step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/reader.h"
#include "io/writer.h"
#include "isosceles/counter.h"
#include "tools/random.h"
#ifdef HAVE_DROPONE
#include "dropone/frame.h"
#endif

namespace {

constexpr size_t kTokens = size_t{1} << 20;

// Flips on a full-capacity random colouring, at random vertices (one third of n a multiple
// of 3 so the equilateral path runs too).
void BM_change(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  tools::Random rng{1};
  std::string s(static_cast<size_t>(n), 'B');
  for (char& c : s) c = rng.below(2) == 1 ? 'W' : 'B';
  isosceles::fastsolve(s);
  std::vector<int32_t> at(kTokens);
  for (int32_t& i : at) i = static_cast<int32_t>(rng.below(static_cast<uint64_t>(n)));
  size_t k = 0;
  for (auto _ : state) {
    isosceles::change(at[k]);
    benchmark::DoNotOptimize(isosceles::answer());
    k = (k + 1) & (kTokens - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_change)->Arg(1 << 20)->Arg(1048575)->Arg(999)->Arg(1000);

// Reads kTokens integer tokens of the given digit count from memory, one per line.
void BM_readInt32(benchmark::State& state) {
  const auto digits = static_cast<int>(state.range(0));
  tools::Random rng{2};
  std::string bytes;
  uint64_t limit = 1;
  for (int d = 0; d < digits; ++d) limit *= 10;
  for (size_t k = 0; k < kTokens; ++k) {
    bytes += std::to_string(rng.below(limit > INT32_MAX ? INT32_MAX : limit));
    bytes += '\n';
  }
  for (auto _ : state) {
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    io::Reader in(f, "bench.in");
    int64_t total = 0;
    for (size_t k = 0; k < kTokens; ++k) total += in.readInt32("a number");
    benchmark::DoNotOptimize(total);
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTokens));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_readInt32)->Arg(1)->Arg(7)->Arg(10);

// Formats kTokens answers of about 12 digits, each with its line end, into /dev/null.
void BM_putInt64(benchmark::State& state) {
  std::FILE* f = std::fopen("/dev/null", "w");
  io::Writer out(f, "/dev/null");
  int64_t v = 137438953472;
  for (auto _ : state) {
    for (size_t k = 0; k < kTokens; ++k) {
      out.putInt64(v + static_cast<int64_t>(k * 7919));
      out.putChar('\n');
    }
    out.flush();
  }
  std::fclose(f);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTokens));
}
BENCHMARK(BM_putInt64);

#ifdef HAVE_DROPONE
// One GCD step of the running divisor with the next number: first on multiples of a common
// divisor (the running value is small), then on unrelated numbers (long remainder chains).
void BM_gcdStep(benchmark::State& state) {
  tools::Random rng{3};
  const bool common = state.range(0) != 0;
  std::vector<int32_t> x(kTokens);
  for (int32_t& v : x) {
    v = common ? 360 * static_cast<int32_t>(rng.below(INT32_MAX / 360) + 1)
               : static_cast<int32_t>(rng.below(INT32_MAX) + 1);
  }
  size_t k = 0;
  for (auto _ : state) {
    int32_t g = x[k];
    benchmark::DoNotOptimize(g = dropone::gcd(g, x[(k + 1) & (kTokens - 1)]));
    k = (k + 1) & (kTokens - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_gcdStep)->Arg(1)->Arg(0);
#endif

}  // namespace

BENCHMARK_MAIN();
