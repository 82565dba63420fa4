#pragma once

#include "shell/appstate.h"
#include "video/videowindowlogic.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QMdiSubWindow;

namespace marlo::controls {
class smallXPbuttons;
class WindowDragger;
}

namespace marlo::platform {
class VideoPlayer;
}

namespace marlo::video {

class PlayerCommands;

// The one video window: a caption-less child of the main window's client
// area with the player, a title strip (menu icon, the video's name, four
// title buttons) and a size grip. Its behaviour is VideoWindowLogic.
//
// The frame on screen for a capture comes from ltmmPlay() at the video's
// size, asked for without waiting (shell::askStill).
class VideoWindow : public QWidget, private VideoWindowView {
    Q_OBJECT
public:
    // Made inside `mdiArea` as a frameless child when there is one, else as a
    // top-level window.
    VideoWindow(shell::AppState& state, PlayerCommands& commands, QWidget* mdiArea = nullptr);
    ~VideoWindow() override;

    platform::VideoPlayer& ltmmPlay() { return *ltmmPlay_; }
    VideoWindowLogic& logic() { return logic_; }

    // The frame that moves and sizes: the child window in the client area,
    // or this window itself.
    QWidget* frame();

    // Shows the window (not modal) and brings it to the front.
    void showWindow();

    QLabel* titleLabel() const { return LblTitle_; }
    QLabel* grip() const { return Image2_; }
    controls::WindowDragger& dragger() const { return *dragger_; }
    controls::smallXPbuttons* titleButton(int index) const { return Cmds_.at(static_cast<std::size_t>(index)); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // VideoWindowView
    void setTitleLabel(const QString& text) override;
    void setWindowText(const QString& text) override;
    QSize sizeTwips() const override;
    void setSizeTwips(QSize size) override;
    bool isMinimized() const override;
    void layOut() override;
    int maximizeButtonValue() const override;
    void setMaximizeButtonValue(int value) override;
    void setMaximized(bool maximized) override;
    void minimize() override;
    void closeWindow() override;
    QWidget* widget() override { return this; }

    shell::AppState& state_;
    QPointer<QMdiSubWindow> sub_;
    platform::VideoPlayer* ltmmPlay_;
    QWidget* Picture1_;
    QLabel* LblTitle_;
    QLabel* Image1_;
    QLabel* Image2_;
    std::array<controls::smallXPbuttons*, 4> Cmds_{};
    VideoWindowLogic logic_;
    bool activated_ = false;
    bool closed_ = false;
    controls::WindowDragger* dragger_ = nullptr;
};

} // namespace marlo::video
