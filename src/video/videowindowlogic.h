#pragma once

#include "shell/appstate.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace marlo::platform {
class VideoPlayer;
}

namespace marlo::video {

class AutoCapture;
class CapturePlayer;
class CaptureView;
class PlayerCommands;

// What the video window's logic needs of the window itself. The real one is
// the VideoWindow widget; a test records.
class VideoWindowView {
public:
    virtual ~VideoWindowView() = default;
    // LblTitle: the video's name or path.
    virtual void setTitleLabel(const QString& text) = 0;
    // The window text the taskbar shows.
    virtual void setWindowText(const QString& text) = 0;
    // The window's outer size, in twips.
    virtual QSize sizeTwips() const = 0;
    virtual void setSizeTwips(QSize size) = 0;
    virtual bool isMinimized() const = 0;
    // Places the player area, the grip and the title buttons for the size.
    virtual void layOut() = 0;
    // The title buttons: maximise or restore (by the Maximize button's
    // picture kind), minimise, and the window's unloading (its closing runs).
    virtual int maximizeButtonValue() const = 0;
    virtual void setMaximizeButtonValue(int value) = 0;
    virtual void setMaximized(bool maximized) = 0;
    virtual void minimize() = 0;
    virtual void closeWindow() = 0;
    // The owner of its messages.
    virtual QWidget* widget() = 0;
};

// The one video window's behaviour: its own fields, the opening of videos,
// the player's events turned into the main window's status line and slider,
// the timers and the title buttons. The window hands every event here.
class VideoWindowLogic : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinimumTwips = 800;
    static constexpr int kFrameWidthTwips = 150;
    static constexpr int kFrameHeightTwips = 500;

    VideoWindowLogic(shell::AppState& state, platform::VideoPlayer& ltmmPlay, VideoWindowView& view,
                     PlayerCommands& commands, QObject* parent = nullptr);
    ~VideoWindowLogic() override;

    platform::VideoPlayer& player() { return ltmmPlay_; }

    // Creation, load and activation.
    void initialize();
    void SetupForm();
    void activate();

    // Every resize of the window.
    void resized();

    // Timers: Timer1 restores the minimum size after the last resize, Timer3
    // hides the main window's play-mode label. The timers of automatic
    // capture belong to its run.
    QTimer& Timer1() { return timer1_; }
    QTimer& Timer3() { return timer3_; }
    void timer1Tick();
    void timer3Tick();

    // Player events.
    void playerKeyDown(int keyCode);
    void playerStateChanged();
    void trackingPositionChanged(int position);
    void selectionChanged(double start, double end);
    void errorAbort(int errorCode);
    // A source that opened on the worker is open (0) or failed; the frames
    // of a local file are counted (-1: they cannot be).
    void openFinished(int errorCode);
    void framesCounted(qint64 count);
    // The next open on the worker reports to `handler` in place of the
    // window's own error message (the address dialog waits for it).
    void whenOpened(std::function<void(int errorCode)> handler);

    // Loads the chosen video (see the main window's open command, the
    // previous/next buttons and the video list).
    void OpenVideo();
    void UpdateTitle();
    // LblTitle shows this text.
    void showTitle(const QString& text);
    // The window takes the video's size plus its frame.
    void sizeToVideo();
    void EnableVideoButtons(bool en);

    // Automatic capture runs; they take over the opening when switched on
    // and go on by themselves on the event loop.
    void CaptureTimeYes();
    void CaptureFrame();
    // The window's automatic capture: its run and its fields (EndReached,
    // StopRequested, AutoFileNumber, CaptureCount, VideoCaptureCount).
    AutoCapture& capture() { return *capture_; }
    // Whatever gives the player another source (an opening, a dropped file,
    // an address, Cancel, the video list, previous/next) or closes it ends a
    // running automatic capture first, so no capture of the run is taken
    // from the new source.
    void endCaptureRun();

    // Mouse-down on a title button: 0 close, 1 maximise/restore, 2 minimise,
    // 3 open again.
    void titleButtonDown(int index);

    // The window's closing (it never refuses).
    void closing();

    // Fields of the window.
    QString TitleText;

private:
    void openFailed(const QString& description);
    void reloadCaptureSettings();
    class CaptureViewImpl;

    shell::AppState& state_;
    platform::VideoPlayer& ltmmPlay_;
    VideoWindowView& view_;
    PlayerCommands& commands_;
    QTimer timer1_;
    QTimer timer3_;
    std::unique_ptr<CapturePlayer> capturePlayer_;
    std::unique_ptr<CaptureView> captureView_;
    std::unique_ptr<AutoCapture> capture_;
    // The main window's video buttons are on (EnableVideoButtons).
    bool videoButtons_ = false;
    std::function<void(int)> openHandler_;
    // The window is closing: the player's last events no longer reach the
    // main window.
    bool closed_ = false;
    // A failed open was reported; the error abort that follows it is not.
    bool openFailureReported_ = false;
    // An error message is up (shared with its close continuation).
    std::shared_ptr<bool> errorShowing_ = std::make_shared<bool>(false);
};

} // namespace marlo::video
