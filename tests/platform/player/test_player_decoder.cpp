#include "filedamage.h"
#include "fixture_video.h"

#include "platform/player/playererror.h"
#include "platform/player/videodecoder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>
#include <vector>

#include <gtest/gtest.h>

using marlo::platform::VideoDecoder;
using namespace marlo::test;

namespace {

class DecoderOnContainer : public ::testing::TestWithParam<FixtureVideo> {
protected:
    void SetUp() override
    {
        path = numberedVideo(GetParam());
        ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
        ASSERT_EQ(decoder.open(path), 0);
        ASSERT_EQ(decoder.completeScan(), 0);
    }
    int shown() { return frameNumberOf(decoder.currentImage()); }

    QString path;
    VideoDecoder decoder;
};

std::string suffixName(const ::testing::TestParamInfo<FixtureVideo>& info)
{
    return info.param.suffix.mid(1).toStdString();
}

} // namespace

TEST_P(DecoderOnContainer, CountEqualsDecodedFramesAndEachShowsItsNumber)
{
    EXPECT_EQ(decoder.frameCount(), kFixtureFrames);
    EXPECT_EQ(decoder.displaySize(), QSize(kFixtureWidth, kFixtureHeight));
    int decoded = 1;
    EXPECT_EQ(shown(), 0);
    while (decoder.advance() == 0) {
        EXPECT_EQ(decoder.currentFrame(), decoded);
        EXPECT_EQ(shown(), decoded);
        ++decoded;
    }
    EXPECT_EQ(decoded, kFixtureFrames);
    // Played through, the file is read once: no jump, no packet twice (the
    // pictures a decoder holds back are on the way to the next frame).
    EXPECT_EQ(decoder.work().jumps, 0);
    EXPECT_EQ(decoder.work().rereads, 0);
    EXPECT_LE(decoder.work().sent, kFixtureFrames + 2);
    EXPECT_EQ(decoder.frameCount(), kFixtureFrames);
    EXPECT_NEAR(decoder.duration(), kFixtureFrames / 25.0, 1e-6);
    EXPECT_NEAR(decoder.framePosition(kFixtureFrames - 1), (kFixtureFrames - 1) / 25.0, 1e-6);
}

TEST_P(DecoderOnContainer, ExactFrameAfterRandomSetsAndSteps)
{
    // Forward and backward jumps, key frames and their neighbours, both ends.
    const int targets[] = {137, 3, 199, 0, 50, 49, 120, 12, 11, 13, 198, 100, 101, 99, 24, 180, 1};
    for (int target : targets) {
        ASSERT_EQ(decoder.showFrame(target), 0) << target;
        EXPECT_EQ(decoder.currentFrame(), target);
        EXPECT_EQ(shown(), target) << "after a set to " << target;
    }
    ASSERT_EQ(decoder.showFrame(137), 0);
    for (int back = 136; back >= 127; --back) {
        ASSERT_EQ(decoder.showFrame(decoder.currentFrame() - 1), 0);
        EXPECT_EQ(shown(), back);
    }
    for (int forward = 128; forward <= 140; ++forward) {
        ASSERT_EQ(decoder.advance(), 0);
        EXPECT_EQ(shown(), forward);
    }
    EXPECT_FALSE(decoder.damageMet()) << "a sound file decodes on all its threads";
    EXPECT_FALSE(decoder.decodesSteadily());
    EXPECT_TRUE(decoder.decodesOnThreads());
}

TEST_P(DecoderOnContainer, APictureGivenOutKeepsItsFrame)
{
    // Pictures are filled again once nobody holds them; one still held
    // keeps its frame however many are made after it.
    QImage first = decoder.currentImage();
    std::vector<QImage> held;
    for (const int frame : {50, 120, 7, 180}) {
        ASSERT_EQ(decoder.showFrame(frame), 0);
        held.push_back(decoder.currentImage());
        decoder.currentImage(); // given out and dropped at once
    }
    first = QImage(); // free again
    ASSERT_EQ(decoder.showFrame(99), 0);
    EXPECT_EQ(shown(), 99);
    EXPECT_EQ(frameNumberOf(held[0]), 50);
    EXPECT_EQ(frameNumberOf(held[1]), 120);
    EXPECT_EQ(frameNumberOf(held[2]), 7);
    EXPECT_EQ(frameNumberOf(held[3]), 180);
}

