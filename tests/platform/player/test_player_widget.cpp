/*
 * Drives VideoPlayer end to end on fixture videos made with ffmpeg: opening and counting, stepping
 * and seeking checked against the frame number read back from each still, and playback to the end
 * with its tracking and state events. Bad and streamed inputs are covered too, along with painting
 * and input events on the widget itself. Parameterized tests open one fixture container in SetUp,
 * while the other tests build their own player. Opening, counting and playback finish on the event
 * loop, so results are awaited through QSignalSpy and the QTRY macros. The free functions for size
 * modes, tracking conversion, DIB export and key codes are checked on their own with worked
 * numbers.
 */
#include "fixture_video.h"
#include "player_wait.h"

#include "platform/inputcodes.h"
#include "platform/player/playererror.h"
#include "platform/player/videoplayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>

using marlo::platform::VideoPlayer;
using namespace marlo::test;
namespace mp = marlo::platform;

namespace {

// Each instance opens one fixture container before its test; SetUp fails with the player's error
// text when the video cannot be made or opened, so every test body starts with the file open.
class PlayerOnContainer : public ::testing::TestWithParam<FixtureVideo> {
protected:
    void SetUp() override
    {
        const QString path = numberedVideo(GetParam());
        ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
        ASSERT_TRUE(openCounted(player, path)) << VideoPlayer::errorText(player.lastError()).toStdString();
    }
    // Fetches the still, waiting up to 5 s, and returns the number frameNumberOf reads from it, so
    // each check compares the picture itself with the frame expected.
    int onScreen() { return frameNumberOf(player.stillAsPicture(5000)); }

