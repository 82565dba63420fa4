#include "filedamage.h"
#include "fixture_video.h"
#include "player_wait.h"
#include "routecheck.h"

#include "platform/player/playererror.h"
#include "platform/player/videoplayer.h"

#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

using marlo::platform::VideoPlayer;
using namespace marlo::test;
namespace mp = marlo::platform;

namespace {

// Frames the ffmpeg program decodes from a file.
qint64 framesFfmpegDecodes(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "quiet", "-count_frames", "-select_streams", "v", "-show_entries",
                                            "stream=nb_read_frames", "-of", "csv=p=0", path});
    if (!probe.waitForFinished(60000))
        return -1;
    bool ok = false;
    const qint64 count = probe.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? count : -1;
}

const VideoDamage kDamages[] = {
    // One frame's picture data zeroed: the decoder rejects that frame.
    {"mjpeg_frame", {".avi", {"-c:v", "mjpeg", "-q:v", "3"}, "_mjpeg"}, kFixtureFrames, 100, 0, -1},
    // A reordered picture of H.264 zeroed behind its length.
    {"h264_frame", {".mp4", {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, {}}, kFixtureFrames, 50, 4, -1},
    // Bytes in the middle of a data packet: pictures decode with errors.
    {"wmv_bytes", {".wmv", {"-c:v", "wmv2", "-q:v", "3"}, {}}, kFixtureFrames, 70, 100, 40},
    // The first sequence header: the pictures before the next one do not decode.
    {"mpeg_header", {".mpg", {"-c:v", "mpeg1video", "-bf", "2", "-q:v", "3"}, {}}, 250, -1, 0, 12},
};

class PlayerOnDamagedVideo : public ::testing::TestWithParam<VideoDamage> {
protected:
    QImage still() { return player.stillAsPicture(5000); }
    VideoPlayer player;
};

std::string damageName(const ::testing::TestParamInfo<VideoDamage>& info) { return info.param.name; }

} // namespace

TEST_P(PlayerOnDamagedVideo, AFrameIsTheSameHoweverItIsReached)
{
    const QString path = damagedVideo(GetParam());
    ASSERT_FALSE(path.isEmpty()) << "could not make the damaged fixture";
    ASSERT_TRUE(openCounted(player, path)) << VideoPlayer::errorText(player.lastError()).toStdString();
    const qint64 count = player.frameCount();
    ASSERT_GT(count, GetParam().frames * 3 / 4);

    // Stepping from the first frame reaches exactly the last one counted.
    std::vector<QImage> walked{still()};
    while (player.nextFrame()) {
        ASSERT_EQ(player.currentFrame(), static_cast<qint64>(walked.size()));
        walked.push_back(still());
    }
    EXPECT_EQ(player.lastError(), mp::PlayerErrorAtEnd);
    ASSERT_EQ(static_cast<qint64>(walked.size()), count);
    EXPECT_EQ(player.currentFrame(), count - 1);
    int ownNumber = 0;
    for (qint64 frame = 0; frame < count; ++frame) {
        const int shown = frameNumberOf(walked[static_cast<std::size_t>(frame)]);
        ownNumber += shown >= 0 && shown - frame == frameNumberOf(walked.back()) - (count - 1);
    }
    EXPECT_GE(ownNumber, count - 15) << "frames keep their order and numbers";
    // Every frame the count promises decodes somewhere; nothing the ffmpeg
    // program decodes is left out at the ends.
    EXPECT_GE(count, framesFfmpegDecodes(path));

    // Jumps land on the frame asked for, showing what stepping showed; a
    // failed jump keeps the frame it says it is on.
    const qint64 damaged = GetParam().packet >= 0 ? GetParam().packet : 0;
    std::vector<qint64> targets{damaged, damaged + 1, damaged - 1, count - 1, 0, damaged + 3, damaged - 12,
                                damaged + 2, 5, count / 2, damaged, count - 2};
    for (qint64 target : targets) {
        target = std::clamp<qint64>(target, 0, count - 1);
        if (player.setCurrentFrame(target)) {
            EXPECT_EQ(player.currentFrame(), target);
        } else {
            EXPECT_FALSE(VideoPlayer::errorText(player.lastError()).isEmpty());
        }
        const qint64 at = player.currentFrame();
        ASSERT_GE(at, 0);
        EXPECT_TRUE(still() == walked[static_cast<std::size_t>(at)]) << "after a jump to " << target;
    }

    // Stepping back from the end passes every frame again.
    ASSERT_TRUE(player.seekEnd());
    for (qint64 frame = count - 2; frame >= 0; --frame) {
        ASSERT_TRUE(player.previousFrame()) << frame;
        ASSERT_EQ(player.currentFrame(), frame);
        EXPECT_TRUE(still() == walked[static_cast<std::size_t>(frame)]) << "stepping back to " << frame;
    }
    EXPECT_FALSE(player.previousFrame());
    EXPECT_EQ(player.currentFrame(), 0);

    // The tracking range ends on the last frame that decodes.
    ASSERT_TRUE(player.setTrackingPosition(player.trackingRange()));
    EXPECT_EQ(player.currentFrame(), count - 1);
}

INSTANTIATE_TEST_SUITE_P(Damages, PlayerOnDamagedVideo, ::testing::ValuesIn(kDamages), damageName);

