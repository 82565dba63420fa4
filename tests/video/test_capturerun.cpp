// Automatic capture inside the video window: what ends a run, the messages a
// run shows, and what a run leaves for the commands after it.
#include "fixture_video.h"
#include "platform/player/videoplayer.h"
#include "player_wait.h"
#include "recorders.h"
#include "video/autocapture.h"
#include "video/ui/videolistwindow.h"
#include "video/ui/videowindow.h"
#include "video/urldialoglogic.h"
#include "video/videolistlogic.h"
#include "video/videowindowlogic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace marlo;
using marlo::test::VideoHarness;

namespace {

const test::FixtureVideo kMpg{".mpg", {"-c:v", "mpeg1video", "-q:v", "2"}, {}};

class CaptureRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.store("Ext", ".bmp");
        h.state.AutoCapture = true;
        h.state.AutoFrame = true;
        h.state.CaptureTime = false;
    }
    video::AutoCapture& run() { return h.ui->videoWindowWidget()->logic().capture(); }
    QStringList captures() const
    {
        return QDir(QDir(h.state.ProgramFolder).filePath(QStringLiteral("AutoFrame"))).entryList(QDir::Files);
    }
    VideoHarness h;
};

// What gives the player another source while a run walks a long video.
enum class Taker { Drop, Download, Cancel, ListClick, Next };

struct TakerCase {
    const char* name;
    Taker taker;
};

void PrintTo(const TakerCase& c, std::ostream* os) { *os << c.name; }

class SomethingElseTakesThePlayer : public CaptureRun, public ::testing::WithParamInterface<TakerCase> {};

TEST_P(SomethingElseTakesThePlayer, TheRunEndsAndNothingOfTheNewSourceIsCaptured)
{
    const QString longClip = h.place(test::longVideo(), QStringLiteral("long.avi"));
    const QString other = h.place(test::numberedVideo(kMpg, 30), QStringLiteral("other.mpg"));
    const QString dropped = h.place(test::numberedVideo(kMpg, 40), QStringLiteral("dropped.mpg"));
    ASSERT_TRUE(QFileInfo(longClip).size() > 0 && QFileInfo(other).size() > 0 && QFileInfo(dropped).size() > 0);
    h.store("AutoNumber", "1");
    h.player(); // the window, made before the run to watch it
    h.open({QStringLiteral("long.avi"), QStringLiteral("other.mpg")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return run().CaptureCount >= 2; }, 60000));
    ASSERT_TRUE(run().running());

    switch (GetParam().taker) {
    case Taker::Drop:
        h.commands().dropped({QUrl::fromLocalFile(dropped)});
        break;
    case Taker::Download: {
        video::URLDialogLogic dialog(h.state, h.commands());
        dialog.Download(dropped, nullptr, [](bool) {});
        break;
    }
    case Taker::Cancel:
        h.commands().toolbarDown(5);
        break;
    case Taker::ListClick:
        video::VideoListLogic(h.state, *h.ui).click(other);
        break;
    case Taker::Next:
        h.commands().cmdListMouseDown(1);
        break;
    }
    EXPECT_FALSE(run().running());
    const QStringList taken = captures();

    // Once the new source is open no step of the run is left to take it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.player().isOpening(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(run().running());
    EXPECT_EQ(captures(), taken);
}

INSTANTIATE_TEST_SUITE_P(Takers, SomethingElseTakesThePlayer,
                         ::testing::Values(TakerCase{"Drop", Taker::Drop}, TakerCase{"Download", Taker::Download},
                                           TakerCase{"Cancel", Taker::Cancel},
                                           TakerCase{"ListClick", Taker::ListClick}, TakerCase{"Next", Taker::Next}),
                         [](const ::testing::TestParamInfo<TakerCase>& param) { return std::string(param.param.name); });

// The run's messages wait for nobody: modeless, without owner, several at
// once, and the run goes on behind them.
TEST_F(CaptureRun, MessagesAreModelessAndTheRunGoesOnBehindThem)
{
    h.place(test::numberedVideo(kMpg, 1), QStringLiteral("one.mpg"));
    h.place(test::numberedVideo(kMpg, 1), QStringLiteral("two.mpg"));
    h.place(test::wmvVideo(), QStringLiteral("clip.wmv"));
    h.player();
    QSignalSpy finished(&run(), &video::AutoCapture::finished);
    h.open({QStringLiteral("one.mpg"), QStringLiteral("two.mpg"), QStringLiteral("clip.wmv")});
    ASSERT_TRUE(finished.wait(60000));

    ASSERT_EQ(h.messages.shown.size(), 3U);
    EXPECT_EQ(h.messages.shown[0].title, "Capture Not Supported");
    EXPECT_EQ(h.messages.shown[1].title, "Capture Not Supported");
    EXPECT_EQ(h.messages.shown[2].title, "Auto Frame Capture");
    for (const shell::Message& message : h.messages.shown) {
        EXPECT_FALSE(message.modal) << message.title.toStdString();
        EXPECT_EQ(message.owner, nullptr) << message.title.toStdString();
        EXPECT_FALSE(message.hasCheckBox);
    }
    EXPECT_EQ(h.messages.open(), 3U); // none was closed, and the run ended anyway
    EXPECT_EQ(h.state.VideoExt, ".wmv"); // the frame buttons follow the last video
}