    VideoPlayer player;
};

// Names each instance after its container suffix minus the suffix's first character.
std::string suffixName(const ::testing::TestParamInfo<FixtureVideo>& info)
{
    return info.param.suffix.mid(1).toStdString();
}

// Writes the bytes under the fixture folder and returns the path, or an empty QString when the
// file cannot be opened for writing.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(fixtureFolder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// Returns the whole file, or an empty array when it cannot be opened; callers assert the result is
// not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_P(PlayerOnContainer, Frame137ThenTenStepsBackThenPlayToTheEnd)
{
    EXPECT_EQ(player.state(), VideoPlayer::StateStopped);
    EXPECT_EQ(player.frameCount(), kFixtureFrames);
    EXPECT_EQ(player.videoWidth(), kFixtureWidth);
    EXPECT_EQ(player.videoHeight(), kFixtureHeight);
    EXPECT_EQ(onScreen(), 0) << "right after opening";
    // Every capability in mask 15 is granted for a counted file; the pipe stream further down gets
    // 0 for the same mask.
    EXPECT_EQ(player.seekingCapabilities(15), 15);

    ASSERT_TRUE(player.setCurrentFrame(137));
    EXPECT_EQ(player.currentFrame(), 137);
    EXPECT_EQ(onScreen(), 137);
    // Ten steps back from 137 end on 127, and each one is checked both by frame index and by the
    // picture shown.
    for (int expected = 136; expected >= 127; --expected) {
        ASSERT_TRUE(player.previousFrame());
        EXPECT_EQ(player.currentFrame(), expected);
        EXPECT_EQ(onScreen(), expected);
    }
    ASSERT_TRUE(player.nextFrame());
    EXPECT_EQ(onScreen(), 128);

    // At the last frame nextFrame fails, and at frame 0 previousFrame fails.
    ASSERT_TRUE(player.seekEnd());
    EXPECT_EQ(onScreen(), kFixtureFrames - 1);
    EXPECT_FALSE(player.nextFrame());
    ASSERT_TRUE(player.seekStart());
    EXPECT_FALSE(player.previousFrame());

    // Play the last second: tracking events rise and end exactly at the range.
    ASSERT_TRUE(player.setCurrentFrame(kFixtureFrames - 25));
    QSignalSpy tracking(&player, &VideoPlayer::trackingPositionChanged);
    QSignalSpy states(&player, &VideoPlayer::stateChanged);
    ASSERT_TRUE(player.run());
    EXPECT_EQ(player.state(), VideoPlayer::StateRunning);
    // Playback of the last 25 frames stops by itself; 30 s is only an upper bound for slow
    // machines.
    QTRY_VERIFY_WITH_TIMEOUT(player.state() == VideoPlayer::StateStopped, 30000);
    ASSERT_FALSE(tracking.isEmpty());
    int last = -1;
    for (const QList<QVariant>& event : tracking) {
        EXPECT_GE(event.at(0).toInt(), last);
        last = event.at(0).toInt();
    }
    EXPECT_EQ(last, player.trackingRange());
    EXPECT_EQ(player.trackingPosition(), player.trackingRange());
    EXPECT_EQ(player.currentFrame(), kFixtureFrames - 1);
    EXPECT_EQ(onScreen(), kFixtureFrames - 1);
    // The second argument of each stateChanged event is compared: the first event carries Running
    // and the last carries Stopped.
    ASSERT_GE(states.size(), 2);
    EXPECT_EQ(states.first().at(1).toInt(), VideoPlayer::StateRunning);
    EXPECT_EQ(states.last().at(1).toInt(), VideoPlayer::StateStopped);
}

// setSource can return while frames are still being counted; commands given then are accepted at
// once and are applied later.
TEST(PlayerWhileCounting, CommandsAnswerAtOnceAndAreCarriedOut)
{
    // A long video, so that its count is still under way.
    const QString path = numberedVideo(fixtureVideos().at(0), 6000, 32, 16, 12);
    ASSERT_FALSE(path.isEmpty());
    VideoPlayer player;
    QSignalSpy counted(&player, &VideoPlayer::framesCounted);
    QSignalSpy aborts(&player, &VideoPlayer::errorAbort);
    ASSERT_TRUE(player.setSource(path));
    // The count may already be done on a fast machine, so the checks that need counting to be in
    // progress are guarded.
    const bool counting = player.frameCount() < 0;
    if (counting) {
        EXPECT_EQ(player.lastError(), mp::PlayerErrorCounting);
        EXPECT_EQ(player.currentFrame(), 0);
        EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), 0) << "frame 0 is shown before the count";
    }
    EXPECT_TRUE(player.setCurrentFrame(5137));
    EXPECT_TRUE(player.previousFrame());
    EXPECT_TRUE(player.previousFrame());
    // A still waits for the frame asked for.
    EXPECT_EQ(frameNumberOf(player.stillAsPicture(20000)), 5135 % 512);
    EXPECT_EQ(player.currentFrame(), 5135);
    EXPECT_EQ(player.frameCount(), 6000);
    EXPECT_TRUE(aborts.isEmpty());
    if (counting) {
        ASSERT_EQ(counted.size(), 1);
        EXPECT_EQ(counted.first().at(0).toLongLong(), 6000);
    }
    // A frame beyond the end, asked for while counting, fails as an event.
    ASSERT_TRUE(player.setSource(path));
    // Frame 7000 lies past the 6000 frames; it is accepted, then reported through errorAbort with
    // PlayerErrorFrameRange, and the player stays on frame 0.
    if (player.frameCount() < 0) {
        EXPECT_TRUE(player.setCurrentFrame(7000));
        QTRY_COMPARE_WITH_TIMEOUT(aborts.size(), 1, 20000);
        EXPECT_EQ(aborts.first().at(0).toInt(), mp::PlayerErrorFrameRange);
        EXPECT_EQ(player.currentFrame(), 0);
    }
}

