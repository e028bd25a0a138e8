#include "io/bulk.h"

#ifdef IO_KERNEL_HAS_AVX512
namespace io::bulk {

// Not yet written: the portable kernel stands in.
size_t readAvx512(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi) {
  return readPortable(c, out, max, lo, hi);
}

}  // namespace io::bulk
#endif
