/*
 * Pairs each bulk reading function with the run-time check for its instruction set in one constant
 * table. The order of the rows is the order of preference, since chosen() keeps the first row
 * whose check passes.
 */
#include "io/kernel.h"

#include "io/bulk.h"

namespace io::kernel {
namespace {

using dispatch::form;
using dispatch::Isa;

#ifdef IO_KERNEL_HAS_AVX512
// A processor with AVX2's and AVX-512's own features but no VBMI fails here, and the choice moves
// on.
bool avx512Runs() { return IO_RUNS_WITH(AVX512, IO_KERNEL_AVX512_FEATURES); }
#endif
#ifdef IO_KERNEL_HAS_AVX2
bool avx2Runs() { return IO_RUNS(AVX2); }
#endif
#ifdef IO_KERNEL_HAS_SSE42
bool sse42Runs() { return IO_RUNS(SSE42); }
#endif

constexpr Kernel kKernels[] = {
#ifdef IO_KERNEL_HAS_AVX512
    form<Read>(Isa::avx512, avx512Runs, bulk::readAvx512),
#endif
#ifdef IO_KERNEL_HAS_AVX2
    form<Read>(Isa::avx2, avx2Runs, bulk::readAvx2),
#endif
#ifdef IO_KERNEL_HAS_SSE42
    form<Read>(Isa::sse42, sse42Runs, bulk::readSse42),
#endif
#ifdef IO_KERNEL_HAS_NEON
    form<Read>(Isa::neon, dispatch::everywhere, bulk::readNeon),
#endif
#ifdef IO_KERNEL_HAS_PORTABLE
    dispatch::portable<Read>(bulk::readPortable),
#endif
};

}  // namespace

std::span<const Kernel> all() { return kKernels; }

const Kernel* chosen() { return dispatch::chosen<kKernels>(); }

}  // namespace io::kernel