TEST(PlayerWhileOpening, ALocalFileSlowToOpenGoesOnLikeAnAddress)
{
    // A file whose open outlasts the wait (a stalled mount, say) leaves the
    // window free: the open ends with openFinished, and frame commands
    // given meanwhile are carried out once the frames are counted.
    const QString path = numberedVideo(fixtureVideos().at(0));
    ASSERT_FALSE(path.isEmpty());
    VideoPlayer player;
    // With no local open wait, setSource may return before the file is open; later records whether
    // it did, since openFinished is awaited only in that case.
    player.setLocalOpenWait(0);
    QSignalSpy opened(&player, &VideoPlayer::openFinished);
    QSignalSpy aborts(&player, &VideoPlayer::errorAbort);
    ASSERT_TRUE(player.setSource(path));
    const bool later = player.isOpening();
    EXPECT_TRUE(player.setCurrentFrame(137));
    EXPECT_TRUE(player.previousFrame());
    // A request for 137 then one step back: the still waits for frame 136 even while the open is
    // under way.
    EXPECT_EQ(frameNumberOf(player.stillAsPicture(20000)), 136);
    EXPECT_EQ(player.currentFrame(), 136);
    ASSERT_TRUE(waitCounted(player));
    EXPECT_EQ(player.frameCount(), kFixtureFrames);
    if (later) {
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 20000);
        EXPECT_EQ(opened.first().at(0).toInt(), 0);
    }
    EXPECT_TRUE(aborts.isEmpty());

    // A file that is no video fails through the same events, once, and the
    // commands waiting for it are dropped.
    QTemporaryDir folder;
    const QString bad = folder.filePath(QStringLiteral("bad.mpg"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    opened.clear();
    // setSource may reject the bad file at once; only when it opens in the background are the
    // pending setCurrentFrame(3), one nonzero openFinished and exactly one errorAbort checked.
    if (player.setSource(bad)) {
        ASSERT_TRUE(player.isOpening());
        EXPECT_TRUE(player.setCurrentFrame(3));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 20000);
        EXPECT_NE(opened.first().at(0).toInt(), 0);
        // Delivers any events still posted, so an errorAbort queued behind openFinished is counted
        // before the check.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(aborts.size(), 1);
    }
    EXPECT_EQ(player.state(), VideoPlayer::StateNotReady);
}

TEST(PlayerWhileCounting, PlaybackRightAfterOpeningShowsEveryFrameFromTheFirst)
{
    // The clock starts with the first frame shown, however long the start
    // takes. On a clock the test moves, a whole second passes between run()
    // and the first frame; playback still goes on from frame 1, and then one
    // frame for each frame's time on the clock.
    using Clock = std::chrono::steady_clock;
    // One frame's time at 25 frames per second: 0.04 s.
    constexpr double kFrameSeconds = 1.0 / 25.0;
    const QString path = numberedVideo(fixtureVideos().at(0), 6000, 32, 16, 12);
    ASSERT_FALSE(path.isEmpty());
    Clock::time_point now = Clock::now();
    VideoPlayer player;
    // The player's clock comes from this function, so the test moves time by assigning to now.
    player.setTimeSource([&now] { return now; });
    ASSERT_TRUE(player.setSource(path));
    EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), 0);
    ASSERT_TRUE(player.run());
    now += std::chrono::seconds(1); // before the player has handled any event
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentFrame() != 0; }, 30000));
    // Although a whole second passed before the first event, the first step goes to frame 1 and
    // the clock reads one frame's time, 0.04 s.
    ASSERT_EQ(player.currentFrame(), 1) << "the clock ran before the first frame was shown";
    EXPECT_NEAR(player.clockPosition(), kFrameSeconds, 1e-6);
    // Then half a frame's time at a step, never on a frame's own time:
    // each frame in its turn.
    const Clock::time_point started = now;
    for (int step = 0; step < 20; ++step) {
        // Times fall a quarter or three quarters of the way into a frame: step 0 moves 0.01 s, so
        // the clock reads 0.05 and frame 1 is due; step 1 gives 0.07, still frame 1; step 2 gives
        // 0.09 and frame 2, which matches due = 1 + step / 2.
        const double moved = kFrameSeconds * (0.25 + 0.5 * step);
        now = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(moved));
        ASSERT_NEAR(player.clockPosition(), kFrameSeconds + moved, 1e-6);
        const qint64 due = 1 + step / 2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentFrame() >= due; }, 30000)) << "frame " << due;
        ASSERT_EQ(player.currentFrame(), due);
        EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), due);
    }
}

