#pragma once

#include "shell/appstate.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace marlo::video {

class VideoWindows;

// Keeps a list box's horizontal scroll range as wide as its widest line.
class CLBHScroll {
public:
    // Starts over with an empty list.
    void Init() { widest_ = 0; extent_ = 0; }
    // A line of this width (pixels) was added; the scroll range grows to the
    // widest line plus a vertical scroll bar and 2 pixels, and never shrinks.
    // True when the range changed.
    bool AddItem(int textWidth, int scrollBarWidth);
    int horizontalExtent() const { return extent_; }

private:
    int widest_ = 0;
    int extent_ = 0;
};

// The video list: the accepted videos, one line each, and a click that plays
// the chosen one in the video window.
class VideoListLogic {
public:
    VideoListLogic(shell::AppState& state, VideoWindows& windows);

    // The lines, in list order.
    QStringList lines() const;

    // Where the list goes (twips): 10 under the active child window, centred
    // on it and 20 to the right.
    static QPoint placeTwips(QRect activeChild, int ownWidth);

    // A click on a line (or the open button) with this line selected; no
    // selected line does nothing.
    void click(const QString& selectedLine);

    static QString caption();
    static QString titleText() { return QStringLiteral("Video List"); }

private:
    shell::AppState& state_;
    VideoWindows& windows_;
};

} // namespace marlo::video
