// The counter's second pass as prefix sums, written once for every vector unit: a vector of
// records at a time, O(1) a flip with no branch on its bits. Included inside one namespace
// per instruction set (isosceles/counter.cpp, isosceles/counter_avx512.cpp), after what
// isosceles/counter_passes.h shares, its thin vector type `Simd` and ISOSCELES_SIMD_TARGET,
// the attribute that compiles for it (no include guard). A lane is one 32-bit element of a
// vector:
//
//   Simd::kWidth           the records a vector holds
//   Simd::Int, Simd::Mask, Simd::Wide
//                          kWidth 32-bit lanes; a choice of lanes; a running 64-bit value
//   Simd::load(p), set1(x), add(a, b), sub(a, b), both(a, b) (and), shifted<s>(a) (down)
//   Simd::bit<b>(r)        the lanes whose bit b is set
//   Simd::sign(m)          -1 in the lanes of m, 1 in the others
//   Simd::negated(m, x)    -x in the lanes of m, x in the others
//   Simd::only(m, x)       x in the lanes of m, 0 in the others
//   Simd::pick(m, x, y)    y in the lanes of m, x in the others
//   Simd::prefixSums(x)    each lane's sum with the lanes before it
//   Simd::last(x)          the last lane in every lane; first(x), the first lane's value
//   Simd::store(out, x)    the lanes into out[0..kWidth)
//   Simd::wide(v), Simd::value(w)
//                          a Wide of v, and the value of w
//   Simd::answer(out, w, e) out[j] = w + e[j] for every lane j, then w = the last of them
//   Simd::leave()          before scalar code runs on (clears the upper halves of registers)
//
// Requires count <= kSegment, which bounds eq's moves in a lane (below).
//
// With d = 1 - 2b for each flip, the sums before a flip are those before the vector plus the
// exclusive prefix sums of d (and of d at odd i, for sum1; sum0 moves by the rest). The
// change e of the answer, countChange - 2d(others - 1) with the eq term for n a multiple of
// 3, then comes from those sums lane by lane, and the answers are the base curAns - 2 eq
// before the vector plus the inclusive prefix sums of e. eq moves by d(others - 1) in each
// lane apart, added up at the end. What is left of a segment past its last whole vector goes
// to the portable loop.
//
// Bounds, for n <= kCapacity = 2^20, so that every lane stays in 32 bits: sum, sum0, sum1 <= n
// and K < 3n/2, so 2(sum + side - opp - others) - K and 3sum - K - 2(others - 1) lie within
// +-2^23, and so does e; the prefix sums of e over 16 lanes within +-2^27, those of d within
// +-16; eq's moves, over a segment at most, within +-kSegment in a lane. Only the answers are
// formed in 64 bits.
//
// For even n, e = d(2(sum + side - opp - others) - K) + 2 (others taken as 1 where n is not
// a multiple of 3, which leaves countChange); for odd n, e = d(3sum - K - 2(others - 1)) + 3b
// (without the others term where n is not a multiple of 3).

#ifndef ISOSCELES_SIMD_TARGET
#error "define ISOSCELES_SIMD_TARGET (and Simd) before including isosceles/settle_simd.h"
#endif

// The sum of x's lanes.
ISOSCELES_SIMD_TARGET inline int32_t laneSum(Simd::Int x) {
  int32_t lanes[Simd::kWidth];
  Simd::store(lanes, x);
  int32_t sum = 0;
  for (const int32_t v : lanes) sum += v;
  return sum;
}

template <bool kEven, bool kByThree>
ISOSCELES_SIMD_TARGET void settle(const uint32_t* records, size_t count, int64_t* answers,
                                  Sums& t) {
  assert(count <= kSegment);
  using L = Simd;
  using Int = typename L::Int;
  const Int one = L::set1(1);
  // The constant of e: K, or K - 2 for odd n with the others term.
  const Int term = L::set1(kEven || !kByThree ? derived::K : derived::K - 2);
  // The sums before the vector, in every lane.
  Int sumIn = L::set1(t.sum);
  Int sum1In = L::set1(t.sum1);
  Int sum0In = L::set1(t.sum0);
  typename L::Wide base = L::wide(t.curAns - int64_t{2 * t.eq});
  Int eqMoves = L::set1(0);
  size_t k = 0;
  for (; k + L::kWidth <= count; k += L::kWidth) {
    const Int r = L::load(records + k);
    const typename L::Mask white = L::template bit<0>(r);
    const typename L::Mask odd = L::template bit<2>(r);
    const Int d = L::sign(white);
    const Int oddD = L::only(odd, d);
    const Int through = L::prefixSums(d);
    const Int oddThrough = L::prefixSums(oddD);
    const Int moved = L::sub(through, d);
    const Int oddMoved = L::sub(oddThrough, oddD);
    const Int sum = L::add(sumIn, moved);
    const Int others = L::template shifted<3>(r);
    Int e;
    if constexpr (kEven) {
      const Int sum0 = L::sub(L::add(sum0In, moved), oddMoved);
      const Int side = L::pick(odd, sum0, L::add(sum1In, oddMoved));
      const Int opp = L::both(L::template shifted<1>(r), one);
      const Int less = L::add(opp, kByThree ? others : one);
      const Int y = L::sub(L::add(sum, side), less);
      const Int x = L::sub(L::add(y, y), term);
      e = L::add(L::negated(white, x), L::set1(2));
    } else {
      Int x = L::sub(L::add(sum, L::add(sum, sum)), term);
      if constexpr (kByThree) x = L::sub(x, L::add(others, others));
      e = L::add(L::negated(white, x), L::only(white, L::set1(3)));
    }
    if constexpr (kByThree) eqMoves = L::add(eqMoves, L::negated(white, L::sub(others, one)));
    L::answer(answers + k, base, L::prefixSums(e));
    const Int total = L::last(through);
    const Int oddTotal = L::last(oddThrough);
    sumIn = L::add(sumIn, total);
    sum1In = L::add(sum1In, oddTotal);
    sum0In = L::add(sum0In, L::sub(total, oddTotal));
  }
  t.sum = L::first(sumIn);
  t.sum1 = L::first(sum1In);
  t.sum0 = L::first(sum0In);
  t.eq += laneSum(eqMoves);
  t.curAns = L::value(base) + int64_t{2 * t.eq};
  L::leave();
  isosceles::settle<kEven, kByThree>(records + k, count - k, answers + k, t);
}