TEST_P(PlayerOnContainer, TrackingAndPositionSeekToTheMatchingFrame)
{
    // Ten tracking units a frame: the range ends on the last frame.
    ASSERT_EQ(player.trackingRange(), 10 * (kFixtureFrames - 1));
    // Tracking rounds to the nearest frame at ten units each: 503 is frame 50.3 and shows 50, 996
    // is 99.6 and shows 100, and 10 is exactly frame 1.
    const struct {
        int tracking;
        int frame;
    } cases[] = {{0, 0}, {1000, 100}, {1990, 199}, {503, 50}, {10, 1}, {996, 100}};
    for (const auto& c : cases) {
        ASSERT_TRUE(player.setTrackingPosition(c.tracking));
        EXPECT_EQ(player.trackingPosition(), c.tracking);
        EXPECT_EQ(onScreen(), c.frame) << c.tracking;
    }
    // Two seconds at 25 frames per second is frame 50, and the duration is the frame count divided
    // by 25.
    ASSERT_TRUE(player.setPosition(2.0));
    EXPECT_EQ(onScreen(), 50);
    EXPECT_DOUBLE_EQ(player.position(), 2.0);
    EXPECT_DOUBLE_EQ(player.duration(), kFixtureFrames / 25.0);
}

INSTANTIATE_TEST_SUITE_P(Containers, PlayerOnContainer, ::testing::ValuesIn(fixtureVideos()), suffixName);

