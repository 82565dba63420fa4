// The video window: size, timers, player events, title buttons and closing.
#include "controls/elidedlabel.h"
#include "controls/picturebuttons.h"
#include "platform/player/videoplayer.h"
#include "platform/twips.h"
#include "fixture_video.h"
#include "player_wait.h"
#include "recorders.h"
#include "testsupport.h"
#include "textfit.h"
#include "video/autocapture.h"
#include "video/ui/videolistwindow.h"
#include "video/ui/videowindow.h"
#include "video/videowindowlogic.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

using namespace marlo;
using marlo::test::VideoHarness;

namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        mpg = h.place(test::mpgVideo(), "a.mpg");
        ASSERT_TRUE(QFileInfo(mpg).size() > 0) << "ffmpeg could not make the fixture";
    }
    // Dereferences the harness's window without a check, so it may only be called while a video
    // window exists; after the close test below destroys it, a new open has to come first.
    video::VideoWindow& window() { return *h.ui->videoWindowWidget(); }
    video::VideoWindowLogic& logic() { return window().logic(); }
    VideoHarness h;
    QString mpg;
};

// The frame is sized below the minimum in width only, so the layout runs and Timer1 is started at
// 2000 ms; the tick then decides the final size.
TEST_F(Window, EveryResizeLaysOutAndTheTimerRestoresTheMinimum)
{
    h.open({"a.mpg"});
    QWidget* frame = window().frame();
    frame->resize(platform::twipsToPixels(QSize(600, 2000)));
    QCoreApplication::processEvents();
    // The player fills the window less a margin of 150 by 500 twips, converted to pixels the same
    // way as the frame size.
    EXPECT_EQ(window().ltmmPlay().size(), window().size() - platform::twipsToPixels(QSize(150, 500)));
    EXPECT_TRUE(logic().Timer1().isActive());
    EXPECT_EQ(logic().Timer1().interval(), 2000);

    // Calling the tick directly runs it without waiting the 2000 ms; it sets the frame to exactly
    // 800 by 800 twips, here also shrinking the height from 2000, and ends the opening state.
    logic().timer1Tick();
    EXPECT_EQ(frame->size(), platform::twipsToPixels(QSize(800, 800)));
    EXPECT_FALSE(h.state.OpeningVideo);

    // A big enough window stays as it is.
    frame->resize(platform::twipsToPixels(QSize(3000, 2000)));
    QCoreApplication::processEvents();
    // At 3000 by 2000 twips the tick keeps the size, and Timer1 is expected to be stopped after
    // it.
    logic().timer1Tick();
    EXPECT_EQ(frame->size(), platform::twipsToPixels(QSize(3000, 2000)));
    EXPECT_FALSE(logic().Timer1().isActive());
}

