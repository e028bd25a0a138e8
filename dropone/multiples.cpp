#include "dropone/multiples.h"

#include "io/avx512.h"

namespace dropone {

namespace {

bool allMultiplesPortable(const int32_t* x, uint64_t c) {
  bool all = true;
  for (int32_t k = 0; k < kStrip; ++k) all &= static_cast<uint32_t>(x[k]) * c <= c - 1;
  return all;
}

}  // namespace

#ifdef IO_HAS_AVX512
namespace avx512 {

using io::avx512::kAll8;

// x * c in 64 bits from two 32-bit multiplies, x*lo(c) + (x*hi(c) << 32), for the 32-bit x
// in the low half of each 64-bit element: exact modulo 2^64, as the test needs.
IO_TARGET(AVX512) inline __m512i times(__m512i x, __m512i cLow, __m512i cHigh) {
  return _mm512_add_epi64(
      _mm512_maskz_mul_epu32(kAll8, x, cLow),
      _mm512_maskz_slli_epi64(kAll8, _mm512_maskz_mul_epu32(kAll8, x, cHigh), 32));
}

// The sixteen as the even and the odd 32-bit elements of one register.
IO_TARGET(AVX512) bool allMultiples(const int32_t* x, uint64_t c) {
  const __m512i cLow = _mm512_set1_epi64(static_cast<int64_t>(c & 0xffffffff));
  const __m512i cHigh = _mm512_set1_epi64(static_cast<int64_t>(c >> 32));
  const __m512i atMost = _mm512_set1_epi64(static_cast<int64_t>(c - 1));
  const __m512i v = _mm512_loadu_si512(x);
  const __mmask8 even = _mm512_cmple_epu64_mask(times(v, cLow, cHigh), atMost);
  const __mmask8 odd =
      _mm512_cmple_epu64_mask(times(_mm512_maskz_srli_epi64(kAll8, v, 32), cLow, cHigh), atMost);
  return (even & odd) == 0xff;
}

}  // namespace avx512
#endif

namespace {

#ifdef IO_HAS_AVX512
bool avx512Runs() { return IO_RUNS(AVX512); }
#endif

constexpr MultiplesForm kForms[] = {
#ifdef IO_HAS_AVX512
    io::dispatch::form<AllMultiples>(io::dispatch::Isa::avx512, avx512Runs, avx512::allMultiples),
#endif
    io::dispatch::portable<AllMultiples>(allMultiplesPortable),
};

}  // namespace

std::span<const MultiplesForm> multiplesForms() { return kForms; }

// The portable form runs everywhere, so there is always one.
const MultiplesForm& multiplesForm() { return *io::dispatch::chosen<kForms>(); }

bool allMultiples(const int32_t* x, uint64_t c) {
  static const AllMultiples test = multiplesForm().fn;
  return test(x, c);
}

}  // namespace dropone
