#pragma once

#include "platform/player/playbackclock.h"
#include "platform/player/playbackrules.h"
#include "platform/player/sourceaddress.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace marlo::platform {

class AudioOutput;
class PlayerWorker;
class FullScreenSurface;
struct OpenFacts;

// Where a picture of `video` size goes in an area for a size mode:
// 0 fit (keeps the shape), 1 stretch, 2 normal, 3 three-quarter, 4 half,
// 5 double; centred.
QRect videoRectForSizeMode(int mode, QSize video, QSize area);

// Tracking units (0 .. range) for a frame, and the frame for tracking units.
int trackingForFrame(qint64 frame, qint64 count, int range);
qint64 frameForTracking(int tracking, qint64 count, int range);

// A picture as a packed device-independent bitmap: header and 24-bit rows,
// bottom row first. Empty for a null picture.
QByteArray dibFromImage(const QImage& image);

// The one video player: opens a file, plays it by a clock, presents any frame
// exactly by number, and paints the frame on screen by its size mode.
// Decoding and conversion happen on a worker thread; calls that need a frame
// wait for it.
class VideoPlayer : public QWidget {
    Q_OBJECT
public:
    enum State { StateNotReady = 0, StateStopped = 1, StatePaused = 2, StateRunning = 3 };
    enum SourceKind { SourceNone = 0, SourceFile = 1, SourceMemory = 2, SourceArray = 3 };
    enum SizeMode { SizeFit = 0, SizeStretch = 1, SizeNormal = 2, SizeThreeQuarter = 3, SizeHalf = 4,
                    SizeDouble = 5 };
    enum Capability { CanMarkStart = 1, CanMarkEnd = 2, CanSeekStart = 4, CanSeekEnd = 8 };
    // Tracking units are a tenth of a frame's duration: ten units are one
    // frame, and the range grows with the video.
    static constexpr int kTrackingUnitsPerFrame = 10;
    static constexpr int kMaxTrackingRange = 1000000000;
    // A source without pictures is tracked as if it had this many frames a
    // second.
    static constexpr double kSoundFramesPerSecond = 10.0;

    explicit VideoPlayer(QWidget* parent = nullptr);
    ~VideoPlayer() override;

    // Source: a file path, a network address (http, https, rtsp, rtmp, mms;
    // it streams) or an ".asx" playlist (its first playable entry); empty
    // text closes. Other schemes (file:, pipe:, concat: ...) are refused at
    // once (false; see lastError and lastErrorDetail).
    // Plays a video held in memory: a memory block (source kind 2) or a byte
    // array (kind 3). The player shares the bytes until its source is reset;
    // blocks over kMemorySourceCap are refused.
    bool setMemorySource(const QByteArray& block);
    QByteArray memorySource() const { return memoryBlock_; }
    bool setArraySource(const QByteArray& bytes);
    // Source: a file path or an address; empty text closes. A local file
    // opens at once: false (see lastError) when it cannot be opened (unless
    // it takes longer than the local open wait). A
    // network address, a FIFO or a device opens on the worker: the call
    // answers true, the state stays not ready until openFinished, and a
    // failure comes as errorAbort; run() meanwhile starts playback once open.
    bool setSource(const QString& source);
    // The longest an open or a single read waits for its source before it
    // fails with a time-out (milliseconds; 10000 unless set).
    void setTimeout(int milliseconds);
    int timeout() const;
    // How long setSource waits for a local file to open (2 s unless
    // set); one that takes longer opens like an address, through
    // openFinished.
    void setLocalOpenWait(int milliseconds) { localOpenWait_ = std::max(0, milliseconds); }
    // A source is opening on the worker (see setSource).
    bool isOpening() const { return static_cast<bool>(pending_); }
    QString source() const { return source_; }
    void resetSource();
    int sourceKind() const;

    bool run();
    bool pause();
    bool stop();
    int state() const { return state_; }
    void setAutoStart(bool on);
    bool autoStart() const { return autoStart_; }

