// The AVX-512 form of the strip test (dropone/multiples.h): the sixteen numbers multiplied in
// 64-bit lanes, eight at a time. It runs only where io/dispatch.h says the processor has
// AVX-512; the tests build this file again over emulated intrinsics (IO_EMULATE_AVX512),
// which run on any x86-64 processor.
#ifdef IO_EMULATE_AVX512  // the tests' build over emulated intrinsics, linked beside this one
#define allMultiplesAvx512 allMultiplesAvx512Emulated
#endif
#include "io/avx512.h"

#ifdef IO_HAS_AVX512
#include <cstdint>

namespace dropone::avx512 {

// Of internal linkage, so that the tests' emulated build of this file links beside this one.
namespace {

using io::avx512::kAll8;

// x * c in 64 bits from two 32-bit multiplies, x*lo(c) + (x*hi(c) << 32), for the 32-bit x
// in the low half of each 64-bit element: exact modulo 2^64, as the test needs.
IO_TARGET(AVX512) inline __m512i times(__m512i x, __m512i cLow, __m512i cHigh) {
  return _mm512_add_epi64(
      _mm512_maskz_mul_epu32(kAll8, x, cLow),
      _mm512_maskz_slli_epi64(kAll8, _mm512_maskz_mul_epu32(kAll8, x, cHigh), 32));
}

}  // namespace

// The sixteen as the even and the odd 32-bit elements of one register.
IO_TARGET(AVX512) bool allMultiplesAvx512(const int32_t* x, uint64_t c) {
  const __m512i cLow = _mm512_set1_epi64(static_cast<int64_t>(c & 0xffffffff));
  const __m512i cHigh = _mm512_set1_epi64(static_cast<int64_t>(c >> 32));
  const __m512i atMost = _mm512_set1_epi64(static_cast<int64_t>(c - 1));
  const __m512i v = _mm512_loadu_si512(x);
  const __mmask8 even = _mm512_cmple_epu64_mask(times(v, cLow, cHigh), atMost);
  const __mmask8 odd =
      _mm512_cmple_epu64_mask(times(_mm512_maskz_srli_epi64(kAll8, v, 32), cLow, cHigh), atMost);
  return (even & odd) == 0xff;
}

}  // namespace dropone::avx512
#endif
