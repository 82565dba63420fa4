#pragma once

#include "shell/appstate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>

namespace marlo::platform {
class VideoPlayer;
}

namespace marlo::shell {
class MainHost;
}

namespace marlo::video {

class VideoWindowLogic;

// The windows of video playback as the commands reach them. The real one
// makes the video window on first use inside the main window; a test makes
// its own.
class VideoWindows {
public:
    virtual ~VideoWindows() = default;
    // The video window, made (not shown) when it is not loaded.
    virtual VideoWindowLogic& loadVideoWindow() = 0;
    // The video window when it is loaded, else null.
    virtual VideoWindowLogic* videoWindow() = 0;
    // Shows the video window (not modal), making it when needed.
    virtual void showVideoWindow() = 0;
    // The video list: shown modeless (filled when it loads), or unloaded.
    virtual void showVideoList() = 0;
    virtual void closeVideoList() = 0;
    // The address dialog, modal over the main window.
    virtual void showUrlDialog() = 0;
};

// " 2", " .9", "-.5": a number as the status texts and tooltips write it, a
// blank before numbers not below zero, no zero before the decimal point.
QString Str(double value);

// The main window's Cmd3 buttons for a video: rewind and loop follow
// `enabled` unless pressed, sound only while on; seek start, seek end and the
// marks by the player's seeking capabilities.
void enableEditButtons(shell::MainHost& host, bool enabled, int capabilities);

// Gives the player a video the user named (a path, an address or a
// playlist). A local video is read only when it is a regular file: a FIFO, a
// device or a folder is refused at once, with its reason in `refusal`, and
// the player keeps nothing open. Otherwise as the player's setSource (false
// with its lastErrorDetail).
bool setVideoSource(platform::VideoPlayer& player, const QString& source, QString* refusal = nullptr);

// "hh:mm:ss  -  hh:mm:ss": the player's position and duration.
QString positionAndDuration(const platform::VideoPlayer& player);

// The files named on the program's command line, as a drop would hand them
// over: paths (relative ones from `workingFolder`) and file:// URLs of files
// that exist, and of anything else that exists under a video's name (a FIFO,
// a device, a folder), which the opening then refuses with its reason;
// everything else is left out.
QList<QUrl> commandLineFiles(const QStringList& arguments, const QString& workingFolder);

// The main window's commands for videos: the open command and the drop, the
// toolbar's size and address buttons, the transport bar, the rate buttons,
// the position slider and full screen. The main window's handlers call these;
// every player command goes through the video window.
class PlayerCommands {
public:
    PlayerCommands(shell::AppState& state, VideoWindows& windows);

    VideoWindows& windows() { return windows_; }

    // Shows the open-videos dialog: fills SelectedFiles, SelectedFileCount
    // and the current folder, or sets OpenCancelled.
    std::function<void(shell::AppState&)> openVideosDialog;

    // Toolbar button pressed (Cmds mouse-down): true when the index is one of
    // the video commands here (0 open, 1-3 size modes, 4 address, 5 cancel).
    bool toolbarDown(int index);

    // Ctrl+O: the open command without the VidWinOnly test.
    void OpenVideoNow_Click();
    void openCommand(bool vidWinOnlyTest);
    void SelectVideos();
    // Clears the chosen files, as the open dialog does before it shows.
    void clearSelection();
    // Opens the chosen files in the video window (after the open dialog).
    void openSelected();

    // Files dropped on the main window; only a local file is played.
    void dropped(const QList<QUrl>& urls);
    // Files named on the command line open as if chosen in the open dialog;
    // with none that exists nothing happens.
    void openCommandLine(const QStringList& arguments, const QString& workingFolder);

    // Transport bar.
    void cmd2Click(int index);
    void cmd3Click(int index);
    void cmdListMouseDown(int index);
    void speedbtnClick(int index);
    void trkPosition_Scroll(int value);

    void SetEnabled(bool enabled);
    void mnuFullScreen_Click();

    std::int16_t increaseCount() const { return increaseCount_; }
    std::int16_t decreaseCount() const { return decreaseCount_; }

    // The main window, or a stand-in that ignores everything.
    shell::MainHost& host();

private:
    platform::VideoPlayer& player();
    void markClick(int index);
    void frameStep(int index);
    void showFrameStepError();

    shell::AppState& state_;
    VideoWindows& windows_;
    std::int16_t increaseCount_ = 0;
    std::int16_t decreaseCount_ = 0;
};

// The main window as seen by the video window when there is none.
shell::MainHost& mainHost(shell::AppState& state);

} // namespace marlo::video
