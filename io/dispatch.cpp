#include "io/dispatch.h"

#ifdef IO_HAS_X86_TARGETS
#include <cpuid.h>
#endif

namespace io::dispatch {

#ifdef IO_HAS_X86_TARGETS
namespace {

// The register state that the operating system saves (XCR0), read only where the processor
// says the system enabled the instruction (OSXSAVE); 0 otherwise.
uint64_t savedState() {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0) return 0;
  uint32_t lo = 0;
  uint32_t hi = 0;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return uint64_t{hi} << 32 | lo;
}

}  // namespace

bool stateSaved(uint64_t bits) {
  static const uint64_t saved = savedState();
  return (saved & bits) == bits;
}
#else
bool stateSaved(uint64_t bits) { return bits == 0; }
#endif

}  // namespace io::dispatch