namespace {

const FixtureVideo kMp4H264{".mp4", {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, "_h264"};
const FixtureVideo kAviH264{".avi", {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, "_h264"};
const FixtureVideo kAviMpeg4{".avi", {"-c:v", "mpeg4", "-bf", "2", "-q:v", "5"}, "_mpeg4"};
// The parameter sets before every key frame, a key frame every 12.
const FixtureVideo kAviH264Headers{
    ".avi", {"-c:v", "libx264", "-bf", "3", "-preset", "fast", "-x264-params", "repeat-headers=1"}, "_h264_headers"};
const FixtureVideo kMovMpeg4{".mov", {"-c:v", "mpeg4", "-bf", "2", "-q:v", "5"}, "_mpeg4"};
const FixtureVideo kMovH264{".mov", {"-c:v", "libx264", "-bf", "3", "-preset", "fast"}, "_h264"};
const FixtureVideo kMpeg1{".mpg", {"-c:v", "mpeg1video", "-bf", "2", "-q:v", "5"}, "_mpeg1"};
const FixtureVideo kMpeg2{".mpg", {"-c:v", "mpeg2video", "-bf", "2", "-q:v", "5"}, "_mpeg2"};
const FixtureVideo kMp4H264Front{
    ".mp4", {"-c:v", "libx264", "-bf", "3", "-preset", "fast", "-movflags", "+faststart"}, "_h264_front"};
const FixtureVideo kFragmentedMp4H264{
    ".mp4", {"-c:v", "libx264", "-bf", "3", "-preset", "fast", "-movflags", "frag_keyframe+empty_moov"}, "_h264_frag"};
const FixtureVideo kMp4Hevc{
    ".mp4", {"-c:v", "libx265", "-preset", "fast", "-x265-params", "log-level=error:keyint=50", "-tag:v", "hvc1"}, "_hevc"};

// A damaged copy of a noisy numbered video with sound (200 frames), made once
// per build folder; empty text on failure.
QString damagedCopy(const QString& name, const FixtureVideo& video, int keyInterval,
                    const std::function<bool(QByteArray&)>& damage)
{
    return changedCopy(noisyNumberedVideo(video, kFixtureFrames, keyInterval), name, damage);
}

// A changed copy of the damage fuzz's own numbered video (250 frames, a key
// frame every 12, every 50 for H.264 and H.265): noisyNumberedVideo makes the same
// bytes as the fuzz, so a file the fuzz found is made again from the places
// it changed.
QString fuzzedCopy(const QString& name, const FixtureVideo& video, const std::function<bool(QByteArray&)>& damage)
{
    const bool h26x = video.codecArgs.contains(QStringLiteral("libx264")) || video.codecArgs.contains(QStringLiteral("libx265"));
    return changedCopy(noisyNumberedVideo(video, 250, h26x ? 50 : 12), name, damage);
}

// `length` bytes of `b` from `from` copied over those from `to`, as the
// damage fuzz copies blocks.
bool copyWithin(QByteArray& b, qsizetype from, qsizetype to, qsizetype length)
{
    if (b.size() < std::max(from, to) + length)
        return false;
    b.replace(to, length, b.mid(from, length));
    return true;
}

// The big-endian word `field` bytes into the body of the first `table` box
// (a sample table of the video track in the generated files) changed by `change`.
bool changeTableWord(QByteArray& b, const char* table, qsizetype field, const std::function<std::uint32_t(std::uint32_t)>& change)
{
    const qsizetype at = b.indexOf(table) + 4 + field;
    if (at < 8 || b.size() < at + 4)
        return false;
    const std::uint32_t value = change(qFromBigEndian<std::uint32_t>(b.constData() + at));
    qToBigEndian(value, b.data() + at);
    return true;
}

// Writes each byte value at its place, as a fuzz file differs from its base.
bool changeBytes(QByteArray& b, std::initializer_list<std::pair<qsizetype, std::uint8_t>> changed)
{
    for (const auto& [at, value] : changed) {
        if (b.size() <= at)
            return false;
        b[at] = static_cast<char>(value);
    }
    return true;
}

struct RouteDamage {
    const char* name;
    std::function<QString()> make;
    // Whether the damage leaves the table alone, so that every frame whose
    // sample decodes keeps its own number.
    bool ownNumbers;
    // Whether every way to a frame shows it or every way refuses it.
    bool refusalsAlike = false;
    // Picks the frames jumped to (those of a fuzz file's failure).
    std::uint32_t jumpSeed = 1;
    // Walks from frame 0, each with a fresh decoder: more than one where
    // the pictures once depended on the timing of the decoder's threads.
    int walks = 1;
};

const RouteDamage kRouteDamages[] = {
    // The chunk map puts the samples of the first chunks in no chunk: the
    // demuxer gives the others with the first ones' stamps.
    {"StscBitFlip",
     [] { return damagedCopy("routes_stsc.mp4", kMp4H264, 50, [](QByteArray& b) { return flipSampleToChunkBit(b, 3); }); },
     false},
    // A chunk at a wrong place: its samples start inside others.
    {"StcoWord",
     [] { return damagedCopy("routes_stco.mp4", kMp4H264, 50, [](QByteArray& b) { return writeTableWord(b, "stco", 3); }); },
     false},
    // One sample of a wrong size: those after it in its chunk are shifted.
    {"StszWord",
     [] { return damagedCopy("routes_stsz.mp4", kMp4H264, 50, [](QByteArray& b) { return writeTableWord(b, "stsz", 7); }); },
     false},
    // Composition offsets zeroed: stamps in decode order, which the order
    // counts of the slice headers contradict.
    {"CompositionOffsetsZeroed",
     [] { return damagedCopy("routes_ctts.mp4", kMp4H264, 50, [](QByteArray& b) { return zeroCompositionOffsets(b); }); },
     false},
    // 40 KB of samples zeroed: the decoder drops their pictures.
    {"ZeroedSamples",
     [] { return damagedCopy("routes_zero.mp4", kMp4H264, 50, [](QByteArray& b) { return zeroMediaData(b, 40000, 19); }); },
     true},
    // 32 KB of the file copied over samples: pictures the decoder makes up.
    {"CopiedBlock",
     [] { return damagedCopy("routes_copy.mp4", kMp4H264, 50, [](QByteArray& b) { return copyBlock(b, 32768, 16); }); },
     true},
    // 500 random bytes in the pictures of an AVI with an OpenDML index.
    // Without presentation stamps the picture types place each packet's
    // frame: one the decoder drops leaves its frame to the picture before
    // it, on every way to it alike. The B pictures right after a damaged P
    // picture came out otherwise after a jump than on the way from the
    // start.
    {"OpenDmlRandomBytes",
     [] {
         return damagedCopy("routes_odml.avi", kAviMpeg4, 12, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return !b.isEmpty() && writeRandomBytes(b, 500, 9);
         });
     },
     false},
    // 500 random bytes across H.264 in an AVI: nearly every picture is
    // damaged, and what the decoder patches them with depends on what it
    // kept from pictures long before. Every way to a frame shows the same.
    {"RandomBytesAcrossH264",
     [] {
         return damagedCopy("routes_h264bytes.avi", kAviH264, 50, [](QByteArray& b) { return writeRandomBytes(b, 500, 5); });
     },
     false},
    // 40 KB zeroed across H.264 in an AVI with an OpenDML index, and
    // across MPEG-4 part 2 in an AVI: a decoder with frame threads patches
    // pictures with zeroed parts up without always telling. Every way to
    // them finds the zeroed bytes, and decodes them alike.
    {"ZeroedH264InOpenDml",
     [] {
         return damagedCopy("routes_zeroodml.avi", kAviH264, 50, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return !b.isEmpty() && zeroMediaData(b, 40000, 2);
         });
     },
     false},
    {"ZeroedMpeg4",
     [] { return damagedCopy("routes_zerompeg4.avi", kAviMpeg4, 12, [](QByteArray& b) { return zeroMediaData(b, 40000, 5); }); },
     false},
    // Three pictures of H.264 in an AVI with an OpenDML index lost just
    // after a key frame, among the packets a decoder with frame threads
    // takes in before it gives its first picture after a jump: every way to
    // the frames learns of the loss, and shows the same pictures.
    {"OpenDmlLostAfterKeyFrame",
     [] {
         return damagedCopy("routes_lost.avi", kAviH264, 50, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return !b.isEmpty() && zeroVideoPackets(b, 102, 3);
         });
     },
     false},
    // 32 KB copied over the pictures after a key frame of H.264 in an AVI
    // (no stamps): the pictures of the next 13 packets are lost, and the
    // copy holds a key picture where the scan finds a key frame. The frames
    // from that key frame on are shown however they are reached, whether
    // the decoding ran through the gap or started at the key frame.
    {"LongGapEndsAtAKeyFrame",
     [] { return damagedCopy("routes_gapkey.avi", kAviH264, 50, [](QByteArray& b) { return copyBlock(b, 32768, 20); }); },
     false, true},
    // The same with an OpenDML index: the first picture after the gap is a
    // P picture made from the lost ones, three packets before a key frame.
    // The frames from the key frame on are reached from it on every way.
    {"LongGapEndsBeforeAKeyFrame",
     [] {
         return damagedCopy("routes_gapbeforekey.avi", kAviH264, 50, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return !b.isEmpty() && copyBlock(b, 32768, 20);
         });
     },
     false, true},
    // A B picture after a key picture of an MPEG-1 program stream lost (the
    // key picture's place in its group tells of two): the frames of the
    // group are found by counting on every way to them, a seek that passes
    // B pictures too.
    {"ProgramStreamPictureLost",
     [] { return damagedCopy("routes_mpglost.mpg", kMpeg1, 12, [](QByteArray& b) { return zeroMpegPicture(b, 6, 1); }); },
     false, true},
    // 63 KB of an MPEG-1 program stream zeroed, as a damage fuzz found it:
    // what the demuxer leaves of a picture whose packs were lost is joined
    // to the next one, and the decoder tells of no damage. Every way to the
    // frames finds it by the picture's slices, and decodes them alike.
    {"ProgramStreamPacksLost",
     [] {
         return fuzzedCopy(QStringLiteral("routes_mpgpacks.mpg"), kMpeg1, [](QByteArray& b) {
             constexpr qsizetype kFrom = 206844;
             constexpr qsizetype kTo = 271259;
             if (b.size() < kTo)
                 return false;
             std::fill(b.begin() + kFrom, b.begin() + kTo, '\0');
             return true;
         });
     },
     false},
    // Two bytes of MPEG-4 part 2 in an AVI changed, as a damage fuzz found
    // them: one in the header of a key picture, one in a picture of a later
    // group. Reading on through the key frame once damage was met, the
    // decoder of the group before, which gives out the B pictures shown
    // before the key frame, cannot make the key picture; what it makes of
    // the pictures after it is not shown: they are the fresh decoder's, as
    // on every other way to them.
    {"KeyPictureHeaderByte",
     [] {
         return fuzzedCopy(QStringLiteral("routes_keyheader.avi"), kAviMpeg4, [](QByteArray& b) {
             if (b.size() <= 1545235)
                 return false;
             b[1335888] = static_cast<char>(150);
             b[1545235] = static_cast<char>(22);
             return true;
         });
     },
     false},
    // 35 KB of an MPEG-1 program stream copied over a later part of it, as
    // a damage fuzz found it: the scan finds key frames two packets apart,
    // and the second comes before the fresh decoder of the first has taken
    // over. The decoder before that one retires at once, on every way.
    {"ProgramStreamKeyFramesClose",
     [] {
         return fuzzedCopy(QStringLiteral("routes_mpgclose.mpg"), kMpeg1,
                           [](QByteArray& b) { return copyWithin(b, 515876, 866534, 35755); });
     },
     false},
    // An MPEG-2 program stream whose sequence extensions make it 4,240
    // pixels wide: every picture decodes damaged, key pictures too, and a
    // jump decodes from the key frame before the frame (a fresh decoder
    // takes over there on every way through it).
    {"EveryPictureDamagedByItsWidth",
     [] { return changedCopy(numberedVideo(kMpeg2), "wide_mpeg2.mpg", widenMpegSequences); },
     false, true},
    // 38 KB of H.264 in an AVI with an OpenDML index copied over a later
    // part of it, as a damage fuzz found it: the demuxer finds its way to
    // the whole packets of the copy, P pictures of another group, which
    // the decoder takes without a word. Their frame numbers do not follow
    // on from the pictures before them, on every way to them.
    {"PicturesFromAnotherGroup",
     [] {
         return fuzzedCopy(QStringLiteral("routes_othergroup.avi"), kAviH264, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return copyWithin(b, 308671, 1413853, 39227);
         });
     },
     false},
    // 56 KB of an MPEG-1 program stream copied over the end of a P picture
    // and what follows, as a damage fuzz found it: the decoder patches the
    // P picture up and tells so when it gives it out, after the two B
    // pictures made from it. Those wait for it, on every way to them.
    {"AnchorPatchedAfterItsBPictures",
     [] {
         return fuzzedCopy(QStringLiteral("routes_anchorlate.mpg"), kMpeg1,
                           [](QByteArray& b) { return copyWithin(b, 962699, 180822, 57691); });
     },
     false},
    // One byte of the first I picture of an MPEG-1 program stream changed,
    // cut down from the 500 random ones a damage fuzz wrote. The decoder,
    // decoding slices on threads, patches the picture up without marking
    // it and says so only in its log: the frames made from it are damage on
    // the walk from the opening as on a jump back to them.
    {"FirstPicturePatchedUnmarked",
     [] {
         return fuzzedCopy(QStringLiteral("routes_firstpatched.mpg"), kMpeg1,
                           [](QByteArray& b) { return changeBytes(b, {{9717, 139}}); });
     },
     false, false, 1857317984},
    // One byte of an MPEG-1 program stream's first I picture, cut down from
    // the 500 random ones a damage fuzz wrote: it begins the start code of
    // the picture's first slice. Decoding slices on threads, the decoder
    // makes one thing of the first row and tells of nothing; on one thread,
    // which decodes the file once damage was met, it patches that row up:
    // the opening showed another picture than a jump back to it. (The first
    // slice of a later I picture lost so is patched up alike and marked.)
    {"FirstPictureOtherOnThreads",
     [] {
         return fuzzedCopy(QStringLiteral("routes_firstslice.mpg"), kMpeg1,
                           [](QByteArray& b) { return changeBytes(b, {{74, 226}}); });
     },
     false, false, 1857417373},
    // The temporal reference of an MPEG-1 I picture that opens a group
    // (frame 96) written over with 676: one byte, cut down from the 500
    // random ones a damage fuzz wrote. It placed the group's key frame at
    // the end of the file: a jump to the last frame started there and was
    // refused, and the walk refused the group. A place past the group's
    // own pictures is not taken.
    {"KeyPlacedPastItsGroup",
     [] {
         return fuzzedCopy(QStringLiteral("routes_keyplace.mpg"), kMpeg1,
                           [](QByteArray& b) { return changeBytes(b, {{1150677, 169}}); });
     },
     true, true, 1857517615},
    // 917 bytes copied into the middle of an H.264 P picture of a
    // fragmented MP4, as a damage fuzz found it (no B pictures around it):
    // the decoder with frame threads patches it up without marking it,
    // and the pictures after it are made from it. It fails on it instead,
    // in the order the packets went in, on every way to them.
    {"PatchedUnmarkedWithFrameThreads",
     [] {
         return fuzzedCopy(QStringLiteral("routes_unmarked.mp4"), kFragmentedMp4H264,
                           [](QByteArray& b) { return copyWithin(b, 708906, 897906, 917); });
     },
     false},
    // The table of sync samples of H.265 in an MP4 names a P picture (65)
    // in place of the first: a jump there would start from stand-ins for
    // the pictures it is made from. Its slice says it is no random access
    // point, on every way to it.
    {"SyncSampleNoRandomAccess",
     [] {
         return fuzzedCopy(QStringLiteral("routes_stsshevc.mp4"), kMp4Hevc, [](QByteArray& b) {
             const qsizetype table = b.indexOf("stss");
             if (table < 0 || b.size() < table + 16)
                 return false;
             b[table + 15] = static_cast<char>(65);
             return true;
         });
     },
     false},
    // One byte of H.264 in an AVI with an OpenDML index changed, as a damage
    // fuzz found it among 500: the run from the last key frame the walk
    // tries runs dry frames before the end, past frames the walk had shown
    // from a later one. Those frames still are: a jump shows them too.
    {"RunDryBeforeFramesShown",
     [] {
         return fuzzedCopy(QStringLiteral("routes_rundry.avi"), kAviH264, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return changeBytes(b, {{8942, 4}});
         });
     },
     false, true},
    // Six bytes of H.264 in an AVI with an OpenDML index changed, cut down
    // from the 500 random ones a damage fuzz wrote: five damage the key
    // pictures up to frame 64, the sixth a picture after which eleven give
    // none, up to the key frame at 95. With no key frame of use before
    // them, the frames from 95 on were reached from the start, through a
    // gap too long, and refused, where a step back from after them showed
    // them. Whether they are shown is decided from their own key frame.
    {"NoUsableKeyBeforeALongGap",
     [] {
         return fuzzedCopy(QStringLiteral("routes_longgap.avi"), kAviH264, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return changeBytes(
                 b, {{62124, 83}, {98964, 185}, {209311, 223}, {335647, 169}, {410190, 9}, {507795, 122}});
         });
     },
     false, true, 1856918071},
    // 39 KB of MPEG-4 part 2 in an AVI with an OpenDML index copied over
    // others, as a damage fuzz found it: a B picture in the copy holds
    // bytes no picture does. A jump that passes it without decoding it
    // finds them too, and shows the frames after it as the walk does.
    {"StrayBytesInAPassedBPicture",
     [] {
         return fuzzedCopy(QStringLiteral("routes_passedb.avi"), kAviMpeg4, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return copyWithin(b, 1086064, 100100, 39654);
         });
     },
     false, false, 2},
    // 4.5 KB of MPEG-4 part 2 in an AVI with an OpenDML index copied over
    // a P picture, as a damage fuzz found it. The decoder patches the P
    // picture up; with frame threads the picture it gives out is not
    // marked (the next picture's thread gives it out), only its log says
    // so. A jump that passes the marked B picture after it learns of the
    // damage from the log, as the walk does from the mark.
    {"PatchedAnchorToldInTheLog",
     [] {
         return fuzzedCopy(QStringLiteral("routes_loggedp.avi"), kAviMpeg4, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return copyWithin(b, 32772, 177191, 4554);
         });
     },
     false, false, 61515},
    // 26 KB from the end of the same kind of file copied over its start,
    // the first key picture with it: the pictures before the next key
    // frame are made from nothing, and only the log tells.
    {"FirstKeyPictureOverwritten",
     [] {
         return fuzzedCopy(QStringLiteral("routes_nofirstkey.avi"), kAviMpeg4, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return copyWithin(b, 2464244, 7763, 26904);
         });
     },
     false, false, 61517},
    // The table of sync samples of MPEG-4 part 2 in a MOV reads 17, 11,
    // 23, ...: the demuxer, taking them in turn, calls a P picture its only
    // key frame, and a jump or a step back to the frames after it showed
    // stand-ins for the pictures the walk made. A table out of order is not
    // the file's: the frames are counted from the start.
    {"SyncSamplesOutOfOrder",
     [] {
         return fuzzedCopy(QStringLiteral("routes_stssorder.mov"), kMovMpeg4, [](QByteArray& b) {
             return changeTableWord(b, "stss", 8, [](std::uint32_t first) { return first == 1 ? 17 : 0; });
         });
     },
     true, true},
    // The same table reading 0, 43, 23, ...: two bytes of a damage fuzz
    // file. The demuxer took sample 43, a B picture shown before the key
    // frame at 47, for a key frame: a step back to frames 45 to 47 started
    // there and showed stand-ins. Out of order, the table is not the file's.
    {"SyncSamplesNameABPicture",
     [] {
         return fuzzedCopy(QStringLiteral("routes_stssb.mov"), kMovMpeg4, [](QByteArray& b) {
             // The last bytes of the table's first two entries, 1 and 11.
             const qsizetype first = b.indexOf("stss") + 12;
             return first >= 12 && b.size() >= first + 8 && qFromBigEndian<std::uint32_t>(b.constData() + first) == 1 &&
                    qFromBigEndian<std::uint32_t>(b.constData() + first + 4) == 11 &&
                    changeBytes(b, {{first + 3, 0}, {first + 7, 43}});
         });
     },
     true, true, 100044},
    // Two bytes of a MOV of MPEG-4 part 2 changed, cut down from the 500
    // random ones a damage fuzz wrote: a composition offset the demuxer
    // finds invalid, so that it drops the table and stamps the pictures in
    // decode order, and the start code of a picture's header, so that the
    // scan knows the types of all pictures but one. Jumps and steps back
    // went by the stamps and showed other pictures than the walk; the B
    // pictures stamped after the anchors sent before them give them away.
    {"StampsInDecodeOrderBesideAnUnknownPicture",
     [] {
         return fuzzedCopy(QStringLiteral("routes_stampsdecode.mov"), kMovMpeg4, [](QByteArray& b) {
             // The start code of the header of the 200th picture, and the
             // high byte of the 126th composition offset (made negative).
             qsizetype picture = -1;
             for (int n = 0; n < 200; ++n)
                 if ((picture = b.indexOf(QByteArrayView("\x00\x00\x01\xB6", 4), picture + 1)) < 0)
                     return false;
             const qsizetype offset = b.indexOf("ctts") + 12 + 125 * 8 + 4;
             return offset >= 12 + 125 * 8 + 4 && b.size() > offset &&
                    changeBytes(b, {{picture + 3, 59}, {offset, 144}});
         });
     },
     false, true, 710021595},
    // The same table naming sample 5 in place of 1, in order: the demuxer
    // calls a P picture a key frame, and the first I picture none. A jump
    // to the frames after it started there and showed stand-ins; the
    // picture's type says it needs the pictures before it.
    {"SyncSampleNamesAPPicture",
     [] {
         return fuzzedCopy(QStringLiteral("routes_stssp.mov"), kMovMpeg4, [](QByteArray& b) {
             return changeTableWord(b, "stss", 8, [](std::uint32_t first) { return first == 1 ? 5 : 0; });
         });
     },
     true, true},
    // The count of sync samples of H.264 in an MP4 with one flipped bit,
    // sixteen more than the table holds: the demuxer reads on into the next
    // table and warns. The file plays; it was refused as one whose tables
    // claim more than they hold.
    {"SyncSampleCountPastItsBox",
     [] {
         return fuzzedCopy(QStringLiteral("routes_stsscount.mp4"), kMp4H264, [](QByteArray& b) {
             return changeTableWord(b, "stss", 4, [](std::uint32_t count) { return count ^ 0x10; });
         });
     },
     true, true},
    // The first count of the time table of H.264 in an MP4 with a high bit
    // flipped: more samples than the file holds, which cost the demuxer no
    // memory, and a count of frames it gives wrong, so the frames are
    // counted from the start. The file plays; it was refused as one whose
    // tables claim more than they hold.
    {"TimeToSampleCountFlipped",
     [] {
         return fuzzedCopy(QStringLiteral("routes_sttscount.mp4"), kMp4H264, [](QByteArray& b) {
             return changeTableWord(b, "stts", 8, [](std::uint32_t count) { return count ^ 0x40000000; });
         });
     },
     true, true},
    // Tables whose counts claim more than their boxes hold, read on past the
    // movie box as far as the file goes: the demuxer warns and plays them,
    // as the ffmpeg program does from first frame to last without an error.
    // They were refused at opening. An edit list with a huge count, in a
    // MOV and in an MP4 with 64-bit chunk places: the demuxer reads only
    // the entries its box holds.
    {"EditCountHugeInAMov",
     [] {
         return fuzzedCopy(QStringLiteral("routes_elstmov.mov"), kMovH264, [](QByteArray& b) {
             return changeTableWord(b, "elst", 4, [](std::uint32_t count) { return count ^ 0x40000000; });
         });
     },
     true, true},
    {"EditCountHugeWithChunkOffsets64",
     [] {
         return fuzzedCopy(QStringLiteral("routes_elstco64.mp4"), kMp4H264, [](QByteArray& b) {
             b = withChunkOffsets64(b);
             return changeTableWord(b, "elst", 4, [](std::uint32_t count) { return count ^ 0x00100000; });
         });
     },
     true, true},
    // The empty time table of a fragmented MP4 claiming 256 entries: they
    // are read from the boxes after it, the rest of the movie box, the
    // first fragment and its data.
    {"FragmentedTimeTableCountFlipped",
     [] {
         return fuzzedCopy(QStringLiteral("routes_fragstts.mp4"), kFragmentedMp4H264, [](QByteArray& b) {
             return changeTableWord(b, "stts", 4, [](std::uint32_t count) { return count ^ 0x100; });
         });
     },
     true, true},
    // The index at the front: the table of sync samples claiming 2,048
    // entries more, and 131,072 more (half a megabyte of the media data),
    // and the time table 4,096 more.
    {"FrontSyncSampleCountFlipped",
     [] {
         return fuzzedCopy(QStringLiteral("routes_frontstss.mp4"), kMp4H264Front, [](QByteArray& b) {
             return changeTableWord(b, "stss", 4, [](std::uint32_t count) { return count ^ 0x800; });
         });
     },
     true, true},
    {"FrontSyncSampleCountFlippedFar",
     [] {
         return fuzzedCopy(QStringLiteral("routes_frontstssfar.mp4"), kMp4H264Front, [](QByteArray& b) {
             return changeTableWord(b, "stss", 4, [](std::uint32_t count) { return count ^ 0x20000; });
         });
     },
     true, true},
    {"FrontTimeTableCountFlipped",
     [] {
         return fuzzedCopy(QStringLiteral("routes_frontstts.mp4"), kMp4H264Front, [](QByteArray& b) {
             return changeTableWord(b, "stts", 4, [](std::uint32_t count) { return count ^ 0x1000; });
         });
     },
     true, true},
    // One byte of a P picture of MPEG-4 part 2 in an AVI with an OpenDML
    // index changed, as a damage fuzz found it: the decoder names the
    // blocks it patched up only in its concealment note, no error, and with
    // frame threads the B pictures around the picture (frames 7 and 8) came
    // out otherwise from walk to walk until the note was heard.
    {"PPictureByteOnFrameThreads",
     [] {
         return fuzzedCopy(QStringLiteral("routes_threadsp.avi"), kAviMpeg4, [](QByteArray& b) {
             b = withOpenDmlIndex(b);
             return changeBytes(b, {{101468, 0x23}});
         });
     },
     true, true, 1, 8},
    // One byte of a B picture of H.264 in an MP4 with its index at the
    // front changed, cut down from the 16 random ones a fuzz wrote: the
    // decoder drops nearly all of the picture's slice and patches it up
    // (frame 28). With frame threads it marks the picture only as its
    // threads run, and says so only in its error concealment's note: the
    // walk showed its own patched picture on some runs, that of a decoder
    // of one thread on others.
    {"BPictureLostOnFrameThreads",
     [] {
         return fuzzedCopy(QStringLiteral("routes_threadsb.mp4"), kMp4H264Front,
                           [](QByteArray& b) { return changeBytes(b, {{145402, 81}}); });
     },
     true, true, 1, 8},
    // Three bytes of H.264 in an AVI changed, cut down from the 500 random
    // ones a fuzz wrote: two give packets of its index sizes that take in
    // the rest of the file, so that the demuxer stops after 53 packets, the
    // last of them, the key picture of frame 52, holding all that follows
    // it. The decoder makes three pictures of that packet (those of the key
    // frames 209, 224 and 242): the walk counted them as frames 50 to 52,
    // and a jump to frame 52, from the key frame it had learned there,
    // showed frame 50's picture.
    {"LastPacketHoldsMorePictures",
     [] {
         return fuzzedCopy(QStringLiteral("routes_lastpacket.avi"), kAviH264,
                           [](QByteArray& b) { return changeBytes(b, {{74623, 80}, {1494116, 207}, {1498196, 236}}); });
     },
     false, true, 3802},
    // One byte of the stream format of H.264 in an AVI changed, cut down
    // from the 500 random ones a fuzz wrote: the codec's tag reads H261, and
    // that decoder makes the first picture a P picture of nothing, out of
    // whatever its buffer held. The walk showed that picture for frames 0
    // to 3, a jump back to them a picture of the decoder set up for damage.
    {"FirstPictureMadeOfNothing",
     [] {
         return fuzzedCopy(QStringLiteral("routes_h261.avi"), kAviH264, [](QByteArray& b) { return changeBytes(b, {{191, 49}}); });
     },
     false, true, 7},
    // Two bytes of H.264 in an AVI changed, cut down from the 500 random
    // ones a fuzz wrote: one in the header of the sound stream, after which
    // the file's packets begin with two pictures before the first key frame,
    // one in that key picture. Damage was met at opening, and the walk read
    // on through the key frame before the frames were counted, with the
    // decoder that had taken the two pictures before it; once they are, a
    // fresh decoder takes over at the key frame on every way to it: frames
    // 1 to 5 showed other pictures after a jump than on the walk.
    {"KeyFrameReadThroughBeforeCounting",
     [] {
         return fuzzedCopy(QStringLiteral("routes_keybeforecount.avi"), kAviH264,
                           [](QByteArray& b) { return changeBytes(b, {{4433, 144}, {59680, 161}}); });
     },
     false, true, 3879},
    // One byte of an H.265 P picture in an MP4 changed (frame 125), cut down
    // from the 16 random ones a fuzz wrote. The decoder takes the damaged
    // picture without a word; with frame threads, frames 121 to 149 showed
    // other pictures after a jump or a step back than on the walk, on one
    // thread none did.
    {"H265PictureByteOnFrameThreads",
     [] {
         return fuzzedCopy(QStringLiteral("routes_hevcthreads.mp4"), kMp4Hevc,
                           [](QByteArray& b) { return changeBytes(b, {{512920, 168}}); });
     },
     true, true, 3, 2},
    // One byte of the H.265 key picture at frame 100 (a CRA picture)
    // changed, from the same fuzz: the pictures after it came out otherwise
    // on the walk, through the leading pictures decoded after it, than from
    // the key frame after a jump, on one thread too.
    {"H265KeyPictureByte",
     [] {
         return fuzzedCopy(QStringLiteral("routes_hevckey.mp4"), kMp4Hevc,
                           [](QByteArray& b) { return changeBytes(b, {{421848, 31}}); });
     },
     true, true, 3},
    // A fragmented MP4 whose first fragment's tables are damaged: a jump
    // the demuxer does not land where asked for reads the file again from
    // its start.
    {"FirstFragmentTables",
     [] { return damagedCopy("routes_fragment.mp4", kFragmentedMp4H264, 50, damageFirstFragment); },
     true, true},
    // H.264 in an AVI with an OpenDML index, cut off at four fifths, as a
    // damage fuzz found it: the scan finds key frames in two packets in a
    // row (127 and 128). Once the damage at the end was met, a fresh decoder
    // takes over at each; the one before the first still held the B picture
    // of frame 126, which the second handover threw away, so a step back
    // showed frame 125 there (and 93 at 94).
    {"KeyFramesInARowAfterDamage",
     [] {
         return changedCopy(noisyNumberedVideo(kAviH264Headers, 250, 12), QStringLiteral("routes_keysinarow.avi"),
                            [](QByteArray& b) {
                                b = withOpenDmlIndex(b);
                                b.truncate(b.size() * 4 / 5);
                                return !b.isEmpty();
                            });
     },
     false, true},
};

