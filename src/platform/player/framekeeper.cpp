/*
 * Copies decoded pictures into buffers drawn from one pool sized for the current width, height and
 * format, so kept frames hold none of the decoder's buffers. keep asks setUp for a pool, which is
 * rebuilt only when the shape changes and records each plane's row bytes, padded stride, row count
 * and offset. copyPlane then fills each plane row by row. Pictures it cannot lay out this way are
 * kept as references to their own buffers instead.
 */
#include "platform/player/framekeeper.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlo::platform {

namespace {

// Row after row, written straight to memory without taking the rows into the
// processor's caches (where the processor can); `to` starts each row on 16
// bytes.
void copyPlane(std::uint8_t* to, int toLine, const std::uint8_t* from, int fromLine, int bytes, int rows)
{
#if defined(__SSE2__)
    for (int row = 0; row < rows; ++row) {
        std::uint8_t* out = to + static_cast<std::ptrdiff_t>(row) * toLine;
        const std::uint8_t* in = from + static_cast<std::ptrdiff_t>(row) * fromLine;
        int at = 0;
        // Four unaligned loads then four streaming stores per 64 bytes. For example, a 200-byte
        // row takes three such blocks (192 bytes), no 16-byte step, and an 8-byte memcpy tail.
        for (; at + 64 <= bytes; at += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + at), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + at + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + at + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + at + 48), d);
        }
        for (; at + 16 <= bytes; at += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
        if (at < bytes)
            std::memcpy(out + at, in + at, static_cast<std::size_t>(bytes - at));
    }
    _mm_sfence(); // the copy is whole before anyone reads it
#else
    av_image_copy_plane(to, toLine, from, fromLine, bytes, rows);
#endif
}

} // namespace

FrameKeeper::~FrameKeeper() { clear(); }

void FrameKeeper::clear()
{
    av_buffer_pool_uninit(&pool_);
    shape_ = {};
    planes_ = 0;
}

bool FrameKeeper::setUp(const AVFrame* frame)
{
    const std::array<int, 3> shape{frame->width, frame->height, frame->format};
    // Same shape as the pool was built for: the plane layout recorded then still fits, so nothing
    // is rebuilt.
    if (pool_ != nullptr && shape == shape_)
        return true;
    clear();
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
    constexpr auto uncopied = AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM;
    if (described == nullptr || (described->flags & uncopied) != 0 || frame->width <= 0 || frame->height <= 0)
        return false;
    int widths[4] = {};
    if (av_image_fill_linesizes(widths, format, frame->width) < 0)
        return false;
    // Each row starts on 64 bytes, as the decoder's own do.
    std::ptrdiff_t lines[4] = {};
    for (int plane = 0; plane < 4; ++plane) {
        lines_[plane] = widths[plane];
        // Each stride is rounded up to 64 bytes, so a 1000-byte row gets a 1024-byte stride. Every
        // plane size is then a multiple of 64, and so is every plane's offset, which keeps rows
        // aligned for the streaming stores.
        lines[plane] = (widths[plane] + 63) & ~63;
    }
    std::size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, frame->height, lines) < 0)
        return false;
    std::size_t total = 0;
    planes_ = 0;
    // Planes are counted up to the first one with no bytes, so a two-plane format leaves planes_
    // at 2 and the later entries unused.
    for (int plane = 0; plane < 4 && sizes[plane] > 0; ++plane) {
        offsets_[plane] = static_cast<int>(total);
        strides_[plane] = static_cast<int>(lines[plane]);
        rows_[plane] = lines[plane] > 0 ? static_cast<int>(sizes[plane] / static_cast<std::size_t>(lines[plane])) : 0;
        total += sizes[plane];
        ++planes_;
    }
    // Offsets are kept as int, so the total must fit in one with room to spare.
    if (planes_ == 0 || total > static_cast<std::size_t>(INT_MAX) - 64)
        return false;
    pool_ = av_buffer_pool_init(total, av_buffer_alloc);
    if (pool_ == nullptr)
        return false;
    shape_ = shape;
    return true;
}

FramePtr FrameKeeper::keep(const AVFrame* frame)
{
    // With no reference-counted buffer, a hardware picture, or a format setUp refuses, the
    // source's buffers are shared rather than copied.
    if (frame->buf[0] == nullptr || frame->hw_frames_ctx != nullptr || !setUp(frame))
        return cloneFrame(frame);
    FramePtr copy(av_frame_alloc());
    if (!copy)
        return {};
    copy->buf[0] = av_buffer_pool_get(pool_);
    // On failure the half-built frame, its pool buffer included, is freed by FramePtr on return.
    if (copy->buf[0] == nullptr || av_frame_copy_props(copy.get(), frame) < 0)
        return {};
    copy->format = frame->format;
    copy->width = frame->width;
    copy->height = frame->height;
    for (int plane = 0; plane < planes_; ++plane) {
        copy->data[plane] = copy->buf[0]->data + offsets_[plane];
        copy->linesize[plane] = strides_[plane];
        copyPlane(copy->data[plane], copy->linesize[plane], frame->data[plane], frame->linesize[plane], lines_[plane],
                  rows_[plane]);
    }
    return copy;
}

} // namespace marlo::platform