TEST(PlayerBadInput, EachFailsCleanly)
{
    const QByteArray video = readFile(numberedVideo(fixtureVideos().at(0)));
    ASSERT_FALSE(video.isEmpty());
    QByteArray damaged = readFile(numberedVideo(fixtureVideos().at(1)));
    // Overwrites every 7th byte in the 4000 bytes that start a third of the way in, each with the
    // low byte of its index times 31, so the damage lies inside the file, past its start.
    for (qsizetype i = damaged.size() / 3; i < damaged.size() / 3 + 4000 && i < damaged.size(); i += 7)
        damaged[i] = static_cast<char>(i * 31);
    const QString audio =
        fixtureFile(QStringLiteral("sound_only.mpa"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "mp2"});
    ASSERT_FALSE(audio.isEmpty());

    // The opens field says whether openCounted should succeed: the truncated, damaged and
    // sound-only files open, while the empty, text and missing ones fail.
    const struct {
        const char* name;
        QString path;
        bool opens;
    } cases[] = {
        {"empty file", writeFile("empty.avi", {}), false},
        {"text named .avi", writeFile("notes.avi", "These are notes, not a video.\n"), false},
        {"truncated", writeFile("truncated.mpg", video.left(video.size() * 2 / 5)), true},
        {"damaged", writeFile("damaged.avi", damaged), true},
        {"sound only", audio, true},
        {"missing", QDir(fixtureFolder()).filePath("no such file.wmv"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoPlayer player;
        QSignalSpy aborts(&player, &VideoPlayer::errorAbort);
        const bool opened = openCounted(player, c.path);
        EXPECT_EQ(opened, c.opens);
        // A failed open must leave a nonzero error that has a text, a player that is not ready,
        // and no still.
        if (!opened) {
            EXPECT_NE(player.lastError(), 0);
            EXPECT_FALSE(VideoPlayer::errorText(player.lastError()).isEmpty());
            EXPECT_EQ(player.state(), VideoPlayer::StateNotReady);
            EXPECT_TRUE(player.stillAsPicture(100).isNull());
            continue;
        }
        const qint64 count = player.frameCount();
        // Going back from the last frame in steps of 7, the player may refuse a frame, but any
        // frame it accepts must give a non-null still.
        if (count > 0) {
            // Every frame the player counts can be shown, or the call fails.
            for (qint64 frame = count - 1; frame >= 0; frame -= 7) {
                if (player.setCurrentFrame(frame)) {
                    EXPECT_FALSE(player.stillAsPicture(100).isNull());
                }
            }
            // A run at 16 times speed must then end, with either no abort or an abort carrying a
            // nonzero code.
            player.setRate(16.0);
            ASSERT_TRUE(player.seekStart());
            ASSERT_TRUE(player.run());
            QTRY_VERIFY_WITH_TIMEOUT(player.state() != VideoPlayer::StateRunning, 30000);
            EXPECT_TRUE(aborts.isEmpty() || aborts.last().at(0).toInt() != 0);
        } else {
            // A file that opens with no frames must report a zero size, PlayerErrorNoVideo, no
            // still, no bitmap and no next frame.
            EXPECT_EQ(player.videoWidth(), 0);
            EXPECT_EQ(player.videoHeight(), 0);
            EXPECT_TRUE(player.stillAsPicture(100).isNull());
            EXPECT_EQ(player.lastError(), mp::PlayerErrorNoVideo);
            EXPECT_TRUE(player.stillAsBitmap(100).isEmpty());
            EXPECT_FALSE(player.nextFrame());
        }
    }
}

TEST(PlayerClosing, EmptySourceClosesAndFramesFail)
{
    // A new player has no source: frameCount is -1, the error is PlayerErrorNoSource and run
    // fails.
    VideoPlayer player;
    EXPECT_EQ(player.frameCount(), -1);
    EXPECT_EQ(player.lastError(), mp::PlayerErrorNoSource);
    EXPECT_FALSE(player.run());
    ASSERT_TRUE(openCounted(player, numberedVideo(fixtureVideos().at(2))));
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceFile);
    QSignalSpy states(&player, &VideoPlayer::stateChanged);
    // An empty source closes the open file and emits exactly one stateChanged, leaving the player
    // not ready with no source kind.
    ASSERT_TRUE(player.setSource(QString()));
    EXPECT_EQ(player.state(), VideoPlayer::StateNotReady);
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
    EXPECT_EQ(states.size(), 1);
    EXPECT_TRUE(player.stillAsPicture(100).isNull());
}

// Worked placements of a 160 x 90 video in a 400 x 300 area: Fit scales by 2.5 to 400 x 225 at y =
// 37.5, truncated to 37; Normal is centred at (120, 105); ThreeQuarter is 120 x 67.5, rounded to
// 68, at y = 116; Half is 80 x 45 at y = 127.5, truncated to 127.
TEST(PlayerSizeModes, PlaceThePicture)
{
    const QSize video(160, 90);
    const QSize area(400, 300);
    const struct {
        int mode;
        QRect expected;
    } cases[] = {
        {VideoPlayer::SizeFit, QRect(0, 37, 400, 225)},
        {VideoPlayer::SizeStretch, QRect(0, 0, 400, 300)},
        {VideoPlayer::SizeNormal, QRect(120, 105, 160, 90)},
        {VideoPlayer::SizeThreeQuarter, QRect(140, 116, 120, 68)},
        {VideoPlayer::SizeHalf, QRect(160, 127, 80, 45)},
        {VideoPlayer::SizeDouble, QRect(40, 60, 320, 180)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mp::videoRectForSizeMode(c.mode, video, area), c.expected) << c.mode;
}

// Tracking spreads frames 0 to count - 1 over 0 to range: frame 100 of 201 is 100 / 200 of 10000 =
// 5000, the last frame is the range itself, and a lone frame is 0. frameForTracking clamps to
// between 0 and count - 1, and it inverts trackingForFrame for each of the 37 frames.
TEST(PlayerTracking, EndsExactlyAtTheRange)
{
    EXPECT_EQ(mp::trackingForFrame(0, 200, 10000), 0);
    EXPECT_EQ(mp::trackingForFrame(199, 200, 10000), 10000);
    EXPECT_EQ(mp::trackingForFrame(100, 201, 10000), 5000);
    EXPECT_EQ(mp::trackingForFrame(0, 1, 10000), 0);
    EXPECT_EQ(mp::frameForTracking(10000, 200, 10000), 199);
    EXPECT_EQ(mp::frameForTracking(12000, 200, 10000), 199);
    EXPECT_EQ(mp::frameForTracking(-5, 200, 10000), 0);
    for (qint64 frame = 0; frame < 37; ++frame)
        EXPECT_EQ(mp::frameForTracking(mp::trackingForFrame(frame, 37, 10000), 37, 10000), frame);
}

TEST(PlayerStill, BitmapIsBottomUp24Bit)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgb(255, 0, 0)); // top left red
    image.setPixel(2, 1, qRgb(0, 0, 255)); // bottom right blue
    const QByteArray dib = mp::dibFromImage(image);
    const auto* bytes = reinterpret_cast<const uchar*>(dib.constData());
    // A 40-byte header follows, then two rows of 3 pixels at 3 bytes each: 9 bytes, padded to 12.
    ASSERT_EQ(dib.size(), 40 + 2 * 12);
    // Width sits at offset 4, height at offset 8 (positive, so the rows run bottom-up) and bits
    // per pixel at offset 14.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes + 4), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes + 8), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes + 14), 24);
    // First stored row is the bottom one: blue at x = 2 as B, G, R.
    EXPECT_EQ(bytes[40 + 6], 255);
    EXPECT_EQ(bytes[40 + 8], 0);
    // Second stored row is the top one: red at x = 0.
    EXPECT_EQ(bytes[40 + 12 + 2], 255);
    EXPECT_EQ(bytes[40 + 12 + 0], 0);
    EXPECT_TRUE(mp::dibFromImage(QImage()).isEmpty());
}

