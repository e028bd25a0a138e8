// The AVX-512 intrinsics in portable code, for the tests: what io/avx512.h includes in place
// of <immintrin.h> under IO_EMULATE_AVX512, so that the AVX-512 code compiled over it runs on
// any x86-64 processor. SIMDe gives most intrinsics; those it lacks are written here, each
// lane by the instruction's definition, over plain arrays of the register's lanes. Masked
// loads and stores touch only the elements their mask selects, as the instructions do, so a
// fenced buffer still catches a read or write past its end. The target attributes go: the
// code compiled over this header is the baseline's. Slow, and meant for tests only.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

// SIMDe 0.7.4 names the masked form's four arguments in this one's alias.
#undef _mm512_madd_epi16
// NOLINTNEXTLINE(bugprone-reserved-identifier)
#define _mm512_madd_epi16(a, b) simde_mm512_madd_epi16(a, b)

#include "io/dispatch.h"

#undef IO_TARGET_WITH
#define IO_TARGET_WITH(ISA, EXTRA)

// The mask types, the very types of <immintrin.h> (SIMDe's have other names, and its 64-bit
// one another type), so that what io/avx512.h defines over them is the same in both builds.
using __mmask8 = unsigned char;        // NOLINT(bugprone-reserved-identifier)
using __mmask16 = unsigned short;      // NOLINT(bugprone-reserved-identifier)
using __mmask64 = unsigned long long;  // NOLINT(bugprone-reserved-identifier)

namespace io::emulated {

// A register as its lanes of type T, and back.
template <typename T, typename V>
std::array<T, sizeof(V) / sizeof(T)> lanes(V v) {
  return std::bit_cast<std::array<T, sizeof(V) / sizeof(T)>>(v);
}
template <typename V, typename T, size_t n>
V reg(const std::array<T, n>& a) {
  return std::bit_cast<V>(a);
}

inline bool bit(uint64_t mask, size_t i) { return (mask >> i & 1) != 0; }

// Each Lane of a shifted left (or right) by the low byte of imm, 0 from the lane's width on
// and where k is clear: the masked shifts by an immediate.
template <typename Lane, bool kLeft, typename V>
V maskzShifted(uint64_t k, V a, unsigned imm) {
  const unsigned count = imm & 0xff;
  auto x = lanes<Lane>(a);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = !bit(k, i) || count >= 8 * sizeof(Lane) ? 0 : kLeft ? x[i] << count : x[i] >> count;
  }
  return reg<V>(x);
}

}  // namespace io::emulated

// The intrinsics SIMDe lacks, in a namespace of their own (names that begin with an underscore
// are the implementation's at global scope), which the namespaces of the code built over this
// header take in below.
namespace io::emulated::intrinsics {

// BZHI: a with its bits from index (the low byte of i) on cleared.
inline unsigned _bzhi_u32(unsigned a, unsigned i) {
  const unsigned index = i & 0xff;
  return index >= 32 ? a : a & ((1u << index) - 1);
}
inline unsigned long long _bzhi_u64(unsigned long long a, unsigned i) {
  const unsigned index = i & 0xff;
  return index >= 64 ? a : a & ((1ull << index) - 1);
}

// PDEP: the low bits of a, one by one, at the set bits of mask, lowest first.
inline unsigned long long _pdep_u64(unsigned long long a, unsigned long long mask) {
  unsigned long long out = 0;
  for (unsigned k = 0; mask != 0; mask &= mask - 1, ++k) {
    if (emulated::bit(a, k)) out |= mask & (0 - mask);
  }
  return out;
}

inline unsigned long long _cvtmask64_u64(__mmask64 k) { return k; }
inline __mmask64 _cvtu64_mask64(unsigned long long a) { return a; }

// The 32-bit lanes of a that k selects, each stored at its place from mem.
inline void _mm256_mask_storeu_epi32(void* mem, __mmask8 k, __m256i a) {
  const auto v = emulated::lanes<uint32_t>(a);
  for (size_t i = 0; i < v.size(); ++i) {
    if (emulated::bit(k, i)) std::memcpy(static_cast<char*>(mem) + 4 * i, &v[i], 4);
  }
}

// The 32-bit elements at mem that k selects; the others 0, and not read.
inline __m512i _mm512_maskz_loadu_epi32(__mmask16 k, const void* mem) {
  std::array<uint32_t, 16> v{};
  for (size_t i = 0; i < v.size(); ++i) {
    if (emulated::bit(k, i)) std::memcpy(&v[i], static_cast<const char*>(mem) + 4 * i, 4);
  }
  return emulated::reg<__m512i>(v);
}

inline __mmask8 _mm512_cmpgt_epu64_mask(__m512i a, __m512i b) {
  const auto x = emulated::lanes<uint64_t>(a);
  const auto y = emulated::lanes<uint64_t>(b);
  unsigned k = 0;
  for (size_t i = 0; i < x.size(); ++i) k |= static_cast<unsigned>(x[i] > y[i]) << i;
  return static_cast<__mmask8>(k);
}

inline __mmask64 _mm512_mask_cmpgt_epu8_mask(__mmask64 k, __m512i a, __m512i b) {
  const auto x = emulated::lanes<uint8_t>(a);
  const auto y = emulated::lanes<uint8_t>(b);
  uint64_t out = 0;
  for (size_t i = 0; i < x.size(); ++i) out |= static_cast<uint64_t>(x[i] > y[i]) << i;
  return k & out;
}

// VPMADD52LUQ: a plus the low 52 bits of the product of b's and c's low 52 bits, per 64-bit
// lane (the product's low 52 bits are those of its 64-bit wrap, as 2^52 divides 2^64).
inline __m512i _mm512_madd52lo_epu64(__m512i a, __m512i b, __m512i c) {
  constexpr uint64_t kLow52 = (uint64_t{1} << 52) - 1;
  auto x = emulated::lanes<uint64_t>(a);
  const auto y = emulated::lanes<uint64_t>(b);
  const auto z = emulated::lanes<uint64_t>(c);
  for (size_t i = 0; i < x.size(); ++i) x[i] += ((y[i] & kLow52) * (z[i] & kLow52)) & kLow52;
  return emulated::reg<__m512i>(x);
}

// The bytes of a that k selects, packed to the low end in order; the rest 0.
inline __m512i _mm512_maskz_compress_epi8(__mmask64 k, __m512i a) {
  const auto x = emulated::lanes<uint8_t>(a);
  std::array<uint8_t, 64> out{};
  size_t n = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    if (emulated::bit(k, i)) out[n++] = x[i];
  }
  return emulated::reg<__m512i>(out);
}

