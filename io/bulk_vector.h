// The window algorithm of the vector kernels, written once for every vector unit: 64 bytes a
// window, each number's digits put in a slot of its own, then a group of slots converted at
// once; O(1) per number with no branch per number. Included inside one namespace per
// instruction set, after its vector type `Simd` and with IO_VECTOR_TARGET, the attribute that
// compiles for it (no include guard):
//
//   Simd::classify(p)      the 64 bytes at p: their digit mask (`digits`), whether the window
//                          is clean (every byte a digit or whitespace) and their '\n' counted
//                          (`lineEnds`), a Simd::Classes
//   Simd::equal(p, b)      the mask of the bytes equal to b among the 64 at p
//   Simd::digitsOrSpaces(p)
//                          the mask of the digits and whitespace among the 64 bytes at p
//   Simd::noLineEnds(), Simd::add(t, lineEnds), Simd::total(t)
//                          a Simd::Tally of no window, t with a window's '\n' added, and the
//                          count of t
//   Simd::Fill             optional: how the kernel fills a window's slots, with what Walk
//                          below has (Carried, start(), digitBefore(c), kLead, kPrefills,
//                          kAlign) and window<kPrefilled>(p, w, ends, n, carried, slot); the
//                          walk otherwise, written into window() itself, which asks of Simd:
//     Simd::walk(ends), Simd::nextEnd(walk)
//                          the places of a mask's bits, lowest first: the mask in the order
//                          that nextEnd takes, then the next place, taken off; once none is
//                          left, 63 or 64 (the window's last byte or its end)
//     Simd::fill(w, e, keep, s)
//                          fills the slot at s with the 16 bytes that end before w + e (w a
//                          window in the block, at least 16 bytes into it), and-ed with the
//                          16 at keep; also returns them, as a Simd::Slot
//     Simd::merge(a, b), Simd::tooLong(a)
//                          slots merged (a Simd::Slot), and whether one of those merged has
//                          a digit in its first byte
//   Simd::kGroup           the slots converted at once (16-byte aligned slots, in order)
//   Simd::convert(s, b, peak, out)
//                          their values into out[0..kGroup); `peak` (a Simd::Peak, from
//                          Simd::noPeak()) keeps the largest value - lo met, wrapping, for
//                          the Bounds b (Simd::bounds(lo, hi)), and Simd::outside(b, peak)
//                          tells whether one of the values was out of range. Where
//                          Simd::kPartial, convert(s, real, b, peak, out) takes the first
//                          `real` (1..kGroup) of a group, reading their slots alone and
//                          storing their values alone.
//
// The slots' form is the fill's and the conversion's alone: the rest only counts them.
// Requires what io/bulk.h's kernels require, and reads nothing outside the block.

#ifndef IO_VECTOR_TARGET
#error "define IO_VECTOR_TARGET (and Simd) before including io/bulk_vector.h"
#endif

#define IO_VECTOR_INLINE IO_VECTOR_TARGET inline __attribute__((always_inline))