    double position() const;
    bool setPosition(double seconds);
    double duration() const;
    // False for a stream that does not tell its length (a server that gives
    // none, a live stream): its duration() is 0 and it has no end to track.
    // A stream that plays on past the duration it stated turns false then.
    bool lengthKnown() const { return lengthKnown_; }

    // -1 when the frames cannot be counted or are still being counted (see
    // lastError and framesCounted).
    qint64 frameCount() const;
    qint64 currentFrame() const;
    bool setCurrentFrame(qint64 frame);
    bool nextFrame();
    bool previousFrame();
    bool seekStart();
    bool seekEnd();
    int seekingCapabilities(int mask) const;

    // 0 .. trackingRange(): frame n of a counted video is at 10 n; until
    // the frames are counted, the range follows the duration at the
    // declared frame rate (one frame's 10 units when the length is
    // unknown). 0 when nothing is open.
    int trackingPosition() const;
    bool setTrackingPosition(int position);
    int trackingRange() const;
    // The tracking position of a time in seconds (a selection's ends).
    int trackingAt(double seconds) const;

    int sizeMode() const { return sizeMode_; }
    void setSizeMode(int mode);
    int videoWidth() const { return videoSize_.width(); }
    int videoHeight() const { return videoSize_.height(); }

    // The frame on screen at its video size; null on failure (see lastError).
    QImage stillAsPicture(int timeoutMs);
    QByteArray stillAsBitmap(int timeoutMs);

    // Playback speed and selection; the clock follows the rate.
    double rate() const { return rate_; }
    bool setRate(double rate);
    bool isRateSupported(double rate) const;
    double selectionStart() const { return rules_.selectionStart(); }
    double selectionEnd() const { return rules_.selectionEnd(); }
    void setSelectionStart(double seconds);
    void setSelectionEnd(double seconds);
    void markSelectionStart();
    void markSelectionEnd();

    // Sound; play count 1 plays once, 0 repeats (the marked selection when
    // there is one); auto rewind goes back to the start after the last play.
    bool mute() const { return mute_; }
    void setMute(bool on);
    int playCount() const { return rules_.playCount(); }
    void setPlayCount(int count) { rules_.setPlayCount(count); }
    bool autoRewind() const { return rules_.autoRewind(); }
    void setAutoRewind(bool on) { rules_.setAutoRewind(on); }
    // Full screen: the video shows on a screen-filling surface of its own
    // (keys and clicks on it reach the same events).
    bool fullScreenMode() const { return fullScreen_; }
    void setFullScreenMode(bool on);
    void toggleFullScreen() { setFullScreenMode(!fullScreen_); }
    QWidget* fullScreenSurface() const;
    bool closedCaptions() const { return closedCaptions_; }
    void toggleClosedCaptions() { closedCaptions_ = !closedCaptions_; }

    // Four further settings the callers set; kept, without effect on
    // playback.
    int sourceOptions() const { return sourceOptions_; }
    void setSourceOptions(int value) { sourceOptions_ = value; }
    bool streamingSource() const { return streamingSource_; }
    void setStreamingSource(bool on) { streamingSource_ = on; }
    double bufferMilliseconds() const { return bufferMilliseconds_; }
    void setBufferMilliseconds(double ms) { bufferMilliseconds_ = ms; }
    bool buffering() const { return buffering_; }
    void setBuffering(bool on) { buffering_ = on; }

    // The clock playback follows without a sound device; a test drives its
    // own (the sound device is then left alone).
    void setTimeSource(std::function<std::chrono::steady_clock::time_point()> now);
    // True while the picture follows a working sound device.
    bool soundFollowsDevice() const;

    // How playback kept time: frames that came due, those shown more than a
    // frame late or passed over, and how far the last picture was behind
    // the clock (seconds).
    struct PlaybackStats {
        qint64 frames = 0;
        qint64 lateFrames = 0;
        double lag = 0.0;
    };
    PlaybackStats playbackStats() const { return stats_; }
    // Waits until the frames left to be made after the last request, while
    // nothing else is asked for, are made (for measurements).
    void settle();
    void resetPlaybackStats() { stats_ = PlaybackStats(); }
    // Seconds on the clock playback follows (the sound, or wall time times
    // the rate).
    double clockPosition() const;
    // False while playing until the clock runs and every frame due on it is
    // on screen, with the next one decoded and not yet due (a test that moves
    // the clock by hand waits for this).
    bool upToClock() const;

