#include "io/kernel.h"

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
#endif

#ifdef IO_KERNEL_HAS_SSE2
constexpr bool kSse2 = true;  // every x86-64 processor
#else
constexpr bool kSse2 = false;
#endif
#ifdef IO_KERNEL_HAS_PORTABLE
constexpr bool kPortable = true;
#else
constexpr bool kPortable = false;
#endif

bool avx512Runs() {
#ifdef IO_KERNEL_HAS_AVX512
  return (savedState() & 0xe6) == 0xe6 && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("avx512ifma");
#else
  return false;
#endif
}

bool avx2Runs() {
#ifdef IO_KERNEL_HAS_AVX2
  return (savedState() & 0x06) == 0x06 && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

}  // namespace

bool runs(Kind k) {
  static const bool known[] = {avx512Runs(), avx2Runs(), kSse2, kPortable, false};
  return known[static_cast<uint8_t>(k)];
}

Kind chosen() {
  static const Kind kind = [] {
    for (const Kind k : kAll) {
      if (runs(k)) return k;
    }
    return Kind::none;
  }();
  return kind;
}

const char* name(Kind k) {
  static const char* const kNames[] = {"avx512", "avx2", "sse2", "portable", "none"};
  return kNames[static_cast<uint8_t>(k)];
}

}  // namespace io::kernel
