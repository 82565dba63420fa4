#pragma once

#include "video/videolistlogic.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QListWidget;

namespace marlo::controls {
class smallXPbuttons;
}

namespace marlo::video {

// The video list: a small modeless window with the accepted videos, one line
// each; a click plays that video in the video window.
//
// A top-level window of its own, with its own taskbar entry, so that it can
// be minimised alone: a window manager minimises a window that belongs to
// another (a tool window) together with it. It keeps to the main window as
// one that belonged to it would: it comes up above it whenever the main
// window is activated, and goes down and comes back with it.
class VideoList : public QWidget {
    Q_OBJECT
public:
    VideoList(shell::AppState& state, VideoWindows& windows, QWidget* mainWindow = nullptr);

    QListWidget* VidList() const { return VidList_; }
    QLabel* titleLabel() const { return LblTitle_; }
    int horizontalExtent() const { return scroll_.horizontalExtent(); }
    // Elements 0 (close), 2 (minimise) and 3 (open); null for element 1.
    controls::smallXPbuttons* Cmds(std::size_t index) const { return Cmds_.at(index); }

    // Places the list under the active child window of `mdiArea`.
    void place(QWidget* mainWindow, QWidget* activeChild);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FillVideoList();
    void AddItem(const QString& text);
    void clickSelected();

    // The main window goes down or comes back: the list goes with it.
    void followMainWindowState();

    shell::AppState& state_;
    QPointer<QWidget> mainWindow_;
    bool minimisedWithMain_ = false;
    VideoListLogic logic_;
    CLBHScroll scroll_;
    QLabel* LblTitle_;
    QListWidget* VidList_;
    std::array<controls::smallXPbuttons*, 4> Cmds_{};
};

} // namespace marlo::video
