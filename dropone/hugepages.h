// An allocator for arrays of millions of entries: each large block is aligned to 2 MiB and
// offered to the kernel for transparent huge pages, so that filling it costs one page fault
// per 2 MiB rather than 512. Blocks under 2 MiB come from operator new. Contract as for
// std::allocator (throws std::bad_alloc); huge pages are a request the kernel may ignore.
#pragma once

#include <cstddef>
#include <new>

namespace dropone {

void* allocateLarge(size_t bytes);
void freeLarge(void* p, size_t bytes) noexcept;

template <class T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}  // NOLINT: rebinding, as std::allocator

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { freeLarge(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace dropone
