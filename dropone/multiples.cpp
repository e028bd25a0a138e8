#include "dropone/multiples.h"

#include <iterator>

#include "io/kernel.h"

#ifdef IO_HAS_X86_TARGETS
#include <immintrin.h>
#endif

namespace dropone {

namespace {

bool allMultiplesPlain(const int32_t* x, uint64_t c) {
  bool all = true;
  for (int32_t k = 0; k < kBlock; ++k) all &= static_cast<uint32_t>(x[k]) * c <= c - 1;
  return all;
}

}  // namespace

#ifdef IO_HAS_X86_TARGETS
namespace avx512 {

// All eight elements, for the masked forms of intrinsics whose unmasked forms g++ 12's
// headers build on an uninitialized register (which its -Wuninitialized reports).
constexpr __mmask8 kAll = 0xff;

// x * c in 64 bits from two 32-bit multiplies, x*lo(c) + (x*hi(c) << 32), for the 32-bit x
// in the low half of each 64-bit element: exact modulo 2^64, as the test needs.
IO_TARGET(AVX512) inline __m512i times(__m512i x, __m512i cLow, __m512i cHigh) {
  return _mm512_add_epi64(
      _mm512_maskz_mul_epu32(kAll, x, cLow),
      _mm512_maskz_slli_epi64(kAll, _mm512_maskz_mul_epu32(kAll, x, cHigh), 32));
}

// The sixteen as the even and the odd 32-bit elements of one register.
IO_TARGET(AVX512) bool allMultiples(const int32_t* x, uint64_t c) {
  const __m512i cLow = _mm512_set1_epi64(static_cast<int64_t>(c & 0xffffffff));
  const __m512i cHigh = _mm512_set1_epi64(static_cast<int64_t>(c >> 32));
  const __m512i most = _mm512_set1_epi64(static_cast<int64_t>(c - 1));
  const __m512i v = _mm512_loadu_si512(x);
  const __mmask8 even = _mm512_cmple_epu64_mask(times(v, cLow, cHigh), most);
  const __mmask8 odd =
      _mm512_cmple_epu64_mask(times(_mm512_maskz_srli_epi64(kAll, v, 32), cLow, cHigh), most);
  return (even & odd) == 0xff;
}

}  // namespace avx512
#endif

namespace {

#ifdef IO_HAS_X86_TARGETS
bool avx512Runs() { return io::kernel::runs(io::kernel::Isa::avx512); }
#endif
bool everywhere() { return true; }

constexpr MultiplesForm kForms[] = {
#ifdef IO_HAS_X86_TARGETS
    {"avx512", avx512Runs, avx512::allMultiples},
#endif
    {"plain", everywhere, allMultiplesPlain},
};

const MultiplesForm& chosen() {
  for (const MultiplesForm& f : kForms) {
    if (f.runs()) return f;
  }
  return kForms[std::size(kForms) - 1];
}

}  // namespace

std::span<const MultiplesForm> multiplesForms() { return kForms; }

bool allMultiples(const int32_t* x, uint64_t c) {
  static const auto test = chosen().test;
  return test(x, c);
}

}  // namespace dropone