TEST_P(DecoderOnContainer, PositionsMapToFrames)
{
    EXPECT_EQ(decoder.frameAtPosition(0.0), 0);
    EXPECT_EQ(decoder.frameAtPosition(4.0), 100);
    EXPECT_EQ(decoder.frameAtPosition(4.03), 100);
    EXPECT_EQ(decoder.frameAtPosition(1000.0), kFixtureFrames - 1);
    EXPECT_EQ(decoder.showFrame(kFixtureFrames), marlo::platform::PlayerErrorFrameRange);
    EXPECT_EQ(decoder.showFrame(-1), marlo::platform::PlayerErrorFrameRange);
}

INSTANTIATE_TEST_SUITE_P(Containers, DecoderOnContainer, ::testing::ValuesIn(fixtureVideos()), suffixName);

// Sound H.265, which the decoder takes on its threads as any sound file
// (damage it leaves unmade is found in the picture: see the damaged files).
const FixtureVideo kH265Files[] = {
    {QStringLiteral(".mp4"), {"-c:v", "libx265", "-preset", "fast", "-x265-params", "log-level=error", "-tag:v", "hvc1"}, "_hevc"},
    {QStringLiteral(".mkv"), {"-c:v", "libx265", "-preset", "fast", "-x265-params", "log-level=error"}, "_hevc"},
};

INSTANTIATE_TEST_SUITE_P(H265, DecoderOnContainer, ::testing::ValuesIn(kH265Files), suffixName);

// Flat mid grey in a sound H.265 picture is no part left unmade: the file
// keeps its threads on every way to its frames.
TEST(DecoderOnH265, FlatGreyIsNoDamage)
{
    const QString path = fixtureFile(
        QStringLiteral("flat_grey_hevc.mp4"),
        {"-f", "lavfi", "-i", "color=c=black:s=128x64:r=25,format=yuv420p,geq=lum=128:cb=128:cr=128", "-frames:v",
         "30", "-g", "10", "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-tag:v", "hvc1"});
    ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
    VideoDecoder decoder;
    ASSERT_EQ(decoder.open(path), 0);
    ASSERT_EQ(decoder.completeScan(), 0);
    for (const int frame : {20, 3, 29, 10, 9, 0})
        ASSERT_EQ(decoder.showFrame(frame), 0) << frame;
    while (decoder.advance() == 0) {
    }
    EXPECT_EQ(decoder.currentFrame(), 29);
    EXPECT_FALSE(decoder.damageMet());
    EXPECT_FALSE(decoder.decodesSteadily());
}

namespace {

// H.264 in open groups: the key frames are I pictures that are no IDR ones,
// and pictures after them may still name those before.
class DecoderOnOpenGroups : public DecoderOnContainer {};

const FixtureVideo kOpenGroups[] = {
    {QStringLiteral(".ts"), {"-c:v", "libx264", "-bf", "3", "-x264-params", "open-gop=1:b-pyramid=strict"}, "_opengop"},
    {QStringLiteral(".mkv"), {"-c:v", "libx264", "-bf", "3", "-x264-params", "open-gop=1:b-pyramid=strict"}, "_opengop"},
    {QStringLiteral(".avi"), {"-c:v", "libx264", "-bf", "3", "-x264-params", "open-gop=1"}, "_opengop"},
};

} // namespace

// Jumps to the frames of a sound file, and steps back and on, find no
// damage: the decoder, strict about damage where it must be, does not take
// what a jump leaves it without for damage, and keeps its threads.
TEST_P(DecoderOnOpenGroups, JumpsAndStepsMeetNoDamage)
{
    const int targets[] = {137, 3, 199, 0, 50, 49, 120, 12, 11, 13, 198, 100, 101, 99, 24, 180, 1, 36, 37, 35};
    for (int target : targets) {
        ASSERT_EQ(decoder.showFrame(target), 0) << target;
        EXPECT_EQ(shown(), target) << "after a set to " << target;
    }
    for (int back = 34; back >= 20; --back) {
        ASSERT_EQ(decoder.showFrame(decoder.currentFrame() - 1), 0);
        EXPECT_EQ(shown(), back);
    }
    ASSERT_EQ(decoder.showFrame(0), 0);
    while (decoder.advance() == 0)
        ASSERT_EQ(shown(), decoder.currentFrame());
    EXPECT_EQ(decoder.currentFrame(), kFixtureFrames - 1);
    EXPECT_FALSE(decoder.damageMet());
}

