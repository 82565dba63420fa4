/*
 * Tests the automatic frame capture with a fake player and a recording view, and ends with one run
 * on a real player. Each fake frame is painted in a colour that encodes its number, and
 * `frameOfFile` reads that number back from a written picture. Frame walks are stepped by hand
 * through `frameStep` until it returns false. Timed runs are driven by a settable clock and by
 * calling `captureTick` and `onTrackingPosition` directly, and the tests check the files under
 * AutoFrame, the counts, and what the view was told. A file size limit makes the disk seem full
 * partway through a run.
 */
#include "video/autocapture.h"

#include "fixture_video.h"
#include "platform/imaging/picturefile.h"
#include "platform/player/videoplayer.h"
#include "shell/startup.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <map>

#include <sys/resource.h>

using namespace marlo;
using video::AutoCapture;

namespace {

// A player whose frames show their number in the colour of the picture.
class FakePlayer : public video::CapturePlayer {
public:
    // Only the file name is looked up, so any folder before it is ignored.
    std::map<QString, qint64> frames; // by file name
    qint64 count = 0;
    qint64 current = 0;
    bool running = false;
    bool stillFails = false;
    int stills = 0;
    int noisyFromStill = -1; // from this still on, a picture too large for a small file
    int pendingPolls = 0; // countPending answers true this many times after an open
    bool stillLate = false; // no frame yet, but one may come
    int lastStillTimeoutMs = -1;
    int waitedStills = 0; // stills asked for with a time-out: the caller waits
    bool stillPending() const override { return stillLate; }
    QStringList opened;

    bool setSource(const QString& path) override
    {
        // A name not in `frames` fails to open and is not recorded in `opened`, which is how a bad
        // video is simulated.
        const auto it = frames.find(QFileInfo(path).fileName());
        if (it == frames.end())
            return false;
        opened << QFileInfo(path).fileName();
        count = it->second;
        current = 0;
        // Each opening restarts the countdown of pending polls.
        pendingLeft = pendingPolls;
        return true;
    }
    void setAutoStart(bool on) override { running = on; }
    bool isRunning() const override { return running; }
    // While polls are pending the count reads as unknown (-1), as from a source that has not
    // finished counting.
    qint64 frameCount() const override { return pendingLeft > 0 ? -1 : count; }
    // With pendingPolls 3, the post-decrement gives true, true, true, and then false once
    // pendingLeft reaches 0; after that frameCount returns the real count.
    bool countPending() const override { return pendingLeft > 0 && pendingLeft--; }
    mutable int pendingLeft = 0;
    qint64 currentFrame() const override { return current; }
    bool setCurrentFrame(qint64 frame) override
    {
        if (frame < 0 || frame >= count)
            return false;
        current = frame;
        return true;
    }
    bool setPosition(double) override { return true; }
    bool stop() override
    {
        running = false;
        return true;
    }
    int trackingRange() const override { return 10000; }
    // A late or failing still yields an empty image, and it neither advances nor resets the still
    // counter.
    QImage stillAsPicture(int timeoutMs) override
    {
        lastStillTimeoutMs = timeoutMs;
        if (timeoutMs > 0)
            ++waitedStills;
        if (stillFails || stillLate)
            return {};
        // The counter only moves while `noisyFromStill` is set; with 6, stills 0 to 5 are small
        // and the seventh and later are noise.
        if (noisyFromStill >= 0 && stills++ >= noisyFromStill) {
            // Noise does not compress: some hundred kilobytes in any format.
            QImage noise(300, 300, QImage::Format_RGB32);
            // The fixed seed gives the same noise on every run.
            std::uint32_t seed = 12345;
            for (int y = 0; y < noise.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x) {
                    seed = seed * 1664525U + 1013904223U;
                    line[x] = 0xff000000U | (seed >> 8);
                }
            }
            return noise;
        }
        QImage image(8, 8, QImage::Format_RGB32);
        // Red holds the low byte of the frame number and green the next byte, so frame 300 becomes
        // red 44 and green 1.
        image.fill(qRgb(static_cast<int>(current & 0xff), static_cast<int>((current >> 8) & 0xff), 7));
        return image;
    }
};

