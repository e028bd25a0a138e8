// Micro-benchmarks of the per-token hot paths: one recolouring (change), reading one 32-bit
// integer token, formatting one answer, and (when the GCD programs are built) one GCD step
// and the one-pass method per number, on ordinary input and on its worst cases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "io/bulk.h"
#include "io/kernel.h"
#include "io/reader.h"
#include "io/writer.h"
#include "isosceles/counter.h"
#include "isosceles/driver.h"
#include "tools/random.h"
#ifdef HAVE_DROPONE
#include "dropone/frame.h"
#include "dropone/linear.h"
#endif

namespace {

constexpr size_t kTokens = size_t{1} << 20;
constexpr auto kBatch = static_cast<size_t>(isosceles::kBatch);  // the driver's batch of queries

// The names of io::kernel::all() in order, comma-separated: the list the bench driver times.
std::string kernelNames() {
  std::string names;
  for (const io::kernel::Kernel& k : io::kernel::all()) {
    if (!names.empty()) names += ',';
    names.append(k.name);
  }
  return names;
}

// Loads a random colouring of n vertices; returns kTokens random vertices to flip.
std::vector<int32_t> loadRandomColouring(int32_t n) {
  tools::Random rng{1};
  std::string s(static_cast<size_t>(n), 'B');
  for (char& c : s) c = rng.below(2) == 1 ? 'W' : 'B';
  isosceles::fastsolve(s);
  std::vector<int32_t> at(kTokens);
  for (int32_t& i : at) i = static_cast<int32_t>(rng.below(static_cast<uint64_t>(n)));
  return at;
}

// Flips on a full-capacity random colouring, at random vertices (one third of n a multiple
// of 3 so the equilateral path runs too).
void BM_change(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const std::vector<int32_t> at = loadRandomColouring(n);
  size_t k = 0;
  for (auto _ : state) {
    isosceles::change(at[k]);
    benchmark::DoNotOptimize(isosceles::answer());
    k = (k + 1) & (kTokens - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_change)->Arg(1 << 20)->Arg(1048575)->Arg(999)->Arg(1000);

// The same flips as the driver makes them, in batches of kBatch with the answers
// stored.
void BM_changeAll(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const std::vector<int32_t> at = loadRandomColouring(n);
  std::vector<int64_t> answers(kBatch);
  size_t k = 0;
  for (auto _ : state) {
    isosceles::changeAll(at.data() + k, kBatch, answers.data());
    benchmark::DoNotOptimize(answers.data());
    k = (k + kBatch) & (kTokens - 1);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatch));
}
BENCHMARK(BM_changeAll)->Arg(1 << 20)->Arg(1048575)->Arg(999);

// The same by one form of changeAll ("BM_changeAll/999/avx2"), registered as the kernels'
// benchmarks below are, so that the forms are timed side by side.
void BM_changeAllForm(benchmark::State& state, int32_t n, const isosceles::ChangeAllForm* form) {
  if (!form->runs()) {
    state.SkipWithError("this processor does not run the form");
    return;
  }
  const std::vector<int32_t> at = loadRandomColouring(n);
  std::vector<int64_t> answers(kBatch);
  size_t k = 0;
  for (auto _ : state) {
    form->fn(at.data() + k, kBatch, answers.data());
    benchmark::DoNotOptimize(answers.data());
    k = (k + kBatch) & (kTokens - 1);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatch));
}

[[maybe_unused]] const bool kChangeAllFormsRegistered = [] {
  for (const int32_t n : {1 << 20, 1048575, 999}) {
    for (const isosceles::ChangeAllForm& form : isosceles::changeAllForms()) {
      const std::string name = "BM_changeAll/" + std::to_string(n) + "/" + form.name;
      benchmark::RegisterBenchmark(name.c_str(), BM_changeAllForm, n, &form);
    }
  }
  return true;
}();

// kTokens random numbers of at most `digits` digits, one per line, with the line ends and
// separators of `sep`: 0 LF, 1 CR LF, 2 every separator doubled.
std::string randomTokens(int digits, int64_t sep) {
  static const char* const kEnds[] = {"\n", "\r\n", "\n\n"};
  tools::Random rng{2};
  std::string bytes;
  uint64_t limit = 1;
  for (int d = 0; d < digits; ++d) limit *= 10;
  for (size_t k = 0; k < kTokens; ++k) {
    bytes += std::to_string(rng.below(limit > INT32_MAX ? INT32_MAX : limit));
    bytes += kEnds[sep];
  }
  return bytes;
}

// Reads kTokens integer tokens of the given digit count from memory, token by token.
void BM_readInt32(benchmark::State& state) {
  const auto digits = static_cast<int>(state.range(0));
  std::string bytes = randomTokens(digits, state.range(1));  // fmemopen takes a writable buffer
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
BENCHMARK(BM_readInt32)->ArgsProduct({{7, 10}, {0, 1, 2}});

// The same tokens read in bulk, in batches of kBatch, by one kernel, as the programs read
// them; the separators are the argument.
void BM_readInt32s(benchmark::State& state, int digits, const io::kernel::Kernel* kernel) {
  if (!kernel->runs()) {
    state.SkipWithError("the kernel does not run here");
    return;
  }
  std::string bytes = randomTokens(digits, state.range(0));  // fmemopen takes a writable buffer
  std::vector<int32_t> x(kBatch);
  for (auto _ : state) {
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    io::Reader in(f, "bench.in", io::Reader::kDefaultBlock, kernel);
    int64_t total = 0;
    for (size_t k = 0; k < kTokens;) {
      size_t got = in.readInt32s(x.data(), kBatch, 0, INT32_MAX);
      if (got == 0) {
        x[0] = in.readInt32("a number");
        got = 1;
      }
      total += x[0];
      k += got;
    }
    benchmark::DoNotOptimize(total);
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTokens));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// The kernels' benchmarks are named by kernel ("BM_readInt32s/7/avx2/0", "BM_bulk/0/avx2"),
// so that a name means the same kernel in every build, whatever else its table holds; they
// are registered at static initialisation, as BENCHMARK registers the others.
[[maybe_unused]] const bool kReadInt32sRegistered = [] {
  for (const int digits : {7, 10}) {
    for (const io::kernel::Kernel& k : io::kernel::all()) {
      const std::string name = "BM_readInt32s/" + std::to_string(digits) + "/" + k.name;
      benchmark::RegisterBenchmark(name.c_str(), BM_readInt32s, digits, &k)->DenseRange(0, 2);
    }
  }
  return true;
}();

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

// The input of bulkInput(shape) read from memory by one kernel in batches of kBatch, as the
// reader calls it; a token a kernel leaves (near the block's end) is skipped by a scalar step.
// Reports the time per number.
void BM_bulk(benchmark::State& state, int64_t shape, const io::kernel::Kernel* kernel) {
  state.SetLabel(shape == 0 ? "(a)" : "(b)");
  if (!kernel->runs()) {
    state.SkipWithError("this processor does not run the kernel");
    return;
  }
  const std::string bytes = bulkInput(shape);
  const uint32_t hi = shape == 0 ? INT32_MAX : 1048576;
  const uint32_t lo = shape == 0 ? 0 : 1;
  std::vector<int32_t> x(kBatch);
  for (auto _ : state) {
    io::bulk::Cursor c{bytes.data(), bytes.data(), bytes.data() + bytes.size(), 1, 0, {0, 0}};
    size_t numbers = 0;
    while (c.p < c.end) {
      const size_t got = kernel->fn(c, x.data(), x.size(), lo, hi);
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

[[maybe_unused]] const bool kBulkRegistered = [] {
  for (const int64_t shape : {0, 1}) {
    for (const io::kernel::Kernel& k : io::kernel::all()) {
      const std::string name = "BM_bulk/" + std::to_string(shape) + "/" + k.name;
      benchmark::RegisterBenchmark(name.c_str(), BM_bulk, shape, &k);
    }
  }
  return true;
}();

// Formats kTokens answers of about 12 digits, each with its line end, into /dev/null: as
// isosceles writes them (putLine, values a small step apart) and as any number (putInt64).
void BM_formatAnswer(benchmark::State& state) {
  const bool asLines = state.range(0) != 0;
  tools::Random rng{4};
  std::vector<int64_t> values(kTokens);
  int64_t v = 137438953472;
  for (int64_t& x : values)
    x = asLines ? (v += static_cast<int64_t>(rng.below(4001)) - 2000)
                : static_cast<int64_t>(rng.below(uint64_t{1} << 40));
  std::FILE* f = std::fopen("/dev/null", "w");
  io::Writer out(f, "/dev/null");
  for (auto _ : state) {
    for (int64_t x : values) {
      if (asLines) {
        out.putLine(x);
      } else {
        out.putInt64(x);
        out.putChar('\n');
      }
    }
    out.flush();
  }
  std::fclose(f);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTokens));
}
BENCHMARK(BM_formatAnswer)->Arg(1)->Arg(0);

// Lines as isosceles writes them, in batches of kBatch into /dev/null: 0 answers
// of about 1.3e11 that move by less than 2^23 either way, 3 the same by less than 2^13 (as
// the program's answers move), 1 short numbers below 10^6, 2 any int64 (half negative). Four
// batches of values, in cache as the program's answers are, written kTokens / 4 / kBatch times an
// iteration.
void BM_formatLines(benchmark::State& state) {
  const int64_t shape = state.range(0);
  tools::Random rng{8};
  std::vector<int64_t> values(4 * kBatch);
  int64_t v = 130000000000;
  for (int64_t& x : values) {
    if (shape == 0) {
      x = v += static_cast<int64_t>(rng.below(uint64_t{1} << 24)) - (int64_t{1} << 23);
    } else if (shape == 3) {
      x = v += static_cast<int64_t>(rng.below(uint64_t{1} << 14)) - (int64_t{1} << 13);
    } else if (shape == 1) {
      x = static_cast<int64_t>(rng.below(1000000));
    } else {
      x = static_cast<int64_t>(rng.next());
    }
  }
  std::FILE* f = std::fopen("/dev/null", "w");
  io::Writer out(f, "/dev/null");
  for (auto _ : state) {
    for (size_t k = 0; k < kTokens; k += kBatch) {
      out.putLines(values.data() + k % values.size(), kBatch);
    }
    out.flush();
  }
  std::fclose(f);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTokens));
}
BENCHMARK(BM_formatLines)->Arg(0)->Arg(3)->Arg(1)->Arg(2);

#ifdef HAVE_DROPONE
// One GCD step: the settled running divisor with a multiple of it (the usual step of the
// programs), then two unrelated numbers (long remainder chains).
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
    const int32_t g = common ? 360 : x[k];  // the settled running divisor, or a fresh pair
    benchmark::DoNotOptimize(dropone::gcd(g, x[(k + 1) & (kTokens - 1)]));
    k = (k + 1) & (kTokens - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_gcdStep)->Arg(1)->Arg(0);

constexpr int32_t kGcdNumbers = 10'000'000;

// Numbers as the input generator makes them: multiples of one divisor, one in 16 zero, and
// a last one that is not a multiple.
std::vector<int32_t> ordinaryNumbers() {
  tools::Random rng{5};
  const int32_t divisor = 360;
  std::vector<int32_t> x(kGcdNumbers);
  for (int32_t& v : x) {
    v = rng.below(16) == 0 ? 0 : divisor * static_cast<int32_t>(rng.below(INT32_MAX / divisor) + 1);
  }
  x.back() = divisor * 1000 + 7;
  return x;
}

// The prefix divisor changes 31 times, spread over the input (2^30, then 2^29 * 3, ..., 3),
// and between changes the numbers are multiples of the newest candidate's divisor, twice the
// prefix divisor, so that it stays apart from it until the next change.
std::vector<int32_t> changingNumbers() {
  tools::Random rng{6};
  std::vector<int32_t> x(kGcdNumbers);
  x[0] = int32_t{1} << 30;
  const size_t segment = (x.size() - 1) / 30;
  for (size_t k = 1; k < x.size(); ++k) {
    const auto s = static_cast<int>(std::min<size_t>((k - 1) / segment, 29) + 1);
    if ((k - 1) % segment == 0 && (k - 1) / segment < 30) {
      x[k] = (int32_t{1} << (30 - s)) * 3;
    } else {
      x[k] = static_cast<int32_t>(rng.below(uint64_t{1} << s) << (31 - s));
    }
  }
  return x;
}

// Two consecutive Fibonacci numbers, neither a divisor of the other, around zeros: a method
// that took gcd(prefix, suffix) at every position ran a full Euclid at each.
std::vector<int32_t> fibonacciNumbers() {
  std::vector<int32_t> x(kGcdNumbers, 0);
  x.front() = 1836311903;
  x.back() = 1134903170;
  return x;
}

// The one-pass method alone, numbers from memory: 0 ordinary, 1 a prefix divisor that changes
// 31 times, 2 the Fibonacci pair around zeros. Per number the last two cost no more than 0.
void BM_onePass(benchmark::State& state) {
  const std::vector<int32_t> x = state.range(0) == 0   ? ordinaryNumbers()
                                 : state.range(0) == 1 ? changingNumbers()
                                                       : fibonacciNumbers();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        dropone::linear(x.data(), kGcdNumbers, dropone::LastPosition::considered));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kGcdNumbers});
}
BENCHMARK(BM_onePass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const io::kernel::Kernel* chosen = io::kernel::chosen();
  benchmark::AddCustomContext("kernel", chosen != nullptr ? chosen->name : "none");
  benchmark::AddCustomContext("kernels", kernelNames());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
