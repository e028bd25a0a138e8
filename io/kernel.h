// The reading kernels, in the order they are preferred, and the one place that chooses
// among them: the first this build has and this processor runs, decided once. Each
// instruction set's condition stands here alone; code that uses one tests IO_HAS_SSE2 or
// IO_KERNEL_HAS_*.
// The build option IO_KERNEL (auto, portable, sse2, avx2, avx512) limits a build to one.
#pragma once

#include <cstdint>

// IO_KERNEL_ONLY is set by the build to 1..4 (portable, sse2, avx2, avx512) when one kernel
// is forced; unset, every kernel the target can have is built.
#if !defined(IO_KERNEL_ONLY)
#define IO_KERNEL_ONLY 0
#endif

// SSE2 is part of every x86-64 processor: code for it needs no run-time check (the writer
// uses it too, whatever the kernels).
#if (defined(__SSE2__) && defined(__x86_64__)) || defined(_M_X64)
#define IO_HAS_SSE2 1
#if IO_KERNEL_ONLY == 0 || IO_KERNEL_ONLY == 2
#define IO_KERNEL_HAS_SSE2 1
#endif
#endif

// The wider kernels are compiled for their instructions alone (a target attribute on each of
// their functions), whatever the build's baseline, and run only where the processor has them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#if IO_KERNEL_ONLY == 0 || IO_KERNEL_ONLY == 3
#define IO_KERNEL_HAS_AVX2 1
#define IO_KERNEL_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#endif
#if IO_KERNEL_ONLY == 0 || IO_KERNEL_ONLY == 4
#define IO_KERNEL_HAS_AVX512 1
#define IO_KERNEL_AVX512_TARGET \
  __attribute__((               \
      target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512ifma")))
#endif
#endif

#if IO_KERNEL_ONLY == 0 || IO_KERNEL_ONLY == 1
#define IO_KERNEL_HAS_PORTABLE 1
#endif

namespace io::kernel {

// Preferred first. `none` is what a forced kernel gives on a processor without it: then
// nothing is read in bulk, and io::runProgram refuses to run.
enum class Kind : uint8_t { avx512, avx2, sse2, portable, none };

inline constexpr Kind kAll[] = {Kind::avx512, Kind::avx2, Kind::sse2, Kind::portable};

// The kernel a build has alone, or none when it has every kernel its target can.
inline constexpr Kind kOnly = IO_KERNEL_ONLY == 1   ? Kind::portable
                              : IO_KERNEL_ONLY == 2 ? Kind::sse2
                              : IO_KERNEL_ONLY == 3 ? Kind::avx2
                              : IO_KERNEL_ONLY == 4 ? Kind::avx512
                                                    : Kind::none;

// Whether this build has kind k and this processor (with its operating system, for the
// registers' state) runs it.
bool runs(Kind k);

// The first of kAll that runs here, or none; decided once.
Kind chosen();

// "avx512", "avx2", "sse2", "portable", "none".
const char* name(Kind k);

}  // namespace io::kernel
