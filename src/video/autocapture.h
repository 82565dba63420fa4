#pragma once

#include "shell/appstate.h"
#include "shell/capture.h"
#include "shell/captureformats.h"
#include "video/capturefiles.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace marlo::platform {
class VideoPlayer;
}

namespace marlo::video {

// What an automatic run asks of the video window's player. Its frame on
// screen (stillAsPicture, stillPending) is asked for as a capture command asks.
class CapturePlayer : public shell::FrameSource {
public:
    virtual bool setSource(const QString& path) = 0;
    virtual void setAutoStart(bool on) = 0;
    virtual bool isRunning() const = 0;
    // -1 when the frames cannot be counted, or are still being counted.
    virtual qint64 frameCount() const = 0;
    // The source is still opening or its frames are still being counted.
    virtual bool countPending() const { return false; }
    virtual qint64 currentFrame() const = 0;
    virtual bool setCurrentFrame(qint64 frame) = 0;
    virtual bool setPosition(double seconds) = 0;
    virtual bool stop() = 0;
    virtual int trackingRange() const = 0;
};

// The video window's player as an automatic run uses it.
class VideoPlayerCapture : public CapturePlayer {
public:
    explicit VideoPlayerCapture(platform::VideoPlayer& player);
    bool setSource(const QString& path) override;
    void setAutoStart(bool on) override;
    bool isRunning() const override;
    qint64 frameCount() const override;
    bool countPending() const override;
    qint64 currentFrame() const override;
    bool setCurrentFrame(qint64 frame) override;
    bool setPosition(double seconds) override;
    bool stop() override;
    int trackingRange() const override;
    QImage stillAsPicture(int timeoutMs) override;
    bool stillPending() const override;

private:
    platform::VideoPlayer& player_;
    shell::PlayerFrameSource frames_;
};

// What a run shows in the windows: the main window's progress line (Label2),
// its "Auto"/"Paused" label (Label3) and status line, the video window's
// size, title and position slider, and modeless messages.
class CaptureView {
public:
    virtual ~CaptureView() = default;
    virtual void showProgress() = 0;                       // Label2 made visible
    virtual void setProgress(const QString& text) = 0;     // Label2 text
    virtual void setModeLabel(const QString& text) = 0;    // Label3 text
    virtual void hideModeLabel() = 0;                      // Label3 hidden, its blink stopped
    virtual void flashModeLabel() = 0;                     // Label3 shown, its 1000 ms hide started
    virtual void setStatus(const QString& text) = 0;       // LblMsg1(0), made visible
    virtual void showStatusLines() {}                      // LblMsg1(0) and (1) made visible
    virtual void enablePause() = 0;                        // Cmd2(1)
    virtual void enableSound() = 0;                        // Cmd3(6)
    virtual void sizeToVideo() = 0;                        // video size + 150 x 500 twips
    virtual void resetSlider(int maximum) = 0;             // trkPosition maximum, value 0
    virtual void updateTitle() = 0;
    // Modeless and without owner: the run goes on behind it, and several
    // may be open at once.
    virtual void showMessage(const QString& title, const QString& text) = 0;
};

// Writes an automatic capture, in the format its extension names, as
// "auto" & n & ext in the folder: n is the first number after `lastNumber`
// whose file is absent or empty and that no other program claims first.
// `lastNumber` takes the number written.
shell::AutoSaved writeAutoCapture(const QImage& still, const QString& folder, const QString& ext,
                                  std::int64_t& lastNumber);

// The progress line after a capture.
QString timedProgressText(std::int64_t videoCaptureCount, std::int64_t captureCount, int intervalSeconds);
QString frameProgressText(std::int64_t videoCaptureCount, std::int64_t captureCount, std::int64_t frame);

// Capture by time and capture by frames, video after video, as an event-driven
// run on the user-interface thread: the window stays responsive, nothing
// waits in a nested event loop.
//
// Timed: each video plays by itself; ticks come at nominal times (the first
// UsersCaptureTime milliseconds after the start, then one interval after the
// previous tick was due). The next video starts when the playing one reaches
// the end of its tracking range (the window reports it through
// onTrackingPosition).
//
// Frames: each video is walked by frame number, every AutoNumber-th frame from
// frame 0 written to a file, one capture per turn of the event loop.
class AutoCapture : public QObject {
    Q_OBJECT
public:
    enum class Mode { None, Timed, Frames };

