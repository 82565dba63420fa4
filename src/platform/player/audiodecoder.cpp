/*
 * Drives FFmpeg to turn the audio stream of a media source into interleaved signed 16-bit PCM.
 * open sets up a demuxer with an interrupt callback, picks the best audio stream, discards every
 * other stream and opens its decoder. read and seek then share the demuxer and codec, plus a
 * resampler built lazily from the first decoded frame. decodeNext pulls frames, feeding packets
 * whenever the codec needs more input, and times each block from the container start. seek lands a
 * little before the target and sets dropUntil_, so that read trims away samples until the exact
 * target.
 */
#include "platform/player/audiodecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace marlo::platform {

// swr_free takes the pointer's address and nulls it; only the local copy is cleared.
void SwrFreer::operator()(SwrContext* context) const { swr_free(&context); }

int AudioDecoder::interruptCallback(void* opaque)
{
    // FFmpeg polls this during blocking I/O, and a nonzero value makes the call give up. The flag
    // is atomic because interrupt() may be called from another thread.
    return static_cast<const AudioDecoder*>(opaque)->interrupted_.load() ? 1 : 0;
}

void AudioDecoder::close()
{
    // Leaves the decoder closed; open calls this first, so reopening always starts from a clean
    // state.
    resampler_.reset();
    codec_.reset();
    format_.reset();
    packet_.reset();
    frame_.reset();
    stream_ = -1;
    draining_ = false;
}

int AudioDecoder::open(const MediaSource& source, int sampleRate, int channels)
{
    close();
    // Clears an earlier interrupt so the new source can be read.
    interrupted_.store(false);
    // Out-of-range requests are clamped: for example, 4000 Hz becomes 8000 and 12 channels become
    // 8.
    sampleRate_ = std::clamp(sampleRate, 8000, 192000);
    channels_ = std::clamp(channels, 1, 8);
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        return AVERROR(ENOMEM);
    // The callback is installed before the source is opened, so opening a slow source can already
    // be interrupted.
    raw->interrupt_callback.callback = &AudioDecoder::interruptCallback;
    raw->interrupt_callback.opaque = this;
    int result = openMediaSource(&raw, source);
    if (result < 0)
        return result;
    format_.reset(raw);
    result = avformat_find_stream_info(format_.get(), nullptr);
    if (result < 0)
        return result;
    const AVCodec* decoder = nullptr;
    // A negative result is an FFmpeg error code, not a stream index.
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0 || decoder == nullptr) {
        close();
        return AVERROR_STREAM_NOT_FOUND;
    }
    // Discarding every other stream keeps the demuxer from delivering their packets.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        format_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream* stream = format_->streams[stream_];
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_)
        return AVERROR(ENOMEM);
    result = avcodec_parameters_to_context(codec_.get(), stream->codecpar);
    if (result >= 0) {
        // The packet time base lets the decoder interpret packet timestamps.
        codec_->pkt_timebase = stream->time_base;
        result = avcodec_open2(codec_.get(), decoder, nullptr);
    }
    if (result < 0) {
        close();
        return result;
    }
    // Times count from the container's start, as the video's do.
    firstStamp_ = format_->start_time != AV_NOPTS_VALUE ? static_cast<double>(format_->start_time) / AV_TIME_BASE : 0.0;
    nextStart_ = 0.0;
    dropUntil_ = -1.0;
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_)
        return AVERROR(ENOMEM);
    return 0;
}

