// The main window's transport bar, rate buttons, slider and list buttons.
#include "fixture_video.h"
#include "player_wait.h"
#include "platform/player/videoplayer.h"
#include "recorders.h"
#include "video/playercommands.h"
#include "video/ui/videowindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace marlo;
using marlo::test::VideoHarness;

namespace {

// Fixture for the transport tests: each test gets a fresh VideoHarness h, and openOne brings one
// video to the paused state with its frames counted, which the step, seek and mark tests start
// from.
class Transport : public ::testing::Test {
protected:
    // Copies the fixture into the harness folder under name, opens it through the open command,
    // waits until the frames are counted, then presses Pause, in that order.
    void openOne(const QString& fixture, const QString& name)
    {
        // An empty or missing fixture means ffmpeg failed, which is reported apart from a player
        // fault.
        ASSERT_TRUE(QFileInfo(fixture).size() > 0) << "ffmpeg could not make the fixture";
        h.place(fixture, name);
        h.open({name});
        // The source is the full path in the harness folder, so name must be a bare file name.
        ASSERT_EQ(h.player().source(), QDir(h.folder).filePath(name));
        // Ready as the user sees it: the frames are counted.
        ASSERT_TRUE(test::waitCounted(h.player()));
        // Paused, as the user would before stepping.
        h.commands().cmd2Click(1);
        // cmd2 button 1 is the pause toggle; pressed on the running video right after opening, it
        // pauses.
        ASSERT_EQ(h.player().state(), platform::VideoPlayer::StatePaused);
    }
    // Reads the frame number drawn into the picture on screen, so a test checks what is shown and
    // not only the player's counter.
    int shownFrame() { return test::frameNumberOf(h.player().stillAsPicture(5000)); }
    VideoHarness h;
};

// Pause toggles: the second press resumes and the mode label reads Auto. Pressing Play (button 0)
// while paused runs the video and reports Reset.
TEST_F(Transport, PauseAndPlayShowTheModeAndReset)
{
    openOne(test::mpgVideo(), "a.mpg");
    EXPECT_TRUE(h.host.cmd2Toggled[1]);
    EXPECT_EQ(h.host.label3, "Paused");
    h.commands().cmd2Click(1);
    EXPECT_EQ(h.player().state(), platform::VideoPlayer::StateRunning);
    EXPECT_EQ(h.host.label3, "Auto");
    EXPECT_FALSE(h.host.cmd2Toggled[1]);

    h.commands().cmd2Click(1);
    h.commands().cmd2Click(0);
    EXPECT_EQ(h.player().state(), platform::VideoPlayer::StateRunning);
    EXPECT_FALSE(h.host.cmd2Toggled[1]);
    EXPECT_EQ(h.host.statusText[0], "Reset");
}

TEST_F(Transport, FrameStepsMoveExactlyOneFrameAndReportIt)
{
    openOne(test::mpgVideo(), "a.mpg");
    // Starting at frame 100 leaves room both ways: one step forward (button 3) gives 101, three
    // steps back (button 2) give 98.
    ASSERT_TRUE(h.player().setCurrentFrame(100));
    h.commands().cmd2Click(3);
    EXPECT_EQ(h.player().currentFrame(), 101);
    EXPECT_EQ(shownFrame(), 101);
    EXPECT_EQ(h.host.statusText[2], "Frame: 101");
    for (int i = 0; i < 3; ++i)
        h.commands().cmd2Click(2);
    EXPECT_EQ(h.player().currentFrame(), 98);
    EXPECT_EQ(shownFrame(), 98);
    EXPECT_EQ(h.host.statusText[2], "Frame: 98");
    EXPECT_TRUE(h.messages.shown.empty());

    // At the first frame there is nothing before it: one message per press.
    h.commands().cmd3Click(0);
    // Seek-start (cmd3 button 0) puts the video on frame 0, so each following back step fails and
    // shows its own message: two presses, two messages.
    EXPECT_EQ(h.player().currentFrame(), 0);
    h.commands().cmd2Click(2);
    h.commands().cmd2Click(2);
    ASSERT_EQ(h.messages.shown.size(), 2U);
    EXPECT_EQ(h.messages.shown[0].title, "Error!");
    EXPECT_EQ(h.messages.shown[0].text,
              "Frame advance not supported by this video. Or video at end of play, or not loaded.");
    EXPECT_FALSE(h.messages.shown[0].hasCheckBox);
}

// The tracking position counts ten units per frame on every length of WMV: the range is 10 *
// (frames - 1), for example 4990 for 500 frames, and frame 100 sits at 1000.
TEST_F(Transport, WmvStepsByTenTrackingUnitsWhichAreOneFrame)
{
    // A short and a long video: ten units are one frame on both.
    const struct {
        QString fixture;
        const char* name;
        int frames;
    } cases[] = {{test::wmvVideo(), "a.wmv", test::kFixtureFrames}, {test::longVideo(), "long.wmv", 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openOne(c.fixture, c.name);
        EXPECT_EQ(h.player().trackingRange(), 10 * (c.frames - 1));
        ASSERT_TRUE(h.player().setCurrentFrame(100));
        const int before = h.player().trackingPosition();
        EXPECT_EQ(before, 1000);
        h.commands().cmd2Click(3);
        // One forward step adds ten units; the two back steps that follow land ten units below the
        // start, on frame 99.
        EXPECT_EQ(h.player().trackingPosition(), before + 10);
        EXPECT_EQ(h.player().currentFrame(), 101);
        h.commands().cmd2Click(2);
        h.commands().cmd2Click(2);
        EXPECT_EQ(h.player().trackingPosition(), before - 10);
        EXPECT_EQ(h.player().currentFrame(), 99);
        EXPECT_TRUE(h.messages.shown.empty());
    }
}

// With no video open, a forward step shows the error on both the .wmv path and the other path, one
// message each.
TEST_F(Transport, StepWithoutAVideoShowsTheMessage)
{
    h.state.VideoExt = ".wmv";
    h.commands().cmd2Click(3);
    h.state.VideoExt = ".mpg";
    h.commands().cmd2Click(3);
    EXPECT_EQ(h.messages.shown.size(), 2U);
}

TEST_F(Transport, SeekStartAndEndReachTheEndsAndTheEndDisablesCancel)
{
    openOne(test::mpgVideo(), "a.mpg");
    // Cancel is set on by hand so that the test can see reaching the end turn it off.
    h.host.cmds[5] = true;
    h.commands().cmd3Click(1);
    // Frames are numbered from 0, so the end is kFixtureFrames - 1, and the slider sits at its
    // maximum.
    EXPECT_EQ(h.player().currentFrame(), test::kFixtureFrames - 1);
    EXPECT_EQ(h.host.statusText[3], "100%");
    EXPECT_EQ(h.host.sliderValue, h.player().trackingRange());
    EXPECT_EQ(h.host.sliderMaximum, h.player().trackingRange());
    EXPECT_FALSE(h.host.cmds[5]);
    h.commands().cmd3Click(0);
    EXPECT_EQ(h.player().currentFrame(), 0);
    EXPECT_EQ(h.host.statusText[3], "0%");
    EXPECT_EQ(h.host.statusText[2], "Frame: 0");
}

TEST_F(Transport, MarksSetClearAndComeBackWithTheSlider)
{
    // No video: the marks do nothing.
    h.commands().cmd3Click(2);
    EXPECT_FALSE(h.host.cmd3Toggled[2]);
    EXPECT_FALSE(h.state.SelectionMarked);

    openOne(test::longVideo(), "long.avi");
    // Ten units a frame, five frames a second.
    h.commands().trkPosition_Scroll(1000);
    h.commands().cmd3Click(2);
    EXPECT_TRUE(h.host.cmd3Toggled[2]);
    EXPECT_EQ(h.host.cmd3Tip[2], " Start Selection Marked ");
    EXPECT_TRUE(h.state.SelectionMarked);
    EXPECT_NEAR(h.player().selectionStart(), 20.0, 0.3);
    h.commands().trkPosition_Scroll(3000);
    h.commands().cmd3Click(3);
    EXPECT_EQ(h.host.cmd3Tip[3], " End Selection Marked ");
    EXPECT_NEAR(h.player().selectionEnd(), 60.0, 0.3);
    // The slider shows the selection in its own units: frames 100 to 300.
    EXPECT_EQ(h.host.selectionStart, 1000);
    EXPECT_EQ(h.host.selectionLength, 2000);

    // Play keeps the marked selection and says nothing new.
    h.host.status0Log.clear();
    h.commands().cmd2Click(0);
    EXPECT_FALSE(h.host.status0Log.contains("Reset"));
    EXPECT_NEAR(h.player().selectionStart(), 20.0, 0.3);
    h.commands().cmd2Click(1);

    // Clicking the set start mark clears both.
    h.commands().cmd3Click(2);
    EXPECT_FALSE(h.host.cmd3Toggled[2]);
    EXPECT_FALSE(h.host.cmd3Toggled[3]);
    EXPECT_EQ(h.host.cmd3Tip[2], " Cleared Marked Selection ");
    EXPECT_EQ(h.host.cmd3Tip[3], " Cleared Marked Selection ");
    EXPECT_FALSE(h.state.SelectionMarked);
    EXPECT_TRUE(h.state.SelectionCleared);
    EXPECT_DOUBLE_EQ(h.player().selectionStart(), 0.0);
    EXPECT_DOUBLE_EQ(h.player().selectionEnd(), h.player().duration());

    // Both mark buttons are turned off by hand; moving the slider turns them back on and ends the
    // cleared state.
    h.host.cmd3[2] = h.host.cmd3[3] = false;
    h.commands().trkPosition_Scroll(100);
    EXPECT_TRUE(h.host.cmd3[2] && h.host.cmd3[3]);
    EXPECT_FALSE(h.state.SelectionCleared);
}

TEST_F(Transport, RewindLoopAndSoundFlipWithTheirTooltips)
{
    openOne(test::mpgVideo(), "a.mpg");
    EXPECT_TRUE(h.host.cmd3Toggled[6]); // sound on from the start

    struct Case {
        int index;
        const char* onTip;
        const char* offTip;
    };
    // Each toggle is pressed twice, so it ends off with its off tooltip before the player checks
    // below.
    for (const Case& c : {Case{4, " Auto Rewind ON ", " Auto Rewind OFF "}, Case{5, " Loop ON ", " Loop OFF "}}) {
        const auto i = static_cast<std::size_t>(c.index);
        h.commands().cmd3Click(c.index);
        EXPECT_TRUE(h.host.cmd3Toggled[i]);
        EXPECT_EQ(h.host.cmd3Tip[i], c.onTip);
        h.commands().cmd3Click(c.index);
        EXPECT_FALSE(h.host.cmd3Toggled[i]);
        EXPECT_EQ(h.host.cmd3Tip[i], c.offTip);
    }
    h.commands().cmd3Click(4);
    EXPECT_TRUE(h.player().autoRewind());
    // Loop on gives a play count of 0 and loop off gives 1.
    h.commands().cmd3Click(5);
    EXPECT_EQ(h.player().playCount(), 0);
    h.commands().cmd3Click(5);
    EXPECT_EQ(h.player().playCount(), 1);

    h.commands().cmd3Click(6);
    EXPECT_TRUE(h.player().mute());
    EXPECT_EQ(h.host.cmd3Tip[6], " Sound OFF ");
    EXPECT_FALSE(h.host.cmd3Toggled[6]);
    h.commands().cmd3Click(6);
    EXPECT_FALSE(h.player().mute());
    EXPECT_EQ(h.host.cmd3Tip[6], " Sound ON ");
}

TEST_F(Transport, RateButtonsCycle)
{
    // Usable before any video: the rate and the counter still move.
    const std::vector<double> up{1.0, 2.0, 3.0, 4.0, 5.0, 1.0, 2.0};
    for (double rate : up) {
        h.commands().speedbtnClick(0);
        EXPECT_DOUBLE_EQ(h.player().rate(), rate);
    }
    EXPECT_EQ(h.host.speedTip[0], " 2");

    h.player().setRate(1.0);
    // The down button goes in steps of 0.1 to 0.2 and then wraps to 1; EXPECT_NEAR allows for the
    // rounding of the repeated subtraction.
    const std::vector<double> down{1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 1.0, 0.9};
    for (double rate : down) {
        h.commands().speedbtnClick(1);
        EXPECT_NEAR(h.player().rate(), rate, 1e-9);
    }
    EXPECT_EQ(h.host.speedTip[1], " .9");
}

// Str puts a space before a number that is not negative and a minus sign before one that is, and
// drops the leading zero; 1 - 0.1 - 0.1 - 0.1 is not exactly 0.7 in floating point, yet it still
// prints as " .7".
TEST(RateText, NumbersAsTheTooltipsWriteThem)
{
    EXPECT_EQ(video::Str(2.0), " 2");
    EXPECT_EQ(video::Str(0.9), " .9");
    EXPECT_EQ(video::Str(1.0 - 0.1 - 0.1 - 0.1), " .7");
    EXPECT_EQ(video::Str(-0.5), "-.5");
    EXPECT_EQ(video::Str(0.0), " 0");
}

TEST_F(Transport, SliderSeeksAndShowsPercentAndTimes)
{
    openOne(test::longVideo(), "long.avi");
    // 500 frames: the range is 4990 units, ten a frame.
    ASSERT_EQ(h.player().trackingRange(), 4990);
    h.commands().trkPosition_Scroll(1850);
    // 1850 / 4990 is 37.07%, shown as 37%; frame 185 at five frames a second is 37 s of 100.
    EXPECT_EQ(h.host.statusText[0], "37%");
    EXPECT_EQ(h.host.statusText[1], "00:00:37  -  00:01:40");
    h.commands().trkPosition_Scroll(4990);
    EXPECT_EQ(h.host.statusText[0], "100%");
    EXPECT_EQ(h.player().currentFrame(), 499);
    h.commands().trkPosition_Scroll(600);
    // 600 units are frame 60: 12.02% is shown as 12%, and the time reads 12 s.
    EXPECT_EQ(h.host.statusText[0], "12%");
    EXPECT_EQ(h.host.statusText[1], "00:00:12  -  00:01:40");
    EXPECT_EQ(h.player().currentFrame(), 60);
}

TEST_F(Transport, SliderDragsAreCoalescedToTheNewestPosition)
{
    openOne(test::longVideo(), "long.avi");
    h.host.status0Log.clear();
    // Four moves are queued before the event loop runs; only the newest (2000 units, frame 200,
    // 40.08%) is acted on, so just one percentage is logged.
    for (int value : {500, 1000, 1500, 2000})
        h.ui->sliderMoved(value);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.host.status0Log, QStringList{"40%"});
    EXPECT_EQ(h.player().currentFrame(), 200);
}

TEST_F(Transport, PreviousAndNextWrapAroundTheList)
{
    // Nothing accepted yet: nothing happens.
    h.commands().cmdListMouseDown(1);
    EXPECT_EQ(h.state.VideoIndex, 1);
    EXPECT_EQ(h.ui->videoWindowWidget(), nullptr);

    const QString a = h.place(test::mpgVideo(), "a.mpg");
    const QString b = h.place(test::aviVideo(), "b.avi");
    const QString c = h.place(test::mpgVideo(), "c.mpg");
    h.state.OpenVidList = true;
    h.open({"a.mpg", "b.avi", "c.mpg"});
    ASSERT_EQ(h.state.AcceptedVideoCount, 3);
    h.state.AutoCapture = true; // a move never starts a capture run

    // The first move after the window was made plays the second video too.
    EXPECT_TRUE(h.state.FirstListMove);
    struct Step {
        int button;
        int index;
        QString video;
    };
    // Each step gives the button, the index it leads to and the video it plays; next wraps from 3
    // to 1 and previous wraps from 1 to 3.
    for (const Step& s : {Step{1, 2, b}, Step{1, 3, c}, Step{1, 1, a}, Step{0, 3, c}, Step{0, 2, b}}) {
        h.commands().cmdListMouseDown(s.button);
        EXPECT_EQ(h.state.VideoIndex, s.index);
        EXPECT_EQ(h.player().source(), s.video);
        EXPECT_EQ(h.state.CurrentFileName, s.video);
        EXPECT_FALSE(h.state.OpenFromList);
        EXPECT_EQ(h.state.AcceptedVideoCount, 3);
    }
    EXPECT_EQ(h.ui->videoWindowWidget()->titleLabel()->text(), b);
}

TEST_F(Transport, SizeButtonsAndCancelDriveThePlayer)
{
    h.host.cmds[5] = true; // an address was downloading
    openOne(test::mpgVideo(), "a.mpg");
    EXPECT_FALSE(h.host.cmds[5]); // the chosen video took its place
    // Pairs of toolbar button and the size mode it sets on the player.
    const std::vector<std::pair<int, int>> modes{{1, 1}, {2, 0}, {3, 2}};
    for (auto [button, mode] : modes) {
        EXPECT_TRUE(h.commands().toolbarDown(button));
        EXPECT_EQ(h.player().sizeMode(), mode);
    }
    h.host.statusText[0] = "x";
    h.host.cmds[5] = true;
    // Cancel (toolbar 5) empties the player, clears the first status text and turns itself off;
    // button 8 is not handled here and returns false.
    EXPECT_TRUE(h.commands().toolbarDown(5));
    EXPECT_EQ(h.player().source(), "");
    EXPECT_EQ(h.host.statusText[0], "");
    EXPECT_FALSE(h.host.cmds[5]);
    EXPECT_FALSE(h.commands().toolbarDown(8));
}

TEST_F(Transport, FullScreenTogglesOnlyWhileTheWindowIsOpen)
{
    // Before any video window exists, the menu leaves full screen off.
    h.commands().mnuFullScreen_Click();
    EXPECT_FALSE(h.player().fullScreenMode());
    openOne(test::mpgVideo(), "a.mpg");
    h.commands().mnuFullScreen_Click();
    EXPECT_TRUE(h.player().fullScreenMode());
}

} // namespace