void PrintTo(const RouteDamage& damage, std::ostream* out) { *out << damage.name; }

class DamageOnEveryRoute : public ::testing::TestWithParam<RouteDamage> {};

} // namespace

TEST_P(DamageOnEveryRoute, AFrameNumberShowsOneNumberedPictureOrIsRefused)
{
    const QString path = GetParam().make();
    ASSERT_FALSE(path.isEmpty()) << "could not make the damaged fixture";
    const RouteCheck check = checkRoutes(path, GetParam().jumpSeed, 24, {}, GetParam().walks);
    ASSERT_EQ(check.openResult, 0);
    ASSERT_GT(check.walked, 0);
    // Walking from frame 0, jumping and stepping show the very same picture
    // for each frame, patched parts of damaged pictures too.
    for (const RouteMismatch& m : check.mismatches) {
        ADD_FAILURE() << "frame " << m.frame << " by " << m.route << ": " << m.what << " (number " << m.shownNumber
                      << ", walking showed " << m.walkedNumber << ")";
    }
    if (GetParam().refusalsAlike) {
        EXPECT_EQ(check.refused, 0) << "frames the walk showed refused on another way";
        EXPECT_EQ(check.walkRefused, 0) << "frames the walk refused shown on another way";
    }
    if (!GetParam().ownNumbers)
        return;
    // Where only pictures are damaged, a frame keeps its sample's number:
    // those after the damage are not shifted, and are reached.
    EXPECT_GT(check.walked, kFixtureFrames * 9 / 10);
    std::int64_t own = 0;
    for (std::size_t frame = 0; frame < check.numbers.size(); ++frame)
        own += check.numbers[frame] == static_cast<int>(frame) ? 1 : 0;
    EXPECT_GE(own, check.walked * 3 / 4);
    EXPECT_EQ(check.numbers.back(), static_cast<int>(check.walked - 1)) << "the last frame keeps its number";
}

