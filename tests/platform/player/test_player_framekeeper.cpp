/*
 * Tests that FrameKeeper::keep gives back a frame whose buffers are its own, with the same visible
 * bytes and the listed frame properties, over several pixel formats and sizes. It also tests that
 * copies stay readable after both the keeper and the source frame are freed, and that a paletted
 * frame is shared rather than copied. patternFrame builds a padded source frame. samePicture
 * compares only the bytes each row shows, and shareBuffers compares the underlying AVBuffers. A
 * single keeper is reused within each test, so each keep call follows one with a different format
 * or size.
 */
#include "platform/player/framekeeper.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

using marlo::platform::FrameKeeper;
using marlo::platform::FramePtr;

namespace {

// A picture of the given format and size whose bytes all differ from row to
// row and plane to plane, with rows longer than the picture (as a decoder's).
FramePtr patternFrame(AVPixelFormat format, int width, int height)
{
    // Aligning to 64 makes linesize larger than the visible row for most of these widths, so a
    // copy that treated rows as packed would fail samePicture.
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // An allocation failure returns an empty FramePtr, which every caller stops on with
    // ASSERT_TRUE.
    if (av_frame_get_buffer(frame.get(), 64) < 0)
        return {};
    std::size_t sizes[4] = {};
    std::ptrdiff_t lines[4] = {};
    for (int plane = 0; plane < 4; ++plane)
        lines[plane] = frame->linesize[plane];
    // Plane sizes come from the padded linesizes, so the fill below also writes the padding past
    // each row.
    av_image_fill_plane_sizes(sizes, format, height, lines);
    for (int plane = 0; plane < 4 && frame->data[plane] != nullptr; ++plane) {
        // For example, byte 100 of plane 0 gets 700 + 1 + 0 = 701, kept as 189 after the cast to
        // uint8_t, and byte 0 of plane 1 gets 31.
        for (std::size_t at = 0; at < sizes[plane]; ++at)
            frame->data[plane][at] = static_cast<std::uint8_t>(at * 7 + at / 97 + static_cast<std::size_t>(plane) * 31);
    }
    // Non-default values, each checked on the copy by the first test.
    frame->pts = 1234;
    frame->key_frame = 1;
    frame->pict_type = AV_PICTURE_TYPE_I;
    frame->reordered_opaque = 99;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->decode_error_flags = FF_DECODE_ERROR_CONCEALMENT_ACTIVE;
    return frame;
}

// The picture's bytes (not the padding past each row) are the same.
bool samePicture(const AVFrame* a, const AVFrame* b)
{
    if (a->format != b->format || a->width != b->width || a->height != b->height)
        return false;
    const auto format = static_cast<AVPixelFormat>(a->format);
    int bytes[4] = {};
    // These are the visible bytes per row for this width, compared instead of linesize so that two
    // frames padded differently can still match.
    av_image_fill_linesizes(bytes, format, a->width);
    std::size_t sizes[4] = {};
    std::ptrdiff_t lines[4] = {};
    for (int plane = 0; plane < 4; ++plane)
        lines[plane] = a->linesize[plane];
    av_image_fill_plane_sizes(sizes, format, a->height, lines);
    for (int plane = 0; plane < 4 && sizes[plane] > 0; ++plane) {
        // Rows per plane are the plane size over its linesize: for a YUV420P 17x9 picture the
        // chroma planes have 5 rows, the height rounded up after halving.
        const auto rows = static_cast<int>(sizes[plane] / static_cast<std::size_t>(lines[plane]));
        for (int row = 0; row < rows; ++row) {
            // Each frame's row is found through its own linesize, because the copy may be padded
            // differently from the source.
            if (std::memcmp(a->data[plane] + static_cast<std::ptrdiff_t>(row) * a->linesize[plane],
                            b->data[plane] + static_cast<std::ptrdiff_t>(row) * b->linesize[plane],
                            static_cast<std::size_t>(bytes[plane])) != 0)
                return false;
        }
    }
    return true;
}

// Whether the two pictures share any buffer.
bool shareBuffers(const AVFrame* a, const AVFrame* b)
{
    // Separate references to one buffer are distinct AVBufferRef objects, so the underlying buffer
    // pointers are compared, over every slot of buf, with empty slots skipped.
    for (const AVBufferRef* left : a->buf) {
        for (const AVBufferRef* right : b->buf) {
            if (left != nullptr && right != nullptr && left->buffer == right->buffer)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(FrameKeeper, CopiesThePictureAndItsPropertiesIntoBuffersOfItsOwn)
{
    FrameKeeper keeper;
    // Odd sizes: rows that end between the 16-byte steps of the copy.
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_GRAY8, AV_PIX_FMT_RGB24,
                                       AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUVA420P}) {
        for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{17, 9}, std::pair{3, 1}}) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(width) + "x"
                         + std::to_string(height));
            const FramePtr frame = patternFrame(format, width, height);
            ASSERT_TRUE(frame);
            // The same keeper sees every format and size in turn, so each call follows a change
            // from the previous frame.
            const FramePtr kept = keeper.keep(frame.get());
            ASSERT_TRUE(kept);
            // No shared buffer means the picture was really copied, not just referenced.
            EXPECT_FALSE(shareBuffers(frame.get(), kept.get()));
            EXPECT_TRUE(samePicture(frame.get(), kept.get()));
            EXPECT_EQ(kept->pts, 1234);
            EXPECT_EQ(kept->key_frame, 1);
            EXPECT_EQ(kept->pict_type, AV_PICTURE_TYPE_I);
            EXPECT_EQ(kept->reordered_opaque, 99);
            EXPECT_EQ(kept->colorspace, AVCOL_SPC_BT709);
            EXPECT_EQ(kept->decode_error_flags, FF_DECODE_ERROR_CONCEALMENT_ACTIVE);
        }
    }
}

