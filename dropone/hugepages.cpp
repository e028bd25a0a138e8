#include "dropone/hugepages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace dropone {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLarge = size_t{2} << 20;

}  // namespace

void* allocateLarge(size_t bytes) {
  if (bytes < kLarge) return ::operator new(bytes);
  const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, size);
  if (p == nullptr) throw std::bad_alloc();
  madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages the block works all the same
  return p;
}

void freeLarge(void* p, size_t bytes) noexcept {
  if (bytes < kLarge) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

}  // namespace dropone