INSTANTIATE_TEST_SUITE_P(Damages, DamageOnEveryRoute, ::testing::ValuesIn(kRouteDamages),
                         [](const ::testing::TestParamInfo<RouteDamage>& damage) { return std::string(damage.param.name); });


namespace {

// A sequence header in the middle of an MPEG-1/2 program stream (one opens
// every group of 12 frames) whose width or height is 0: the decoder makes
// nothing of the pictures after it up to the next header (frames 118 to 129,
// the key picture of frame 120 first). The P picture sent just before that
// header, frame 117, is whole, and the ffmpeg program shows it; it is shown
// however it is reached, whether or not the way to it met the damaged
// group before.
struct SequenceSizeCase {
    const char* name;
    FixtureVideo video;
    bool width; // else the height
};

const SequenceSizeCase kSequenceSizes[] = {
    {"Mpeg1Width", kMpeg1, true},
    {"Mpeg1Height", kMpeg1, false},
    {"Mpeg2Width", kMpeg2, true},
    {"Mpeg2Height", kMpeg2, false},
};

constexpr int kZeroSizedHeader = 10;
constexpr std::int64_t kLastBeforeHeader = kZeroSizedHeader * 12 - 3;

QString zeroSizedCopy(const SequenceSizeCase& size)
{
    return damagedCopy(QStringLiteral("seqsize_%1.mpg").arg(size.name), size.video, 12, [&size](QByteArray& b) {
        return zeroMpegSequenceSize(b, kZeroSizedHeader, size.width);
    });
}

std::vector<std::int64_t> framesFromTo(std::int64_t from, std::int64_t to)
{
    std::vector<std::int64_t> frames;
    for (std::int64_t frame = from; frame != to; frame += from < to ? 1 : -1)
        frames.push_back(frame);
    frames.push_back(to);
    return frames;
}

void PrintTo(const SequenceSizeCase& size, std::ostream* out) { *out << size.name; }

class ZeroSizedSequenceHeader : public ::testing::TestWithParam<SequenceSizeCase> {};

} // namespace