// After a run the commands find the run's list: previous/next move through
// it and the video list shows it.
TEST_F(CaptureRun, TheRunLeavesItsListForPreviousNextAndTheVideoList)
{
    const QString a = h.place(test::numberedVideo(kMpg, 12), QStringLiteral("a.mpg"));
    const QString b = h.place(test::aviVideo(), QStringLiteral("b.avi"));
    h.store("AutoNumber", "100");
    h.player();
    QSignalSpy finished(&run(), &video::AutoCapture::finished);
    h.open({QStringLiteral("a.mpg"), QStringLiteral("notes.txt"), QStringLiteral("b.avi")});
    ASSERT_TRUE(finished.wait(60000));

    EXPECT_EQ(h.state.AcceptedVideoCount, 2);
    EXPECT_EQ(h.state.VideoExt, ".avi");
    EXPECT_TRUE(h.host.statusShown[0] && h.host.statusShown[1]);
    EXPECT_EQ(video::VideoListLogic(h.state, *h.ui).lines(), (QStringList{a, b}));

    h.commands().cmdListMouseDown(0); // previous from the first wraps to the last
    EXPECT_EQ(h.player().source(), b);
    h.commands().cmdListMouseDown(1);
    EXPECT_EQ(h.player().source(), a);
    EXPECT_EQ(h.state.VideoExt, ".mpg");
}

// A timed video ends at 100 % as the status line rounds it, also when the
// player's last position falls short of the end of the tracking range.
TEST_F(CaptureRun, ATimedVideoEndsAtTheRoundedHundredPercent)
{
    h.place(test::mpgVideo(), QStringLiteral("a.mpg"));
    h.place(test::aviVideo(), QStringLiteral("b.avi"));
    h.state.CaptureTime = true;
    h.store("UsersCaptureTime", "7200");
    h.open({QStringLiteral("a.mpg"), QStringLiteral("b.avi")});
    ASSERT_TRUE(run().running());
    ASSERT_TRUE(test::waitCounted(h.player()));
    // Paused, the player reports no position of its own in between.
    h.commands().cmd2Click(1);
    QCoreApplication::processEvents();
    video::VideoWindowLogic& logic = h.ui->videoWindowWidget()->logic();
    const int range = h.player().trackingRange();
    ASSERT_GE(range, 200);
    const int shortOfEnd = static_cast<int>(std::lround(range * 0.996)); // 99.6 %
    ASSERT_LT(shortOfEnd, range);

    logic.trackingPositionChanged(static_cast<int>(std::lround(range * 0.99)));
    EXPECT_FALSE(run().EndReached);
    logic.trackingPositionChanged(shortOfEnd);
    EXPECT_EQ(h.host.statusText[3], "100%");
    EXPECT_TRUE(run().EndReached);
    EXPECT_EQ(run().nextTickDelayMs(), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.state.CurrentVideo.endsWith("b.avi"); }, 10000));
}

// However the video window closes during a timed run, the run's progress
// line, its play-mode label and the video's percentage leave the main window
// with it, also when the stopped player tells where it stopped.
TEST_F(CaptureRun, ClosingTheWindowDuringATimedRunTakesItsProgressFromTheMainWindow)
{
    h.place(test::longVideo(), QStringLiteral("long.avi"));
    h.state.CaptureTime = true;
    h.store("UsersCaptureTime", "7200");
    for (const bool closeButton : {true, false}) {
        SCOPED_TRACE(closeButton ? "close button" : "window closed");
        h.open({QStringLiteral("long.avi")});
        ASSERT_TRUE(run().running());
        ASSERT_TRUE(test::waitCounted(h.player()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.player().state() == platform::VideoPlayer::StateRunning; }, 10000));
        run().captureTick();
        ASSERT_EQ(run().CaptureCount, 1);
        ASSERT_TRUE(h.host.label2Shown);
        ASSERT_FALSE(h.host.label2.isEmpty());
        h.ui->videoWindowWidget()->logic().trackingPositionChanged(h.player().trackingRange() * 36 / 100);
        ASSERT_EQ(h.host.statusText[3], "36%");

        if (closeButton)
            h.ui->videoWindowWidget()->logic().titleButtonDown(0);
        else
            h.ui->videoWindowWidget()->frame()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_EQ(h.ui->videoWindowWidget(), nullptr);
        EXPECT_FALSE(h.host.label2Shown);
        EXPECT_FALSE(h.host.label3Shown);
        EXPECT_EQ(h.host.statusText[3], "");
    }
}

} // namespace
