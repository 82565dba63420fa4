#pragma once

#include "platform/player/ffmpegptr.h"

#include <array>

namespace marlo::platform {

// Copies of decoded pictures to keep for a while (the frames stepping back
// finds at hand), in buffers of their own. A picture kept by reference holds
// one of the decoder's buffers: the decoder then writes each new picture
// into a buffer it has not touched for long, which it must first fetch from
// memory, and that slows it down by a quarter or more. The copies are
// written past the processor's caches, which stay with the decoder's own
// few buffers. Not thread-safe.
class FrameKeeper {
public:
    FrameKeeper() = default;
    ~FrameKeeper();
    FrameKeeper(const FrameKeeper&) = delete;
    FrameKeeper& operator=(const FrameKeeper&) = delete;

    // A copy of the picture with all its properties; a new reference to the
    // same buffers for pictures it cannot copy (hardware, paletted or
    // bit-packed formats). Null when out of memory.
    FramePtr keep(const AVFrame* frame);
    // Lets go of the spare buffers (those still held are freed when let go).
    void clear();

private:
    bool setUp(const AVFrame* frame);

    AVBufferPool* pool_ = nullptr;
    std::array<int, 3> shape_{}; // width, height and format the pool's buffers fit
    std::array<int, 4> lines_{};   // bytes of picture in a row of each plane
    std::array<int, 4> strides_{}; // bytes from one row of a plane to the next in a copy
    std::array<int, 4> rows_{};    // rows of each plane
    std::array<int, 4> offsets_{}; // where each plane starts in a copy's buffer
    int planes_ = 0;
};

} // namespace marlo::platform