TEST_P(ZeroSizedSequenceHeader, TheFrameBeforeItShowsOnEveryWay)
{
    const QString path = zeroSizedCopy(GetParam());
    ASSERT_FALSE(path.isEmpty()) << "could not make the fixture";
    constexpr std::int64_t frame = kLastBeforeHeader;
    std::vector<std::int64_t> walkPast = framesFromTo(0, frame + 24);
    walkPast.push_back(frame);
    const std::pair<const char*, std::vector<std::int64_t>> orders[] = {
        {"jump", {frame}},
        {"jump to the next frame first", {frame + 1, frame}},
        {"jump past the damaged group first", {frame + 16, frame}},
        {"steps on from the group's key frame", framesFromTo(frame - 9, frame)},
        {"walk past the damaged group, then a jump back", walkPast},
        {"steps back from past the damaged group", framesFromTo(frame + 16, frame)},
    };
    for (const auto& [name, requests] : orders)
        EXPECT_EQ(numberShownAfter(path, requests), frame) << name;
}

TEST_P(ZeroSizedSequenceHeader, EveryFrameIsShownOrRefusedOnEveryWay)
{
    const QString path = zeroSizedCopy(GetParam());
    ASSERT_FALSE(path.isEmpty()) << "could not make the fixture";
    // (Jumps in an order that reaches frame 117 once the damaged group was met.)
    const RouteCheck check = checkRoutes(path, 8);
    ASSERT_EQ(check.openResult, 0);
    for (const RouteMismatch& m : check.mismatches)
        ADD_FAILURE() << "frame " << m.frame << " by " << m.route << ": " << m.what;
    EXPECT_EQ(check.refused, 0) << "frames the walk showed refused on another way";
    EXPECT_EQ(check.walkRefused, 0) << "frames the walk refused shown on another way";
}

