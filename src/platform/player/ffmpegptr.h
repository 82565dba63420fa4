#pragma once

// Owning handles for the FFmpeg objects the player uses, so that every exit
// path releases them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "platform/player/memorysource.h"

#include <QString>

#include <memory>

namespace marlo::platform {

struct FormatContextCloser {
    void operator()(AVFormatContext* ctx) const { closeMediaInput(ctx); } // also a memory reader
};
struct CodecContextFreer {
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsFreer {
    void operator()(SwsContext* ctx) const { sws_freeContext(ctx); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsFreer>;

// A new reference to the same picture buffers (no copy of the pixels).
inline FramePtr cloneFrame(const AVFrame* frame) { return FramePtr(av_frame_clone(frame)); }

// FFmpeg's own text for one of its error codes.
inline QString ffmpegErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, buffer, sizeof buffer) < 0)
        return QStringLiteral("Unknown media error %1").arg(code);
    return QString::fromUtf8(buffer);
}

} // namespace marlo::platform
