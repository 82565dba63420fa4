// Opening videos: the open command, the accepted list, the title, the buttons
// and the window's size.
#include "fixture_video.h"
#include "platform/imaging/picturefile.h"
#include "platform/player/videoplayer.h"
#include "platform/twips.h"
#include "player_wait.h"
#include "recorders.h"
#include "testsupport.h"
#include "video/autocapture.h"
#include "video/ui/videolistwindow.h"
#include "video/ui/videowindow.h"
#include "video/videowindowlogic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace marlo;
using marlo::test::VideoHarness;

namespace {

class Opening : public ::testing::Test {
protected:
    void SetUp() override
    {
        mpg = h.place(test::mpgVideo(), QStringLiteral("first clip.mpg"));
        avi = h.place(test::aviVideo(), QStringLiteral("second.AVI"));
        ASSERT_TRUE(QFileInfo(mpg).size() > 0 && QFileInfo(avi).size() > 0) << "ffmpeg could not make the fixtures";
        notes = h.place(test::mpgVideo(), QStringLiteral("notes.txt"));
    }
    VideoHarness h;
    QString mpg, avi, notes;
};

TEST_F(Opening, ThreeNamesOneNotAVideoAcceptsTwoAndPlaysTheFirst)
{
    h.state.OpenVidList = false;
    h.open({QStringLiteral("first clip.mpg"), QStringLiteral("notes.txt"), QStringLiteral("second.AVI")});

    EXPECT_EQ(h.dialogShown, 1);
    EXPECT_EQ(h.state.AcceptedVideoCount, 2);
    EXPECT_EQ(h.state.AcceptedVideos, (QStringList{mpg, avi}));
    EXPECT_EQ(h.state.CurrentVideo, mpg);
    EXPECT_EQ(h.state.VideoExt, ".mpg");
    EXPECT_FALSE(h.state.OpeningVideo);
    EXPECT_FALSE(h.state.OpenFromList);
    EXPECT_TRUE(h.state.VideoOpen);

    video::VideoWindow* window = h.ui->videoWindowWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ltmmPlay().source(), mpg);
    EXPECT_EQ(window->ltmmPlay().state(), platform::VideoPlayer::StateRunning);
    EXPECT_EQ(window->ltmmPlay().sizeMode(), platform::VideoPlayer::SizeNormal);
    EXPECT_EQ(window->titleLabel()->text(), mpg);
    // Inside the main window's client area, sized to the video plus its frame.
    ASSERT_NE(h.host.mdiArea()->subWindowList().size(), 0);
    EXPECT_EQ(window->frame()->size(),
              platform::twipsToPixels(QSize(platform::pixelsToTwips(144) + 150, platform::pixelsToTwips(96) + 500)));

    // The list of two opens since OpenVidList is off; the previous/next
    // buttons are usable.
    ASSERT_NE(h.ui->videoList(), nullptr);
    EXPECT_TRUE(h.ui->videoList()->isVisible());
    EXPECT_EQ(h.ui->videoList()->VidList()->count(), 2);
    EXPECT_TRUE(h.host.cmdList[0] && h.host.cmdList[1]);

    // Transport, seek and marks by the player's capabilities; size buttons and
    // Capture by SetEnabled; Save Capture stays off without NoCap.
    for (bool on : h.host.cmd2)
        EXPECT_TRUE(on);
    for (int i : {0, 1, 2, 3, 4, 5, 6})
        EXPECT_TRUE(h.host.cmd3[static_cast<std::size_t>(i)]) << "Cmd3 " << i;
    for (int i : {1, 2, 3, 8})
        EXPECT_TRUE(h.host.cmds[static_cast<std::size_t>(i)]) << "Cmds " << i;
    EXPECT_FALSE(h.host.cmds[9]);
    EXPECT_TRUE(h.host.bottomPane);
    EXPECT_EQ(h.host.sliderMaximum, h.player().trackingRange());
    EXPECT_TRUE(h.host.statusShown[0] && h.host.statusShown[1]);
    // Once the frames are counted the slider spans them, ten units each.
    ASSERT_TRUE(test::waitCounted(h.player()));
    EXPECT_EQ(h.player().frameCount(), test::kFixtureFrames);
    EXPECT_EQ(h.host.sliderMaximum, 10 * (test::kFixtureFrames - 1));
}

