/*
 * Feeds FFmpeg from a FIFO, device or socket through a custom AVIOContext whose read callback
 * polls the descriptor in 20 ms steps. open must succeed before context() is given to the demuxer.
 * Each read checks the cancel callback, polls, and returns ETIMEDOUT once the time-out passes
 * without data. seenData_ separates an end of stream after data from a FIFO that has no writer
 * yet, which also reads zero bytes.
 */
#include "platform/player/pipeinput.h"

#include <QFile>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marlo::platform {

namespace {
constexpr int kBufferSize = 64 * 1024;
constexpr int kPollMs = 20;
} // namespace

PipeInput::~PipeInput()
{
    if (context_ != nullptr) {
        // The buffer is freed separately because avio_context_free leaves it, and FFmpeg may have
        // replaced the one it was given.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    if (fd_ >= 0)
        ::close(fd_);
}

bool PipeInput::wanted(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // A missing path or a failed stat returns false; anything else that is neither a regular file
    // nor a folder qualifies.
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

int PipeInput::open(const QString& path, Cancelled cancelled, std::chrono::milliseconds timeout)
{
    cancelled_ = std::move(cancelled);
    timeout_ = timeout;
    // Without O_NONBLOCK, opening a FIFO waits for a writer, beyond reach of
    // any time-out.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return AVERROR(errno);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer == nullptr)
        return AVERROR(ENOMEM);
    context_ = avio_alloc_context(buffer, kBufferSize, 0, this, &PipeInput::readPacket, nullptr, nullptr);
    if (context_ == nullptr) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    return 0;
}

int PipeInput::readPacket(void* opaque, uint8_t* buffer, int size)
{
    return static_cast<PipeInput*>(opaque)->read(buffer, size);
}

int PipeInput::read(uint8_t* buffer, int size)
{
    // The deadline restarts on each call, so the time-out bounds the wait for one chunk, not the
    // whole stream.
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
        if (cancelled_ && cancelled_())
            return AVERROR_EXIT;
        pollfd waiting{fd_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kPollMs);
        if (ready < 0 && errno != EINTR)
            return AVERROR(errno);
        if (ready > 0) {
            const ssize_t got = ::read(fd_, buffer, static_cast<size_t>(size));
            if (got > 0) {
                seenData_ = true;
                return static_cast<int>(got);
            }
            if (got == 0 && seenData_)
                return AVERROR_EOF; // the writer closed its end
            if (got < 0 && errno != EAGAIN && errno != EINTR)
                return AVERROR(errno);
            if (got == 0) // no writer yet: poll reports that at once
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        // Reached after every round, including an interrupted poll, so EINTR cannot stretch the
        // wait past the deadline.
        if (std::chrono::steady_clock::now() >= deadline)
            return AVERROR(ETIMEDOUT);
    }
}

} // namespace marlo::platform