TEST(FrameKeeper, CopiesOutliveTheKeeperAndTheOriginal)
{
    FramePtr kept;
    FramePtr second;
    {
        FrameKeeper keeper;
        FramePtr frame = patternFrame(AV_PIX_FMT_YUV420P, 64, 48);
        ASSERT_TRUE(frame);
        kept = keeper.keep(frame.get());
        // A copy let go of gives its buffer to the next one.
        FramePtr gone = keeper.keep(frame.get());
        // Releasing this copy before the next keep lets the keeper hand its buffer to second, and
        // second must still hold its own bytes apart from kept.
        gone.reset();
        second = keeper.keep(frame.get());
        const FramePtr again = patternFrame(AV_PIX_FMT_YUV420P, 64, 48);
        ASSERT_TRUE(kept && second && again);
        // The source is freed before the comparisons, so the copies must hold the picture
        // themselves.
        frame.reset();
        EXPECT_TRUE(samePicture(kept.get(), again.get()));
        EXPECT_TRUE(samePicture(second.get(), again.get()));
        EXPECT_FALSE(shareBuffers(kept.get(), second.get()));
    }
    // The keeper is gone by now, so this checks that kept does not depend on it. A fresh pattern
    // frame stands in for the freed source.
    const FramePtr again = patternFrame(AV_PIX_FMT_YUV420P, 64, 48);
    EXPECT_TRUE(samePicture(kept.get(), again.get()));
}

TEST(FrameKeeper, SharesWhatItCannotCopy)
{
    FrameKeeper keeper;
    const FramePtr paletted = patternFrame(AV_PIX_FMT_PAL8, 32, 8);
    ASSERT_TRUE(paletted);
    const FramePtr kept = keeper.keep(paletted.get());
    ASSERT_TRUE(kept);
    // A PAL8 frame is handed back sharing the source's buffer.
    EXPECT_TRUE(shareBuffers(paletted.get(), kept.get()));
    // A size change after it is copied again.
    const FramePtr plain = patternFrame(AV_PIX_FMT_YUV420P, 32, 8);
    // After the paletted frame, a YUV420P frame of the same dimensions goes back to being copied.
    const FramePtr copy = keeper.keep(plain.get());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(shareBuffers(plain.get(), copy.get()));
    EXPECT_TRUE(samePicture(plain.get(), copy.get()));
}
