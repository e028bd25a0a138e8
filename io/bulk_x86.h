// The conversion of the x86 vector kernels (io/bulk_avx2.cpp, io/bulk_sse42.cpp), written once
// over the register width: a group of slots to their values and the largest value - lo met,
// in ten multiply-adds and a multiply over four registers of slots, no branch. Included
// inside the kernel's namespace, with IO_VECTOR_TARGET, after `Reg`, the register width's
// instructions, each one instruction (no include guard):
//
//   Reg::V                 an integer register of one or two slots (__m128i, __m256i)
//   Reg::load(p)           the register at p, 16-byte aligned for __m128i, 32 for __m256i
//   Reg::set8(b), set16(w), set32(d)
//                          every byte, 16-bit word or 32-bit word b, w or d
//   Reg::subsU8, maddubs, madd, packus32 (a, b)
//                          as _mm_subs_epu8, _mm_maddubs_epi16, _mm_madd_epi16 and
//                          _mm_packus_epi32, in each 128 bits
//   Reg::add32, sub32, mullo32, minU32, maxU32 (a, b)
//                          on each 32-bit word
//   Reg::evens(a, b), odds(a, b)
//                          in each 128 bits: words 0 and 2 of a, then of b (as _mm_shuffle_ps
//                          with 0x88), and words 1 and 3 (0xdd)
//   Reg::allEqual32(a, b)  whether every 32-bit word of a equals b's
//   Reg::store(out, v)     the values of convert's numbers, in the order that evens and odds
//                          leave them (0..3 in 128 bits; 0, 2, 4, 6, 1, 3, 5, 7 in 256),
//                          stored to out[0..kGroup) in order
//
// Defines what io/bulk_vector.h asks of Simd for the conversion, as the struct Conversion.

#define IO_X86_INLINE IO_VECTOR_TARGET static inline __attribute__((always_inline))

namespace {

struct Conversion {
  using V = Reg::V;
  static constexpr unsigned kGroup = sizeof(V) / 4;  // four registers of slots
  static constexpr bool kPartial = false;

  struct Bounds {
    V lo;
    V span;  // hi - lo
  };
  using Peak = V;  // the largest value - lo met in each element

  IO_X86_INLINE Bounds bounds(uint32_t lo, uint32_t hi) {
    return {Reg::set32(static_cast<int>(lo)), Reg::set32(static_cast<int>(hi - lo))};
  }
  IO_X86_INLINE Peak noPeak() { return Reg::set32(0); }
  IO_X86_INLINE bool outside(const Bounds& b, Peak peak) {
    return !Reg::allEqual32(Reg::maxU32(peak, b.span), b.span);
  }

  // The digits of the slots of two registers at `slots` as eights: in each 128 bits, 32-bit
  // words high, low of the first register's slot there, then high, low of the second's (in
  // 128 bits, numbers 0 and 1; in 256, 0 and 2, then 1 and 3). Each slot holds a number's last
  // sixteen bytes in order, a digit as 16 + its value, whitespace (less than 16) before them;
  // less 16, saturated, every byte is a digit's value or 0. The byte and word multiply-adds
  // then give pairs (at most 99) and fours (9999) in place; packed into words, the two
  // registers' fours give eights (99999999) in one more.
  IO_X86_INLINE V eights(const unsigned char* slots) {
    const V sixteen = Reg::set8(16);
    const V tens = Reg::set16(0x010a);          // bytes 10, 1
    const V hundreds = Reg::set32(0x00010064);  // words 100, 1
    const V tenThousands = Reg::set32(0x00012710);
    const V front = Reg::load(slots);
    const V rear = Reg::load(slots + sizeof(V));
    const V fourFront = Reg::madd(Reg::maddubs(Reg::subsU8(front, sixteen), tens), hundreds);
    const V fourRear = Reg::madd(Reg::maddubs(Reg::subsU8(rear, sixteen), tens), hundreds);
    return Reg::madd(Reg::packus32(fourFront, fourRear), tenThousands);
  }

  // kGroup numbers from their slots, their values in order in 32 bits. The high eight is at
  // most 10^7 - 1 (a number has at most fifteen digits, and a slot's first byte none: a '+'
  // or whitespace before them counts as 0); taken as at most 41, high times 10^8 plus low
  // stays below 2^32, exact in 32 bits, and a value whose high eight is 22 or more is still
  // above 2^31 and so out of range: value - lo, wrapping, then lies in 0..hi - lo exactly for
  // the values in range.
  IO_X86_INLINE void convert(const unsigned char* slots, const Bounds& b, Peak& peak,
                             int32_t* out) {
    const V front = eights(slots);
    const V rear = eights(slots + 2 * sizeof(V));
    const V high = Reg::minU32(Reg::evens(front, rear), Reg::set32(41));
    const V low = Reg::odds(front, rear);
    const V value = Reg::add32(Reg::mullo32(high, Reg::set32(100000000)), low);
    peak = Reg::maxU32(peak, Reg::sub32(value, b.lo));
    Reg::store(out, value);
  }
};

}  // namespace

#undef IO_X86_INLINE