INSTANTIATE_TEST_SUITE_P(OpenGroups, DecoderOnOpenGroups, ::testing::ValuesIn(kOpenGroups), suffixName);

namespace {

// H.264 refreshed a column at a time (intra refresh): after the first IDR
// picture, the sync samples of an MP4 or MKV are recovery points made of P
// slices, which the decoder does not show until it has recovered; in AVI and
// MPEG-TS, the demuxer calls them key frames.
const FixtureVideo kIntraRefresh[] = {
    {QStringLiteral(".mp4"), {"-c:v", "libx264", "-x264-params", "intra-refresh=1:keyint=30"}, "_intrarefresh"},
    {QStringLiteral(".mkv"), {"-c:v", "libx264", "-x264-params", "intra-refresh=1:keyint=30"}, "_intrarefresh"},
    {QStringLiteral(".avi"), {"-c:v", "libx264", "-x264-params", "intra-refresh=1:keyint=30"}, "_intrarefresh"},
    {QStringLiteral(".ts"), {"-c:v", "libx264", "-x264-params", "intra-refresh=1:keyint=30"}, "_intrarefresh"},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(IntraRefresh, DecoderOnOpenGroups, ::testing::ValuesIn(kIntraRefresh), suffixName);

TEST(DecoderPictureSize, SamplesAreStretchedByTheirAspectUnlessItIsBeyondAnyPictures)
{
    // (sample aspect ratio, width shown) of a 160x120 picture; a damaged
    // header's go far beyond (1409:1 in a fuzz file).
    const std::pair<const char*, int> cases[] = {{"1:1", 160}, {"4:3", 213}, {"2:3", 107}, {"4:1", 640},
                                                 {"100:1", 160}, {"1:100", 160}};
    for (const auto& [aspect, width] : cases) {
        const QString sar = QString::fromLatin1(aspect);
        const QString path = fixtureFile(QStringLiteral("aspect_%1.mp4").arg(QString(sar).replace(':', '_')),
                                         {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25", "-frames:v", "3", "-vf",
                                          "setsar=r=" + QString(sar).replace(':', '/') + ":max=1000", "-c:v",
                                          "libx264"});
        ASSERT_FALSE(path.isEmpty()) << aspect;
        VideoDecoder decoder;
        ASSERT_EQ(decoder.open(path), 0) << aspect;
        EXPECT_EQ(decoder.displaySize(), QSize(width, 120)) << aspect;
        EXPECT_EQ(decoder.currentImage().size(), QSize(width, 120)) << aspect;
    }
}

TEST(DecoderBeforeCounting, FramesDecodedFirstKeepTheirNumbers)
{
    // Playback may start before the frames are counted.
    VideoDecoder decoder;
    ASSERT_EQ(decoder.open(numberedVideo(fixtureVideos().at(0))), 0);
    EXPECT_TRUE(decoder.scanPending());
    for (int frame = 1; frame <= 30; ++frame) {
        ASSERT_EQ(decoder.advance(), 0);
        EXPECT_EQ(frameNumberOf(decoder.currentImage()), frame);
    }
    ASSERT_EQ(decoder.completeScan(), 0);
    EXPECT_EQ(decoder.frameCount(), kFixtureFrames);
    EXPECT_EQ(decoder.currentFrame(), 30);
    for (int frame : {29, 31, 150, 2}) {
        ASSERT_EQ(decoder.showFrame(frame), 0);
        EXPECT_EQ(frameNumberOf(decoder.currentImage()), frame);
    }
}

namespace {

// Thousands of frames on containers whose stamps cannot be trusted after a
// seek, and a long key frame interval on MP4; frame numbers repeat every 512
// frames in the picture. The tiny pictures put several frames in one MPEG
// system packet, so the demuxer cannot tell where most of them start.
struct LongVideo {
    FixtureVideo video;
    int keyInterval;
    int width = 48;
    int height = 16;
};

std::vector<LongVideo> longVideos()
{
    // ... and an MPEG file whose pictures each span several system packets.
    const FixtureVideo sharpMpeg{QStringLiteral(".mpg"), {"-c:v", "mpeg1video", "-q:v", "1"}, "_sharp"};
    return {{fixtureVideos().at(0), 12}, {fixtureVideos().at(1), 12}, {fixtureVideos().at(4), 250},
            {sharpMpeg, 12, 576, 576}};
}

void openLongVideo(VideoDecoder& decoder, const LongVideo& c)
{
    const QString path = numberedVideo(c.video, 3000, c.width, c.height, c.keyInterval);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(decoder.open(path), 0);
    ASSERT_EQ(decoder.completeScan(), 0);
    ASSERT_EQ(decoder.frameCount(), 3000);
}

} // namespace

TEST(DecoderOnLongVideo, ExactFramesAfterRandomSeeksAndBackSteps)
{
    for (const LongVideo& c : longVideos()) {
        SCOPED_TRACE(c.video.suffix.toStdString());
        VideoDecoder decoder;
        ASSERT_NO_FATAL_FAILURE(openLongVideo(decoder, c));
        for (const int target : {2999, 1500, 12, 2711, 2712, 600, 2400, 1, 1499, 2998}) {
            ASSERT_EQ(decoder.showFrame(target), 0) << target;
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), target % 512) << "after a seek to " << target;
        }
        ASSERT_EQ(decoder.showFrame(2716), 0);
        for (int back = 2715; back >= 2700; --back) {
            ASSERT_EQ(decoder.showFrame(decoder.currentFrame() - 1), 0);
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), back % 512) << "stepping back to " << back;
        }
    }
}

