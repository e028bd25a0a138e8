// Micro-benchmarks of the bulk kernels (io/bulk.h) over input in memory, each kernel alone.
// Apart from micro.cpp, into the same program: io/reader.h and io/bulk.h each declare the
// reader's Position and whitespace test, so one file cannot include both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/bulk.h"
#include "io/kernel.h"
#include "isosceles/driver.h"
#include "tools/random.h"

namespace {

constexpr size_t kTokens = size_t{1} << 20;

// Inputs of kTokens numbers for the bulk kernels: 0 numbers below 2^31 (mostly nine and ten
// digits), sixteen a line; 1 numbers in 1..2^20, one a line.
std::string bulkInput(int64_t shape) {
  tools::Random rng{9};
  std::string bytes;
  for (size_t k = 0; k < kTokens; ++k) {
    if (shape == 0) {
      bytes += std::to_string(rng.below(uint64_t{INT32_MAX} + 1));
      bytes += k % 16 == 15 ? '\n' : ' ';
    } else {
      bytes += std::to_string(rng.below(1048576) + 1);
      bytes += '\n';
    }
  }
  return bytes;
}

// The input of bulkInput(shape) read from memory by kernel `kind` (the order of
// io::kernel::kAll) in runs of isosceles::kBatch, as the reader calls it; a token a run
// leaves (near the block's end) is skipped by a scalar step. Reports the time per number.
void BM_bulk(benchmark::State& state) {
  const int64_t shape = state.range(0);
  const io::kernel::Kind kind = io::kernel::kAll[state.range(1)];
  state.SetLabel(std::string(shape == 0 ? "(a) " : "(b) ") + io::kernel::name(kind));
  if (!io::kernel::runs(kind)) {
    state.SkipWithError("this processor or build lacks the kernel");
    return;
  }
  const std::string bytes = bulkInput(shape);
  const uint32_t hi = shape == 0 ? INT32_MAX : 1048576;
  const uint32_t lo = shape == 0 ? 0 : 1;
  std::vector<int32_t> x(isosceles::kBatch);
  for (auto _ : state) {
    io::bulk::Cursor c{bytes.data(), bytes.data(), bytes.data() + bytes.size(), 1, 0, {0, 0}};
    size_t numbers = 0;
    while (c.p < c.end) {
      const size_t got = io::bulk::read(kind, c, x.data(), x.size(), lo, hi);
      benchmark::DoNotOptimize(x.data());
      benchmark::ClobberMemory();
      numbers += got;
      if (got == 0) {
        while (c.p < c.end && io::isSpace(*c.p)) ++c.p;
        while (c.p < c.end && !io::isSpace(*c.p)) ++c.p;
        ++numbers;
      }
      while (c.p < c.end && io::isSpace(*c.p)) ++c.p;
    }
    if (numbers != kTokens) state.SkipWithError("the numbers read are not the input's");
  }
  // Seconds a number (shown with an SI prefix: 1.2n is 1.2 ns).
  state.counters["per_number"] = benchmark::Counter(
      static_cast<double>(kTokens),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTokens));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_bulk)->ArgsProduct({{0, 1}, {0, 1, 2, 3}});

}  // namespace
