/*
 * Tests the still-capture path and its helpers against the fakes. ManualCapture reads a frame and
 * hands it to the clipboard hook, then passes the rest of the work to a post hook. That rest reads
 * OpThumb from the settings store and places the picture in a window, the gallery or neither. The
 * fixture's post hook only queues that work, so a test can check the busy state between the two
 * halves and release them with runQueued. Further tests cover the placement of a picture from the
 * editor, PlayerFrameSource without a player, PrintFrame and DrawWatermark.
 */
#include "capturefakes.h"
#include "fakecapturewindows.h"

#include "platform/player/videoplayer.h"
#include "shell/capture.h"
#include "shell/watermark.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace marlo;
using namespace marlo::shell;

namespace {

struct CaptureStillTest : ::testing::Test {
    test::CaptureFixture f;
    test::FakeCaptureWindows windows;
    QImage clipboard;
    std::vector<std::function<void()>> queued;
    // capture holds f's state and services, so f must be declared, and thus constructed, before
    // it.
    ManualCapture capture{f.state, f.services};

    void SetUp() override
    {
        f.services.windows = &windows;
        // Returning true reports the clipboard accepted the picture; a later test shows that false
        // drops the frame.
        capture.setPutOnClipboard([this](const QImage& picture) {
            clipboard = picture;
            return true;
        });
        capture.setPost([this](std::function<void()> work) { queued.push_back(std::move(work)); });
    }
    void runQueued()
    {
        // The queue is moved out before running, so work queued while it runs waits for the next
        // call instead of disturbing this loop.
        auto work = std::move(queued);
        queued.clear();
        for (auto& w : work)
            w();
    }
};

TEST_F(CaptureStillTest, OpThumbIsReadFromTheStoreAtEveryCapture)
{
    struct Case {
        const char* stored; // nullptr: no stored value
        std::size_t windows, thumbnails;
        int saveCapture, front;
        bool hint; // the capture-size hint shows
    };
    // OpThumb 0 sends the frame to the gallery only, 1 to a window and the gallery, 2 to a window
    // only, and 3 nowhere but the clipboard. A missing value acts as 1. A saveCapture of -1 means
    // the command was never set.
    const Case cases[] = {
        {"0", 0, 1, -1, -1, false}, // gallery only
        {"1", 1, 1, 1, 1, true},    // window and thumbnail
        {"2", 1, 0, 1, -1, true},   // window only
        {"3", 0, 0, -1, -1, false}, // the frame goes onto the clipboard, nothing else
        {nullptr, 1, 1, 1, 1, true}, // missing: 1
    };
    for (const Case& c : cases) {
        // Each row gets its own fixture and windows, so no capture leaves state behind for the
        // next.
        test::CaptureFixture fresh;
        test::FakeCaptureWindows freshWindows;
        fresh.services.windows = &freshWindows;
        if (c.stored != nullptr)
            fresh.store("OpThumb", QString::fromLatin1(c.stored));
        fresh.state.OpThumb = 2; // a quick toggle that the store overrides
        fresh.main.label2 = "Video #: 2"; // an automatic capture's progress line
        ManualCapture run(fresh.state, fresh.services);
        QImage onClipboard;
        run.setPutOnClipboard([&](const QImage& p) {
            onClipboard = p;
            return true;
        });
        // Running posted work at once lets the whole capture finish inside CaptureStill.
        run.setPost([](std::function<void()> work) { work(); });
        const char* name = c.stored != nullptr ? c.stored : "missing";
        ASSERT_TRUE(run.CaptureStill()) << name;
        EXPECT_EQ(onClipboard, fresh.frames.frame) << name;
        EXPECT_EQ(freshWindows.views.size(), c.windows) << name;
        EXPECT_EQ(freshWindows.gallery.size(), c.thumbnails) << name;
        EXPECT_EQ(fresh.main.cmd(kCmdSaveCapture), c.saveCapture) << name;
        EXPECT_EQ(fresh.frontShown, c.front) << name;
        EXPECT_EQ(fresh.main.label2Shown, c.hint) << name;
        if (c.hint) {
            EXPECT_EQ(fresh.main.label2, "Capture is same size as video size. Use 'Resize' to adjust.") << name;
        }
        EXPECT_TRUE(fresh.messages.shown.empty()) << name;
        for (const QImage& thumbnail : freshWindows.gallery)
            EXPECT_EQ(thumbnail, fresh.frames.frame) << name;
        for (const auto& view : freshWindows.views)
            EXPECT_EQ(view->lead1, fresh.frames.frame) << name;
        // Gallery-only capture also keeps the frame as the held thumbnail.
        if (c.stored != nullptr && c.stored[0] == '0') {
            EXPECT_EQ(run.thumbHold(), fresh.frames.frame);
        }
        EXPECT_FALSE(run.busy());
    }
}

TEST_F(CaptureStillTest, APictureHandedBackFromTheEditorShowsNoSizeHint)
{
    f.store("OpThumb", QStringLiteral("1"));
    // A picture whose origin is the editor opens a window but leaves the size hint hidden.
    placeNewPicture(f.state, f.services, test::testFrame(), CaptureOrigin::Editor);
    EXPECT_EQ(windows.views.size(), 1u);
    EXPECT_FALSE(f.main.label2Shown);
}

TEST_F(CaptureStillTest, OptionsChangeBetweenTwoCapturesApplyAtOnce)
{
    f.store("OpThumb", QStringLiteral("0"));
    capture.CaptureStill();
    runQueued();
    f.store("OpThumb", QStringLiteral("2"));
    capture.CaptureStill();
    runQueued();
    EXPECT_EQ(windows.gallery.size(), 1u);
    EXPECT_EQ(windows.views.size(), 1u);
    // Each capture copies the stored option into state.OpThumb.
    EXPECT_EQ(f.state.OpThumb, 2);
}

TEST_F(CaptureStillTest, ACaptureCannotStartWhileOneIsUnderWay)
{
    f.store("OpThumb", QStringLiteral("1"));
    // Busy lasts from CaptureStill until the queued rest runs. A second call in that time returns
    // false and does not read another frame, so calls stays at 1.
    EXPECT_TRUE(capture.CaptureStill());
    EXPECT_TRUE(capture.busy());
    EXPECT_FALSE(capture.CaptureStill());
    EXPECT_EQ(f.frames.calls, 1);
    runQueued();
    EXPECT_FALSE(capture.busy());
    EXPECT_EQ(windows.views.size(), 1u);
    EXPECT_TRUE(capture.CaptureStill());
    runQueued();
    EXPECT_EQ(windows.views.size(), 2u);
}

TEST_F(CaptureStillTest, PlayerWithoutAFrameShowsTheCaptureError)
{
    // A null frame from a source that is not pending gives the error at once. Nothing is queued,
    // and CaptureStill still returns true.
    f.frames.frame = QImage();
    EXPECT_TRUE(capture.CaptureStill());
    EXPECT_TRUE(queued.empty());
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].title, "Error!");
    EXPECT_EQ(f.messages.shown[0].text, "Capture Error. Restart video, then pause, then try to capture again.");
    EXPECT_FALSE(f.messages.shown[0].hasCheckBox);
    EXPECT_TRUE(clipboard.isNull());
    EXPECT_TRUE(windows.views.empty());
    EXPECT_FALSE(capture.busy());

    // No video window at all is the same error.
    f.services.frames = nullptr;
    capture.CaptureStill();
    EXPECT_EQ(f.messages.shown.size(), 2u);
}

