/*
 * Picks plain or aligned operator new by size, and the matching delete on release.
 */
#include "dropone/hugepages.h"

#include <new>

#include "io/platform.h"

namespace dropone {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLarge = size_t{2} << 20;

}  // namespace

void* allocateLarge(size_t bytes) {
  if (bytes < kLarge) return ::operator new(bytes);
  // Rounds up to whole huge pages: 3 MiB takes 4 MiB.
  const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = ::operator new (size, std::align_val_t{kHugePage});
  io::platform::adviseHugePages(p, size);  // without huge pages the block works all the same
  return p;
}

void freeLarge(void* p, size_t bytes) noexcept {
  // Needs the byte count given to allocateLarge, since the form of delete must match.
  if (bytes < kLarge) {
    ::operator delete(p);
  } else {
    ::operator delete (p, std::align_val_t{kHugePage});
  }
}

}  // namespace dropone