// Records each text that capture gives the view; messages and messageTexts are parallel lists, one
// entry per message shown.
class RecordingView : public video::CaptureView {
public:
    QStringList progress;
    QString mode;
    QStringList status;
    QStringList messages; // titles
    QStringList messageTexts;
    int titles = 0;
    int statusLinesShown = 0;
    void showProgress() override {}
    void setProgress(const QString& text) override { progress << text; }
    void setModeLabel(const QString& text) override { mode = text; }
    void hideModeLabel() override { mode.clear(); }
    void flashModeLabel() override {}
    void setStatus(const QString& text) override { status << text; }
    void showStatusLines() override { ++statusLinesShown; }
    void enablePause() override {}
    void enableSound() override {}
    void sizeToVideo() override {}
    void resetSlider(int) override {}
    void updateTitle() override { ++titles; }
    void showMessage(const QString& title, const QString& text) override
    {
        messages << title;
        messageTexts << text;
    }
};

// Reverses FakePlayer's colouring from the middle pixel: red 44 and green 1 give 44 + 256 * 1 =
// 300. An unreadable file gives -1.
qint64 frameOfFile(const QString& path)
{
    const platform::PictureLoad load = platform::loadPicture(path);
    if (!load.ok())
        return -1;
    const QRgb c = load.picture.pixel(4, 4);
    return qRed(c) + 256 * qGreen(c);
}

class AutoCaptureTest : public ::testing::Test {
protected:
    // Each test starts with PNG pictures and a step of 10 frames, stored as settings for the run
    // to read.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        state = shell::makeAppState(dir.path(), dir.filePath("settings.conf"));
        shell::LoadSettings(state);
        state.CurrentFolder = dir.path();
        setSetting("Ext", ".png");
        setSetting("AutoNumber", "10");
    }
    void setSetting(const char* key, const QString& value)
    {
        state.Settings->SaveSetting(state.SettingsSection, QString::fromLatin1(key), value);
    }
    void choose(const QStringList& names)
    {
        state.SelectedFiles = names;
        state.SelectedFileCount = static_cast<std::int32_t>(names.size());
    }
    QString autoFile(int n, const char* ext = ".png") const
    {
        // Captures land in AutoFrame under the current folder, numbered from 1, as in
        // AutoFrame/auto3.png.
        return QDir(dir.filePath("AutoFrame")).filePath(QStringLiteral("auto%1%2").arg(n).arg(QLatin1String(ext)));
    }
    void walk(AutoCapture& run)
    {
        // The guard ends the loop after 100000 steps should frameStep never return false.
        for (int guard = 0; guard < 100000 && run.frameStep(); ++guard) {
        }
    }
    std::vector<qint64> capturedFrames(int upTo, const char* ext = ".png") const
    {
        std::vector<qint64> found;
        for (int n = 1; n <= upTo; ++n)
            found.push_back(QFile::exists(autoFile(n, ext)) ? frameOfFile(autoFile(n, ext)) : -2);
        return found;
    }

    QTemporaryDir dir;
    shell::AppState state;
    FakePlayer player;
    RecordingView view;
};

struct WalkCase {
    qint64 frames;
    int every;
    // Empty when the walk writes no file.
    std::vector<qint64> captured; // the frames in auto1, auto2, ...
    // Whether a "Capture Not Supported" message is expected.
    bool notSupported;
};

class FrameWalk : public AutoCaptureTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(FrameWalk, CapturesEveryNthFrameFromZero)
{
    const WalkCase c = GetParam();
    // The step under test replaces the default of 10 set in SetUp.
    setSetting("AutoNumber", QString::number(c.every));
    player.frames["clip.mpg"] = c.frames;
    choose({"clip.mpg"});
    AutoCapture run(state, player, view);
    run.startFrames();
    walk(run);