TEST(PlayerKeys, WindowsKeyCodes)
{
    EXPECT_EQ(marlo::platform::keyCode(Qt::Key_Escape), 27);
    EXPECT_EQ(marlo::platform::keyCode(Qt::Key_A), 65);
    EXPECT_EQ(marlo::platform::keyCode(Qt::Key_Return), 13);
    EXPECT_EQ(marlo::platform::keyCode(Qt::Key_F1), 112);
    EXPECT_EQ(marlo::platform::keyCode(Qt::Key_Left), 37);
}

TEST(PlayerStream, PlaysForwardWithoutCounting)
{
    // A pipe cannot be read twice: the player plays it as it comes.
    QTemporaryDir folder;
    const QString pipe = QDir(folder.path()).filePath(QStringLiteral("stream.mpg"));
    // A FIFO that ffmpeg fills by copying the fixture's streams into an MPEG program stream; the
    // player reads it once, as it arrives.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess sender;
    sender.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                            numberedVideo(fixtureVideos().at(0)), "-c", "copy", "-f", "mpeg",
                                            pipe});
    ASSERT_TRUE(sender.waitForStarted());

    VideoPlayer player;
    QSignalSpy opened(&player, &VideoPlayer::openFinished);
    ASSERT_TRUE(player.setSource(pipe));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 30000);
    ASSERT_EQ(opened.first().at(0).toInt(), 0) << VideoPlayer::errorText(opened.first().at(0).toInt()).toStdString();
    // A stream is not counted: frameCount stays -1, lastError is PlayerErrorNotCounted and no
    // seeking capability is offered.
    EXPECT_EQ(player.frameCount(), -1);
    EXPECT_EQ(player.lastError(), mp::PlayerErrorNotCounted);
    EXPECT_EQ(player.seekingCapabilities(15), 0);
    EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), 0);
    QSignalSpy tracking(&player, &VideoPlayer::trackingPositionChanged);
    player.setRate(16.0);
    ASSERT_TRUE(player.run());
    QTRY_VERIFY_WITH_TIMEOUT(player.state() == VideoPlayer::StateStopped, 30000);
    ASSERT_FALSE(tracking.isEmpty());
    // Of unknown length: one frame's range, and the last event at its end.
    EXPECT_EQ(player.trackingRange(), 10);
    EXPECT_EQ(tracking.last().at(0).toInt(), player.trackingRange());
    EXPECT_EQ(frameNumberOf(player.stillAsPicture(5000)), kFixtureFrames - 1);
    // The empty source closes the pipe before the test waits for ffmpeg to exit.
    player.setSource(QString());
    sender.waitForFinished(30000);
    EXPECT_EQ(sender.state(), QProcess::NotRunning);
}

TEST(PlayerBadInput, GarbageInTheMiddleAbortsPlaybackWithAText)
{
    QByteArray bytes = readFile(numberedVideo(fixtureVideos().at(1)));
    ASSERT_FALSE(bytes.isEmpty());
    quint32 noise = 12345;
    // Fills the file from 30% to 90% of its length with bytes from a linear congruential sequence
    // seeded with 12345, so the damage is the same on every run.
    for (qsizetype i = bytes.size() * 3 / 10; i < bytes.size() * 9 / 10; ++i) {
        noise = noise * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(noise >> 24);
    }
    VideoPlayer player;
    QSignalSpy aborts(&player, &VideoPlayer::errorAbort);
    ASSERT_TRUE(openCounted(player, writeFile("garbage_middle.avi", bytes)));
    player.setRate(16.0);
    ASSERT_TRUE(player.run());
    QTRY_VERIFY_WITH_TIMEOUT(player.state() != VideoPlayer::StateRunning, 30000);
    ASSERT_EQ(aborts.size(), 1);
    const int code = aborts.first().at(0).toInt();
    EXPECT_NE(code, 0);
    EXPECT_FALSE(VideoPlayer::errorText(code).isEmpty());
    EXPECT_EQ(player.state(), VideoPlayer::StatePaused);
    EXPECT_FALSE(player.stillAsPicture(100).isNull()); // the last good frame stays
}

