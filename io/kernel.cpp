#include "io/kernel.h"

#include "io/bulk.h"

#if defined(IO_KERNEL_HAS_AVX2) || defined(IO_KERNEL_HAS_AVX512)
#include <cpuid.h>
#endif

namespace io::kernel {
namespace {

#if defined(IO_KERNEL_HAS_AVX2) || defined(IO_KERNEL_HAS_AVX512)
// The register state that the operating system saves (XCR0): bits 1 and 2 for the 128- and
// 256-bit registers, 5 to 7 for the mask registers and the upper halves of the 512-bit ones.
// Read only where the processor says the system enabled the instruction (OSXSAVE).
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

bool avx2Runs() {
  return (savedState() & 0x06) == 0x06 && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}
#endif

#ifdef IO_KERNEL_HAS_AVX512
bool avx512Runs() {
  return avx2Runs() && (savedState() & 0xe6) == 0xe6 && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("avx512ifma");
}
#endif

[[maybe_unused]] bool everywhere() { return true; }

constexpr Kernel kKernels[] = {
#ifdef IO_KERNEL_HAS_AVX512
    {"avx512", avx512Runs, bulk::readAvx512},
#endif
#ifdef IO_KERNEL_HAS_AVX2
    {"avx2", avx2Runs, bulk::readAvx2},
#endif
#ifdef IO_KERNEL_HAS_PORTABLE
    {"portable", everywhere, bulk::readPortable},
#endif
};

}  // namespace

std::span<const Kernel> all() { return kKernels; }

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