    const int n = static_cast<int>(c.captured.size());
    std::vector<qint64> expected = c.captured;
    expected.push_back(-2); // and nothing after them
    EXPECT_EQ(capturedFrames(n + 1), expected);
    EXPECT_EQ(run.CaptureCount, n);
    EXPECT_EQ(view.messages.contains("Capture Not Supported"), c.notSupported);
    EXPECT_FALSE(run.running());
    // The current video is the chosen name resolved against the current folder.
    EXPECT_EQ(state.CurrentVideo, dir.filePath("clip.mpg"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameWalk,
                         ::testing::Values(WalkCase{35, 10, {0, 10, 20, 30}, false},
                                           WalkCase{5, 1, {0, 1, 2, 3}, false},      // at most count - 1 steps
                                           WalkCase{6, 0, {0, 1, 2, 3, 4}, false},   // 0 is taken as 1
                                           WalkCase{1, 10, {}, true},                // one frame: nothing to walk
                                           WalkCase{0, 10, {}, false},               // no frames: no message
                                           WalkCase{40000, 10000, {0, 10000, 20000, 30000}, false}),
                         [](const auto& param) {
                             // Names each case by its counts, as in 35FramesEvery10.
                             return std::to_string(param.param.frames) + "FramesEvery" +
                                    std::to_string(param.param.every);
                         });

TEST_F(AutoCaptureTest, ProgressLinesAndTotalsGoOnOverTwoVideos)
{
    // A 25-frame video gives frames 0, 10 and 20, and a 12-frame one gives 0 and 10: five captures
    // in all.
    player.frames["a.avi"] = 25;
    player.frames["b.avi"] = 12;
    // The text file and the blank entry are neither opened nor accepted.
    choose({"a.avi", "notes.txt", "  ", "b.avi"});
    AutoCapture run(state, player, view);
    run.startFrames();
    walk(run);

    EXPECT_EQ(view.progress,
              QStringList({"Captured first frame.     Total Captures = 1", "Captured frame at Frame #: 10    Total Captures = 2",
                           "Captured frame at Frame #: 20    Total Captures = 3", "Captured first frame.     Total Captures = 4",
                           "Captured frame at Frame #: 10    Total Captures = 5"}));
    // Numbering goes on without a gap from one video to the next.
    EXPECT_EQ(capturedFrames(6), (std::vector<qint64>{0, 10, 20, 0, 10, -2}));
    EXPECT_EQ(view.status, QStringList({"Video #:1", "Video #:2"}));
    EXPECT_EQ(player.opened, QStringList({"a.avi", "b.avi"}));
    // The run's list is the shared video list, as an opening leaves it.
    EXPECT_EQ(state.AcceptedVideoCount, 2);
    EXPECT_EQ(state.AcceptedVideos, QStringList({dir.filePath("a.avi"), dir.filePath("b.avi")}));
    // The status lines are shown once for the whole run, not once per video.
    EXPECT_EQ(view.statusLinesShown, 1);
}

TEST_F(AutoCaptureTest, EachVideoOfAFrameRunSetsTheVideoEnding)
{
    player.frames["a.mpg"] = 3;
    player.frames["b.wmv"] = 50;
    choose({"a.mpg", "b.wmv"});
    AutoCapture run(state, player, view);
    run.startFrames();
    // The first step only loads the first video, so its ending is set before any frame is
    // captured.
    ASSERT_TRUE(run.frameStep()); // a.mpg loaded
    EXPECT_EQ(state.VideoExt, ".mpg");
    walk(run);
    EXPECT_EQ(state.VideoExt, ".wmv");
}

TEST_F(AutoCaptureTest, ExistingFilesAreNeverReplaced)
{
    QDir(dir.path()).mkpath("AutoFrame");
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(test::writeFile(autoFile(n, ".jpg"), "keep"));
    ASSERT_TRUE(test::writeFile(autoFile(5, ".jpg"), "")); // empty counts as free
    setSetting("Ext", ".jpg");
    player.frames["a.mpg"] = 15;
    choose({"a.mpg"});
    AutoCapture run(state, player, view);
    run.startFrames();
    walk(run);

    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(test::readFile(autoFile(n, ".jpg")), QByteArray("keep"));
    // With 15 frames every 10, frames 0 and 10 skip the taken numbers 1 to 3 and land in 4 and
    // then in the empty 5.
    EXPECT_EQ(platform::queryPictureFile(autoFile(4, ".jpg")).format, "jpeg");
    EXPECT_EQ(platform::queryPictureFile(autoFile(5, ".jpg")).format, "jpeg");
}

TEST_F(AutoCaptureTest, TheWalkWaitsForTheFrameCount)
{
    player.pendingPolls = 3;
    player.frames["a.mpg"] = 21;
    choose({"a.mpg"});
    AutoCapture run(state, player, view);
    run.startFrames();
    walk(run);
    EXPECT_EQ(capturedFrames(4), (std::vector<qint64>{0, 10, 20, -2}));
    EXPECT_TRUE(view.messages.isEmpty());
}

TEST_F(AutoCaptureTest, WmvEndsTheRunAfterItsMessage)
{
    player.frames["a.mpg"] = 3;
    player.frames["b.wmv"] = 50;
    player.frames["c.mpg"] = 3;
    choose({"a.mpg", "b.wmv", "c.mpg"});
    AutoCapture run(state, player, view);
    run.startFrames();
    walk(run);
    // a.mpg has 3 frames, so only frame 0 is captured before the .wmv video ends the run; c.mpg is
    // never opened.
    EXPECT_EQ(view.messages, QStringList({"Auto Frame Capture"}));
    EXPECT_EQ(player.opened, QStringList({"a.mpg", "b.wmv"}));
    EXPECT_EQ(run.CaptureCount, 1);
}

TEST_F(AutoCaptureTest, BadVideosArePassedOverAndStopEndsTheWalk)
{
    player.frames["good1.mpg"] = 21;
    player.frames["good2.mpg"] = 21;
    choose({"good1.mpg", "missing.avi", "good2.mpg"});
    AutoCapture run(state, player, view);
    run.startFrames();
    walk(run);
    // Each 21-frame video gives frames 0, 10 and 20, so the two good videos make 6 captures; the
    // missing one is passed over.
    EXPECT_EQ(run.CaptureCount, 6);
    EXPECT_EQ(view.messages, QStringList({"Capture Not Supported"})); // the one that did not open

    // Closing the window mid-walk: no capture after the one in progress.
    AutoCapture second(state, player, view);
    second.startFrames();
    ASSERT_TRUE(second.frameStep()); // load
    ASSERT_TRUE(second.frameStep()); // frames counted
    ASSERT_TRUE(second.frameStep()); // first capture
    second.requestStop();
    // The stop is honoured at the next step, so the run ends with only the capture that had
    // already landed.
    EXPECT_FALSE(second.frameStep());
    EXPECT_EQ(second.CaptureCount, 1);
}

// A source slow to give the walk's frame is not waited for: the step returns
// at once, the capture lands when the frame comes, and the walk goes on by
// itself. A stop asked for meanwhile ends the run after that capture.
TEST_F(AutoCaptureTest, ASlowFrameDoesNotHoldTheWindowDuringAFrameWalk)
{
    player.frames["a.mpg"] = 21;
    player.frames["b.mpg"] = 21;
    choose({"a.mpg", "b.mpg"});
    // The same slow-frame run is done whole and then with a stop; the folder, view and player
    // records are reset between the two passes.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "whole");
        QDir(dir.filePath("AutoFrame")).removeRecursively();
        ASSERT_TRUE(QDir(dir.path()).mkpath("AutoFrame"));
        view = RecordingView();
        player.opened.clear();
        player.waitedStills = 0;
        AutoCapture run(state, player, view);
        run.startFrames();
        ASSERT_TRUE(run.frameStep()); // a.mpg loaded
        ASSERT_TRUE(run.frameStep()); // its frames counted
        // From here the player has no frame to give yet and reports one as pending.
        player.stillLate = true;
        EXPECT_TRUE(run.frameStep()); // frame 0 asked for
        // A time-out of 0 means the still is asked for without blocking the window.
        EXPECT_EQ(player.lastStillTimeoutMs, 0);
        EXPECT_EQ(run.CaptureCount, 0);
        EXPECT_TRUE(run.frameStep()); // a step while the frame is awaited asks nothing more
        EXPECT_EQ(player.current, 0);
        bool ticked = false;
        // A zero-delay timer waited for lets the event loop run once, so anything capture queued
        // gets its chance to run.
        QTimer::singleShot(0, [&] { ticked = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
        EXPECT_TRUE(run.running());
        EXPECT_EQ(run.CaptureCount, 0);
        EXPECT_EQ(player.current, 0);
        if (stop)
            run.requestStop();

        player.stillLate = false;
        // Once the frame is available the run goes on by itself on the event loop, with no further
        // frameStep calls.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.running(); }, 10000));
        // No still was ever asked for with a time-out, so the window was never held waiting.
        EXPECT_EQ(player.waitedStills, 0);
        EXPECT_TRUE(view.messages.isEmpty());
        if (stop) {
            EXPECT_EQ(capturedFrames(2), (std::vector<qint64>{0, -2}));
            EXPECT_EQ(view.progress, QStringList({"Captured first frame.     Total Captures = 1"}));
            EXPECT_EQ(player.opened, QStringList({"a.mpg"}));
            // The stop request is cleared after the stopped pass.
            run.clearStop();
        } else {
            EXPECT_EQ(capturedFrames(7), (std::vector<qint64>{0, 10, 20, 0, 10, 20, -2}));
            EXPECT_EQ(run.CaptureCount, 6);
            EXPECT_EQ(player.opened, QStringList({"a.mpg", "b.mpg"}));
        }
    }
}

// A write that fails says which file and why, and ends the run: a full disk
// or a lost folder fails every later capture too.
TEST_F(AutoCaptureTest, AFailedWriteSaysWhyAndEndsTheRunWithoutAHalfFile)
{
    player.frames["a.mpg"] = 30;
    player.frames["b.mpg"] = 30;
    choose({"a.mpg", "b.mpg"});
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "frames");
        view = RecordingView();
        player.opened.clear();
        // Sets a 10-second interval for the timed pass.
        setSetting("UsersCaptureTime", "10");
        // A plain file where the folder should be: every write fails, whoever runs the test.
        QDir(dir.filePath("AutoFrame")).removeRecursively();
        ASSERT_TRUE(test::writeFile(dir.filePath("AutoFrame"), "not a folder"));
        AutoCapture run(state, player, view);
        QSignalSpy finished(&run, &AutoCapture::finished);
        if (timed) {
            run.startTimed();
            // One tick tries the first capture, which fails; the end position and the event loop
            // then give the run a chance to start the next video, which it must not.
            run.captureTick();
            run.onTrackingPosition(100);
            QCoreApplication::processEvents();
        } else {
            run.startFrames();
            walk(run);
        }
        EXPECT_FALSE(run.running());
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(run.CaptureCount, 0);
        EXPECT_EQ(player.opened, QStringList({"a.mpg"})); // no later video is started
        ASSERT_EQ(view.messages, QStringList({"Error!"}));
        const QString text = view.messageTexts.at(0);
        EXPECT_TRUE(text.startsWith("Error saving captured video frame.\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir(dir.filePath("AutoFrame")).filePath("auto1.png"))) << text.toStdString();
        // The message carries the system's text for ENOTDIR, the error from writing inside a plain
        // file.
        EXPECT_TRUE(text.contains(qt_error_string(ENOTDIR))) << text.toStdString();
        EXPECT_EQ(test::readFile(dir.filePath("AutoFrame")), QByteArray("not a folder"));
        // Only the blocking file and the settings file are in the folder, so the failed write left
        // no file behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"AutoFrame", "settings.conf"}));
        // The blocking file is removed so that the next pass starts from the same state.
        QFile::remove(dir.filePath("AutoFrame"));
    }
}

// While it lives, no file of this process may grow beyond `bytes`: a write
// past it fails as on a full disk (EFBIG), on whichever thread it runs.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the
        // test process.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered; the hard limit is kept from the saved values.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previousSignal_)(int) = nullptr;
    // True only when setrlimit accepted the new limit.
    bool ok_ = false;
};

// The seventh capture does not fit on the disk: the run says so and ends,
// and the totals and the progress line count the six files that landed.
TEST_F(AutoCaptureTest, OnlyCapturesThatLandedAreCounted)
{
    // 500 frames leave room for far more than seven captures in either mode, so the size limit is
    // what ends the run.
    player.frames["a.mpg"] = 500;
    player.frames["b.mpg"] = 500;
    choose({"a.mpg", "b.mpg"});
    setSetting("UsersCaptureTime", "10");
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "frames");
        view = RecordingView();
        player.opened.clear();
        // The still counter is reset so that the seventh still of each pass is the first noisy
        // one.
        player.stills = 0;
        player.noisyFromStill = 6;
        QDir(dir.filePath("AutoFrame")).removeRecursively();
        ASSERT_TRUE(QDir(dir.path()).mkpath("AutoFrame"));
        AutoCapture run(state, player, view);
        qint64 now = 0;
        run.setClock([&now] { return now; });
        {
            // 32 KiB holds the small 8x8 pictures but not the 300x300 noise of the seventh
            // capture.
            const FileSizeLimit limit(32 * 1024);
            ASSERT_TRUE(limit.ok());
            if (timed) {
                run.startTimed();
                for (int tick = 0; tick < 10 && run.running(); ++tick) {
                    // Each tick moves the clock 10 seconds on, so the sixth capture is stamped
                    // 00:00:50.
                    now += 10000;
                    run.captureTick();
                }
            } else {
                run.startFrames();
                walk(run);
            }
        }
        EXPECT_FALSE(run.running());
        for (int n = 1; n <= 6; ++n)
            EXPECT_TRUE(QFile::exists(autoFile(n))) << n;
        EXPECT_FALSE(QFile::exists(autoFile(7)));
        EXPECT_EQ(run.CaptureCount, 6);
        ASSERT_FALSE(view.progress.isEmpty());
        EXPECT_EQ(view.progress.last().toStdString(), timed ? "Captured frame at 00:00:50        Total Captures = 6"
                                                            : "Captured frame at Frame #: 50    Total Captures = 6");
        for (const QString& line : view.progress)
            EXPECT_FALSE(line.endsWith("Total Captures = 7")) << line.toStdString();
        ASSERT_EQ(view.messages, QStringList({"Error!"}));
        EXPECT_TRUE(view.messageTexts.at(0).contains(autoFile(7))) << view.messageTexts.at(0).toStdString();
        EXPECT_TRUE(view.messageTexts.at(0).contains(qt_error_string(EFBIG))) << view.messageTexts.at(0).toStdString();
        EXPECT_EQ(player.opened, QStringList({"a.mpg"}));
    }
}

