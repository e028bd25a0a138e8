#include "io/kernel.h"

#include "io/bulk.h"

#ifdef IO_HAS_X86_TARGETS
#include <cpuid.h>
#endif

namespace io::kernel {
namespace {

#ifdef IO_HAS_X86_TARGETS
// The register state that the operating system saves (XCR0), read only where the processor
// says the system enabled the instruction (OSXSAVE); 0 otherwise.
uint64_t savedState() {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0) return 0;
  uint32_t lo = 0;
  uint32_t hi = 0;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return uint64_t{hi} << 32 | lo;
}

// Whether the processor runs instruction set ISA as io/kernel.h describes it.
#define IO_ISA_HAS(f) &&__builtin_cpu_supports(f)
#define IO_ISA_RUNS(ISA)                    \
  ((savedState() & IO_ISA_##ISA##_STATE) == \
   IO_ISA_##ISA##_STATE IO_ISA_##ISA(IO_ISA_HAS, IO_ISA_HAS))
#endif

#ifdef IO_HAS_X86_TARGETS
bool avx512Runs() { return IO_ISA_RUNS(AVX512); }
bool avx2Runs() { return IO_ISA_RUNS(AVX2); }
bool sse42Runs() { return IO_ISA_RUNS(SSE42); }
#endif

[[maybe_unused]] bool everywhere() { return true; }

constexpr Kernel kKernels[] = {
#ifdef IO_KERNEL_HAS_AVX512
    {"avx512", avx512Runs, bulk::readAvx512},
#endif
#ifdef IO_KERNEL_HAS_AVX2
    {"avx2", avx2Runs, bulk::readAvx2},
#endif
#ifdef IO_KERNEL_HAS_SSE42
    {"sse42", sse42Runs, bulk::readSse42},
#endif
#ifdef IO_KERNEL_HAS_NEON
    {"neon", everywhere, bulk::readNeon},
#endif
#ifdef IO_KERNEL_HAS_PORTABLE
    {"portable", everywhere, bulk::readPortable},
#endif
};

}  // namespace

std::span<const Kernel> all() { return kKernels; }

#ifdef IO_HAS_X86_TARGETS
bool runs(Isa isa) {
  switch (isa) {
    case Isa::sse42:
      return sse42Runs();
    case Isa::avx2:
      return avx2Runs();
    case Isa::avx512:
      return avx512Runs();
  }
  return false;
}
#endif

const Kernel* chosen() {
  static const Kernel* const kernel = []() -> const Kernel* {
    for (const Kernel& k : kKernels) {
      if (k.runs()) return &k;
    }
    return nullptr;
  }();
  return kernel;
}

}  // namespace io::kernel