// Paints a 400 x 300 widget: in Normal mode the 144 x 96 frame sits at (128, 102), and doubled to
// 288 x 192 it sits at (56, 54).
TEST(PlayerPainting, SizeModePlacesTheFrameOnBlack)
{
    VideoPlayer player;
    player.resize(400, 300);
    ASSERT_TRUE(openCounted(player, numberedVideo(fixtureVideos().at(2))));
    ASSERT_TRUE(player.setCurrentFrame(137));
    const struct {
        int mode;
        QRect picture;
    } cases[] = {
        {VideoPlayer::SizeNormal, QRect(128, 102, 144, 96)},
        {VideoPlayer::SizeDouble, QRect(56, 54, 288, 192)},
        {VideoPlayer::SizeStretch, QRect(0, 0, 400, 300)},
    };
    for (const auto& c : cases) {
        player.setSizeMode(c.mode);
        const QImage painted = player.grab().toImage();
        EXPECT_EQ(frameNumberOf(painted.copy(c.picture)), 137) << c.mode;
        // Outside the picture the corners are black; Stretch fills the whole widget, so it leaves
        // no border to check.
        if (c.mode != VideoPlayer::SizeStretch) {
            EXPECT_EQ(qGray(painted.pixel(2, 2)), 0) << c.mode;
            EXPECT_EQ(qGray(painted.pixel(397, 297)), 0) << c.mode;
        }
    }
}

TEST(PlayerInput, KeysAndMouseBecomeEvents)
{
    VideoPlayer player;
    player.resize(200, 100);
    QSignalSpy keys(&player, &VideoPlayer::keyDown);
    QSignalSpy presses(&player, &VideoPlayer::mouseDown);
    QTest::keyClick(&player, Qt::Key_Escape);
    QTest::keyClick(&player, Qt::Key_A, Qt::ShiftModifier);
    QTest::mousePress(&player, Qt::RightButton, Qt::ControlModifier, QPoint(20, 30));
    ASSERT_EQ(keys.size(), 3); // the Shift key itself comes down too
    // Escape comes with 0, while Shift (16) and A both come with 1 because Shift is held.
    EXPECT_EQ(keys.at(0), (QList<QVariant>{27, 0}));
    EXPECT_EQ(keys.at(1), (QList<QVariant>{16, 1}));
    EXPECT_EQ(keys.at(2), (QList<QVariant>{65, 1}));
    ASSERT_EQ(presses.size(), 1);
    // The right-button press with Control gives 2 and 2, followed by the point 20, 30.
    EXPECT_EQ(presses.at(0), (QList<QVariant>{2, 2, 20, 30}));
}

TEST(PlayerStill, SameAsTheFfmpegProgramsPictureOfTheFrame)
{
    // The reference goes to a folder of this run's own: the same tests run
    // at once on one processor too, and would write the same file.
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    for (const FixtureVideo& video : fixtureVideos().mid(0, 3)) {
        SCOPED_TRACE(video.suffix.toStdString());
        const QString path = motionVideo(video, 60, 176, 144, 12);
        ASSERT_FALSE(path.isEmpty());
        // ffmpeg's select filter keeps only frame 37 and writes it as the reference BMP;
        // passthrough stops frames from being duplicated or dropped.
        const QString reference = own.filePath("frame37" + video.suffix.mid(1) + ".bmp");
        ASSERT_TRUE(runFfmpeg({"-i", path, "-vf", "select=eq(n\\,37)", "-fps_mode", "passthrough", "-frames:v",
                               "1", reference}));
        VideoPlayer player;
        ASSERT_TRUE(player.setSource(path));
        ASSERT_TRUE(player.setCurrentFrame(37));
        const QImage ours = player.stillAsPicture(5000).convertToFormat(QImage::Format_RGB888);
        EXPECT_EQ(ours, QImage(reference).convertToFormat(QImage::Format_RGB888));
    }
}