// A source still opening is not waited for: the capture looks again while
// the window goes on, and gives up with the capture error at the time-out.
TEST_F(CaptureStillTest, ASourceStillOpeningIsLookedAtAgainWithoutHoldingTheWindow)
{
    f.store("OpThumb", QStringLiteral("2"));
    f.frames.frame = QImage();
    f.frames.pending = true;
    EXPECT_TRUE(capture.CaptureStill());
    // A time-out of 0 shows the source is only polled, never waited on.
    EXPECT_EQ(f.frames.lastTimeoutMs, 0);
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_TRUE(capture.busy());
    EXPECT_FALSE(capture.CaptureStill());

    f.frames.frame = test::testFrame();
    // The wait spins the event loop for up to 5 seconds until a later look finds the frame and
    // posts the rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queued.empty(); }, 5000));
    runQueued();
    EXPECT_EQ(windows.views.size(), 1u);
    EXPECT_EQ(clipboard, f.frames.frame);
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_FALSE(capture.busy());

    // pending is still true, so the capture keeps looking until kStillTimeoutMs passes; the wait
    // allows three times that.
    f.frames.frame = QImage();
    EXPECT_TRUE(capture.CaptureStill());
    EXPECT_TRUE(f.messages.shown.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.messages.shown.empty(); }, 3 * kStillTimeoutMs));
    EXPECT_EQ(f.messages.shown[0].text, "Capture Error. Restart video, then pause, then try to capture again.");
    // Even the last look before giving up used a zero time-out.
    EXPECT_EQ(f.frames.lastTimeoutMs, 0);
    EXPECT_FALSE(capture.busy());
}