// ---- Timed ----

class TimedCapture : public AutoCaptureTest {
protected:
    void SetUp() override
    {
        AutoCaptureTest::SetUp();
        setSetting("UsersCaptureTime", "10");
    }
    // The clock starts at 1000 ms and not at 0, so the delays must be taken relative to the start.
    qint64 now = 1000;
};

TEST_F(TimedCapture, TicksComeAtNominalTimes)
{
    player.frames["a.mpg"] = 500;
    choose({"a.mpg"});
    AutoCapture run(state, player, view);
    run.setClock([this] { return now; });
    run.startTimed();
    ASSERT_TRUE(player.running);
    EXPECT_EQ(run.nextTickDelayMs(), 10); // the first capture: the setting taken as milliseconds

    now += 10;
    run.captureTick();
    // After the first capture at 1010, the next capture is due at 11010.
    EXPECT_EQ(run.nextTickDelayMs(), 10000);
    EXPECT_TRUE(run.flashing());
    now += 10250; // this capture came late: the next one is still due on time
    run.captureTick();
    // The late tick at 11260 still aims at 21010: 21010 - 11260 = 9750.
    EXPECT_EQ(run.nextTickDelayMs(), 9750);
    now += 9750;
    player.running = false;
    // A tick while the player is paused writes nothing and waits a full interval; that is why
    // there are only three captures and no auto4.
    run.captureTick();
    EXPECT_EQ(view.mode, "Paused");
    EXPECT_EQ(run.nextTickDelayMs(), 10000);
    player.running = true;
    now += 10000;
    run.captureTick();
    EXPECT_EQ(view.mode, "Auto");

    EXPECT_EQ(view.progress, QStringList({"Captured first frame.     Total Captures = 1",
                                          "Captured frame at 00:00:10        Total Captures = 2",
                                          "Captured frame at 00:00:20        Total Captures = 3"}));
    EXPECT_TRUE(QFile::exists(autoFile(3)));
    EXPECT_FALSE(QFile::exists(autoFile(4)));
}