    int lastError() const { return lastError_; }
    // The last error's text with its particulars (the refused address, what
    // is wrong with a playlist).
    QString lastErrorDetail() const;
    static QString errorText(int code);

signals:
    void keyDown(int keyCode, int shift);
    void mouseDown(int button, int shift, int x, int y);
    void mouseMove(int button, int shift, int x, int y);
    void stateChanged(int oldState, int newState);
    void trackingPositionChanged(int position);
    void selectionChanged(double start, double end);
    void errorAbort(int errorCode);
    void fullScreenModeChanged(bool on);
    // A source opening on the worker is open (0) or failed (an error code).
    void openFinished(int errorCode);
    // The frames of a local file are counted (-1: they cannot be). Until
    // then frameCount() answers -1 (PlayerErrorCounting), currentFrame() and
    // duration() what is known, and frame commands answer true and are
    // carried out, in order, once counted (a failure then comes as
    // errorAbort); a still waits for them up to its time-out.
    void framesCounted(qint64 count);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct PendingOpen;
    bool fail(int code) const;
    bool failWith(int code, const QString& detail);
    bool openSource(const MediaSource& media, const QString& name, int kind);
    qint64 frameAt(double seconds) const;
    void endOfPlay();
    void refreshPicture();
    bool applyOpen(const QString& source, const MediaSource& media, int kind, const OpenFacts& facts);
    void finishOpen(const std::shared_ptr<PendingOpen>& pending);
    bool waitForOpen(int timeoutMs);
    void closeQuietly();
    void onCounted();
    bool settleCount(int timeoutMs);
    bool deferUntilCounted(std::function<bool()> command);
    void runDeferred();
    bool requireFrames() const;
    bool showFrame(qint64 frame, bool keepTracking = false);
    void setState(int state);
    void startClock();
    void haltPlayback();
    bool halt(int state);
    void tick();
    void finishPlayback();
    void emitTracking();

    std::unique_ptr<PlayerWorker> worker_;
    // Counts setSource calls: work queued for an earlier source is skipped.
    std::shared_ptr<std::atomic<unsigned>> generation_ = std::make_shared<std::atomic<unsigned>>(0);
    std::shared_ptr<PendingOpen> pending_;
    bool runWhenOpened_ = false;
    int localOpenWait_ = 2000;
    QTimer ticker_;
    QString source_;
    int state_ = StateNotReady;
    bool autoStart_ = false;
    bool hasVideo_ = false;
    // Facts that the frame count of a local file completes; until then the
    // count runs alongside, and commands that need it wait in deferred_.
    bool counted_ = false;
    bool scanPending_ = false;
    std::shared_future<void> counting_;
    std::vector<std::function<bool()>> deferred_;
    QSize videoSize_;
    double duration_ = 0.0;
    bool lengthKnown_ = true;
    double frameRate_ = 0.0; // declared by the video stream, 0 unknown
    qint64 frameCount_ = 0;
    qint64 shownFrame_ = -1;
    double shownPosition_ = 0.0;
    int requestedTracking_ = -1; // the tracking position last set, while on its frame
    QImage shown_;
    int sizeMode_ = SizeFit;
    double rate_ = 1.0;
    bool mute_ = false;
    bool fullScreen_ = false;
    bool closedCaptions_ = false;
    int sourceOptions_ = 0;
    bool streamingSource_ = false;
    double bufferMilliseconds_ = 0.0;
    bool buffering_ = false;
    int sourceKind_ = SourceNone;
    QByteArray memoryBlock_;
    mutable PlaybackRules rules_;
    mutable int lastError_ = 0;
    QString lastErrorDetail_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<FullScreenSurface> surface_;
    PlaybackStats stats_;
    PlaybackClock clock_;
    bool clockWaits_ = false; // playback started; the clock waits for the first frame
    std::chrono::steady_clock::time_point lastTrackingEvent_{};
};

} // namespace marlo::platform
