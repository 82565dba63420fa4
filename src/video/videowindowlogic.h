#pragma once

#include "shell/appstate.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <memory>

class QWidget;

namespace marlo::platform {
class VideoPlayer;
}

namespace marlo::video {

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

    platform::VideoPlayer& player() { return ltmmPlay_; }

    // Creation, load and activation.
    void initialize();
    void SetupForm();
    void activate();

    // Every resize of the window.
    void resized();

    // Timers: Timer1 restores the minimum size after the last resize, Timer3
    // hides the main window's play-mode label. FlashTimer and CapTimer belong
    // to the timed capture.
    QTimer& Timer1() { return timer1_; }
    QTimer& Timer3() { return timer3_; }
    QTimer& FlashTimer() { return flashTimer_; }
    QTimer& CapTimer() { return capTimer_; }
    void timer1Tick();
    void timer3Tick();

    // Player events.
    void playerKeyDown(int keyCode);
    void playerStateChanged();
    void trackingPositionChanged(int position);
    void selectionChanged(double start, double end);
    void errorAbort(int errorCode);

    // Loads the chosen video (see the main window's open command, the
    // previous/next buttons and the video list).
    void OpenVideo();
    void UpdateTitle();
    // LblTitle shows this text.
    void showTitle(const QString& text);
    // The window takes the video's size plus its frame.
    void sizeToVideo();
    void EnableVideoButtons(bool en);

    // Automatic capture runs; they take over the opening when switched on.
    virtual void CaptureTimeYes() {}
    virtual void CaptureFrame() {}

    // Mouse-down on a title button: 0 close, 1 maximise/restore, 2 minimise,
    // 3 open again.
    void titleButtonDown(int index);

    // The window's closing (it never refuses).
    void closing();

    // Fields of the window.
    QString TitleText;
    bool EndReached = false;
    bool StopRequested = false;
    int AutoFileNumber = 0;
    int CaptureCount = 0;
    int VideoCaptureCount = 0;

private:
    void openFailed(const QString& description);
    void reloadCaptureSettings();

    shell::AppState& state_;
    platform::VideoPlayer& ltmmPlay_;
    VideoWindowView& view_;
    PlayerCommands& commands_;
    QTimer timer1_;
    QTimer timer3_;
    QTimer flashTimer_;
    QTimer capTimer_;
    // An error message is up (shared with its close continuation).
    std::shared_ptr<bool> errorShowing_ = std::make_shared<bool>(false);
};

} // namespace marlo::video
