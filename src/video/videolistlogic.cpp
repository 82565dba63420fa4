/*
 * Tracks the horizontal scroll width of the video list and runs the list's behaviour. Its lines
 * are the accepted videos in the program state. A click makes the selected line the current video
 * and opens it in the video window, marked as coming from the list.
 */
#include "video/videolistlogic.h"

#include "platform/cursors.h"
#include "video/playercommands.h"
#include "video/videowindowlogic.h"

namespace marlo::video {

bool CLBHScroll::AddItem(int textWidth, int scrollBarWidth)
{
    if (textWidth <= widest_)
        return false;
    widest_ = textWidth;
    // Example: a 150-pixel line with a 17-pixel scroll bar gives an extent of 169.
    extent_ = textWidth + scrollBarWidth + 2;
    return true;
}

VideoListLogic::VideoListLogic(shell::AppState& state, VideoWindows& windows)
    : state_(state)
    , windows_(windows)
{
}

QStringList VideoListLogic::lines() const
{
    // A negative count gives no lines; a count above the list's size gives the whole list.
    return state_.AcceptedVideos.mid(0, std::max(0, state_.AcceptedVideoCount));
}

QPoint VideoListLogic::placeTwips(QRect activeChild, int ownWidth)
{
    // Example: a child at left 1000 and width 4000 with a 2000-wide list gives x = 1000 + 2000 −
    // 1000 + 20 = 2020.
    return {activeChild.left() + activeChild.width() / 2 - ownWidth / 2 + 20,
            activeChild.top() + activeChild.height() + 10};
}

void VideoListLogic::click(const QString& selectedLine)
{
    if (selectedLine.isEmpty())
        return;
    state_.CurrentVideo = selectedLine;
    state_.CurrentFileName = state_.CurrentVideo;
    // OpenVideo keeps the accepted list and this current video instead of rebuilding them, then
    // clears the flag.
    state_.OpenFromList = true;
    windows_.loadVideoWindow().OpenVideo();
    platform::DefaultCursor();
}

QString VideoListLogic::caption()
{
    return QStringLiteral("Video List           Click on name to load video");
}

} // namespace marlo::video
