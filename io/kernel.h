// The reading kernels: one table (io/dispatch.h), in the order they are preferred, and the
// kernel chosen from it: the first this build has and this processor runs, decided once.
// With IO_KERNEL naming one kernel the table holds that kernel alone (for tests, benchmarks
// and emulators), and a processor without it has none: a program then refuses to run
// (io/program.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/dispatch.h"

// The kernels of this build: within the ceiling (io/dispatch.h), and the one alone that
// IO_KERNEL names.
#if defined(IO_HAS_AVX512) && (!defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_AVX512))
#define IO_KERNEL_HAS_AVX512 1
#endif
#if defined(IO_HAS_AVX2) && (!defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_AVX2))
#define IO_KERNEL_HAS_AVX2 1
#endif
#if defined(IO_HAS_SSE42) && (!defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_SSE42))
#define IO_KERNEL_HAS_SSE42 1
#endif
#ifdef IO_HAS_NEON
#define IO_KERNEL_HAS_NEON 1
#endif
#if !defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_PORTABLE)
#define IO_KERNEL_HAS_PORTABLE 1
#endif

#if !defined(IO_KERNEL_HAS_AVX512) && !defined(IO_KERNEL_HAS_AVX2) && \
    !defined(IO_KERNEL_HAS_SSE42) && !defined(IO_KERNEL_HAS_NEON) &&  \
    !defined(IO_KERNEL_HAS_PORTABLE)
#error "IO_KERNEL names no kernel that this target has"
#endif

// The AVX-512 kernel's features beyond the instruction set's own: byte permutes (VBMI),
// byte compress (VBMI2) and the 52-bit multiply-add (IFMA).
#define IO_KERNEL_AVX512_FEATURES(f) f("avx512vbmi") f("avx512vbmi2") f("avx512ifma")

namespace io::bulk {
struct Cursor;
}  // namespace io::bulk

namespace io::kernel {

// Reads up to `max` bulk tokens at c into out, as io/bulk.h says.
using Read = size_t (*)(bulk::Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);

using Kernel = dispatch::Form<Read>;

// This build's kernels, the preferred first.
std::span<const Kernel> all();

// The first of all() that runs here, or nullptr (a build for one kernel alone, on a
// processor without it); decided once.
const Kernel* chosen();

}  // namespace io::kernel