namespace {

// Slots a window fills for `count` numbers: `prefilled` whatever the count, then the rest
// four at a time (a fill that prefills none fills them four at a time from the first).
constexpr unsigned slotsFilled(unsigned prefilled, unsigned count) {
  return count <= prefilled ? prefilled : prefilled + (count - prefilled + 3) / 4 * 4;
}

// The slots prefilled a window: at most kMostPrefilled in a chunk's windows (chunkWindows'
// largest case), kLastPrefilled in the last windows of a chunk that the room ends.
constexpr unsigned kMostPrefilled = 16;
constexpr unsigned kLastPrefilled = 8;

constexpr unsigned larger(unsigned a, unsigned b) { return a > b ? a : b; }

// How far into a chunk's slots a window that prefills `prefilled` may fill. One of a chunk's
// windows begins at slot kChunk - 32 at the latest (the last from which its 32 numbers fit)
// and has 32 numbers at most, where slotsFilled is largest. One of its `last` windows begins
// at slot room - 1 at the latest, the room less than kChunk, and has no more numbers than
// the room left: it fills `prefilled` slots, or up to three past the room.
constexpr unsigned reach(unsigned prefilled, bool last) {
  return last ? kChunk - 2 + larger(prefilled, 4) : kChunk - 32 + slotsFilled(prefilled, 32);
}

// A chunk's slots: as far as any window may fill. A window of 32 numbers at most fills no
// more than larger(prefilled, 32 + 3) slots, whatever it prefills, so kMostPrefilled bounds
// every case of chunkWindows; each window asserts its own reach. The last group is made
// whole within kChunk.
constexpr unsigned kSlots =
    larger(kChunk - 32 + larger(kMostPrefilled, 32 + 3), reach(kLastPrefilled, true));
static_assert(Simd::kGroup <= 8 && kChunk % Simd::kGroup == 0);

// The farthest a number's end lies from the end before it that the walk gives a slot: from
// just after the window before (ends there or further back count as that far) to the
// window's end.
constexpr unsigned kFarthest = 64 + 65;

// The walk's kKeep.
constexpr std::array<unsigned char, 17 + kFarthest> keepTable() {
  std::array<unsigned char, 17 + kFarthest> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = i < 17 ? 0 : 0x1f;
  return t;
}

// The walk: a window's numbers filled one by one in the order of their ends, each slot the
// 16 bytes that end at the number's last digit, with those up to the end before it cleared
// (the whitespace after the number before; one before the window before counts as just
// before that window, as no slot reaches so far back): what is left is whitespace and maybe
// the number's '+', each less than 16, then its own digits, each as 16 + its value. A window
// carries to the next whether it ends in a digit, and the end before the next window's first
// number (less 64 than its place in the window before; -64 for none there, as every slot then
// starts after it all the same).
template <typename S>
struct Walk {
  struct Carried {
    uint64_t carry;
    int64_t priorEnd;
  };
  // Before the first window, which starts at the whitespace after a token.
  IO_VECTOR_INLINE static Carried start() { return {0, 0}; }
  IO_VECTOR_INLINE static uint64_t digitBefore(const Carried& c) { return c.carry; }
  // A number's 16-byte load, which ends at its last digit, starts 16 bytes before its end.
  static constexpr ptrdiff_t kLead = 16;
  static constexpr bool kPrefills = true;
  // Slots are stored one by one; a 256-bit conversion loads two at once.
  static constexpr size_t kAlign = 32;

  // 16 bytes from kKeep + d keep the low five bits of the last d - 1 (at most 16) of 16 and
  // clear the others: a digit then holds 16 + its value, whitespace less than 16.
  alignas(16) static constexpr std::array<unsigned char, 17 + kFarthest> kKeep = keepTable();