TEST_F(Opening, TitleShowsTheNameWhenNameFullIsStored)
{
    h.store(QStringLiteral("NameFull"), QStringLiteral("True"));
    h.open({QStringLiteral("first clip.mpg")});
    EXPECT_EQ(h.ui->videoWindowWidget()->titleLabel()->text(), "first clip.mpg");
    EXPECT_TRUE(h.state.NameFull);
}

TEST_F(Opening, OneVideoOpensNoListAndNoPreviousNext)
{
    h.state.OpenVidList = false;
    h.open({QStringLiteral("second.AVI")});
    EXPECT_EQ(h.state.AcceptedVideoCount, 1);
    EXPECT_EQ(h.ui->videoList(), nullptr);
    EXPECT_FALSE(h.host.cmdList[0] || h.host.cmdList[1]);
    EXPECT_EQ(h.state.VideoExt, ".avi");
}

TEST_F(Opening, OpenVidListOnKeepsTheListClosed)
{
    h.state.OpenVidList = true;
    h.open({QStringLiteral("first clip.mpg"), QStringLiteral("second.AVI")});
    EXPECT_EQ(h.state.AcceptedVideoCount, 2);
    EXPECT_EQ(h.ui->videoList(), nullptr);
}

// Nothing playable among the chosen files is a failed opening: it is
// reported, and nothing stays enabled that needs a video.
TEST_F(Opening, NoPlayableNameEmptiesThePlayerReportsItAndDisablesTheButtons)
{
    h.place(test::mpgVideo(), QStringLiteral("clip.mp4"));
    h.open({QStringLiteral("first clip.mpg")});
    h.open({QStringLiteral("notes.txt"), QStringLiteral("  "), QStringLiteral("clip.mp4")});
    EXPECT_EQ(h.state.AcceptedVideoCount, 0);
    EXPECT_EQ(h.state.CurrentVideo, "");
    EXPECT_EQ(h.player().source(), "");
    EXPECT_EQ(h.ui->videoWindowWidget()->titleLabel()->text(), "");
    for (bool on : h.host.cmd2)
        EXPECT_FALSE(on);
    for (int i : {0, 1, 2, 3})
        EXPECT_FALSE(h.host.cmd3[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(h.host.statusShown[0]);
    EXPECT_FALSE(h.host.cmds[8]); // Capture
    ASSERT_EQ(h.messages.shown.size(), 1U);
    EXPECT_EQ(h.messages.shown[0].title, "Error");
    const QString text = h.messages.shown[0].text;
    EXPECT_TRUE(text.startsWith("Error Opening Video File.    ")) << text.toStdString();
    EXPECT_TRUE(text.contains("notes.txt") && text.contains("clip.mp4")) << text.toStdString();
}

TEST_F(Opening, CancelKeepsTheCurrentVideoPlaying)
{
    h.open({QStringLiteral("first clip.mpg")});
    h.open({});
    EXPECT_EQ(h.dialogShown, 2);
    EXPECT_FALSE(h.state.OpenCancelled);
    EXPECT_FALSE(h.state.OpeningVideo);
    EXPECT_EQ(h.state.CurrentVideo, "");
    EXPECT_EQ(h.state.VideoIndex, 1);
    EXPECT_EQ(h.player().source(), mpg);
    EXPECT_EQ(h.player().state(), platform::VideoPlayer::StateRunning);
}

TEST_F(Opening, AFileThePlayerCannotOpenShowsTheErrorWithTheFileAndDisablesTheButtons)
{
    ASSERT_TRUE(test::writeFile(QDir(h.folder).filePath("broken.avi"), QByteArray(4096, 'x')));
    // Chosen, then deleted before the player opens it.
    const QString gone = h.place(test::aviVideo(), QStringLiteral("gone.avi"));
    const struct {
        const char* name;
        QString reason; // empty: any reason the player gives
    } cases[] = {{"broken.avi", {}}, {"gone.avi", QString::fromLocal8Bit(std::strerror(ENOENT))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.messages.shown.clear();
        if (QLatin1String(c.name) == QLatin1String("gone.avi")) {
            ASSERT_TRUE(QFile::remove(gone));
        }
        h.open({QString::fromLatin1(c.name)});
        ASSERT_EQ(h.messages.shown.size(), 1U);
        EXPECT_EQ(h.messages.shown[0].title, "Error");
        // The message's own text, then which file and why.
        const QString lead = QStringLiteral("Error Opening Video File.    ") + QDir(h.folder).filePath(QString::fromLatin1(c.name))
                             + QStringLiteral(": ");
        const QString& text = h.messages.shown[0].text;
        EXPECT_TRUE(text.startsWith(lead)) << text.toStdString();
        EXPECT_GT(text.size(), lead.size());
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(text.mid(lead.size()), c.reason);
        }
        EXPECT_FALSE(h.messages.shown[0].hasCheckBox);
        for (bool on : h.host.cmd2)
            EXPECT_FALSE(on);
        EXPECT_FALSE(h.host.cmds[8]); // Capture
    }
}

TEST_F(Opening, VidWinOnlyShowsTheWindowWithoutADialogButCtrlOStillAsks)
{
    h.state.VidWinOnly = true;
    EXPECT_TRUE(h.commands().toolbarDown(0));
    EXPECT_EQ(h.dialogShown, 0);
    ASSERT_NE(h.ui->videoWindowWidget(), nullptr);
    EXPECT_TRUE(h.ui->videoWindowWidget()->frame()->isVisible());
    EXPECT_TRUE(h.host.cmds[8]);
    h.commands().OpenVideoNow_Click();
    EXPECT_EQ(h.dialogShown, 1);
}

TEST_F(Opening, AutoCaptureWithNeitherKindOpensButKeepsTheVideoToolbarOff)
{
    h.state.AutoCapture = true;
    h.open({QStringLiteral("first clip.mpg")});
    EXPECT_EQ(h.player().source(), mpg);
    for (int i : {1, 2, 3})
        EXPECT_FALSE(h.host.cmds[static_cast<std::size_t>(i)]);
}

// Opening with frame-step capture on hands the opening to a run that goes on
// by itself on the event loop; closing the window stops a run.
TEST_F(Opening, FrameStepCaptureFillsTheFolderFromTheOpenCommand)
{
    const QString numbered = test::numberedVideo({".mpg", {"-c:v", "mpeg1video", "-q:v", "2"}, {}}, 35);
    ASSERT_FALSE(numbered.isEmpty()) << "ffmpeg could not make the fixture";
    const QString clip = h.place(numbered, QStringLiteral("clip.mpg"));
    h.store("AutoNumber", "10");
    h.store("Ext", ".bmp");
    h.state.AutoCapture = true;
    h.state.AutoFrame = true;
    h.state.CaptureTime = false;

    h.player(); // the window, made before the run to watch it
    video::AutoCapture& run = h.ui->videoWindowWidget()->logic().capture();
    QSignalSpy finished(&run, &video::AutoCapture::finished);
    h.open({QStringLiteral("clip.mpg")});
    EXPECT_TRUE(run.running()); // the open command came back at once
    for (int i : {1, 2, 3, 8})
        EXPECT_FALSE(h.host.cmds[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(finished.wait(60000));

    const QString folder = QDir(h.state.ProgramFolder).filePath(QStringLiteral("AutoFrame"));
    std::vector<int> frames;
    for (int n = 1; n <= 5; ++n) {
        const platform::PictureLoad load = platform::loadPicture(QDir(folder).filePath(QStringLiteral("auto%1.bmp").arg(n)));
        frames.push_back(load.ok() ? test::frameNumberOf(load.picture) : -2);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 10, 20, 30, -2}));
    EXPECT_EQ(run.CaptureCount, 4);
    EXPECT_TRUE(h.host.label2Shown);
    EXPECT_EQ(h.host.label2, "Captured frame at Frame #: 30    Total Captures = 4");
    EXPECT_EQ(h.host.statusText[0], "Video #:1");
    EXPECT_EQ(h.state.CurrentVideo, clip);
    EXPECT_EQ(h.ui->videoWindowWidget()->titleLabel()->text(), clip);
    EXPECT_TRUE(h.messages.shown.empty());

    // A plain opening during a run ends the run first.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    h.open({QStringLiteral("clip.mpg")});
    ASSERT_TRUE(run.running());
    h.state.AutoCapture = false;
    h.open({QStringLiteral("clip.mpg")});
    EXPECT_FALSE(run.running());
    EXPECT_EQ(h.player().source(), clip);

    // A new run; the close button stops it before its next capture.
    h.state.AutoCapture = true;
    h.open({QStringLiteral("clip.mpg")});
    ASSERT_TRUE(run.running());
    h.ui->videoWindowWidget()->logic().titleButtonDown(0);
    EXPECT_FALSE(run.running() && !run.StopRequested);
    run.frameStep(); // the step that would have made the next capture ends the run
    EXPECT_FALSE(run.running());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(Opening, WmvShowsTheStreamingTexts)
{
    h.place(test::wmvVideo(), QStringLiteral("clip.wmv"));
    h.open({QStringLiteral("clip.wmv")});
    EXPECT_EQ(h.host.statusText[0], "Streaming video");
    EXPECT_EQ(h.host.statusText[1], ", please wait for video to play");
}

// With LoadVid on, MPEG files (by their last four characters, any case) play
// from memory; other videos play from their files.
TEST_F(Opening, LoadVidPlaysMpegFilesFromMemory)
{
    h.place(test::mpgVideo(), QStringLiteral("clip.MPG"));
    h.place(test::mpgVideo(), QStringLiteral("clip.mpeg"));
    h.state.LoadVid = true;
    const struct {
        const char* name;
        int kind;
    } cases[] = {{"clip.MPG", platform::VideoPlayer::SourceMemory},
                 {"clip.mpeg", platform::VideoPlayer::SourceMemory},
                 {"second.AVI", platform::VideoPlayer::SourceFile}};
    for (const auto& c : cases) {
        h.open({QString::fromLatin1(c.name)});
        EXPECT_EQ(h.player().sourceKind(), c.kind) << c.name;
        EXPECT_TRUE(h.host.cmd2[0]) << c.name;
    }
    h.state.LoadVid = false;
    h.open({QStringLiteral("clip.MPG")});
    EXPECT_EQ(h.player().sourceKind(), platform::VideoPlayer::SourceFile);
}

TEST_F(Opening, NoCapEnablesSaveInsteadOfCapture)
{
    h.state.NoCap = true;
    h.open({QStringLiteral("first clip.mpg")});
    EXPECT_FALSE(h.host.cmds[8]);
    EXPECT_TRUE(h.host.cmds[9]);
}

TEST_F(Opening, DroppedFilesPlayTheFirstLocalOneOnly)
{
    h.commands().dropped({});
    EXPECT_EQ(h.player().source(), "");
    h.commands().dropped({QUrl(QStringLiteral("http://127.0.0.1/clip.mpg"))});
    EXPECT_EQ(h.player().source(), "");
    h.commands().dropped({QUrl::fromLocalFile(avi), QUrl::fromLocalFile(mpg), QUrl::fromLocalFile(notes)});
    EXPECT_EQ(h.player().source(), avi);
    // Not an opening: the list and the title are untouched.
    EXPECT_EQ(h.state.AcceptedVideoCount, 0);
    EXPECT_EQ(h.ui->videoWindowWidget()->titleLabel()->text(), "");
    EXPECT_TRUE(h.ui->videoWindowWidget()->frame()->isVisible());
}

TEST_F(Opening, CommandLineNamesExistingFilesByPathOrFileUrl)
{
    const QString folder = QFileInfo(mpg).absolutePath();
    const QString missing = QDir(folder).filePath(QStringLiteral("gone.avi"));
    const QList<QUrl> files = video::commandLineFiles(
        {QStringLiteral("second.AVI"), missing, QStringLiteral("--no-such-option"), QString(), folder,
         QUrl::fromLocalFile(mpg).toString(), QStringLiteral("file:///nowhere/clip.mpg"),
         QStringLiteral("http://127.0.0.1/clip.mpg"), notes},
        folder);
    EXPECT_EQ(files, (QList<QUrl>{QUrl::fromLocalFile(avi), QUrl::fromLocalFile(mpg), QUrl::fromLocalFile(notes)}));
}

TEST_F(Opening, CommandLineVideosOpenAsIfChosenAndNothingHappensWithoutOne)
{
    const QString folder = QFileInfo(mpg).absolutePath();
    h.state.OpenVidList = true;
    h.commands().openCommandLine({QStringLiteral("gone.avi")}, folder);
    EXPECT_EQ(h.ui->videoWindowWidget(), nullptr);
    EXPECT_EQ(h.player().source(), "");

    h.commands().openCommandLine(
        {QStringLiteral("gone.avi"), QStringLiteral("first clip.mpg"), QStringLiteral("notes.txt"), avi}, folder);
    EXPECT_EQ(h.dialogShown, 0);
    EXPECT_EQ(h.state.AcceptedVideos, (QStringList{mpg, avi}));
    EXPECT_EQ(h.player().source(), mpg);
    ASSERT_NE(h.ui->videoWindowWidget(), nullptr);
    EXPECT_TRUE(h.ui->videoWindowWidget()->frame()->isVisible());
    EXPECT_FALSE(h.state.OpeningVideo);
    // Capture and the size buttons work as after the open command.
    for (int i : {1, 2, 3, 8})
        EXPECT_TRUE(h.host.cmds[static_cast<std::size_t>(i)]) << "Cmds " << i;
}

// A file of another ending named on the command line is passed over as in
// the open dialog: with a video beside it, the video plays and nothing is
// said; alone, the opening fails with the message the README quotes.
TEST_F(Opening, ACommandLineWithoutAKnownEndingSaysSoAsTheReadmeTells)
{
    QFile readme(QStringLiteral(MARLO_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(readme.readAll()).replace(QStringLiteral("\n  "), QStringLiteral(" "));
    const QRegularExpressionMatch quoted =
        QRegularExpression(QStringLiteral("`marlo clip\\.mp4` alone says\\s+\"(Error Opening Video File\\.[^\"]*: )[^\"]*/clip\\.mp4\""))
            .match(text);
    ASSERT_TRUE(quoted.hasMatch()) << "the README does not say what a lone clip.mp4 gives";
    const QString clip = h.place(test::mpgVideo(), QStringLiteral("clip.mp4"));

    h.commands().openCommandLine({QStringLiteral("clip.mp4"), QStringLiteral("first clip.mpg")}, h.folder);
    EXPECT_EQ(h.player().source(), mpg);
    EXPECT_TRUE(h.messages.shown.empty());

    h.commands().openCommandLine({QStringLiteral("clip.mp4")}, h.folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.messages.shown.empty(); }, 20000));
    EXPECT_EQ(h.messages.shown[0].title, "Error");
    EXPECT_EQ(h.messages.shown[0].text.simplified(), quoted.captured(1) + clip);
    EXPECT_EQ(h.player().source(), "");
}

// A FIFO, a device or a folder named as a video or as a playlist is not read:
// the opening refuses it at once with the opening error, which names the file
// and the real reason, named on the command line as chosen in the open
// dialog, and nothing is left to capture.
TEST_F(Opening, AVideoOrPlaylistThatIsNoRegularFileIsRefusedAtOnceHoweverItIsNamed)
{
    const QDir folder(h.folder);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.mpg"))).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.asx"))).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(folder.filePath(QStringLiteral("device.mpg"))).constData()), 0);
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(folder.filePath(QStringLiteral("device.asx"))).constData()), 0);
    ASSERT_TRUE(folder.mkpath(QStringLiteral("folder.mpg")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("folder.asx")));
    const QString notRegular = QStringLiteral("It is not a regular file.");
    const QString playlist = QStringLiteral("The playlist cannot be read: ") + notRegular;
    const struct {
        const char* name;
        QString reason;
    } cases[] = {{"pipe.mpg", notRegular}, {"device.mpg", notRegular}, {"folder.mpg", notRegular},
                 {"pipe.asx", playlist},   {"device.asx", playlist},   {"folder.asx", playlist}};
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (commandLine ? " command line" : " open dialog"));
            h.messages.shown.clear();
            h.host.cmds[8] = true;
            if (commandLine)
                h.commands().openCommandLine({QString::fromLatin1(c.name)}, h.folder);
            else
                h.open({QString::fromLatin1(c.name)});
            ASSERT_TRUE(QTest::qWaitFor([&] { return !h.messages.shown.empty(); }, 20000));
            while (h.messages.open() > 0)
                h.messages.close();
            QCoreApplication::processEvents();
            ASSERT_EQ(h.messages.shown.size(), 1U);
            EXPECT_EQ(h.messages.shown[0].title, "Error");
            EXPECT_EQ(h.messages.shown[0].text.toStdString(),
                      ("Error Opening Video File.    " + path + ": " + c.reason).toStdString());
            EXPECT_FALSE(h.player().isOpening());
            EXPECT_EQ(h.player().source(), "");
            for (bool on : h.host.cmd2)
                EXPECT_FALSE(on);
            EXPECT_FALSE(h.host.cmds[8]); // Capture
        }
    }
}

} // namespace
