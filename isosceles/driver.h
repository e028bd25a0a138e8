// The isosceles program's core: reads the colouring and the recolouring queries from `in`,
// writes the count after every query to `out` and reports a fault on `err`.
// O(n + q), memory bounded by the counter and two I/O blocks. Returns the exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace isosceles {

inline constexpr const char* kInputName = "triangles.in";
inline constexpr const char* kOutputName = "triangles.out";

// Queries go in batches of at most kBatch; batchSize is the next batch's size when `left`
// (>= 1) queries remain.
inline constexpr size_t kBatch = 4096;
inline size_t batchSize(int64_t left) {
  return left < static_cast<int64_t>(kBatch) ? static_cast<size_t>(left) : kBatch;
}

int run(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace isosceles
