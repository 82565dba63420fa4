// The small-window median for the instruction set every x86-64 processor has
// (and for other processors, their own vector registers of 16 bytes).

#include "editor/kernels.h"
#include "editor/mediankernel.h"

namespace marlo::editor::detail {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

void smallMedianBandBase(const QImage& in, const OutRows& out, int size, int first, int last, ProgressMeter& meter)
{
    networkMedianBand<Bytes16>(in, out, size, first, last, meter);
}

} // namespace marlo::editor::detail
