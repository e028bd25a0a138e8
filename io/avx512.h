// What every AVX-512 client shares: the intrinsics, and masks of every element for the
// masked forms of those intrinsics whose unmasked forms g++ 12's headers build on an
// uninitialized register (which its -Wuninitialized reports). Code that uses them runs only
// where io/dispatch.h says the processor has AVX-512.
#pragma once

#include "io/dispatch.h"

#ifdef IO_HAS_AVX512
#ifdef IO_EMULATE_AVX512  // only the tests' second build of the code, on any x86-64 processor
#include "tests/emulated_avx512.h"
#else
#include <immintrin.h>
#endif

namespace io::avx512 {

inline constexpr __mmask8 kAll8 = 0xff;
inline constexpr __mmask16 kAll16 = 0xffff;
inline constexpr __mmask64 kAll64 = ~__mmask64{0};

}  // namespace io::avx512
#endif