TEST_F(TimedCapture, TheNextVideoStartsAtTheEndOfThePlayingOne)
{
    player.frames["a.mpg"] = 500;
    player.frames["b.mpg"] = 500;
    choose({"a.mpg", "bad.avi", "b.mpg"});
    AutoCapture run(state, player, view);
    run.setClock([this] { return now; });
    run.startTimed();
    for (int i = 0; i < 3; ++i)
        run.captureTick();
    // Position 50 is not taken as the end, and 100 is.
    run.onTrackingPosition(50);
    EXPECT_FALSE(run.EndReached);
    run.onTrackingPosition(100);
    EXPECT_TRUE(run.EndReached);
    // -1 means that no tick is scheduled after the end.
    EXPECT_EQ(run.nextTickDelayMs(), -1);
    // The next video is opened from the event loop, not inside onTrackingPosition; bad.avi is
    // passed over on the way.
    QCoreApplication::processEvents();
    EXPECT_EQ(player.opened, QStringList({"a.mpg", "b.mpg"}));
    run.captureTick();
    run.captureTick();
    EXPECT_EQ(view.progress.mid(3), QStringList({"Captured first frame.     Total Captures = 4",
                                                 "Captured frame at 00:00:10        Total Captures = 5"}));
    run.onTrackingPosition(100);
    // The end of the last video ends the run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(run.running());
    EXPECT_EQ(state.AcceptedVideoCount, 3); // accepted by name, as an opening takes them
}

