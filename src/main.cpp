#include "captures/defaultprinter.h"
#include "captures/ui/capturecommands.h"
#include "captures/ui/optionswindow.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "platform/cursors.h"
#include "platform/programfolder.h"
#include "shell/appstate.h"
#include "editor/ui/visualwindow.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagewindow.h"
#include "shell/ui/popuppanels.h"
#include "menuactions.h"
#include "shell/ui/qtfiledialogs.h"
#include "video/ui/mainwiring.h"
#include "video/ui/videowindow.h"
#include "video/ui/videowindows.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>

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
    marlo::editor::VisualEditorWindows editor(state, &mainWindow);
    state.services.editor = &editor;
    // A default printer that an earlier run changed and could not give back;
    // the print system is asked off this thread, so the start never waits.
    if (state.Settings)
        marlo::captures::finishPendingPrinterRestore(*state.Settings, &mainWindow);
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
    // Toolbar "Options": the options dialog, modal to the main window; the
    // main window's tooltips follow the setting once it closes.
    QObject::connect(mainWindow.Cmds[7], &marlo::controls::SkinnedControl::MouseDown, &mainWindow,
                     [&state, &mainWindow](int, int, int, int) {
                         marlo::platform::HourglassCursor();
                         auto* dialog = new marlo::captures::Options(state, &mainWindow);
                         QObject::connect(dialog, &marlo::captures::Options::closed, &mainWindow, [&state, &mainWindow] {
                             marlo::platform::DefaultCursor();
                             mainWindow.applyToolTips(state.ToolTip);
                         });
                         dialog->show();
                     });
    // The popup menu panel of the three windows and the quick-toggle panel.
    marlo::AppMenuActions menuActions(state, mainWindow, video, captures);
    marlo::shell::PopupPanels panels(state, mainWindow, menuActions);
    menuActions.setPanels(&panels);
    state.services.menus = &panels;
    mainWindow.show();
    // Videos named on the command line ("Open with") play once the main
    // window is up, as if chosen in the open dialog.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString workingFolder = QDir::currentPath();
    QTimer::singleShot(0, &mainWindow, [&video, arguments, workingFolder] {
        video.commands().openCommandLine(arguments, workingFolder);
    });
    const int result = QApplication::exec();
    // Gives the default printer back, waiting a bounded time for the print system.
    state.PrinterChanger.reset();
    state.services = {};
    return result;
}
