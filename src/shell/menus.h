#pragma once

// The popup menu panel's logic: one small panel with five rows that serves as
// the menu of the main window, the video window and the capture windows. The
// caller sets MenuMode, fills and places the panel with InitTheForm and shows
// it; a press on a row runs that row's command and closes the panel.

#include "shell/appstate.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>


namespace marlo::shell {

class CaptureWindows;

// Whose menu the panel is (AppState::MenuMode).
namespace MenuModes {
enum Mode : std::int16_t { Main = 0, Video = 1, Capture = 2 };
}

inline constexpr int kMenuRows = 5;

// What a row does.
enum class MenuCommand {
    Nothing,
    VideoList,
    FullScreen,
    CloseAllWindows,
    ControlPanel,
    About,
    SizeNormal,
    SizeThreeQuarter,
    SizeHalf,
    SizeDouble,
    ClosedCaptions,
    Save,
    EditTools,
    Help,
    ExitViewer,
};

// The command of a row of a menu; Nothing outside the table.
MenuCommand menuCommand(int mode, int row);

// The row captions each caller passes, two leading blanks included.
std::array<QString, kMenuRows> menuCaptions(int mode);

// Where each caller puts the panel, in twips from the screen's origin: the
// main window's place, and (video and capture menus) the child window's
// place in the main window's client area.
QPoint menuPlaceTwips(int mode, QPoint mainTwips, QPoint childTwips = {});

// The panel's size in twips and pixels.
inline constexpr QSize kMenusSizeTwips{1785, 1935};

// A panel or window of `size` at `wanted` (pixels), moved the least so that
// it lies within `screen` (the available area); a panel larger than the
// screen keeps its left and top edges on it.
QPoint keepOnScreen(QPoint wanted, QSize size, const QRect& screen);

// The about text of the About row.
QString aboutText();

// The row commands, as the application carries them out. `target` is the
// window the capture menu was opened for (never null when called).
class MenuActions {
public:
    virtual ~MenuActions() = default;
    virtual void showVideoList() = 0;
    virtual void viewFullScreen() = 0;
    virtual void closeAllWindows() = 0;
    virtual void openControlPanel() = 0;
    // Player size modes 2..5 and the closed captions of the video window.
    virtual void setPlayerSizeMode(int mode) = 0;
    virtual void toggleClosedCaptions() = 0;
    virtual bool closedCaptionsOn() = 0;
    // The player's size mode now (the video menu marks its row).
    virtual int playerSizeMode() = 0;
    virtual void saveCapture(QWidget* target) = 0;
    virtual void editTools(QWidget* target) = 0;
    // The help file, or the help button's missing-help message.
    virtual void help() = 0;
    virtual void exitViewer(QWidget* target) = 0;
};

// What the logic needs of the panel's window.
class MenusView {
public:
    virtual ~MenusView() = default;
    virtual void moveToTwips(QPoint twips) = 0;
    virtual void setRowCaption(int row, const QString& text) = 0;
    virtual void setCheckVisible(int row, bool visible) = 0;
    virtual bool checkVisible(int row) const = 0;
    virtual void setRowHighlighted(int row, bool highlighted) = 0;
    virtual void hidePanel() = 0;
    // Closes and releases the panel (a fresh one serves the next use).
    virtual void unload() = 0;
    // The owner of the About message.
    virtual QWidget* widget() = 0;
};

class MenusLogic {
public:
    MenusLogic(AppState& state, MenuActions& actions, MenusView& view);

    // Places the panel at (Lefts, Tops) twips, sets the five captions, hides
    // the marks and, for the video menu, marks row 4 when the closed
    // captions are on. Returns 0.
    std::int16_t InitTheForm(float Lefts, float Tops, const QString& Msg1, const QString& Msg2,
                             const QString& Msg3, const QString& Msg4, const QString& Msg5);

    // The window the capture menu acts on; kept as a guarded pointer, so a
    // window closed meanwhile is never reached.
    void setTarget(QWidget* target) { target_ = target; }
    QWidget* target() const { return target_.data(); }

    // The pointer over a row (-1: over the background picture).
    void hover(int row);
    int highlighted() const { return highlighted_; }
    QString caption(int row) const;

    // A press on a row (any button): its command, then the panel closes (the
    // About row once its message has closed).
    void press(int row);

private:
    AppState& state_;
    MenuActions& actions_;
    MenusView& view_;
    QPointer<QWidget> target_;
    std::array<QString, kMenuRows> captions_;
    int highlighted_ = -1;
    bool pressed_ = false;
};

// "Close All Windows": closes every capture window registered when it
// starts, by identity and once each; the video window and the gallery stay.
// Windows that fade out all fade at the same time. Then "Print Frame" is
// disabled, the graphic tools close and the main window's hint hides.
void CloseAllWindows(AppState& state, CaptureWindows* windows, const std::function<void()>& galleryToBack);

} // namespace marlo::shell
