// The isosceles program's core: reads the colouring and the recolouring queries from `in`,
// writes the count after every query to `out` and reports a fault on `err`.
// O(n + q), memory bounded by the counter and two I/O blocks. Returns the exit status.
#pragma once

#include <cstdint>
#include <cstdio>

namespace isosceles {

inline constexpr const char* kInputName = "triangles.in";
inline constexpr const char* kOutputName = "triangles.out";

inline constexpr int64_t kBatch = 4096;  // queries read, flipped and answered at a time

int core(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace isosceles
