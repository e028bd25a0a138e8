// The NEON kernel of Arm64: the window algorithm (io/bulk_vector.h) over 16-byte registers,
// a window as four quarters and four numbers converted at once. NEON is part of every Arm64
// processor, so it needs no check.
#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_NEON
#include <arm_acle.h>
#include <arm_neon.h>

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace io::bulk {
namespace neon {

#define IO_VECTOR_TARGET
#define IO_SIMD_INLINE static inline __attribute__((always_inline))

struct Simd {
  // The '\n' of windows, as two 64-bit sums.
  using Tally = uint64x2_t;
  struct Classes {
    uint64_t digits;
    bool clean;           // every byte a digit or whitespace
    uint16x8_t lineEnds;  // as eight sums, added pairwise to a Tally's
  };

  IO_SIMD_INLINE uint8x16_t load(const char* p) {
    return vld1q_u8(reinterpret_cast<const uint8_t*>(p));
  }

  // The byte masks (each byte all ones or zero) of four registers as one 64-bit mask, the
  // first lowest: each byte's own bit kept, then pairwise sums of neighbours three times put
  // each eight bytes' bits in one byte.
  IO_SIMD_INLINE uint64_t bits(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
    const uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
    const uint8x16_t abcd = vpaddq_u8(ab, cd);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(abcd, abcd)), 0);
  }

  // Each byte's class, all ones where it holds: a digit less '0' is below 10; whitespace as
  // kSpaceByLowBits tells, from the low four bits.
  IO_SIMD_INLINE uint8x16_t digitBytes(uint8x16_t bytes) {
    return vcltq_u8(vsubq_u8(bytes, vdupq_n_u8('0')), vdupq_n_u8(10));
  }
  IO_SIMD_INLINE uint8x16_t spaceBytes(uint8x16_t bytes) {
    const uint8x16_t spaces = vld1q_u8(kSpaceByLowBits.data());
    return vceqq_u8(vqtbl1q_u8(spaces, vandq_u8(bytes, vdupq_n_u8(0x0f))), bytes);
  }

  IO_SIMD_INLINE Classes classify(const char* p) {
    const uint8x16_t nl = vdupq_n_u8('\n');
    uint8x16_t digit[4];
    uint8x16_t clean = vdupq_n_u8(0xff);
    uint8x16_t lines = vdupq_n_u8(0);  // the count of each place
    for (int k = 0; k < 4; ++k) {
      const uint8x16_t bytes = load(p + 16 * k);
      lines = vsubq_u8(lines, vceqq_u8(bytes, nl));
      digit[k] = digitBytes(bytes);
      clean = vandq_u8(clean, vorrq_u8(digit[k], spaceBytes(bytes)));
    }
    return {bits(digit[0], digit[1], digit[2], digit[3]), vminvq_u8(clean) == 0xff,
            vpaddlq_u8(lines)};
  }

  IO_SIMD_INLINE uint64_t equal(const char* p, char b) {
    const uint8x16_t v = vdupq_n_u8(static_cast<uint8_t>(b));
    return bits(vceqq_u8(load(p), v), vceqq_u8(load(p + 16), v), vceqq_u8(load(p + 32), v),
                vceqq_u8(load(p + 48), v));
  }
  IO_SIMD_INLINE uint64_t digitsOrSpaces(const char* p) {
    uint8x16_t known[4];
    for (int k = 0; k < 4; ++k) {
      const uint8x16_t bytes = load(p + 16 * k);
      known[k] = vorrq_u8(digitBytes(bytes), spaceBytes(bytes));
    }
    return bits(known[0], known[1], known[2], known[3]);
  }

  IO_SIMD_INLINE Tally noLineEnds() { return vdupq_n_u64(0); }
  IO_SIMD_INLINE Tally add(Tally t, uint16x8_t lines) { return vpadalq_u32(t, vpaddlq_u16(lines)); }
  IO_SIMD_INLINE int64_t total(Tally t) { return static_cast<int64_t>(vaddvq_u64(t)); }

  using Slot = uint8x16_t;
  IO_SIMD_INLINE Slot merge(Slot a, Slot b) { return vorrq_u8(a, b); }
  IO_SIMD_INLINE bool tooLong(Slot a) { return (vgetq_lane_u8(a, 0) & 16) != 0; }
  // The mask bit-reversed once, so that each place is one count of leading zeros (64 once
  // none is left), and its bit is cleared by a shift of the top bit. The count is written
  // out, as g++ widens the built-in's int with a sign extension.
  IO_SIMD_INLINE uint64_t walk(uint64_t ends) { return __rbitll(ends); }
  IO_SIMD_INLINE uint64_t nextEnd(uint64_t& walk) {
    uint64_t e;
    asm("clz %0, %1" : "=r"(e) : "r"(walk));
    walk &= ~((uint64_t{1} << 63) >> (e & 63));
    return e;
  }

  // The window's start less 16 is shared by its slots, so that each load takes one base and
  // one index; hidden from g++, which would otherwise add the end first.
  IO_SIMD_INLINE Slot fill(const char* window, int64_t end, const unsigned char* keep,
                           unsigned char* slot) {
    const char* back = window - 16;
    asm("" : "+r"(back));
    const uint8x16_t kept = vandq_u8(load(back + end), vld1q_u8(keep));
    vst1q_u8(slot, kept);
    return kept;
  }

  static constexpr unsigned kGroup = 4;
  static constexpr bool kPartial = false;
  struct Bounds {
    uint32x4_t lo;
    uint32x4_t span;  // hi - lo
  };
  using Peak = uint32x4_t;  // the largest value - lo met in each element

  IO_SIMD_INLINE Bounds bounds(uint32_t lo, uint32_t hi) {
    return {vdupq_n_u32(lo), vdupq_n_u32(hi - lo)};
  }
  IO_SIMD_INLINE Peak noPeak() { return vdupq_n_u32(0); }
  IO_SIMD_INLINE bool outside(const Bounds& b, Peak peak) {
    return vmaxvq_u32(peak) > vgetq_lane_u32(b.span, 0);
  }

  // The digits of two slots (numbers 0 and 1) as fours: 16-bit words, slot 0's four then
  // slot 1's. Each slot holds a number's last sixteen bytes in order, a digit as 16 + its
  // value, whitespace (less than 16) before them; less 16, saturated, every byte is a digit's
  // value or 0. Each step weighs neighbours (10 and 1, 100 and 1) and adds them in pairs, the
  // two slots' side by side: pairs (at most 99, in bytes), fours (9999, in 16 bits).
  IO_SIMD_INLINE uint16x8_t twoFours(const unsigned char* slots) {
    const uint8x16_t tens = {10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
    const uint8x16_t hundreds = {100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1};
    const uint8x16_t sixteen = vdupq_n_u8(16);
    const uint8x16_t first = vqsubq_u8(vld1q_u8(slots), sixteen);
    const uint8x16_t second = vqsubq_u8(vld1q_u8(slots + 16), sixteen);
    const uint8x16_t pairs = vpaddq_u8(vmulq_u8(first, tens), vmulq_u8(second, tens));
    return vpaddq_u16(vmull_u8(vget_low_u8(pairs), vget_low_u8(hundreds)),
                      vmull_high_u8(pairs, hundreds));
  }

  // Four numbers from their slots, their values in order in 32 bits. A number has at most
  // fifteen digits (tooLong), so its first byte holds none: of its fours f0..f3, f0 is at most
  // 999, and its value is h * 10^8 + f2 * 10^4 + f3 with h = f0 * 10^4 + f1, its high eight.
  // Unzipped, each number's 32-bit words are f0 | f2 << 16 and f1 | f3 << 16. Taken as at
  // most 41, h times 10^8 plus the rest stays below 2^32, and a value whose h is 22 or more is
  // still above 2^31 and so out of range: value - lo, wrapping, then lies in 0..hi - lo
  // exactly for the values in range.
  IO_SIMD_INLINE void convert(const unsigned char* slots, const Bounds& b, Peak& peak,
                              int32_t* out) {
    for (int k = 0; k < 4; ++k) assert(!tooLong(vld1q_u8(slots + 16 * k)));
    const uint16x8_t front = twoFours(slots);
    const uint16x8_t rear = twoFours(slots + 32);
    const uint32x4_t even = vreinterpretq_u32_u16(vuzp1q_u16(front, rear));
    const uint32x4_t odd = vreinterpretq_u32_u16(vuzp2q_u16(front, rear));
    const uint32x4_t ones = vdupq_n_u32(0xffff);
    const uint32x4_t high =
        vminq_u32(vmlaq_u32(vandq_u32(odd, ones), vandq_u32(even, ones), vdupq_n_u32(10000)),
                  vdupq_n_u32(41));
    const uint32x4_t low =
        vmlaq_u32(vshrq_n_u32(odd, 16), vshrq_n_u32(even, 16), vdupq_n_u32(10000));
    const uint32x4_t value = vmlaq_u32(low, high, vdupq_n_u32(100000000));
    peak = vmaxq_u32(peak, vsubq_u32(value, b.lo));
    vst1q_s32(out, vreinterpretq_s32_u32(value));
  }
};

#include "io/bulk_vector.h"

#undef IO_SIMD_INLINE
#undef IO_VECTOR_TARGET

}  // namespace neon

size_t readNeon(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return leadIn<neon::readWindows>(c, out, max, lo, hi, neon::kLead);
}

}  // namespace io::bulk
#endif
