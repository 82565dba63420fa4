#pragma once

// Pixel loops built once for each instruction set that the processor may
// have (the plain x86-64 set, and AVX2 where it is there); each call takes
// the best one this processor runs.

#include "editor/bands.h"

namespace marlo::editor::detail {

// The largest window the small-window median takes; larger ones use the
// histograms.
inline constexpr int kSmallMedianLimit = 9;

// The median of size 2..kSmallMedianLimit over rows [first, last) of `in`
// into the same rows of `out` (both 32 bits a pixel, the same size).
void smallMedianBand(const QImage& in, const OutRows& out, int size, int first, int last, ProgressMeter& meter);

// The median of any size 2..25 by the constant-time histograms (what
// median() uses above kSmallMedianLimit); the same pixels as the network.
EditResult histogramMedian(const QImage& picture, int size, const Progress& progress = {});

} // namespace marlo::editor::detail