INSTANTIATE_TEST_SUITE_P(Headers, ZeroSizedSequenceHeader, ::testing::ValuesIn(kSequenceSizes),
                         [](const ::testing::TestParamInfo<SequenceSizeCase>& size) { return std::string(size.param.name); });

namespace {

// H.264 in an AVI with an OpenDML index, as the damage fuzz makes it: the
// encoder writes its parameter sets into the stream before every key frame.
// One bit after the header of every sequence parameter set flipped, at the
// places where the flip changes the pictures and the file still plays to
// frame 136 (others leave the pictures alone or end the file early). A jump
// to frame 102 and then to 136 must show what a jump to 136 alone shows, and
// what the walk showed there, as must every other route.
// At bit 5 (the profile) no picture after frame 20 decodes, and no key
// picture does without the groups before it: a frame the walk shows from the
// start is shown so after jumps that were refused. At bit 36 some packets
// give no picture, so the walk finds fewer frames than the scan counted: the
// key frames the scan placed past the end by their decode order are still
// where pictures are, on every way to them.
class SequenceParameterSetBit : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(SequenceParameterSetBit, AFrameShowsOnePictureAfterAnyJumps)
{
    const int bit = GetParam();
    const QString path = fuzzedCopy(QStringLiteral("routes_spsbit%1.avi").arg(bit), kAviH264, [bit](QByteArray& b) {
        b = withOpenDmlIndex(b);
        return !b.isEmpty() && flipSequenceParameterSetBit(b, bit) > 1;
    });
    ASSERT_FALSE(path.isEmpty()) << "could not make the damaged fixture";
    const RouteCheck check = checkRoutes(path, 1, 24, {}, 1, {{102, 136}, {136}, {136, 102, 136}});
    ASSERT_EQ(check.openResult, 0);
    ASSERT_GT(check.walked, 136);
    for (const RouteMismatch& m : check.mismatches) {
        ADD_FAILURE() << "frame " << m.frame << " by " << m.route << ": " << m.what << " (number " << m.shownNumber
                      << ", walking showed " << m.walkedNumber << ")";
    }
    EXPECT_EQ(check.walkRefused, 0) << "frames the walk refused shown on another way";
    EXPECT_EQ(check.refused, 0) << "frames the walk showed refused on another way";
}

INSTANTIATE_TEST_SUITE_P(Bits, SequenceParameterSetBit, ::testing::Values(5, 36, 44, 50, 56, 58, 60),
                         [](const ::testing::TestParamInfo<int>& bit) { return "Bit" + std::to_string(bit.param); });

namespace {

// An edit list of more than one entry, written into a numbered video of 200
// frames (8 s) with sound: the frames are those the list shows, as the ffmpeg
// program decodes them, the same picture as often as it is listed.
struct EditListCase {
    const char* name;
    FixtureVideo video;
    int keyInterval;
    std::vector<EditEntry> edits; // milliseconds
    // Numbers the pictures of some frames draw (frame, number).
    std::vector<std::pair<std::int64_t, int>> shown;
};

const EditListCase kEditLists[] = {
    // The first half listed twice.
    {"FirstHalfTwiceH264", kMp4H264, 50, {{4000, 0}, {4000, 0}}, {{0, 0}, {99, 99}, {100, 0}, {150, 50}, {199, 99}}},
    {"FirstHalfTwiceMpeg4Mov", kMovMpeg4, 12, {{4000, 0}, {4000, 0}}, {{0, 0}, {99, 99}, {100, 0}, {199, 99}}},
    {"FirstHalfTwiceH265", kMp4Hevc, 50, {{4000, 0}, {4000, 0}}, {{0, 0}, {99, 99}, {100, 0}, {199, 99}}},
    // Three edits, the last fifth of the track first: the list does not
    // begin where the track does.
    {"ThreeEdits", kMp4H264, 50, {{2000, 6000}, {3000, 0}, {3000, 3000}},
     {{0, 150}, {49, 199}, {50, 0}, {124, 74}, {125, 75}, {199, 149}}},
    // A second entry of -1: the demuxer shows the track again from its
    // first frame, for the entry's time, less the pictures the track's
    // own start leaves out (here 2, the H.264 delay of its B pictures).
    {"EmptySecondEntry", kMp4H264, 50, {{4000, 0}, {4000, -1}}, {{0, 0}, {99, 99}, {100, 0}}},
};

void PrintTo(const EditListCase& edit, std::ostream* out) { *out << edit.name; }

class EditList : public ::testing::TestWithParam<EditListCase> {};

} // namespace

TEST_P(EditList, ShowsTheFramesTheListShows)
{
    const EditListCase& edit = GetParam();
    const QString path = damagedCopy(QStringLiteral("edits_%1%2").arg(edit.name, edit.video.suffix), edit.video,
                                     edit.keyInterval, [&edit](QByteArray& b) {
                                         b = withEditList(b, edit.edits);
                                         return !b.isEmpty();
                                     });
    ASSERT_FALSE(path.isEmpty()) << "could not make the fixture";
    const qint64 decoded = framesFfmpegDecodes(path);
    ASSERT_GT(decoded, kFixtureFrames * 9 / 10);

    const RouteCheck check = checkRoutes(path, 3);
    ASSERT_EQ(check.openResult, 0);
    EXPECT_EQ(check.counted, decoded) << "frames the ffmpeg program decodes";
    EXPECT_EQ(check.walked, check.counted);
    for (const RouteMismatch& m : check.mismatches)
        ADD_FAILURE() << "frame " << m.frame << " by " << m.route << ": " << m.what;
    EXPECT_EQ(check.refused, 0);
    EXPECT_EQ(check.walkRefused, 0);
    for (const auto& [frame, number] : edit.shown) {
        ASSERT_LT(frame, static_cast<std::int64_t>(check.numbers.size()));
        EXPECT_EQ(check.numbers[static_cast<std::size_t>(frame)], number) << "frame " << frame;
    }

    // Played by time, the list lasts its 8 s, up to its last frame.
    VideoPlayer player;
    ASSERT_TRUE(openCounted(player, path));
    EXPECT_EQ(player.frameCount(), decoded);
    EXPECT_NEAR(player.duration(), 8.0, 0.1);
    ASSERT_TRUE(player.setPosition(player.duration() - 0.01));
    EXPECT_EQ(player.currentFrame(), decoded - 1);
    ASSERT_TRUE(player.setCurrentFrame(decoded - 2));
    EXPECT_TRUE(player.nextFrame());
    EXPECT_EQ(player.currentFrame(), decoded - 1);
    EXPECT_FALSE(player.nextFrame());
}

INSTANTIATE_TEST_SUITE_P(Lists, EditList, ::testing::ValuesIn(kEditLists),
                         [](const ::testing::TestParamInfo<EditListCase>& list) { return std::string(list.param.name); });