TEST_F(CaptureStillTest, ClipboardThatRefusesDropsTheFrameQuietly)
{
    f.store("OpThumb", QStringLiteral("0"));
    // A refused clipboard sets the save command explicitly disabled (0), not left unset.
    capture.setPutOnClipboard([](const QImage&) { return false; });
    capture.CaptureStill();
    runQueued();
    EXPECT_EQ(f.main.cmd(kCmdSaveCapture), 0);
    EXPECT_TRUE(windows.gallery.empty()); // no stale picture is added
    EXPECT_TRUE(windows.views.empty());
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_FALSE(capture.busy());
}

TEST_F(CaptureStillTest, QueuedRestRunsThroughTheEventLoopByDefault)
{
    // Without setPost the rest goes through Qt's event queue, so nothing appears until
    // processEvents runs it.
    ManualCapture plain(f.state, f.services);
    plain.setPutOnClipboard([](const QImage&) { return true; });
    f.store("OpThumb", QStringLiteral("2"));
    plain.CaptureStill();
    EXPECT_TRUE(windows.views.empty()); // waits for queued events first
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.views.size(), 1u);
}

TEST(PlayerFrameSource, NoFrameWithoutAPlayer)
{
    // A default-constructed source has no player. The lookup form calls its function on each
    // stillAsPicture.
    PlayerFrameSource none;
    EXPECT_TRUE(none.stillAsPicture(kStillTimeoutMs).isNull());
    int asked = 0;
    PlayerFrameSource lookup([&asked]() -> platform::VideoPlayer* {
        ++asked;
        return nullptr;
    });
    EXPECT_TRUE(lookup.stillAsPicture(kStillTimeoutMs).isNull());
    EXPECT_EQ(asked, 1);

    // A player without a video gives no frame, and one that has gone is not touched.
    auto player = std::make_unique<platform::VideoPlayer>();
    PlayerFrameSource fixed;
    fixed.setPlayer(player.get());
    EXPECT_TRUE(fixed.stillAsPicture(kStillTimeoutMs).isNull());
    // Once the player is destroyed, the source must still give a null frame.
    player.reset();
    EXPECT_TRUE(fixed.stillAsPicture(kStillTimeoutMs).isNull());
}

TEST(PrintFrame, PrintsTheActiveCaptureWindowOnly)
{
    test::FakeCaptureWindows windows;
    CaptureServices services;
    // PrintFrame returns without effect when there is no window service or no active capture.
    PrintFrame(services); // no windows: nothing
    services.windows = &windows;
    PrintFrame(services); // no capture window: nothing
    auto* view = windows.open(test::testFrame());
    PrintFrame(services);
    EXPECT_EQ(view->printed, 1);
}

// The watermark: drawn only when on, in the text colour at its position.
TEST(DrawWatermark, OnlyWhenOnAndInTheTextColourAtItsPlace)
{
    AppState state;
    state.sFontText = QStringLiteral("WWWW");
    state.SFontName = QStringLiteral("DejaVu Sans");
    state.SFontSize = 20;
    state.SFontBold = true;
    // The colour is held with red in the low byte, matching the PickColor test where QColor(1, 2,
    // 3) becomes 0x030201.
    state.sFontColor = 0x0000FF; // red
    state.PositionX = 100;
    state.PositionY = 50;
    const QImage original = test::testFrame(320, 200, QColor(0, 0, 0));

    QImage picture = original;
    state.UseWatermark = false;
    EXPECT_FALSE(DrawWatermark(state, picture, QSizeF(picture.size())));
    EXPECT_EQ(picture, original);

    state.UseWatermark = true;
    EXPECT_TRUE(DrawWatermark(state, picture, QSizeF(picture.size())));
    // Changed pixels at or past the position that are strongly red count as text. Changed pixels
    // more than two pixels left of or above the position count as stray. Changes in the two-pixel
    // strip count as neither.
    int red = 0, elsewhere = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == original.pixel(x, y))
                continue;
            if (x >= 100 && y >= 50 && qRed(picture.pixel(x, y)) > 200 && qGreen(picture.pixel(x, y)) < 60)
                ++red;
            else if (x < 98 || y < 48)
                ++elsewhere;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_EQ(elsewhere, 0);

    // Without shadows an angle left in the settings does not turn the text.
    QImage level = original;
    QImage turned = original;
    state.sFontWatermarkTextAngle = 90;
    DrawWatermark(state, level, QSizeF(level.size()));
    EXPECT_EQ(level, picture);
    // Once shadows are on, the same angle gives a different picture from the level one.
    state.UseShadows = true;
    DrawWatermark(state, turned, QSizeF(turned.size()));
    EXPECT_NE(turned, picture);
}

} // namespace