TEST_F(TimedCapture, StopAndFailuresEndCaptures)
{
    player.frames["a.mpg"] = 500;
    player.frames["b.mpg"] = 500;
    choose({"a.mpg", "b.mpg"});
    AutoCapture run(state, player, view);
    run.setClock([this] { return now; });
    run.startTimed();
    player.stillFails = true;
    run.captureTick();
    // A failed still writes nothing and schedules no further tick.
    EXPECT_EQ(run.nextTickDelayMs(), -1);
    // The progress line is cleared, not given a new total.
    EXPECT_EQ(view.progress.last(), QString());
    EXPECT_EQ(run.CaptureCount, 0);

    run.requestStop();
    // With a stop asked for, the end of a.mpg does not open b.mpg.
    run.onTrackingPosition(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(player.opened, QStringList({"a.mpg"}));
    EXPECT_FALSE(run.running());
}

// A source slow to give its frame is not waited for: the window goes on while
// the tick looks again, and the capture is written once the frame comes.
TEST_F(TimedCapture, ASlowFrameIsTakenWithoutHoldingTheWindow)
{
    player.frames["a.mpg"] = 500;
    choose({"a.mpg"});
    AutoCapture run(state, player, view);
    run.setClock([this] { return now; });
    run.startTimed();
    player.stillLate = true;
    now += 10;
    run.captureTick();
    EXPECT_EQ(player.lastStillTimeoutMs, 0);
    EXPECT_EQ(run.CaptureCount, 0);
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    EXPECT_EQ(run.CaptureCount, 0);
    run.captureTick(); // a tick while the frame is awaited asks nothing more
    // While the frame is awaited, the next look is due at once.
    EXPECT_EQ(run.nextTickDelayMs(), 0);

    player.stillLate = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.CaptureCount == 1; }, 5000));
    EXPECT_EQ(view.progress.last(), "Captured first frame.     Total Captures = 1");
    EXPECT_TRUE(QFile::exists(autoFile(1)));
    EXPECT_FALSE(QFile::exists(autoFile(2)));
    // Once the capture lands, the next tick is scheduled a whole interval away.
    EXPECT_EQ(run.nextTickDelayMs(), 10000);

    // A run stopped while its frame is awaited writes nothing more.
    player.stillLate = true;
    now += 10000;
    run.captureTick();
    run.requestStop();
    player.stillLate = false;
    bool later = false;
    // Waiting 50 ms gives a stopped run time to write, if it were going to.
    QTimer::singleShot(50, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
    EXPECT_EQ(run.CaptureCount, 1);
    EXPECT_FALSE(QFile::exists(autoFile(2)));
}