int AudioDecoder::seekBefore(double seconds, double margin)
{
    // For seconds 10 and margin 0.5, the target is 9.5 s into the sound, plus firstStamp_, scaled
    // to AV_TIME_BASE units.
    const double at = std::max(0.0, seconds - margin);
    const auto target = static_cast<std::int64_t>((at + firstStamp_) * AV_TIME_BASE);
    // max_ts equal to the target asks for a landing at or before it; if that fails, a backward
    // seek to the same target is tried.
    int result = avformat_seek_file(format_.get(), -1, INT64_MIN, target, target, 0);
    if (result < 0)
        result = av_seek_frame(format_.get(), -1, target, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        return result;
    // Flushing the codec and dropping the resampler keep samples from before the seek out of the
    // next block; a new resampler is built on the next frame.
    avcodec_flush_buffers(codec_.get());
    resampler_.reset();
    draining_ = false;
    nextStart_ = at;
    return 0;
}

int AudioDecoder::seek(double seconds)
{
    if (!format_)
        return AVERROR(EINVAL);
    seconds = std::max(0.0, seconds);
    // Some containers land after the target: start a little earlier, and
    // further back when the first block still comes after it.
    QByteArray pcm;
    double start = 0.0;
    // Margins of 0.5, 2 and 8 s are tried in turn. For a target of 20 s: margin 0.5 whose first
    // block starts at 20.3 is too late; margin 2 whose first block starts at 18.1 is accepted, the
    // seek is repeated to give back the block just decoded, and the loop stops.
    for (double margin = 0.5; margin <= 8.0; margin *= 4.0) {
        int result = seekBefore(seconds, margin);
        if (result < 0)
            return result;
        result = decodeNext(pcm, start);
        // A decoding failure, a block at or before the target (within 1 ms), or a margin that
        // already reaches the start all end the search.
        if (result < 0 || start <= seconds + 1e-3 || seconds - margin <= 0.0) {
            result = seekBefore(seconds, margin);
            if (result < 0)
                return result;
            break;
        }
    }
    // read discards everything before this time.
    dropUntil_ = seconds;
    return 0;
}

int AudioDecoder::read(QByteArray& pcm, double& start)
{
    pcm.clear();
    while (true) {
        const int result = decodeNext(pcm, start);
        if (result < 0)
            return result;
        // With no pending seek, empty blocks are skipped and any non-empty block is returned
        // whole.
        if (dropUntil_ < 0.0) {
            if (!pcm.isEmpty())
                return 0;
            continue;
        }
        // After a seek: cut the block so it starts at the target.
        const int frameBytes = channels_ * 2;
        // Each frame holds channels_ 16-bit samples, so 19200 bytes of 48 kHz stereo are 4800
        // frames, or 0.1 s.
        const double end = start + static_cast<double>(pcm.size() / frameBytes) / sampleRate_;
        // A block that ends at or before the target is dropped whole.
        if (end <= dropUntil_) {
            pcm.clear();
            continue;
        }
        // For a start of 19.95, a target of 20 and 48 kHz, round(0.05 × 48000) = 2400 frames are
        // skipped, which is 9600 bytes in stereo.
        const auto skip = static_cast<qsizetype>(std::max(0.0, std::round((dropUntil_ - start) * sampleRate_)));
        pcm.remove(0, std::min(skip * frameBytes, pcm.size()));
        // The remaining block now starts at the target; dropUntil_ returns to -1, so trimming
        // happens only once per seek.
        start = std::max(start, dropUntil_);
        dropUntil_ = -1.0;
        if (!pcm.isEmpty())
            return 0;
    }
}

int AudioDecoder::decodeNext(QByteArray& pcm, double& start)
{
    if (!codec_)
        return AVERROR(EINVAL);
    while (true) {
        // The codec is asked for output first, so frames left over from earlier packets are used
        // before any new packet is read.
        int result = avcodec_receive_frame(codec_.get(), frame_.get());
        if (result == 0) {
            AVFrame* frame = frame_.get();
            // The resampler takes its input layout, format and rate from the first frame after
            // open or a seek, and is reused for later frames.
            if (!resampler_) {
                AVChannelLayout out{};
                // The default layout for the channel count, for example stereo for 2.
                av_channel_layout_default(&out, channels_);
                SwrContext* raw = nullptr;
                result = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, sampleRate_, &frame->ch_layout,
                                             static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                             nullptr);
                av_channel_layout_uninit(&out);
                resampler_.reset(raw);
                if (result < 0 || swr_init(raw) < 0) {
                    av_frame_unref(frame);
                    resampler_.reset();
                    return result < 0 ? result : AVERROR(EINVAL);
                }
            }
            const AVRational base = format_->streams[stream_]->time_base;
            // The timestamp is in the stream's time base; subtracting firstStamp_ makes it
            // relative to the container start.
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                start = static_cast<double>(frame->best_effort_timestamp) * av_q2d(base) - firstStamp_;
            else
                start = nextStart_;
            // The output buffer is sized for the most samples the resampler may produce, including
            // samples it holds back, then cut to what it actually made.
            const int capacity = swr_get_out_samples(resampler_.get(), frame->nb_samples);
            pcm.resize(static_cast<qsizetype>(std::max(capacity, 0)) * channels_ * 2);
            auto* out = reinterpret_cast<uint8_t*>(pcm.data());
            const int made = swr_convert(resampler_.get(), &out, capacity,
                                         const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
            if (made < 0)
                return made;
            pcm.resize(static_cast<qsizetype>(made) * channels_ * 2);
            // Stands in as the start of the next block when its frame carries no timestamp.
            nextStart_ = start + static_cast<double>(made) / sampleRate_;
            return 0;
        }
        if (result == AVERROR_EOF)
            return AVERROR_EOF;
        if (result != AVERROR(EAGAIN))
            return result;
        // Once draining, a codec asking for more input has nothing left to give.
        if (draining_)
            return AVERROR_EOF;
        result = av_read_frame(format_.get(), packet_.get());
        if (result == AVERROR_EOF) {
            // A null packet tells the decoder to release the frames it still holds.
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (result < 0)
            return result;
        if (packet_->stream_index == stream_) {
            // A damaged packet is passed over; the sound goes on after it.
            avcodec_send_packet(codec_.get(), packet_.get());
        }
        // Every packet is released, including packets of other streams.
        av_packet_unref(packet_.get());
    }
}

} // namespace marlo::platform