// VPMOVQD: each 64-bit lane truncated to its low 32 bits, 0 where k is clear.
inline __m256i _mm512_maskz_cvtepi64_epi32(__mmask8 k, __m512i a) {
  const auto x = emulated::lanes<uint64_t>(a);
  std::array<uint32_t, 8> out{};
  for (size_t i = 0; i < x.size(); ++i) {
    if (emulated::bit(k, i)) out[i] = static_cast<uint32_t>(x[i]);
  }
  return emulated::reg<__m256i>(out);
}

// The masked shifts by an immediate, as emulated::maskzShifted says.
inline __m512i _mm512_maskz_srli_epi64(__mmask8 k, __m512i a, unsigned imm) {
  return emulated::maskzShifted<uint64_t, false>(k, a, imm);
}

// VZEROUPPER: nothing to clear, as no register of the build is wider than its baseline's.
inline void _mm256_zeroupper() {}

// The masked shifts by an immediate, as emulated::maskzShifted says.
inline __m512i _mm512_maskz_slli_epi64(__mmask8 k, __m512i a, unsigned imm) {
  return emulated::maskzShifted<uint64_t, true>(k, a, imm);
}

inline __m512i _mm512_maskz_slli_epi32(__mmask16 k, __m512i a, unsigned imm) {
  return emulated::maskzShifted<uint32_t, true>(k, a, imm);
}
inline __m512i _mm512_maskz_srli_epi32(__mmask16 k, __m512i a, unsigned imm) {
  return emulated::maskzShifted<uint32_t, false>(k, a, imm);
}

// VPSRLVD: each 32-bit lane of a shifted right by the whole 32-bit lane of count (0 from 32
// on), 0 where k is clear.
inline __m512i _mm512_maskz_srlv_epi32(__mmask16 k, __m512i a, __m512i count) {
  auto x = emulated::lanes<uint32_t>(a);
  const auto c = emulated::lanes<uint32_t>(count);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = !emulated::bit(k, i) || c[i] > 31 ? 0 : x[i] >> c[i];
  }
  return emulated::reg<__m512i>(x);
}

// VPGATHERDD: in each lane that k selects the 32 bits at base + index * scale, the index the
// lane of vindex as a signed 32-bit number and scale 1, 2, 4 or 8; the others src's, and
// not read.
inline __m512i _mm512_mask_i32gather_epi32(__m512i src, __mmask16 k, __m512i vindex,
                                           const void* base, int scale) {
  assert(scale == 1 || scale == 2 || scale == 4 || scale == 8);
  auto x = emulated::lanes<uint32_t>(src);
  const auto index = emulated::lanes<int32_t>(vindex);
  for (size_t i = 0; i < x.size(); ++i) {
    if (emulated::bit(k, i)) {
      const ptrdiff_t offset = ptrdiff_t{index[i]} * scale;
      std::memcpy(&x[i], static_cast<const char*>(base) + offset, 4);
    }
  }
  return emulated::reg<__m512i>(x);
}

// VALIGND: the 32 lanes of a above b, shifted down by the low 4 bits of imm lanes; the low 16
// of them, 0 where k is clear.
inline __m512i _mm512_maskz_alignr_epi32(__mmask16 k, __m512i a, __m512i b, int imm) {
  const auto high = emulated::lanes<uint32_t>(a);
  const auto low = emulated::lanes<uint32_t>(b);
  const auto shift = static_cast<size_t>(imm & 15);
  std::array<uint32_t, 16> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t from = i + shift;
    if (emulated::bit(k, i)) out[i] = from < low.size() ? low[from] : high[from - low.size()];
  }
  return emulated::reg<__m512i>(out);
}

// VPMOVSXDQ: each 32-bit lane of a widened to 64 bits with its sign, 0 where k is clear.
inline __m512i _mm512_maskz_cvtepi32_epi64(__mmask8 k, __m256i a) {
  const auto x = emulated::lanes<int32_t>(a);
  std::array<int64_t, 8> out{};
  for (size_t i = 0; i < x.size(); ++i) {
    if (emulated::bit(k, i)) out[i] = x[i];
  }
  return emulated::reg<__m512i>(out);
}

}  // namespace io::emulated::intrinsics

// Every namespace whose AVX-512 code is built over this header: the reading kernel's, the
// counter's and the strip test's.
namespace io {
using namespace emulated::intrinsics;
}  // namespace io
namespace isosceles::avx512 {
using namespace io::emulated::intrinsics;
}  // namespace isosceles::avx512
namespace dropone::avx512 {
using namespace io::emulated::intrinsics;
}  // namespace dropone::avx512