// A stored interval or frame step is read as far as it is a number; one too
// large for any type saturates, and then the run's range of 1 to 32767 applies.
TEST_F(AutoCaptureTest, StoredNumbersSaturateAndThenTakeTheRunsRange)
{
    const QString manyNines(400, QLatin1Char('9'));
    const std::pair<QString, int> cases[] = {
        {"1e9223372036854775807", 32767},  {"+1e9223372036854775807", 32767}, {"1E400", 32767},
        {"1D400", 32767},                  {" 1 e 9 9 9", 32767},             {manyNines, 32767},
        {"+" + manyNines + "abc", 32767},  {"40000", 32767},                  {"&H7FFFFFFF", 32767},
        {"-1e9223372036854775807", 1},     {"-" + manyNines, 1},              {"0", 1},
        {"12.5 frames", 13},               {"abc", 1},
    };
    player.frames["a.mpg"] = 500;
    choose({"a.mpg"});
    for (const auto& [stored, taken] : cases) {
        SCOPED_TRACE(stored.left(40).toStdString());
        // The same text is stored for both the frame step and the interval, so one case checks
        // both kinds of run.
        setSetting("AutoNumber", stored);
        setSetting("UsersCaptureTime", stored);
        AutoCapture frames(state, player, view);
        frames.startFrames();
        EXPECT_EQ(state.AutoNumber, taken);
        // Each run is cancelled before the next is made on the same player and view.
        frames.cancel();
        AutoCapture timed(state, player, view);
        qint64 now = 0;
        timed.setClock([&now] { return now; });
        timed.startTimed();
        EXPECT_EQ(state.UsersCaptureTime, taken);
        EXPECT_EQ(timed.nextTickDelayMs(), taken); // the first capture: the setting taken as milliseconds
        timed.cancel();
    }
}

