// The main window's own controls drive the video commands.
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "platform/player/videoplayer.h"
#include "fixture_video.h"
#include "player_wait.h"
#include "recorders.h"
#include "shell/startup.h"
#include "shell/ui/mainwindow.h"
#include "video/ui/mainwiring.h"
#include "video/ui/videowindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <gtest/gtest.h>

using namespace marlo;

namespace {

// Answers the open dialog with the given full paths.
class ChosenFiles : public shell::FileDialogs {
public:
    // Every open dialog is answered with these paths, whatever the request asks for.
    QStringList paths;
    // The title of the last request, kept so the test can tell which dialog the command asked for.
    QString title;
    QStringList choose(const shell::FileDialogRequest& request) override
    {
        title = request.title;
        return paths;
    }
    // Every folder request gets an empty answer.
    QString chooseFolder(const QString&, const QString&, QWidget*) override { return {}; }
};

TEST(MainWiring, TheToolbarTransportAndSliderOfTheMainWindowDriveTheVideo)
{
    QTemporaryDir dir;
    // The state lives in the temporary folder, so the test leaves no settings or data behind.
    shell::AppState state =
        shell::makeAppState(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("config/m.conf")));
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    test::RecordingMessages messages(state);
    ChosenFiles files;
    // The recorders are set before the main window is built, so its messages and dialogs come
    // here.
    state.services.messages = &messages;
    state.services.fileDialogs = &files;
    const QString a = dir.filePath(QStringLiteral("a.mpg"));
    const QString b = dir.filePath(QStringLiteral("b.avi"));
    ASSERT_TRUE(QFile::copy(test::mpgVideo(), a) && QFile::copy(test::aviVideo(), b));
    files.paths = QStringList{a, b};
    {
        // This scope makes the window, host and video ui go before the services are cleared below.
        shell::Main main(state);
        video::MainVideoHost host(state, main);
        state.services.main = &host;
        video::VideoUi ui(state);
        // The wiring needs both the main window and the video ui in place.
        video::connectVideoCommands(main, ui);
        main.show();

        // Button 2 is given on purpose, to show that a button other than the left one also opens.
        emit main.Cmds[0]->MouseDown(2, 0, 0, 0); // any mouse button opens
        EXPECT_EQ(files.title, "Open Videos To Capture");
        ASSERT_NE(ui.videoWindowWidget(), nullptr);
        platform::VideoPlayer& player = ui.videoWindowWidget()->ltmmPlay();
        EXPECT_EQ(player.source(), QFileInfo(a).absoluteFilePath());
        EXPECT_TRUE(main.BottomPane->isVisibleTo(&main));
        EXPECT_TRUE(main.Cmd2[2]->isEnabled());
        EXPECT_TRUE(main.CmdList[1]->isEnabled());
        EXPECT_TRUE(main.Cmds[8]->isEnabled());
        // The frame steps and slider checks below need the player to have counted its frames
        // first.
        ASSERT_TRUE(test::waitCounted(player));

        emit main.Cmd2[1]->Click();
        EXPECT_EQ(player.state(), platform::VideoPlayer::StatePaused);
        EXPECT_TRUE(main.Cmd2[1]->Toggle());
        EXPECT_EQ(main.Label3->text(), "Paused");
        EXPECT_FALSE(main.Label3->isVisibleTo(&main)); // only a timed capture's flash shows it

        emit main.Cmd2[3]->Click();
        EXPECT_EQ(main.LblMsg1[2]->text(), QStringLiteral("Frame: %1").arg(player.currentFrame()));

        // The slider spans the counted frames, ten units each.
        EXPECT_EQ(main.trkPosition->maximum(), 10 * (test::kFixtureFrames - 1));
        // At ten units a frame, 1000 is frame 100, and the slider should read it as half of its
        // range.
        main.trkPosition->setValue(1000);
        QCoreApplication::processEvents();
        EXPECT_EQ(main.LblMsg1[0]->text(), "50%");
        EXPECT_EQ(player.trackingPosition(), 1000);
        EXPECT_EQ(player.currentFrame(), 100);
        EXPECT_EQ(main.trkPosition->value(), 1000);

        emit main.Cmd3[5]->Click();
        EXPECT_TRUE(main.Cmd3[5]->Toggle());
        EXPECT_EQ(player.playCount(), 0);

        // Next moves from the first chosen file to the second.
        emit main.CmdList[1]->MouseDown(1, 0, 0, 0);
        EXPECT_EQ(player.source(), QFileInfo(b).absoluteFilePath());

        // A dropped local file plays; text alone only stops the player.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        // A drop with text only leaves the source as it was.
        QDropEvent textDrop(QPointF(200, 200), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&main, &textDrop);
        EXPECT_EQ(player.source(), QFileInfo(b).absoluteFilePath());
        QMimeData urls;
        urls.setUrls({QUrl::fromLocalFile(a)});
        // The drag must be accepted on entry, or the file drop that follows would not reach the
        // window.
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&main, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent fileDrop(QPointF(200, 200), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&main, &fileDrop);
        EXPECT_EQ(player.source(), a);

        // The host goes with this scope, so the state must stop pointing at it first.
        state.services.main = nullptr;
    }
    // The recorders are destroyed before the state, so no service may still point at them.
    state.services = {};
}

} // namespace
