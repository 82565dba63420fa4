#include "platform/player/decodercomplaints.h"
#include "platform/player/ffmpegptr.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using namespace marlo::platform;

namespace {

CodecContextPtr decoderContext()
{
    return CodecContextPtr(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_MPEG4)));
}

void logAbout(AVCodecContext* context, std::int64_t sequence, int level)
{
    context->reordered_opaque = static_cast<std::int64_t>(static_cast<std::uint64_t>(sequence) << 32 | 7U);
    av_log(context, level, "damaged packet\n");
}

// The error concealment's note, as the decoders word it.
void noteAbout(AVCodecContext* context, std::int64_t sequence)
{
    context->reordered_opaque = static_cast<std::int64_t>(static_cast<std::uint64_t>(sequence) << 32 | 7U);
    av_log(context, AV_LOG_INFO, "concealing %d DC, %d AC, %d MV errors in %c frame\n", 286, 286, 286, 'B');
}

} // namespace

TEST(DecoderComplaints, CountsErrorsOfItsOwnContextsByPacket)
{
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    DecoderComplaints complaints;
    CodecContextPtr own = decoderContext();
    ASSERT_TRUE(own);
    complaints.attach(own.get());

    logAbout(own.get(), 9, AV_LOG_WARNING); // not an error
    EXPECT_FALSE(complaints.complainedUpTo(100));
    logAbout(own.get(), 9, AV_LOG_ERROR);
    logAbout(own.get(), 12, AV_LOG_ERROR);
    EXPECT_FALSE(complaints.complainedUpTo(8));
    EXPECT_TRUE(complaints.complainedUpTo(9));
    EXPECT_TRUE(complaints.complainedUpTo(40));

    // Another part of the program may use a context's opaque for its own:
    // such a context is never taken for one that complains here.
    int foreign = 0;
    CodecContextPtr other = decoderContext();
    other->opaque = &foreign;
    complaints.clear();
    logAbout(other.get(), 1, AV_LOG_ERROR);
    EXPECT_FALSE(complaints.complainedUpTo(100));

    // A context that outlives the object it complained to is not heard.
    {
        DecoderComplaints gone;
        gone.attach(other.get());
    }
    logAbout(other.get(), 1, AV_LOG_FATAL);
    EXPECT_FALSE(complaints.complainedUpTo(100));

    // Heard for errors, a context takes no note of the error concealment.
    complaints.clear();
    noteAbout(own.get(), 5);
    EXPECT_FALSE(complaints.complainedUpTo(100));
    // Heard for the notes alone, it takes no error message (H.264: one
    // tells of a reference lacking after a jump, which is no damage).
    complaints.attach(own.get(), DecoderComplaints::Heard::Patches);
    logAbout(own.get(), 3, AV_LOG_ERROR);
    logAbout(own.get(), 4, AV_LOG_INFO);
    EXPECT_FALSE(complaints.complainedUpTo(100));
    noteAbout(own.get(), 28);
    EXPECT_FALSE(complaints.complainedUpTo(27));
    EXPECT_TRUE(complaints.complainedUpTo(28));
    // Heard for both (MPEG-4 part 2), it takes errors and notes alike.
    complaints.attach(own.get(), DecoderComplaints::Heard::ErrorsAndPatches);
    complaints.clear();
    logAbout(own.get(), 4, AV_LOG_INFO);
    EXPECT_FALSE(complaints.complainedUpTo(100));
    noteAbout(own.get(), 20);
    EXPECT_TRUE(complaints.complainedUpTo(20));
    logAbout(own.get(), 11, AV_LOG_ERROR);
    EXPECT_FALSE(complaints.complainedUpTo(10));
    EXPECT_TRUE(complaints.complainedUpTo(11));
    av_log_set_level(level);
}
