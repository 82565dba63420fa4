#pragma once

#include "platform/player/ffmpegptr.h"
#include "platform/player/memorysource.h"
#include "platform/player/sourceaddress.h"

#include <QByteArray>

#include <atomic>

struct SwrContext;

namespace marlo::platform {

struct SwrFreer {
    void operator()(SwrContext* context) const;
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrFreer>;

// Decodes the sound of a source on a demuxer of its own and resamples it to
// interleaved signed 16-bit samples at the rate and channel count asked for.
// Not thread-safe, except interrupt().
class AudioDecoder {
public:
    AudioDecoder() = default;
    ~AudioDecoder() = default;
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // 0, AVERROR_STREAM_NOT_FOUND for a source without sound, or another
    // FFmpeg error.
    int open(const MediaSource& source, int sampleRate, int channels);
    void close();
    bool isOpen() const { return static_cast<bool>(format_); }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    int bytesPerSecond() const { return sampleRate_ * channels_ * 2; }

    // Goes to `seconds` (from the start of the sound); the next read starts
    // there, to the sample.
    int seek(double seconds);
    // The next block of samples and the time of its first sample. Returns 0,
    // AVERROR_EOF after the last block, or an error.
    int read(QByteArray& pcm, double& start);

    // Any thread: the read in progress gives up soon.
    void interrupt() { interrupted_.store(true); }

private:
    static int interruptCallback(void* opaque);
    int decodeNext(QByteArray& pcm, double& start);
    int seekBefore(double seconds, double margin);

    MediaInputPtr format_;
    CodecContextPtr codec_;
    SwrContextPtr resampler_;
    PacketPtr packet_;
    FramePtr frame_;
    int stream_ = -1;
    int sampleRate_ = 48000;
    int channels_ = 2;
    double firstStamp_ = 0.0; // time of the stream's first sample
    double nextStart_ = 0.0;  // time of the next sample when stamps are missing
    double dropUntil_ = -1.0; // samples before this time are dropped (after a seek)
    bool draining_ = false;
    std::atomic<bool> interrupted_{false};
};

} // namespace marlo::platform
