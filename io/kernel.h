// The reading kernels: one table, in the order they are preferred, and the one place that
// chooses among them: the first this build has and this processor runs, decided once. Each
// instruction set's condition stands here alone; code that uses one tests IO_HAS_SSE2 or
// IO_KERNEL_HAS_*. The build option IO_KERNEL (auto, or one kernel's name) limits a build to
// that kernel alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// With one kernel alone the build defines IO_KERNEL_ONLY and IO_KERNEL_ONLY_<NAME>; without,
// every kernel the target can have is built.
#if !defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_AVX512)
#define IO_KERNEL_WANTS_AVX512 1
#endif
#if !defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_AVX2)
#define IO_KERNEL_WANTS_AVX2 1
#endif
#if !defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_PORTABLE)
#define IO_KERNEL_WANTS_PORTABLE 1
#endif

// SSE2 is part of every x86-64 processor: code for it needs no run-time check (the writer's).
#if (defined(__SSE2__) && defined(__x86_64__)) || defined(_M_X64)
#define IO_HAS_SSE2 1
#endif

// The wider kernels are compiled for their instructions alone (a target attribute on each of
// their functions), whatever the build's baseline, and run only where the processor has them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#ifdef IO_KERNEL_WANTS_AVX2
#define IO_KERNEL_HAS_AVX2 1
#define IO_KERNEL_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#endif
#ifdef IO_KERNEL_WANTS_AVX512
#define IO_KERNEL_HAS_AVX512 1
#define IO_KERNEL_AVX512_TARGET \
  __attribute__((               \
      target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512ifma")))
#endif
#endif

#ifdef IO_KERNEL_WANTS_PORTABLE
#define IO_KERNEL_HAS_PORTABLE 1
#endif

#if !defined(IO_KERNEL_HAS_AVX512) && !defined(IO_KERNEL_HAS_AVX2) && \
    !defined(IO_KERNEL_HAS_PORTABLE)
#error "IO_KERNEL names no kernel that this target has"
#endif

namespace io::bulk {
struct Cursor;
}  // namespace io::bulk

namespace io::kernel {

// Reads up to `max` plain tokens at c into out, as io/bulk.h says.
using Read = size_t (*)(bulk::Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);

struct Kernel {
  const char* name;  // "avx512", "avx2", "portable": as IO_KERNEL names it
  bool (*runs)();    // whether this processor, with its operating system, runs it
  Read read;
};

// This build's kernels, the preferred first.
std::span<const Kernel> all();

// The first of all() that runs here, or nullptr (a build for one kernel alone, on a
// processor without it); decided once.
const Kernel* chosen();

}  // namespace io::kernel