TEST(DecoderOnLongVideo, SeeksJumpNearTheTargetInsteadOfReadingFromTheStart)
{
    // A frame near the end costs what a frame near the start costs: every
    // seek jumps to the key frame before its target and decodes at most one
    // group; stepping back ten frames decodes the group before at most once.
    for (const LongVideo& c : longVideos()) {
        SCOPED_TRACE(c.video.suffix.toStdString());
        VideoDecoder decoder;
        ASSERT_NO_FATAL_FAILURE(openLongVideo(decoder, c));
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, 2999);
        for (int i = 0; i < 40; ++i) {
            const int target = pick(random);
            const VideoDecoder::Work before = decoder.work();
            ASSERT_EQ(decoder.showFrame(target), 0) << target;
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), target % 512) << "after a seek to " << target;
            EXPECT_EQ(decoder.work().rereads, before.rereads) << "read from the start for " << target;
            EXPECT_LE(decoder.work().decoded - before.decoded, c.keyInterval + 8) << target;
        }
        const VideoDecoder::Work before = decoder.work();
        ASSERT_EQ(decoder.showFrame(2716), 0);
        for (int back = 2715; back >= 2706; --back) {
            ASSERT_EQ(decoder.showFrame(decoder.currentFrame() - 1), 0);
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), back % 512) << "stepping back to " << back;
        }
        EXPECT_EQ(decoder.work().rereads, before.rereads);
        EXPECT_LE(decoder.work().decoded - before.decoded, 2 * c.keyInterval + 8);
    }
}

namespace {

// The key frames of a file in showing order, as the ffmpeg tools decode it.
std::vector<int> keyFramesOf(const QString& path)
{
    QProcess probe;
    // One line a frame (the pictures' side data would add lines of their own
    // to a table).
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries", "frame=key_frame",
                                            "-of", "default=nw=1", path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {};
    std::vector<int> keys;
    int frame = 0;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QByteArray entry = line.trimmed();
        if (!entry.startsWith("key_frame="))
            continue;
        if (entry == "key_frame=1")
            keys.push_back(frame);
        ++frame;
    }
    return keys;
}

