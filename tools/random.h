// Seeded pseudo-random numbers for the input generators: the same seed gives the same bytes
// on every platform (splitmix64, no library distribution). O(1) per draw, no state but one
// 64-bit word; below(bound) needs bound >= 1.
#pragma once

#include <cstdint>

namespace tools {

struct Random {
  uint64_t state;

  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  // Uniform enough in 0..bound-1 for test data: the high half of a 64x64 product.
  uint64_t below(uint64_t bound) {
    __extension__ using Wide = unsigned __int128;
    return static_cast<uint64_t>((static_cast<Wide>(next()) * bound) >> 64);
  }
};

}  // namespace tools