    AutoCapture(shell::AppState& state, CapturePlayer& player, CaptureView& view, QObject* parent = nullptr);
    ~AutoCapture() override;

    // Starts a run over SelectedFiles (a running one ends first).
    void startTimed();
    void startFrames();

    // The window's close: the run stops after the capture in progress.
    void requestStop();
    // The window's open-again button and close button.
    void clearStop() { StopRequested = false; }
    void resetFileNumber() { AutoFileNumber = 0; }
    // Another opening takes the player: a running run ends, its timers stop.
    void cancel();

    // The video window's tracking-position events while CaptureTime is on,
    // with the position as a rounded percent of the tracking range: a timed
    // video ends at 100.
    void onTrackingPosition(long percent);

    bool running() const { return mode_ != Mode::None; }
    Mode mode() const { return mode_; }

    // One turn of the work, as the timers call them; tests call them directly.
    void captureTick();   // CapTimer
    void flashTick();     // FlashTimer
    // One step of the frame walk; false when the run is over. A capture's
    // frame is asked for without waiting: a step whose frame has not come
    // yet returns at once, and the walk goes on by itself once it came
    // (a step asked for meanwhile does nothing).
    bool frameStep();

    // The delay of the next capture tick in milliseconds, -1 when none is due.
    qint64 nextTickDelayMs() const;
    bool flashing() const { return flashTimer_.isActive(); }

    // The time source of the timed mode, in milliseconds (steady); tests set it.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

    // The window's own fields of an automatic run.
    bool EndReached = false;
    bool StopRequested = false;
    std::int64_t AutoFileNumber = 0;
    // Captures of the run and of the current video whose files are on disk.
    std::int64_t CaptureCount = 0;
    std::int64_t VideoCaptureCount = 0;

signals:
    void finished();

private:
    QString folder() const;
    QString readExt() const;
    // Ends the run once its files are written; a capture that could not be
    // written (`failure`, or one the writer reports now) is told.
    void endRun(QString failure = {});
    // Counts the frame walk's captures whose files have landed and shows
    // them in the progress line.
    void countLanded();
    // Waits for the frame walk's files and takes their last number; returns
    // which file failed and why ("" when none).
    QString collectFiles();
    // The rebuilt list of a run's step 2, kept in the shared video list.
    void takeVideoList();
    // A capture file could not be written: the message, and the run ends.
    void writeFailed(const QString& reason);
    // Timed mode.
    void startTimedVideo();
    void armTick(qint64 dueMs);
    // Asks for the frame on screen without waiting; `took` gets it (or a
    // null picture when none came) unless the run ended or asked again.
    void askFrame(std::function<void(const QImage&)> took);
    // The tick's frame, once the player has given it.
    void tookStill(const QImage& still, qint64 interval);
    void tickFailed();
    // A frame asked for and not yet given is no longer wanted.
    void dropStill();
    // Frame mode.
    void loadFrameVideo();
    void beginFrameWalk();
    void finishFrameVideo();
    void scheduleStep(int delayMs = 0);
    // The step's frame, once the player has given it; false when the run is over.
    bool tookFrame(const QImage& still);

    shell::AppState& state_;
    CapturePlayer& player_;
    CaptureView& view_;
    Mode mode_ = Mode::None;
    QStringList videos_;
    int videoIndex_ = 0; // 0-based index of the video in work
    QString ext_;
    // Timed mode.
    qint64 intervalMs_ = 0;
    qint64 dueMs_ = -1;
    bool waitingForEnd_ = false;
    int stillAsk_ = 0;      // the tick's or the step's ask for a frame; a later one drops it
    bool asking_ = false;   // a tick or a step waits for its frame
    QTimer capTimer_;
    QTimer flashTimer_;
    // Frame mode.
    enum class Walk { Load, Count, Step };
    Walk walk_ = Walk::Load;
    std::int64_t cursor_ = 0;
    std::int64_t lastFrame_ = 0;
    std::int64_t steps_ = 0;
    std::int64_t frameCount_ = 0;
    int autoNumber_ = 1;
    qint64 countWaitStartMs_ = 0;
    bool stepping_ = false;   // frameStep is under way: it goes on itself
    bool stepGoesOn_ = true;  // what the step's frame left of the run
    QTimer stepTimer_;
    CaptureFiles files_;
    std::function<qint64()> clock_;
    QElapsedTimer elapsed_;
};

} // namespace marlo::video