  // The next number of a window into its slot: the 16 bytes that end before the next of the
  // ends on the walk (the whitespace after it), with those up to `priorEnd` (the end before
  // it) cleared. Once the window's numbers are filled, further calls take the window's last
  // byte or its end for an end: the slots they fill are never converted, as the next
  // window's numbers or the chunk's last number take their place.
  IO_VECTOR_INLINE static typename S::Slot next(const char* p, uint64_t& walk, int64_t& priorEnd,
                                                unsigned char* slot) {
    const auto e = static_cast<int64_t>(S::nextEnd(walk));
    const int64_t d = e - priorEnd;
    assert(d >= 0 && d <= kFarthest);
    priorEnd = e;
    return S::fill(p, e, kKeep.data() + d, slot);
  }
};

// How the kernel fills a window's slots: its own Simd::Fill, or the walk.
template <typename S>
struct FillOf {
  using type = Walk<S>;
};
template <typename S>
requires requires { typename S::Fill; }
struct FillOf<S> {
  using type = typename S::Fill;
};
using Fill = typename FillOf<Simd>::type;
constexpr bool kOwnFill = !std::is_same_v<Fill, Walk<Simd>>;

// The slots a window prefills in a chunk's last windows, which the room ends.
constexpr unsigned kLastFilled = Fill::kPrefills ? kLastPrefilled : 0;

// A window with a number end, and its ends (the highest is the whitespace after its last
// number).
struct Mark {
  const char* window;
  uint64_t ends;
};

// Where the scan of windows stands: the next window; what the window before hands it (the
// fill's own, Fill::start() before the first window); the last window so far with a number
// end; the '\n' of the windows passed; and the block's end.
struct Scan {
  const char* p;
  typename Fill::Carried carried;
  Mark filled;
  typename Simd::Tally lineEnds;
  const char* end;
};

// Whether the window at p, which is not clean, holds besides digits (`digit`) and whitespace
// only '+' signs that each begin a number: none after a digit or '+' (`digitBefore`: the
// window before ends in a digit), each before a digit. A '+' at the window's last byte is
// followed by the next byte, when the block holds it; when it does not, no number of the
// window takes that '+' all the same, as none ends after it there. A '+' is less than 16 in
// a number's slot, as whitespace is, so the conversion reads past it.
IO_VECTOR_INLINE bool signedClean(const char* p, uint64_t digit, uint64_t digitBefore,
                                  const char* end) {
  const uint64_t plus = Simd::equal(p, '+');
  if ((Simd::digitsOrSpaces(p) | plus) != ~uint64_t{0}) return false;
  const uint64_t digitNext = p + 64 < end && isDigit(p[64]);
  const uint64_t digitAfter = digit >> 1 | digitNext << 63;
  return (plus & (digit << 1 | digitBefore | ~digitAfter)) == 0;
}

// One window at s.p: its numbers (up to `room` when `limited`, else all, at most 32) into the
// slots from `slot` on, kPrefilled of them whatever the count: as many as the input's windows
// mostly have, so that the count seldom decides a branch. Returns how many, or -1, with
// nothing else changed, when the window holds a byte other than digits, whitespace and the
// '+' that begins a number (signedClean), or a number of more than fifteen digits. A number
// ends at whitespace after a digit (the digit before the window counts).
//
// A kernel's own Fill fills the slots; else the walk does, written here and not behind the
// hook: split off, g++ sinks the window's compares below the fills and spills a slot (S and
// F are template parameters only so that the way not taken is not compiled). Its numbers go
// into kPrefilled slots whatever n, the rest four at a time, all as many as slotsFilled
// says; one has more than fifteen digits when its slot has a digit in its first byte. The
// slots filled past n are merged into that check too, which can only refuse a window:
// always safe, as the windows before it then end the chunk and the portable kernel reads on
// from its last number. They hold what follows the window's last number end taken among the
// sixteen bytes before the window's end (63 or 64, as nextEnd gives). With every number of
// the window taken, no number ends there: a digit there starts a stretch of digits that
// runs to the window's end, and one in a slot's first byte makes that stretch sixteen
// digits or more, a number too long all the same. A window limited by the room may have
// more numbers than it takes, and those past the room can end in the window and refuse it
// though they are window tokens: that costs only speed, in a chunk's last window.
template <unsigned kPrefilled, bool limited, typename S = Simd, typename F = Fill>
IO_VECTOR_INLINE int window(Scan& s, size_t room, unsigned char* slot) {
  static_assert(reach(kPrefilled, limited) <= kSlots);
  const char* const p = s.p;
  const typename Simd::Classes w = Simd::classify(p);
  const uint64_t digit = w.digits;
  if (!w.clean && !signedClean(p, digit, Fill::digitBefore(s.carried), s.end)) return -1;
  // Every byte is a digit, whitespace or a number's '+'.
  uint64_t ends = ~digit & (digit << 1 | Fill::digitBefore(s.carried));
  auto n = static_cast<unsigned>(std::popcount(ends));
  if (limited && n > room) {  // only the first `room`
    n = static_cast<unsigned>(room);
    uint64_t kept = 0;
    for (unsigned k = 0; k < n; ++k) {
      kept |= ends & (0 - ends);
      ends &= ends - 1;
    }
    ends = kept;
  }
  if constexpr (kOwnFill) {
    if (!F::template window<kPrefilled>(p, w, ends, n, s.carried, slot)) return -1;
    if (ends != 0) s.filled = {p, ends};
    s.lineEnds = Simd::add(s.lineEnds, w.lineEnds);
  } else {
    typename F::Carried& carried = s.carried;
    const Mark filled{p, ends};
    int64_t priorEnd = carried.priorEnd;
    const int64_t nextPriorEnd = static_cast<int64_t>(widthOf(ends | 1)) - 65;
    uint64_t walk = S::walk(ends);
    typename S::Slot seen = F::next(p, walk, priorEnd, slot);
    for (unsigned k = 1; k < kPrefilled; ++k)
      seen = S::merge(seen, F::next(p, walk, priorEnd, slot + 16 * k));
    for (unsigned k = kPrefilled; k < n; k += 4) {
      for (unsigned j = 0; j < 4; ++j) {
        seen = S::merge(seen, F::next(p, walk, priorEnd, slot + 16 * (k + j)));
      }
    }
    if (S::tooLong(seen)) return -1;
    if (filled.ends != 0) s.filled = filled;
    s.lineEnds = S::add(s.lineEnds, w.lineEnds);
    carried.carry = digit >> 63;
    carried.priorEnd = nextPriorEnd;
  }
  s.p = p + 64;
  return static_cast<int>(n);
}

// Windows from s.p on while a whole window lies before `stop` and `slot` is at or before
// `lastSlot`, the last slot from which a window's 32 fit; `slot` then stands after the
// numbers filled. False when a window stopped them.
template <unsigned kPrefilled>
IO_VECTOR_INLINE bool windows(Scan& s, const char* stop, unsigned char*& slot,
                              const unsigned char* lastSlot) {
  while (s.p < stop && slot <= lastSlot) {
    const int n = window<kPrefilled, false>(s, 32, slot);
    if (n < 0) return false;
    slot += 16 * n;
  }
  return true;
}

// The windows of a chunk, with slots prefilled a window as the last chunk's windows had
// numbers (their mean, rounded up), where the fill prefills.
IO_VECTOR_INLINE bool chunkWindows(unsigned perWindow, Scan& s, const char* stop,
                                   unsigned char*& slot, const unsigned char* lastSlot) {
  if constexpr (!Fill::kPrefills) return windows<0>(s, stop, slot, lastSlot);
  switch (perWindow) {
    case 6:
      return windows<6>(s, stop, slot, lastSlot);
    case 7:
      return windows<7>(s, stop, slot, lastSlot);
    case 8:
      return windows<8>(s, stop, slot, lastSlot);
    case 9:
      return windows<9>(s, stop, slot, lastSlot);
    case 10:
    case 11:
      return windows<10>(s, stop, slot, lastSlot);
    case 12:
    case 13:
      return windows<12>(s, stop, slot, lastSlot);
    default:
      return perWindow < 6 ? windows<6>(s, stop, slot, lastSlot)
                           : windows<kMostPrefilled>(s, stop, slot, lastSlot);
  }
}

// The '\n' in the windows of 64 bytes from `from` up to `to`.
IO_VECTOR_INLINE int64_t lineEndCount(const char* from, const char* to) {
  int64_t count = 0;
  for (const char* q = from; q < to; q += 64) count += std::popcount(Simd::equal(q, '\n'));
  return count;
}

// The last '\n' in the windows of 64 bytes from `from` up to `to`, or nullptr for none.
IO_VECTOR_TARGET const char* lastLineEnd(const char* from, const char* to) {
  for (const char* q = to; q > from;) {
    q -= 64;
    const uint64_t at = Simd::equal(q, '\n');
    if (at != 0) return q + widthOf(at) - 1;
  }
  return nullptr;
}

// The chunk's m numbers converted into out[0..m); false when one is out of range. Where the
// conversion takes a part of a group (Simd::kPartial), the last group is converted by its
// count. Else it is made whole with copies of the last number, which change no verdict, and
// written whole where out has the room (`room` values; what lies past m is not taken), else
// through a copy. (A template, so that only the one way is compiled.)
template <typename S = Simd>
IO_VECTOR_INLINE bool convertChunk(unsigned char* slots, unsigned m, size_t room,
                                   const typename S::Bounds& bounds, int32_t* out) {
  constexpr unsigned kGroup = S::kGroup;
  assert(m <= room);
  typename S::Peak peak = S::noPeak();
  if constexpr (S::kPartial) {
    unsigned k = 0;
    for (; k + kGroup <= m; k += kGroup) S::convert(slots + 16 * k, kGroup, bounds, peak, out + k);
    if (k < m) S::convert(slots + 16 * k, m - k, bounds, peak, out + k);
  } else {
    for (unsigned k = m; k % kGroup != 0; ++k) {
      std::memcpy(slots + 16 * k, slots + 16 * (m - 1), 16);
    }
    const unsigned char* slot = slots;
    const unsigned groups = (m + kGroup - 1) / kGroup;
    const unsigned direct = groups * kGroup <= room ? groups : m / kGroup;
    for (int32_t* const whole = out + direct * kGroup; out < whole; out += kGroup) {
      S::convert(slot, bounds, peak, out);
      slot += 16 * kGroup;
    }
    if (direct < groups) {
      int32_t rest[kGroup];
      S::convert(slot, bounds, peak, rest);
      std::memcpy(out, rest, sizeof(int32_t) * (m % kGroup));
    }
  }
  return !S::outside(bounds, peak);
}

// The reads after leadIn, which leaves c.p Fill::kLead bytes or more into the block, as far
// back as the fill reads before a window's first number end.
//
// Windows of 64 bytes from c.p on, while a whole window lies in the block and values are left
// to read. A number ends at whitespace after a digit (the digit before the window counts: the
// last of the window before, none at the first window, which starts at the whitespace after
// the token leadIn took). A stretch of digits that reaches the window's end is read where it
// ends, in the next window, from what the window before carried to it.
//
// A window that holds anything but digits, whitespace and numbers' '+', or has a number of
// more than fifteen digits, ends the windows before it; in the others every number is a '+'
// or none and 1..15 digits, with whitespace on both sides inside the block. The chunk's numbers are
// converted together and taken when none is out of range: all window tokens. Each window's '\n' are
// counted as it is classified, and the count stands where a chunk is taken, with the window of its
// last number; leaving, the '\n' from that window on are taken off and those in it before that
// number added. The portable kernel then goes on from just after that number, where it would itself
// stand (having skipped nothing), and takes every token up to its stop, max, or the block's end, so
// the result is the portable kernel's. The values of a chunk not taken stay in `out` past the
// count, where the portable kernel writes its own.
IO_VECTOR_TARGET size_t readWindows(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  assert(c.p - c.begin >= Fill::kLead && afterToken(c));
  int32_t* o = out;  // the numbers taken
  int32_t* const outEnd = out + max;

  const char* const begin = c.begin;
  const char* const end = c.end;
  const char* const start = c.p;
  const typename Simd::Bounds bounds = Simd::bounds(lo, hi);

  Mark taken{nullptr, 0};  // the last number taken
  // The '\n' of the windows up to takenEnd, the end of the last chunk taken.
  typename Simd::Tally takenLineEnds = Simd::noLineEnds();
  const char* takenEnd = start;
  Scan at{start, Fill::start(), taken, takenLineEnds, end};  // (the byte at c.p ends a token)
  // Whole windows end before windowsEnd.
  const char* const windowsEnd = start + (end - start) / 64 * 64;
  // Slots a window fills whatever its count: the mean count of the chunk before's windows,
  // rounded up.
  unsigned perWindow = 8;

  alignas(Fill::kAlign) unsigned char slots[kSlots * 16];
  for (bool stop = false; !stop;) {
    // The windows of a chunk, each number's digits into its slot.
    const auto room = static_cast<size_t>(outEnd - o);
    const auto chunkRoom = static_cast<unsigned>(room < kChunk ? room : kChunk);
    unsigned char* slot = slots;
    const char* const from = at.p;
    at.filled = taken;
    bool clean = true;
    if (chunkRoom >= 32) {
      clean = chunkWindows(perWindow, at, windowsEnd, slot, slots + 16 * (chunkRoom - 32));
    }
    auto m = static_cast<unsigned>(slot - slots) / 16;
    const auto passed = static_cast<unsigned>((at.p - from) / 64);
    if (passed > 0) perWindow = (m + passed - 1) / passed;
    if (!clean || at.p == windowsEnd) {
      stop = true;
    } else if (chunkRoom < kChunk) {
      // The room ends in this chunk: its last windows, with no more numbers than room.
      stop = true;
      while (m < room && at.p < windowsEnd) {
        const int n = window<kLastFilled, true>(at, room - m, slots + 16 * m);
        if (n < 0) break;
        m += static_cast<unsigned>(n);
      }
    }
    if (m == 0 || !convertChunk(slots, m, room, bounds, o)) break;
    o += m;
    taken = at.filled;
    takenLineEnds = at.lineEnds;
    takenEnd = at.p;
  }

  // From just after the last number taken on, the portable kernel.
  Cursor tail = c;
  if (taken.window != nullptr) {
    const unsigned lastEnd = widthOf(taken.ends) - 1;
    tail.p = taken.window + lastEnd;
    const uint64_t lineEnd = Simd::equal(taken.window, '\n') & (std::bit_floor(taken.ends) - 1);
    const int64_t earlier = Simd::total(takenLineEnds) - lineEndCount(taken.window, takenEnd);
    tail.line = c.line + earlier + std::popcount(lineEnd);
    if (lineEnd != 0) {
      tail.lineStart = (taken.window - begin) + widthOf(lineEnd);
    } else if (const char* last = lastLineEnd(start, taken.window); last != nullptr) {
      tail.lineStart = (last - begin) + 1;
    }
  }
  return handOver(c, tail, taken.window != nullptr, start, static_cast<size_t>(o - out));
}

// The lead leadIn gives readWindows.
constexpr ptrdiff_t kLead = Fill::kLead;

}  // namespace

#undef IO_VECTOR_INLINE
