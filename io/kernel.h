// The reading kernels: one table, in the order they are preferred, and the one place that
// chooses among them: the first this build has and this processor runs, decided once. Each
// x86 instruction set is described once below, as the list of its features: that list gives
// both the target its code is compiled for (IO_TARGET) and the run-time check of the kernel
// that uses it, so that neither can name a feature the other lacks. The build option
// IO_KERNEL (auto, or one kernel's name) limits a build to that kernel alone.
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
#if !defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_SSE42)
#define IO_KERNEL_WANTS_SSE42 1
#endif
#if !defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_NEON)
#define IO_KERNEL_WANTS_NEON 1
#endif
#if !defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_PORTABLE)
#define IO_KERNEL_WANTS_PORTABLE 1
#endif

// The x86 instruction sets, each as its features: ISA(first, more) names the first feature
// by first("f") and each other by more("f"), in the spelling of both the target attribute
// and __builtin_cpu_supports; _STATE is the register state the operating system must save
// (XCR0: bits 1 and 2 for the 128- and 256-bit registers, 5 to 7 for the mask registers and
// the upper halves of the 512-bit ones).
#define IO_ISA_SSE42(first, more) first("sse4.2") more("popcnt")
#define IO_ISA_SSE42_STATE 0x00
#define IO_ISA_AVX2(first, more) first("avx2") more("bmi") more("bmi2") more("popcnt")
#define IO_ISA_AVX2_STATE 0x06
#define IO_ISA_AVX512(first, more)                                                         \
  IO_ISA_AVX2(first, more)                                                                 \
  more("avx512f") more("avx512bw") more("avx512vl") more("avx512vbmi") more("avx512vbmi2") \
      more("avx512ifma") more("avx512cd") more("avx512vpopcntdq")
#define IO_ISA_AVX512_STATE 0xe6

#define IO_ISA_FIRST_NAME(f) f
#define IO_ISA_MORE_NAME(f) "," f
// The attribute that compiles a function for instruction set ISA alone, whatever the build's
// baseline: it may then run only where io::kernel says the processor has ISA.
#define IO_TARGET(ISA) __attribute__((target(IO_ISA_##ISA(IO_ISA_FIRST_NAME, IO_ISA_MORE_NAME))))

// Where the compiler takes target attributes on x86-64: code for an instruction set chosen at
// run time (io::kernel::runs), the x86 kernels among it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define IO_HAS_X86_TARGETS 1
#ifdef IO_KERNEL_WANTS_AVX512
#define IO_KERNEL_HAS_AVX512 1
#endif
#ifdef IO_KERNEL_WANTS_AVX2
#define IO_KERNEL_HAS_AVX2 1
#endif
#ifdef IO_KERNEL_WANTS_SSE42
#define IO_KERNEL_HAS_SSE42 1
#endif
#endif

// NEON is part of every Arm64 processor: its kernel needs no check.
#if defined(__aarch64__) && defined(__ARM_NEON) && defined(IO_KERNEL_WANTS_NEON)
#define IO_KERNEL_HAS_NEON 1
#endif

#ifdef IO_KERNEL_WANTS_PORTABLE
#define IO_KERNEL_HAS_PORTABLE 1
#endif

#if !defined(IO_KERNEL_HAS_AVX512) && !defined(IO_KERNEL_HAS_AVX2) && \
    !defined(IO_KERNEL_HAS_SSE42) && !defined(IO_KERNEL_HAS_NEON) &&  \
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
  const char* name;  // "avx512", "avx2", "sse42", "neon", "portable": as IO_KERNEL names it
  bool (*runs)();    // whether this processor, with its operating system, runs it
  Read read;
};

// This build's kernels, the preferred first.
std::span<const Kernel> all();

#ifdef IO_HAS_X86_TARGETS
// Whether this processor, with its operating system, runs an instruction set as described
// above; for other code chosen at run time, as the kernels are.
enum class Isa { sse42, avx2, avx512 };
bool runs(Isa isa);
#endif

// The first of all() that runs here, or nullptr (a build for one kernel alone, on a
// processor without it); decided once.
const Kernel* chosen();

}  // namespace io::kernel
