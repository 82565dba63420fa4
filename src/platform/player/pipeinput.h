#pragma once

#include "platform/player/ffmpegptr.h"

#include <QString>

#include <chrono>
#include <functional>

namespace marlo::platform {

// Reads a FIFO or another local file that is not a regular file (a device, a
// socket) for the demuxer. Every read waits in short polls, so a writer that
// never comes or stalls is given up after the time-out, and a read can be
// cancelled at once.
class PipeInput {
public:
    using Cancelled = std::function<bool()>;

    PipeInput() = default;
    ~PipeInput();
    PipeInput(const PipeInput&) = delete;
    PipeInput& operator=(const PipeInput&) = delete;

    // True for a local path that exists and is not a regular file or a folder.
    static bool wanted(const QString& path);

    // Opens without blocking. Returns 0 or an FFmpeg error code.
    int open(const QString& path, Cancelled cancelled, std::chrono::milliseconds timeout);
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // For the demuxer (AVFMT_FLAG_CUSTOM_IO); owned here.
    AVIOContext* context() const { return context_; }

private:
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    int read(uint8_t* buffer, int size);

    int fd_ = -1;
    AVIOContext* context_ = nullptr;
    bool seenData_ = false;
    Cancelled cancelled_;
    std::chrono::milliseconds timeout_{10000};
};

} // namespace marlo::platform
