#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMdiArea;
class QWidget;

namespace marlo::shell {

struct CaptureServices;

// How a message is shown.
enum class MessageStyle {
    Window,      // the program's own message window (title line, close mark)
    Information  // a system message box: an information icon and OK only
};

// One message for the message window.
struct Message {
    QString title;
    QString text;
    bool hasCheckBox = false;  // shows the don't-show-again box this time
    bool modal = true;         // modal over `owner`, or modeless
    QWidget* owner = nullptr;  // the calling window; none centres it on the screen
    MessageStyle style = MessageStyle::Window;
};

// Shows the message window, or for the few messages the program leaves to
// the system a system message box (MessageStyle). Showing never blocks the
// caller: `closed` runs once the user has closed the window, after
// ShowMessageAgain and MessageHasCheckBox have taken the user's answer. The
// real one is the message window; a test answers with its own.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void show(const Message& message, std::function<void()> closed = {}) = 0;
};

// One open or save dialog. `filter` is in the program's own form,
// "Description|*.a;*.b|Other|*.c"; `initialFolder` and the results are full
// paths.
struct FileDialogRequest {
    QString title;
    QString filter;
    bool filterColonSplits = false; // ":" separates the parts like "|"
    QString initialFolder;
    QString fileName;
    QString defaultSuffix;
    bool save = false;
    bool multiple = false;
    bool mustExist = false;
    bool confirmOverwrite = false;
    QWidget* owner = nullptr;
};

// Asks for file names: the chosen full paths, or none after Cancel.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QStringList choose(const FileDialogRequest& request) = 0;
    // The folder the user chose (for the folder picker); "" after Cancel.
    virtual QString chooseFolder(const QString& title, const QString& start, QWidget* owner) = 0;
    // The colour dialog, opened on `start`: the chosen colour, or none after
    // Cancel (the default answers Cancel).
    virtual std::optional<QColor> chooseColor(const QColor& start, QWidget* owner)
    {
        (void)start;
        (void)owner;
        return std::nullopt;
    }
};

// The main window's toolbar "Cancel" (downloading): usable while an address
// from the address dialog opens or plays.
inline constexpr int kCmdCancel = 5;

// The main window's hint (Label2) while a fresh capture window shows a still
// at the video's own size.
inline constexpr const char* kCaptureHint = "Capture is same size as video size. Use 'Resize' to adjust.";

// What the other windows call on the main window: its status line, its
// button arrays and its client area. The main window implements it; a test
// records.
class MainHost {
public:
    virtual ~MainHost() = default;
    // LblMsg1(index): 0 command results and messages, 1 position and duration.
    virtual void setStatus(int index, const QString& text) = 0;
    virtual QString status(int index) const = 0;
    // The toolbar Cmds, the transport Cmd2 and the seek/mark/loop/sound Cmd3.
    virtual void setCmdsEnabled(int index, bool enabled) = 0;
    virtual void setCmd2Enabled(int index, bool enabled) = 0;
    virtual void setCmd3Enabled(int index, bool enabled) = 0;
    virtual QWidget* window() = 0;
    virtual QMdiArea* mdiArea() = 0;

    // The transport bar and the status line as the video window drives them.
    // A main window without these controls ignores them.
    // LblMsg1(index) shown or hidden; Label2 (capture progress) shown or
    // hidden and its text; Label3 (play mode: "Auto", "Paused") text and visibility.
    virtual void setStatusVisible(int /*index*/, bool /*visible*/) {}
    virtual void setLabel2Visible(bool /*visible*/) {}
    virtual void setLabel2(const QString& /*text*/) {}
    virtual void setLabel3(const QString& /*text*/) {}
    virtual void setLabel3Visible(bool /*visible*/) {}
    // CmdList: previous and next video of the list.
    virtual void setCmdListEnabled(int /*index*/, bool /*enabled*/) {}
    // Toggle (shown pressed) of Cmd2 and Cmd3, and the tooltips the commands
    // change (Cmd3 marks, rewind, loop, sound; the rate buttons speedbtn).
    virtual bool cmd2Toggle(int /*index*/) const { return false; }
    virtual void setCmd2Toggle(int /*index*/, bool /*toggle*/) {}
    virtual bool cmd3Toggle(int /*index*/) const { return false; }
    virtual void setCmd3Toggle(int /*index*/, bool /*toggle*/) {}
    virtual void setCmd3ToolTip(int /*index*/, const QString& /*text*/) {}
    virtual void setSpeedToolTip(int /*index*/, const QString& /*text*/) {}
    // The position slider trkPosition: maximum, value, marked selection.
    virtual void setSliderMaximum(int /*maximum*/) {}
    virtual void setSliderValue(int /*value*/) {}
    virtual void setSliderSelection(int /*start*/, int /*length*/) {}
    // The transport bar BottomPane.
    virtual void setBottomPaneVisible(bool /*visible*/) {}
};

// The image editor's windows as the main window and the capture windows use
// them: the graphic tools window (`Tools`) and the visual editor (`Visual`).
class EditorWindows {
public:
    virtual ~EditorWindows() = default;
    // Shows the graphic tools for the capture window `frm`, owned by the main
    // window and kept on top; loads it first when it is not loaded.
    virtual void LTools(QWidget* frm) = 0;
    // Unloads the graphic tools window (ToolsOpen becomes False).
    virtual void UnloadLTools() = 0;
    // The graphic tools window while it is loaded, else none.
    virtual QWidget* Tools() = 0;
    // Loads the visual editor; its load sets VisualReady at its end when it
    // holds a picture. Loading it while loaded does nothing new.
    virtual void loadVisual() = 0;
    // Unloads the visual editor and releases it (nothing when not loaded).
    virtual void unloadVisual() = 0;
};

// The popup menu panel as the windows open it from their menu icons: `mode`
// is whose menu (MenuModes), `window` the window it serves (the video window
// or the capture window; none for the main window's), `icon` the icon pressed.
class PopupMenus {
public:
    virtual ~PopupMenus() = default;
    virtual void openMenu(int mode, QWidget* window, QWidget* icon) = 0;
    virtual void closeMenu() = 0;
};

// The services the application owns and hands to its windows with the state.
struct Services {
    Messages* messages = nullptr;
    FileDialogs* fileDialogs = nullptr;
    MainHost* main = nullptr;
    EditorWindows* editor = nullptr;
    // The capture windows and the gallery, set while the main window's capture
    // commands exist (the image editor hands its new pictures there).
    CaptureServices* captures = nullptr;
    PopupMenus* menus = nullptr;
};

} // namespace marlo::shell
