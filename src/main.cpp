#include "captures/defaultprinter.h"
#include "captures/ui/capturecommands.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "platform/programfolder.h"
#include "shell/appstate.h"
#include "editor/ui/toolswindow.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagewindow.h"
#include "shell/ui/qtfiledialogs.h"
#include "video/ui/mainwiring.h"
#include "video/ui/videowindow.h"
#include "video/ui/videowindows.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(marlo::platform::kCompanyName));
    QCoreApplication::setApplicationName(QString::fromLatin1(marlo::platform::kApplicationName));

    marlo::shell::AppState state = marlo::shell::makeAppState();
    marlo::shell::MessageWindows messages(state);
    marlo::shell::QtFileDialogs fileDialogs;
    state.services.messages = &messages;
    state.services.fileDialogs = &fileDialogs;
    marlo::shell::Main mainWindow(state);
    marlo::editor::EditorWindowsImpl editor(state, &mainWindow);
    state.services.editor = &editor;
    // A default printer that an earlier run changed and could not give back.
    if (state.Settings)
        marlo::captures::finishPendingPrinterRestore(*state.Settings);
    marlo::video::MainVideoHost mainHost(state, mainWindow);
    state.services.main = &mainHost;
    marlo::video::VideoUi video(state);
    marlo::video::connectVideoCommands(mainWindow, video);
    // The capture commands take the frame from the video window's player,
    // looked up at every capture since the video window comes and goes.
    marlo::captures::CaptureCommands captures(state, mainWindow.mdiArea());
    captures.attach(mainWindow.Cmds[8], mainWindow.Cmds[9], mainWindow.Cmds[6], mainWindow.front1, mainWindow.Label2);
    captures.wallpaper().showBackground = [&mainWindow] { mainWindow.form().ShowBackgroundPicture(); };
    captures.setPlayerLookup([&video]() -> marlo::platform::VideoPlayer* {
        auto* window = video.videoWindowWidget();
        return window ? &window->ltmmPlay() : nullptr;
    });
    mainWindow.show();
    const int result = QApplication::exec();
    state.PrinterChanger.reset();
    state.services = {};
    return result;
}
