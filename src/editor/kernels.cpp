/*
 * Sends each median band to the AVX2 build when the processor supports it, otherwise to the plain
 * x86-64 build.
 */
#include "editor/kernels.h"

namespace marlo::editor::detail {

void smallMedianBandBase(const QImage& in, const OutRows& out, int size, int first, int last, ProgressMeter& meter);
#if defined(MARLO_KERNELS_AVX2)
void smallMedianBandAvx2(const QImage& in, const OutRows& out, int size, int first, int last, ProgressMeter& meter);
#endif

namespace {

bool hasAvx2()
{
#if defined(MARLO_KERNELS_AVX2)
    // The static local runs the processor check only on the first call.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace

void smallMedianBand(const QImage& in, const OutRows& out, int size, int first, int last, ProgressMeter& meter)
{
#if defined(MARLO_KERNELS_AVX2)
    if (hasAvx2())
        return smallMedianBandAvx2(in, out, size, first, last, meter);
#endif
    // This is the only path when the AVX2 kernels are not compiled in.
    smallMedianBandBase(in, out, size, first, last, meter);
}

} // namespace marlo::editor::detail
