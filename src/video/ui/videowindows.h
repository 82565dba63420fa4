#pragma once

#include "shell/appstate.h"
#include "video/playercommands.h"

#include <QObject>
#include <QPointer>

namespace marlo::video {

class VideoList;
class VideoWindow;

// The windows of video playback inside the main window: the one video window
// (made on first use, gone when closed), the video list and the address
// dialog, and the commands the main window's handlers call.
class VideoUi : public QObject, public VideoWindows {
    Q_OBJECT
public:
    explicit VideoUi(shell::AppState& state, QObject* parent = nullptr);
    ~VideoUi() override;

    PlayerCommands& commands() { return commands_; }

    // The video window while it is loaded, else null. The frame on screen for
    // a capture comes from videoWindowWidget()->ltmmPlay(), asked for
    // without waiting (shell::askStill).
    VideoWindow* videoWindowWidget() const;
    VideoList* videoList() const;

    // The position slider is dragged: only the newest position is sought once
    // the event loop is free again, older ones are dropped.
    void sliderMoved(int value);

    // VideoWindows
    VideoWindowLogic& loadVideoWindow() override;
    VideoWindowLogic* videoWindow() override;
    void showVideoWindow() override;
    void showVideoList() override;
    void closeVideoList() override;
    void showUrlDialog() override;

private:
    void applySlider();
    void placeVideoList();

    shell::AppState& state_;
    PlayerCommands commands_;
    QPointer<VideoWindow> window_;
    QPointer<VideoList> list_;
    int pendingSlider_ = -1;
};

} // namespace marlo::video