// MPEG-4 part 2 in AVI with B pictures and closed groups, so that a key
// frame decodes alone.
FixtureVideo closedMpeg4Avi()
{
    return {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-q:v", "3", "-flags", "+cgop", "-sc_threshold", "1000000000"},
            "_closed"};
}

// Opens a fixture for seeks that find nothing in the cache (no frame kept
// but the last); its key frames, none when it cannot be made or opened.
std::vector<int> openForSeeks(VideoDecoder& decoder, const FixtureVideo& video)
{
    const QString path = numberedVideo(video);
    if (path.isEmpty()) {
        ADD_FAILURE() << "ffmpeg could not make the fixture";
        return {};
    }
    if (decoder.open(path) != 0 || decoder.completeScan() != 0) {
        ADD_FAILURE() << "the decoder could not open " << path.toStdString();
        return {};
    }
    decoder.setCacheBudget(1);
    return keyFramesOf(path);
}

} // namespace

TEST(DecoderSeek, DecodesNoPacketsPastTheFrameForNothing)
{
    // A decoder with frame threads hands out a picture only once more
    // packets are in; a seek that waited for it would decode them for
    // nothing and throw them away at the next seek. Seeks to key frames and
    // the two frames after them (closed groups, so that a key frame decodes
    // alone), from far away; steps on and a walk after a seek read on
    // exactly.
    const std::vector<FixtureVideo> videos = {
        closedMpeg4Avi(),
        {QStringLiteral(".mp4"), {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, "_closed"},
    };
    for (const FixtureVideo& video : videos) {
        SCOPED_TRACE(video.suffix.toStdString());
        VideoDecoder decoder;
        const std::vector<int> keys = openForSeeks(decoder, video);
        ASSERT_GE(keys.size(), 6u);
        std::vector<int> targets;
        for (int after = 0; after <= 2; ++after) {
            for (const std::size_t key : {keys.size() - 2, std::size_t{2}, keys.size() / 2, std::size_t{1}})
                targets.push_back(keys[key] + after);
        }
        for (const int target : targets) {
            const VideoDecoder::Work before = decoder.work();
            ASSERT_EQ(decoder.showFrame(target), 0) << target;
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), target);
            const VideoDecoder::Work after = decoder.work();
            EXPECT_LE((after.sent - before.sent) - (after.decoded - before.decoded), 2)
                << "packets decoded for nothing in a seek to " << target;
            for (int next = target + 1; next <= std::min(target + 3, kFixtureFrames - 1); ++next) {
                ASSERT_EQ(decoder.advance(), 0) << next;
                EXPECT_EQ(frameNumberOf(decoder.currentImage()), next) << "a step on to " << next;
            }
        }
        // A walk after a seek, as taking every tenth frame does.
        ASSERT_EQ(decoder.showFrame(97), 0);
        for (int frame = 107; frame < kFixtureFrames; frame += 10) {
            ASSERT_EQ(decoder.showFrame(frame), 0) << frame;
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), frame) << "walking to " << frame;
        }
    }
}

TEST(DecoderSeek, AKeyFrameBeforeAnotherAnchorIsDrainedAtItsOwnPacket)
{
    // Frames counted from files whose picture types the scan read (MPEG-4
    // part 2 in AVI, MPEG-1 in a program stream): when the packet after a
    // key frame holds an I or P picture, the key frame is the last picture
    // its own packet leaves to drain, and nothing after it is sent for a
    // seek to it (one processor or several).
    const std::vector<FixtureVideo> videos = {
        closedMpeg4Avi(),
        {QStringLiteral(".mpg"),
         {"-c:v", "mpeg1video", "-bf", "2", "-q:v", "3", "-flags", "+cgop", "-sc_threshold", "1000000000"},
         "_closed"},
    };
    for (const FixtureVideo& video : videos) {
        SCOPED_TRACE(video.suffix.toStdString());
        VideoDecoder decoder;
        const std::vector<int> keys = openForSeeks(decoder, video);
        ASSERT_GE(keys.size(), 6u);
        for (const std::size_t key : {keys.size() - 2, std::size_t{2}, keys.size() / 2, std::size_t{1}}) {
            const int target = keys[key];
            const VideoDecoder::Work before = decoder.work();
            ASSERT_EQ(decoder.showFrame(target), 0) << target;
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), target);
            EXPECT_EQ(decoder.work().sent - before.sent, 1) << "packets sent for the key frame " << target;
            ASSERT_EQ(decoder.advance(), 0);
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), target + 1) << "a step on from " << target;
        }
    }
}

