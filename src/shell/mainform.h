#pragma once

// The main window's logic: start-up and shut-down, the layout on resize, the
// caption buttons, the help button, the timers and the background picture.
// The window calls it from one-line handlers; tests drive it through a
// recording view.

#include "shell/appstate.h"
#include "shell/services.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

namespace marlo::shell {

enum class FrameState { Normal, Minimized, Maximized };

// Kinds of the caption buttons ToolBarPic(0..2).
namespace TopButtonKind {
enum Kind { Close = 0, Maximize = 1, Minimize = 2, Restore = 3 };
}

// The status prompt while no video is open.
inline constexpr const char* kOpenVideoPrompt = " Open video to begin capture";

// What the logic needs of the main window besides the MainHost calls.
class MainView : public MainHost {
public:
    virtual void setWindowText(const QString& text) = 0;
    virtual FrameState frameState() const = 0;
    virtual void setFrameState(FrameState state) = 0;
    virtual void setGripVisible(bool visible) = 0;
    // Places the title line, the caption buttons and the grip for the
    // window's present size.
    virtual void layoutFrame() = 0;
    virtual int captionButtonValue(int index) const = 0;
    virtual void setCaptionButtonValue(int index, int value) = 0;
    // The client area's size in pixels and its background picture.
    virtual QSize clientAreaPixels() const = 0;
    virtual void setClientBackground(const QImage& background) = 0;
    // A system message box that does not wait.
    virtual void showSystemMessage(const QString& text) = 0;
    // Opens a document with the desktop's program for it and returns at
    // once; `done` learns later whether the program opened it.
    virtual void openDocument(const QString& path, std::function<void(bool opened)> done) = 0;
    // Every other loaded window of the program (capture windows, the video
    // window, the gallery, dialogs), asked afresh on each call.
    virtual std::vector<QPointer<QWidget>> otherWindows() = 0;
    // The tooltip pass over the window's controls.
    virtual void applyToolTips(bool on) = 0;
};

class MainForm : public QObject {
    Q_OBJECT
public:
    MainForm(AppState& state, MainView& view);

    // Start-up, in the order the window system raises it (the window makes
    // itself caption-less and 8000 twips high when it is created).
    void Form_Load();
    void Form_Resize();
    void Form_Activate();

    // Shut-down: the image editor, every other window twice over; the window
    // itself closes after this returns.
    void Form_Unload();

    // Caption buttons ToolBarPic(index).
    void ToolBarPic_Click(int index);
    // The help button.
    void xphelp1_Click();
    // The bring-to-front button and the popup-menu button: their windows come
    // later; until then these call the hooks when set.
    void front1_Click();
    void Image3_Click();
    std::function<void()> bringVideoToFront;
    std::function<void()> openPopupMenu;

    // Loads the image editor and unloads it again when it did not get ready.
    void OpenVisual();

    // Opens a document with the desktop's program and returns at once;
    // `done` gets the result when the program has answered: above 32 is
    // success, as the shell reports it.
    void StartDoc(const QString& docName, std::function<void(int result)> done);

    // The timers' ticks, run directly by tests.
    void Timer1_Timer();
    void Timer3_Timer();
    QTimer Timer1;
    QTimer Timer3;

    // The background picture, painted at every resize.
    void ShowBackgroundPicture();

    QString TitleText;

private:
    EditorWindows* editor() const { return state_.services.editor; }
    void UnloadFormsExcept();

    AppState& state_;
    MainView& view_;
    // The last picture read, kept so that a resize does not read the file again.
    QString loadedPath_;
    QDateTime loadedStamp_;
    qint64 loadedSize_ = -1;
    QImage loaded_;
    // Files whose "Wallpaper Error" has been shown in this run.
    QSet<QString> reportedFiles_;
    // The graphic tools went down with the minimised main window.
    bool toolsDown_ = false;
};

} // namespace marlo::shell
