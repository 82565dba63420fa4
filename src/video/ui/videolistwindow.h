#pragma once

#include "video/videolistlogic.h"

#include <QPoint>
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
class VideoList : public QWidget {
    Q_OBJECT
public:
    VideoList(shell::AppState& state, VideoWindows& windows, QWidget* parent = nullptr);

    QListWidget* VidList() const { return VidList_; }
    QLabel* titleLabel() const { return LblTitle_; }
    int horizontalExtent() const { return scroll_.horizontalExtent(); }

    // Places the list under the active child window of `mdiArea`.
    void place(QWidget* mainWindow, QWidget* activeChild);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FillVideoList();
    void AddItem(const QString& text);
    void clickSelected();

    shell::AppState& state_;
    VideoListLogic logic_;
    CLBHScroll scroll_;
    QLabel* LblTitle_;
    QListWidget* VidList_;
    std::array<controls::smallXPbuttons*, 4> Cmds_{};
};

} // namespace marlo::video