TEST(DecoderSeek, AFrameIsReachedWithoutTheBPicturesOnlyOtherFramesNeed)
{
    // Two B pictures between anchors, groups of 12: a seek from far away to
    // any frame of a group sends the key frame, the anchors up to the
    // frame's own packet, the frame and the B picture right before a B
    // frame; the frames keep their numbers (open groups, whose B pictures
    // after a key frame are shown before it, too), a step back right after
    // lands on the frame before and the steps back after it on theirs, and
    // steps on read on from the frame.
    const std::vector<FixtureVideo> videos = {
        fixtureVideos().front(), // MPEG-1, open groups
        closedMpeg4Avi(),
        {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-q:v", "3"}, {}},
    };
    for (const FixtureVideo& video : videos) {
        SCOPED_TRACE((video.suffix + video.tag).toStdString());
        VideoDecoder decoder;
        const std::vector<int> keys = openForSeeks(decoder, video);
        ASSERT_GE(keys.size(), 6u);
        const int key = keys[keys.size() / 2];
        for (int target = key; target < key + 12; ++target) {
            ASSERT_EQ(decoder.showFrame(target < 100 ? 190 : 5), 0); // far away
            const VideoDecoder::Work before = decoder.work();
            ASSERT_EQ(decoder.showFrame(target), 0) << target;
            EXPECT_EQ(frameNumberOf(decoder.currentImage()), target);
            // The key frame, the anchors after it up to the frame (one in
            // three frames, and one more for a frame shown before its
            // anchor), the frame and the B picture before it.
            EXPECT_LE(decoder.work().sent - before.sent, 1 + (target - key) / 3 + 1 + 2) << target;
            for (int back = target - 1; back >= std::max(key - 2, target - 4); --back) {
                ASSERT_EQ(decoder.showFrame(decoder.currentFrame() - 1), 0) << back;
                EXPECT_EQ(frameNumberOf(decoder.currentImage()), back) << "a step back to " << back;
            }
            ASSERT_EQ(decoder.showFrame(target), 0) << target;
            for (int next = target + 1; next <= target + 3; ++next) {
                ASSERT_EQ(decoder.advance(), 0) << next;
                EXPECT_EQ(frameNumberOf(decoder.currentImage()), next) << "a step on to " << next;
            }
            // A jump on into the next group (every 10th frame, as a walk
            // takes them) is sought from its own key frame: the B pictures
            // left in this group are not made.
            const int ahead = decoder.currentFrame() + 10;
            const int aheadKey = *std::prev(std::upper_bound(keys.begin(), keys.end(), ahead));
            if (aheadKey > decoder.currentFrame() + 1) {
                const VideoDecoder::Work onward = decoder.work();
                ASSERT_EQ(decoder.showFrame(ahead), 0) << ahead;
                EXPECT_EQ(frameNumberOf(decoder.currentImage()), ahead);
                EXPECT_LE(decoder.work().sent - onward.sent, 1 + (ahead - aheadKey) / 3 + 1 + 2) << ahead;
            }
        }
    }
}

TEST(DecoderSeek, StepsBackAfterASeekFindTheFramesOfItsGroupAtHand)
{
    // A seek in a short group passes the B pictures shown before the frame
    // (it decodes fewer pictures than the group holds up to it), and the
    // fill made afterwards makes them: the steps back after it down to the
    // key frame decode nothing, and one more, into the group before, finds
    // that group made too. A fill given up for a step back is gone on with
    // by the step, without reading its packets again.
    const std::vector<FixtureVideo> videos = {
        fixtureVideos().front(), // MPEG-1, open groups
        closedMpeg4Avi(),
        {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-q:v", "3"}, {}}, // frame threads, open groups
    };
    for (const FixtureVideo& video : videos) {
        SCOPED_TRACE((video.suffix + video.tag).toStdString());
        const QString path = numberedVideo(video);
        ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
        const std::vector<int> keys = keyFramesOf(path);
        ASSERT_GE(keys.size(), 6u);
        const int key = keys[keys.size() / 2];
        const int before = keys[keys.size() / 2 - 1];
        std::int64_t seekPictures = 0;
        std::int64_t groupPictures = 0;
        for (int target = key + 2; target < keys[keys.size() / 2 + 1]; ++target) {
            for (const int givenUpAfter : {-1, 2}) {
                SCOPED_TRACE(givenUpAfter < 0 ? "fill made whole" : "fill given up for the step back");
                VideoDecoder decoder;
                ASSERT_EQ(decoder.open(path), 0);
                ASSERT_EQ(decoder.completeScan(), 0);
                const VideoDecoder::Work opened = decoder.work();
                ASSERT_EQ(decoder.showFrame(target), 0) << target;
                EXPECT_EQ(frameNumberOf(decoder.currentImage()), target);
                const VideoDecoder::Work seek = decoder.work();
                seekPictures += seek.decoded - opened.decoded;
                groupPictures += target - key + 1;
                ASSERT_TRUE(decoder.fillWanted()) << target;
                int asked = 0;
                decoder.fill([&] { return givenUpAfter >= 0 && ++asked > givenUpAfter; });
                EXPECT_EQ(decoder.currentFrame(), target);
                EXPECT_EQ(frameNumberOf(decoder.currentImage()), target) << "the fill changed the frame shown";
                const VideoDecoder::Work filling = decoder.work();
                for (int back = target - 1; back >= key; --back) {
                    ASSERT_EQ(decoder.showFrame(decoder.currentFrame() - 1), 0) << back;
                    EXPECT_EQ(frameNumberOf(decoder.currentImage()), back) << "a step back to " << back;
                    if (givenUpAfter >= 0 && back == target - 1) {
                        EXPECT_EQ(decoder.work().jumps, filling.jumps) << "the step back read the group again";
                        EXPECT_LE((decoder.work().sent - filling.sent) - (decoder.work().decoded - filling.decoded), 2)
                            << "packets the step back sent for nothing";
                    }
                }
                const VideoDecoder::Work stepped = decoder.work();
                if (givenUpAfter < 0) {
                    EXPECT_EQ(stepped.decoded - filling.decoded, 0) << "pictures decoded again after a seek to " << target;
                }
                while (decoder.fillWanted())
                    decoder.fill([] { return false; });
                const VideoDecoder::Work filled = decoder.work();
                for (int back = key - 1; back >= before && back > target - 12; --back) {
                    ASSERT_EQ(decoder.showFrame(decoder.currentFrame() - 1), 0) << back;
                    EXPECT_EQ(frameNumberOf(decoder.currentImage()), back) << "a step back to " << back;
                }
                EXPECT_EQ(decoder.work().decoded - filled.decoded, 0) << "pictures decoded in the group before " << key;
            }
        }
        EXPECT_LT(seekPictures, groupPictures) << "the seeks decoded every picture of the group up to their frames";
    }
}

TEST(DecoderReplay, AnH264PictureOfTypeIThatIsNoKeyFrameIsNoPlaceToReplayFrom)
{
    // An AVI of H.264 with scene-cut I pictures inside its groups: the
    // pictures after one may be made from those before it.
    const QString path =
        noisyNumberedVideo({".avi", {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, "_h264"}, kFixtureFrames, 50);
    ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
    VideoDecoder decoder;
    decoder.setCacheBudget(1); // no frame kept to step back to: each one is replayed
    ASSERT_EQ(decoder.open(path), 0);
    ASSERT_EQ(decoder.completeScan(), 0);
    for (std::int64_t frame = 1; frame < 25; ++frame) {
        ASSERT_EQ(decoder.showFrame(frame), 0);
        ASSERT_EQ(frameNumberOf(decoder.currentImage()), frame);
        ASSERT_EQ(decoder.showFrame(kFixtureFrames - 10), 0);
        ASSERT_EQ(decoder.showFrame(frame), 0);
        EXPECT_EQ(frameNumberOf(decoder.currentImage()), frame) << "again after a jump away";
    }
}

TEST(DecoderOnWideMpeg2, AJumpDecodesFromTheKeyFrameBeforeIt)
{
    // Every sequence extension of an MPEG-2 stream of 144 pixels adds 4,096
    // to its width: the pictures, 4,240 pixels wide now, all decode damaged,
    // key pictures too. Each is still a place to decode from: a jump reads
    // from the key frame before the frame, not from earlier ones in turn
    // nor from the start.
    const FixtureVideo mpeg2{".mpg", {"-c:v", "mpeg2video", "-bf", "2", "-q:v", "5"}, "_mpeg2"};
    const QString path = changedCopy(numberedVideo(mpeg2), "wide_mpeg2.mpg", widenMpegSequences);
    ASSERT_FALSE(path.isEmpty()) << "could not make the fixture";
    VideoDecoder decoder;
    ASSERT_EQ(decoder.open(path), 0);
    ASSERT_EQ(decoder.completeScan(), 0);
    ASSERT_EQ(decoder.displaySize().width(), kFixtureWidth + 4096);
    const std::int64_t count = decoder.frameCount();
    ASSERT_GT(count, kFixtureFrames * 9 / 10);
    for (const std::int64_t target : {count - 1, count / 2, std::int64_t{30}, count - 40, std::int64_t{100}, std::int64_t{5}}) {
        const VideoDecoder::Work before = decoder.work();
        EXPECT_EQ(decoder.showFrame(target), 0) << target;
        EXPECT_EQ(decoder.work().rereads, before.rereads) << "read from the start for " << target;
        // A group of 12 and the pictures shown before its key frame.
        EXPECT_LE(decoder.work().decoded - before.decoded, 12 + 8) << "pictures decoded for " << target;
    }
    EXPECT_TRUE(decoder.damageMet());
}

// A read cut short in the middle of a picture by the decoder's own interrupt
// or time-out gives no packet to decode and is no damage: the request gives
// way (a sound file must never fall to the slow way of a damaged one). An
// interrupt that comes between two reads stops the next before it begins;
// a time-out passed stops it at its first look at the file, as an
// interrupt during a read does. Packets already at hand whole still come.
// The pictures are a few kilobytes, so the first read that has to go to
// the file mostly begins with part of its picture at hand.
TEST(DecoderCutShort, AReadStoppedByTheDecoderItselfIsNoDamage)
{
    const FixtureVideo videos[] = {
        {".mp4", {"-c:v", "libx265", "-preset", "fast", "-x265-params", "log-level=error:keyint=50", "-tag:v", "hvc1"}, "_hevc"},
        {".mp4", {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, "_h264"},
    };
    struct Stop {
        const char* name;
        bool interrupt; // otherwise a time-out already passed
        int result;
    };
    const Stop stops[] = {{"interrupt", true, AVERROR_EXIT},
                          {"time-out", false, marlo::platform::PlayerErrorTimeout}};
    for (const FixtureVideo& video : videos) {
        const QString path = noisyNumberedVideo(video, 250, 50);
        ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
        for (const Stop& stop : stops) {
            for (const std::int64_t from : {0, 37, 101, 160, 222}) {
                SCOPED_TRACE(video.codecArgs.at(1).toStdString() + " " + stop.name + " from "
                             + std::to_string(from));
                VideoDecoder decoder;
                ASSERT_EQ(decoder.open(path), 0);
                ASSERT_EQ(decoder.completeScan(), 0);
                ASSERT_EQ(decoder.showFrame(from), 0);
                if (stop.interrupt)
                    decoder.interrupt();
                else
                    decoder.setTimeout(std::chrono::milliseconds(0));
                int result = 0;
                while ((result = decoder.advance()) == 0) {
                }
                EXPECT_EQ(result, stop.result);
                EXPECT_FALSE(decoder.damageMet());
                EXPECT_FALSE(decoder.decodesSteadily());
            }
        }
    }
}
