// The reading kernels a kernel test runs on: the build's (io/kernel.h); in the tests of the
// emulated AVX-512 kernel (IO_TEST_EMULATED_AVX512), that kernel alone: io/bulk_avx512.cpp
// compiled over tests/emulated_avx512.h, which runs on any x86-64 processor.
#pragma once

#include <span>

#include "io/kernel.h"

#ifdef IO_TEST_EMULATED_AVX512
#include "io/bulk.h"

namespace io::bulk {
size_t readAvx512Emulated(Cursor& c, int32_t* out, size_t max, uint32_t lo, uint32_t hi);
}  // namespace io::bulk
#endif

namespace testing_support {

inline std::span<const io::kernel::Kernel> kernelsUnderTest() {
#ifdef IO_TEST_EMULATED_AVX512
  static const io::kernel::Kernel kEmulated[] = {{io::dispatch::Isa::avx512, "avx512_emulated",
                                                  io::dispatch::everywhere,
                                                  io::bulk::readAvx512Emulated}};
  return kEmulated;
#else
  return io::kernel::all();
#endif
}

}  // namespace testing_support
