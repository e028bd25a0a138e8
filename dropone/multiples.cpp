/*
 * Sends each strip test through one function pointer, taken from a table of forms that is built at
 * compile time in order of preference.
 */
#include "dropone/multiples.h"

#include "io/dispatch.h"

namespace dropone {

namespace {

bool allMultiplesPortable(const int32_t* x, uint64_t c) {
  bool all = true;
  // For g = 3, 3c is 2^64 + 2, so x = 6 wraps to 4 and passes, while x = 7 gives c + 4, above c -
  // 1.
  for (int32_t k = 0; k < kStrip; ++k) all &= static_cast<uint32_t>(x[k]) * c <= c - 1;
  return all;
}

}  // namespace

#ifdef IO_HAS_AVX512
// The AVX-512 form (dropone/multiples_avx512.cpp).
namespace avx512 {
// Declared outside the unnamed namespace, since its definition is in another source file.
bool allMultiplesAvx512(const int32_t* x, uint64_t c);
}  // namespace avx512
#endif

namespace {

#ifdef IO_HAS_AVX512
bool avx512Runs() { return IO_RUNS(AVX512); }
#endif

constexpr MultiplesForm kForms[] = {
#ifdef IO_HAS_AVX512
    io::dispatch::form<AllMultiples>(io::dispatch::Isa::avx512, avx512Runs,
                                     avx512::allMultiplesAvx512),
#endif
    io::dispatch::portable<AllMultiples>(allMultiplesPortable),
};

}  // namespace

std::span<const MultiplesForm> multiplesForms() { return kForms; }

// The portable form runs everywhere, so there is always one.
const MultiplesForm& multiplesForm() { return *io::dispatch::chosen<kForms>(); }

bool allMultiples(const int32_t* x, uint64_t c) {
  // Initialised on the first call, so later calls skip the choice.
  static const AllMultiples test = multiplesForm().fn;
  return test(x, c);
}

}  // namespace dropone