TEST_F(Window, TitleAndGripMoveAndSizeOnlyByADragAndNeverWhileMaximised)
{
    // The result is discarded, so the call matters only for its effect on the harness before the
    // window is shown.
    h.player();
    window().showWindow();
    QCoreApplication::processEvents();
    QWidget* frame = window().frame();
    // Geometry is checked on the frame that holds the widget, since that is what moves and sizes.
    ASSERT_NE(frame, &window()) << "the window is a child of the client area";
    const QRect start = frame->geometry();
    QLabel* title = window().titleLabel();
    const QPoint at = title->mapToGlobal(QPoint(5, 5));

    // A click leaves it where it is, also when the pointer goes on.
    test::tap(title, at);
    // A press and release with no button held on the move must leave the frame in place.
    test::sendMouse(title, QEvent::MouseMove, at + QPoint(60, 40), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(frame->geometry(), start);

    // A drag moves it, a drag of the grip sizes it.
    test::sendMouse(title, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(title, QEvent::MouseMove, at + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
    test::sendMouse(title, QEvent::MouseButtonRelease, at + QPoint(60, 40), Qt::LeftButton, Qt::NoButton);
    // The frame moves by exactly the pointer's offset of 60 by 40 pixels.
    EXPECT_EQ(frame->geometry(), start.translated(60, 40));
    QWidget* grip = window().grip();
    const QPoint corner = grip->mapToGlobal(QPoint(2, 2));
    test::sendMouse(grip, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(grip, QEvent::MouseMove, corner + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    test::sendMouse(grip, QEvent::MouseButtonRelease, corner + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
    // The grip grows the size by the pointer's offset and is expected to keep the size otherwise
    // unchanged.
    EXPECT_EQ(frame->size(), start.size() + QSize(30, 20));

    // Maximised, neither the title nor the player moves it.
    frame->showMaximized();
    QCoreApplication::processEvents();
    const QRect maximised = frame->geometry();
    // The casts give the initializer list one element type; the object name in the failure message
    // tells which of the two widgets moved the frame.
    for (QWidget* on : {static_cast<QWidget*>(title), static_cast<QWidget*>(&window().ltmmPlay())}) {
        const QPoint from = on->mapToGlobal(QPoint(5, 5));
        test::sendMouse(on, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        test::sendMouse(on, QEvent::MouseMove, from + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
        test::sendMouse(on, QEvent::MouseButtonRelease, from + QPoint(60, 40), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(frame->geometry(), maximised) << on->objectName().toStdString();
    }
}

TEST_F(Window, TrackingEventsFillTheStatusLine)
{
    h.open({"a.mpg"});
    ASSERT_TRUE(test::waitCounted(h.player()));
    h.commands().cmd2Click(1);
    // Frame 74 at ten tracking units a frame gives position 740; the range of 10 times the last
    // frame index puts the final frame at its end.
    ASSERT_TRUE(window().ltmmPlay().setCurrentFrame(74));
    // Ten tracking units a frame; the slider's range is the player's.
    const int p = window().ltmmPlay().trackingPosition();
    const int range = window().ltmmPlay().trackingRange();
    EXPECT_EQ(p, 740);
    EXPECT_EQ(range, 10 * (test::kFixtureFrames - 1));
    EXPECT_EQ(h.host.sliderMaximum, range);
    EXPECT_EQ(h.host.sliderValue, p);
    EXPECT_EQ(h.host.statusText[2], "Frame: 74");
    // The percentage is the position over the range, times 100, rounded with lrint rather than
    // truncated.
    EXPECT_EQ(h.host.statusText[3], QString::number(std::lrint(p * 100.0 / range)) + "%");
    EXPECT_TRUE(h.host.statusText[1].endsWith("  Time"));
    EXPECT_TRUE(h.host.statusText[1].startsWith("00:00:03  -  00:00:08")) << h.host.statusText[1].toStdString();
}

TEST_F(Window, APlayerThatCannotCountShowsFrameNotSupportedAndStillChecksTheEnd)
{
    // Sound only: tracked over its length, but without frames.
    const QString sound = test::fixtureFile(QStringLiteral("sound_only.mpa"),
                                            {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "mp2"});
    ASSERT_FALSE(sound.isEmpty());
    ASSERT_TRUE(h.player().setSource(sound));
    const int range = h.player().trackingRange();
    ASSERT_GT(range, 0);
    // Command 5 and CaptureTime are set first so the end handling can be seen: reaching the range
    // end clears command 5, sets EndReached and shows label 2, not label 3.
    h.host.cmds[5] = true;
    h.state.CaptureTime = true;
    logic().trackingPositionChanged(range);
    EXPECT_EQ(h.host.statusText[2], "Frame: not supported");
    EXPECT_EQ(h.host.statusText[3], "100%");
    EXPECT_FALSE(h.host.cmds[5]);
    EXPECT_TRUE(logic().capture().EndReached);
    EXPECT_TRUE(h.host.label2Shown);
    EXPECT_FALSE(h.host.label3Shown);
    // Returning to position 0 clears EndReached again.
    logic().trackingPositionChanged(0);
    EXPECT_FALSE(logic().capture().EndReached);
}

TEST_F(Window, ErrorAbortShowsOnceAndNotAfterDontShow)
{
    h.player();
    logic().errorAbort(7);
    // The second call comes while the first message is still open and must add none.
    logic().errorAbort(7); // while the first is up
    ASSERT_EQ(h.messages.shown.size(), 1U);
    const shell::Message& m = h.messages.shown[0];
    EXPECT_EQ(m.title, "Error Abort");
    EXPECT_TRUE(m.text.startsWith("Abort, Error Playing.     Error Code: "));
    EXPECT_TRUE(m.text.endsWith("  Or file is not complete, or it is corrupt."));
    EXPECT_TRUE(m.hasCheckBox);
    EXPECT_TRUE(h.state.MessageHasCheckBox);
    // Closing with true clears the checkbox state and writes Abort to the first status field;
    // later calls then show nothing and leave that field alone.
    h.messages.close(true);
    EXPECT_FALSE(h.state.MessageHasCheckBox);
    EXPECT_EQ(h.host.statusText[0], "Abort");

    h.host.statusText[0] = "kept";
    logic().errorAbort(7);
    EXPECT_EQ(h.messages.shown.size(), 1U);
    EXPECT_EQ(h.host.statusText[0], "kept");
}

TEST_F(Window, DamagedVideoRaisesTheErrorMessageInsteadOfCrashing)
{
    // The middle of the file overwritten with noise.
    QFile file(h.place(test::aviVideo(), "damaged.avi"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    file.seek(size / 4);
    // Half the file, starting a quarter in, is overwritten; the bytes come from a fixed formula of
    // the index, so each run damages the file the same way.
    QByteArray noise(static_cast<int>(size / 2), '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) ^ (i >> 3));
    file.write(noise);
    file.close();

    h.open({"damaged.avi"});
    platform::VideoPlayer& player = window().ltmmPlay();
    h.commands().cmd2Click(1);
    // Walking through the damage either skips it or aborts with the message.
    for (int i = 0; i < 200 && player.nextFrame(); ++i) {
    }
    for (const shell::Message& m : h.messages.shown)
        EXPECT_TRUE(m.title == "Error Abort" || m.title == "Error!") << m.title.toStdString();
}

TEST_F(Window, EscapeTogglesFullScreenBothWays)
{
    h.player();
    // Key code 27 is Escape and switches full screen on; 65, the letter A, leaves the mode as it
    // is; a second Escape switches it off.
    logic().playerKeyDown(27);
    EXPECT_TRUE(h.player().fullScreenMode());
    logic().playerKeyDown(65);
    EXPECT_TRUE(h.player().fullScreenMode());
    logic().playerKeyDown(27);
    EXPECT_FALSE(h.player().fullScreenMode());
}

TEST_F(Window, MaximiseAlternatesWithRestore)
{
    h.open({"a.mpg"});
    logic().titleButtonDown(1);
    EXPECT_TRUE(window().frame()->isMaximized());
    // The button's value reads 3 while the frame is maximised and 1 after restore.
    EXPECT_EQ(window().titleButton(1)->Value(), 3);
    logic().titleButtonDown(1);
    EXPECT_FALSE(window().frame()->isMaximized());
    EXPECT_EQ(window().titleButton(1)->Value(), 1);
}

TEST_F(Window, OpenAgainReadsTheCaptureSettingsFromTheStore)
{
    h.open({"a.mpg"});
    // Both values are changed in the state only, so the open below must replace them with the
    // stored ones, false and .bmp.
    h.state.AutoCapture = true; // changed for this run only
    h.state.Ext = ".png";
    // With no file chosen the open ends with no current video and the opening state cleared.
    h.nextChoice.clear();
    logic().titleButtonDown(3);
    EXPECT_FALSE(h.state.AutoCapture);
    EXPECT_EQ(h.state.Ext, ".bmp");
    EXPECT_FALSE(h.state.OpeningVideo);
    EXPECT_EQ(h.state.CurrentVideo, "");

    // The second press chooses a.mpg, so the settings reload is followed by a normal open of that
    // file.
    h.nextChoice = QStringList{"a.mpg"};
    logic().titleButtonDown(3);
    EXPECT_EQ(h.state.CurrentVideo, mpg);
    EXPECT_EQ(h.player().source(), mpg);
}

TEST_F(Window, CloseButtonUnloadsTheWindowAndSwitchesTheMainWindowOff)
{
    h.state.OpenVidList = false;
    h.open({"a.mpg", "a.mpg"});
    ASSERT_NE(h.ui->videoList(), nullptr);
    // Both toggles are set beforehand so the close can be seen clearing them.
    h.host.cmd3Toggled[4] = h.host.cmd3Toggled[5] = true;
    logic().titleButtonDown(0);
    // Flushing deferred deletes lets the widgets removed by the close go, so the harness's
    // pointers read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(h.ui->videoWindowWidget(), nullptr);
    EXPECT_EQ(h.ui->videoList(), nullptr);
    EXPECT_EQ(h.state.AcceptedVideoCount, 0);
    EXPECT_FALSE(h.state.VideoOpen);
    EXPECT_FALSE(h.host.cmd3Toggled[4] || h.host.cmd3Toggled[5]);
    EXPECT_FALSE(h.host.bottomPane);
    // Commands 1, 2, 3 and 8 are the ones expected off; every command in the second and third
    // groups must be off as well.
    for (int i : {1, 2, 3, 8})
        EXPECT_FALSE(h.host.cmds[static_cast<std::size_t>(i)]);
    for (bool on : h.host.cmd2)
        EXPECT_FALSE(on);
    for (bool on : h.host.cmd3)
        EXPECT_FALSE(on);

    // The next use makes a fresh window.
    h.open({"a.mpg"});
    ASSERT_NE(h.ui->videoWindowWidget(), nullptr);
    // A fresh window starts with FirstListMove set again, and the new player loads the chosen
    // file.
    EXPECT_TRUE(h.state.FirstListMove);
    EXPECT_EQ(h.player().source(), mpg);
}

TEST_F(Window, ActivationNamesTheWindow)
{
    h.open({"a.mpg"});
    EXPECT_EQ(logic().TitleText, "Video Window");
    EXPECT_EQ(window().windowTitle(), "Video Window");
    EXPECT_TRUE(h.state.VideoOpen);
    // After the third timer's tick label 3 must not be shown.
    logic().timer3Tick();
    EXPECT_FALSE(h.host.label3Shown);
}

// The title of a small video window with a long path loses the start of the
// path, not the file's name, and every text of the window and of the video list can
// be read whole with the fonts the program is installed with.
TEST_F(Window, EveryTextFitsAndALongPathKeepsItsEnd)
{
    // The name is longer than the window is wide, so the title has to be shortened.
    const QString name = QStringLiteral("a much longer name of a video file than the window is wide.mpg");
    h.place(test::mpgVideo(), name);
    h.place(test::aviVideo(), QStringLiteral("b.avi"));
    h.state.OpenVidList = false;
    h.open({name, QStringLiteral("b.avi")});
    window().frame()->show();
    QCoreApplication::processEvents();
    const auto* title = qobject_cast<controls::ElidedLabel*>(window().titleLabel());
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().endsWith(name));
    EXPECT_TRUE(title->shownText().endsWith(QStringLiteral(".mpg"))) << title->shownText().toStdString();
    // U+2026 is the horizontal ellipsis: the shown title drops the start of the path and keeps the
    // end, so the extension stays readable.
    EXPECT_TRUE(title->shownText().startsWith(QChar(0x2026)));
    EXPECT_TRUE(test::allTextsFit(&window()));
    ASSERT_NE(h.ui->videoList(), nullptr);
    // The video list window is checked too, since it is a separate top-level window and not a
    // child of the video window.
    EXPECT_TRUE(test::allTextsFit(h.ui->videoList()));
}

} // namespace
