// The small-window median for processors with AVX2 (built with -mavx2; only
// called where the processor has it).

#include "editor/kernels.h"
#include "editor/mediankernel.h"

namespace marlo::editor::detail {

using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

void smallMedianBandAvx2(const QImage& in, const OutRows& out, int size, int first, int last, ProgressMeter& meter)
{
    networkMedianBand<Bytes32>(in, out, size, first, last, meter);
}

} // namespace marlo::editor::detail