TEST_F(AutoCaptureTest, WithoutAStoredIntervalTimedCaptureTakesTenSeconds)
{
    player.frames["a.mpg"] = 500;
    choose({"a.mpg"});
    qint64 now = 0;
    AutoCapture run(state, player, view);
    run.setClock([&now] { return now; });
    run.startTimed();
    // With no stored interval the setting becomes 10, and the first tick still comes after 10 ms.
    EXPECT_EQ(state.UsersCaptureTime, 10);
    EXPECT_EQ(run.nextTickDelayMs(), 10);
    now += 10;
    run.captureTick();
    EXPECT_EQ(run.nextTickDelayMs(), 10000);
}

TEST_F(TimedCapture, IntervalsBelowOneSecondAreOneSecond)
{
    setSetting("UsersCaptureTime", "0");
    player.frames["a.mpg"] = 500;
    choose({"a.mpg"});
    AutoCapture run(state, player, view);
    run.setClock([this] { return now; });
    run.startTimed();
    // A stored 0 becomes 1, so the first tick comes after 1 ms and the later ones every 1000 ms.
    EXPECT_EQ(run.nextTickDelayMs(), 1);
    now += 1;
    run.captureTick();
    EXPECT_EQ(run.nextTickDelayMs(), 1000);
}

// ---- With the real player ----

TEST_F(AutoCaptureTest, RealVideoFilesHoldTheFramesAskedFor)
{
    // A real 35-frame MPEG-1 file in which each frame shows its own number.
    const QString path = test::numberedVideo({".mpg", {"-c:v", "mpeg1video", "-q:v", "2"}, {}}, 35);
    ASSERT_FALSE(path.isEmpty());
    platform::VideoPlayer widget;
    // The real player is wrapped in the same interface that FakePlayer implements.
    video::VideoPlayerCapture real(widget);
    state.SelectedFiles = {path};
    state.SelectedFileCount = 1;
    // BMP files keep the frame pictures without lossy compression, so the drawn numbers can be
    // read back.
    setSetting("Ext", ".bmp");
    AutoCapture run(state, real, view);
    QSignalSpy finished(&run, &AutoCapture::finished);
    run.startFrames(); // runs by itself on the event loop while the frames are counted
    ASSERT_TRUE(finished.wait(60000));
    std::vector<int> frames;
    for (int n = 1; n <= 5; ++n) {
        const platform::PictureLoad load = platform::loadPicture(autoFile(n, ".bmp"));
        // The number is read from the drawn picture; a missing file gives -2.
        frames.push_back(load.ok() ? test::frameNumberOf(load.picture) : -2);
    }
    // 35 frames every 10 give frames 0, 10, 20 and 30, and nothing after them.
    EXPECT_EQ(frames, (std::vector<int>{0, 10, 20, 30, -2}));
}

} // namespace
