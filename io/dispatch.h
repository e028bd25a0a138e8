// Code chosen by processor, in one place. Each instruction set is described once below, as
// the list of its features: the same list gives the target a function is compiled for
// (IO_TARGET) and the run-time check that the processor, with its operating system, runs it
// (IO_RUNS). A client that needs more than an instruction set's own features names them
// (IO_TARGET_WITH, IO_RUNS_WITH), so that its check covers every feature its code uses.
//
// A client lists its forms in a table (Form), the preferred first, ending in the portable
// one, which runs everywhere and is the reference the others match; `first` gives it the
// first form of the table that runs here, and the client keeps that choice (decided once).
//
// The build option IO_KERNEL is a ceiling for the whole build: with IO_KERNEL=X (auto by
// default, every instruction set the target has) a table holds only the forms that a
// processor with X's instruction set, and no more, would run: IO_HAS_<ISA> says which
// instruction sets this build may hold code for. (The reader goes further: its table then
// holds X's kernel alone; see io/kernel.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

// The ceiling: with one kernel alone the build defines IO_KERNEL_ONLY and
// IO_KERNEL_ONLY_<NAME>. The x86 instruction sets nest: avx512 holds avx2, avx2 holds sse42.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define IO_HAS_X86_TARGETS 1
#if !defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_AVX512)
#define IO_HAS_AVX512 1
#endif
#if defined(IO_HAS_AVX512) || defined(IO_KERNEL_ONLY_AVX2)
#define IO_HAS_AVX2 1
#endif
#if defined(IO_HAS_AVX2) || defined(IO_KERNEL_ONLY_SSE42)
#define IO_HAS_SSE42 1
#endif
#endif

// NEON is part of every Arm64 processor: its code needs no check.
#if defined(__aarch64__) && defined(__ARM_NEON) && \
    (!defined(IO_KERNEL_ONLY) || defined(IO_KERNEL_ONLY_NEON))
#define IO_HAS_NEON 1
#endif

// The x86 instruction sets, each as its features: IO_FEATURES_<ISA>(f) names each feature
// by f("feature"), in the spelling of both the target attribute and __builtin_cpu_supports;
// IO_STATE_<ISA> is the register state the operating system must save (XCR0: bits 1 and 2
// for the 128- and 256-bit registers, 5 to 7 for the mask registers and the upper halves of
// the 512-bit ones).
#define IO_FEATURES_SSE42(f) f("sse4.2") f("popcnt")
#define IO_STATE_SSE42 0x00
#define IO_FEATURES_AVX2(f) f("avx2") f("bmi") f("bmi2") f("popcnt")
#define IO_STATE_AVX2 0x06
#define IO_FEATURES_AVX512(f) IO_FEATURES_AVX2(f) f("avx512f") f("avx512bw") f("avx512vl")
#define IO_STATE_AVX512 0xe6

// A client's list of no further features.
#define IO_NO_FEATURES(f)

#define IO_FEATURE_NAME(feature) "," feature
#define IO_FEATURE_RUNS(feature) &&__builtin_cpu_supports(feature)

// The attribute that compiles a function for instruction set ISA, with the further features
// of the list EXTRA, whatever the build's baseline (sse2, which every x86-64 processor has,
// heads the list): it may run only where IO_RUNS_WITH(ISA, EXTRA) holds.
#define IO_TARGET_WITH(ISA, EXTRA) \
  __attribute__((target("sse2" IO_FEATURES_##ISA(IO_FEATURE_NAME) EXTRA(IO_FEATURE_NAME))))
#define IO_TARGET(ISA) IO_TARGET_WITH(ISA, IO_NO_FEATURES)

// Whether this processor, with its operating system, runs instruction set ISA with the
// further features of EXTRA.
#define IO_RUNS_WITH(ISA, EXTRA)                                                 \
  (::io::dispatch::stateSaved(IO_STATE_##ISA) IO_FEATURES_##ISA(IO_FEATURE_RUNS) \
       EXTRA(IO_FEATURE_RUNS))
#define IO_RUNS(ISA) IO_RUNS_WITH(ISA, IO_NO_FEATURES)

namespace io::dispatch {

// The instruction sets a form is written for, each named as IO_KERNEL names it.
enum class Isa { avx512, avx2, sse42, neon, portable };

constexpr const char* nameOf(Isa isa) {
  switch (isa) {
    case Isa::avx512:
      return "avx512";
    case Isa::avx2:
      return "avx2";
    case Isa::sse42:
      return "sse42";
    case Isa::neon:
      return "neon";
    case Isa::portable:
      return "portable";
  }
  return "";
}

// Whether a processor with instruction set `has` runs code written for `isa`: the x86 ones
// nest, and portable code runs everywhere.
constexpr bool within(Isa isa, Isa has) {
  if (isa == Isa::portable || isa == has) return true;
  switch (has) {
    case Isa::avx512:
      return isa == Isa::avx2 || isa == Isa::sse42;
    case Isa::avx2:
      return isa == Isa::sse42;
    default:
      return false;
  }
}

// Whether the operating system saves the register state `bits` of XCR0 (no bits: always).
bool stateSaved(uint64_t bits);

inline bool everywhere() { return true; }

// One form of a step: its instruction set, whether this processor runs it, and its code.
template <typename Fn>
struct Form {
  Isa isa;
  const char* name;  // nameOf(isa)
  bool (*runs)();
  Fn fn;
};

template <typename Fn>
constexpr Form<Fn> form(Isa isa, bool (*runs)(), Fn fn) {
  return {isa, nameOf(isa), runs, fn};
}

// The portable form, which runs everywhere.
template <typename Fn>
constexpr Form<Fn> portable(Fn fn) {
  return form(Isa::portable, everywhere, fn);
}

// The first of `forms` that runs here, or nullptr where none does.
template <typename Fn>
const Form<Fn>* first(std::span<const Form<Fn>> forms) {
  for (const Form<Fn>& f : forms) {
    if (f.runs()) return &f;
  }
  return nullptr;
}

// The first form of the table kTable (an array of Form, with static storage) that runs here,
// or nullptr; decided once, at the first call.
template <const auto& kTable>
const auto* chosen() {
  using Entry = std::remove_cvref_t<decltype(kTable[0])>;
  static const Entry* const form = first(std::span<const Entry>(kTable));
  return form;
}

}  // namespace io::dispatch
