/*
 * Runs automatic captures over the accepted video list in two modes, driving the player through
 * CapturePlayer and reporting through CaptureView. In timed mode each video plays by itself, and
 * the single-shot capTimer_ fires captureTick at nominal due times; each tick asks for the frame
 * on screen and writes it with writeAutoCapture. Frame mode is a Load, Count, Step state machine
 * advanced by the single-shot stepTimer_; it hands every autoNumber_-th frame to CaptureFiles, and
 * the counts follow the files that have landed. Each frame request is tagged with stillAsk_ and
 * mode_, so an answer that arrives after endRun, dropStill or a newer ask is ignored.
 */
#include "video/autocapture.h"

#include "platform/imaging/picturefile.h"
#include "platform/player/playererror.h"
#include "platform/player/videoplayer.h"
#include "platform/programfolder.h"
#include "shell/captureformats.h"
#include "shell/marlobas.h"
#include "shell/messages.h"
#include "shell/services.h"
#include "shell/settingsvalues.h"
#include "shell/timeformat.h"
#include "video/playercommands.h"

#include <QDir>

#include <algorithm>
#include <chrono>

namespace marlo::video {

namespace {

constexpr int kFlashIntervalMs = 2000;
// How often, and how long at most, a frame walk looks whether the frames of a
// video it opened are counted.
constexpr int kCountPollMs = 10;
// After ten minutes of waiting, the walk starts anyway; beginFrameWalk then finds the count still
// at -1 and skips the video.
constexpr qint64 kCountWaitMs = 10 * 60 * 1000;

// What a run takes of its stored interval (seconds) and frame step: at
// least 1, and at most what the window's 16-bit fields hold.
constexpr std::int64_t kLeastSetting = 1;
// The upper bound lets the result go into the state's int16_t fields without overflow.
constexpr std::int64_t kMostSetting = 32767;

QString totalText(std::int64_t captureCount)
{
    return QString::number(captureCount);
}

} // namespace

VideoPlayerCapture::VideoPlayerCapture(platform::VideoPlayer& player)
    : player_(player)
{
    // Still requests go through the same player that this wrapper drives.
    frames_.setPlayer(&player_);
}

bool VideoPlayerCapture::setSource(const QString& path) { return setVideoSource(player_, path); }
void VideoPlayerCapture::setAutoStart(bool on)
{
    player_.setAutoStart(on);
    // Turning auto-start on also starts playback at once; turning it off does not stop a running
    // player.
    if (on)
        player_.run();
}
bool VideoPlayerCapture::isRunning() const { return player_.state() == platform::VideoPlayer::StateRunning; }
qint64 VideoPlayerCapture::frameCount() const { return player_.frameCount(); }
bool VideoPlayerCapture::countPending() const
{
    // A count of -1 with any other error means the frames cannot be counted, so a frame walk stops
    // waiting for them.
    return player_.isOpening()
           || (player_.frameCount() < 0 && player_.lastError() == platform::PlayerErrorCounting);
}
qint64 VideoPlayerCapture::currentFrame() const { return player_.currentFrame(); }
bool VideoPlayerCapture::setCurrentFrame(qint64 frame) { return player_.setCurrentFrame(frame); }
bool VideoPlayerCapture::setPosition(double seconds) { return player_.setPosition(seconds); }
bool VideoPlayerCapture::stop() { return player_.stop(); }
int VideoPlayerCapture::trackingRange() const { return player_.trackingRange(); }
QImage VideoPlayerCapture::stillAsPicture(int timeoutMs) { return frames_.stillAsPicture(timeoutMs); }
bool VideoPlayerCapture::stillPending() const { return frames_.stillPending(); }

shell::AutoSaved writeAutoCapture(const QImage& still, const QString& folder, const QString& ext,
                                  std::int64_t& lastNumber)
{
    shell::AutoSaved saved = shell::saveUnderAutoName(still, autoCaptureName(folder, ext, lastNumber));
    // The number only advances on success, so after a failed write the next search starts after
    // the same number as before.
    if (saved.ok())
        lastNumber = saved.number;
    return saved;
}

QString timedProgressText(std::int64_t videoCaptureCount, std::int64_t captureCount, int intervalSeconds)
{
    if (videoCaptureCount == 1)
        return QStringLiteral("Captured first frame.     ") + QStringLiteral("Total Captures = ") + totalText(captureCount);
    // The nominal time of the capture; for example, with a 5-second interval the third capture of
    // a video reads 10 seconds.
    const double at = static_cast<double>(intervalSeconds) * static_cast<double>(videoCaptureCount - 1);
    return QStringLiteral("Captured frame at ") + shell::SecondsToTime(at) + QStringLiteral("        Total Captures = ")
           + totalText(captureCount);
}

QString frameProgressText(std::int64_t videoCaptureCount, std::int64_t captureCount, std::int64_t frame)
{
    if (videoCaptureCount == 1)
        return QStringLiteral("Captured first frame.     ") + QStringLiteral("Total Captures = ") + totalText(captureCount);
    return QStringLiteral("Captured frame at Frame #: ") + QString::number(frame) + QStringLiteral("    Total Captures = ")
           + totalText(captureCount);
}

AutoCapture::AutoCapture(shell::AppState& state, CapturePlayer& player, CaptureView& view, QObject* parent)
    : QObject(parent), state_(state), player_(player), view_(view)
{
    // The default clock counts milliseconds since construction; setClock replaces it.
    elapsed_.start();
    clock_ = [this] { return elapsed_.elapsed(); };
    // A single-shot timer re-armed for each due time keeps ticks on their nominal times instead of
    // letting delays add up.
    capTimer_.setSingleShot(true);
    connect(&capTimer_, &QTimer::timeout, this, &AutoCapture::captureTick);
    flashTimer_.setInterval(kFlashIntervalMs);
    connect(&flashTimer_, &QTimer::timeout, this, &AutoCapture::flashTick);
    stepTimer_.setSingleShot(true);
    // In the Count state the step polls every kCountPollMs; otherwise the next step runs on the
    // next turn of the event loop. While a frame is awaited, the askFrame callback schedules the
    // next step instead.
    connect(&stepTimer_, &QTimer::timeout, this, [this] {
        // A step that waits for its frame goes on once the frame came.
        if (frameStep() && !asking_)
            scheduleStep(walk_ == Walk::Count ? kCountPollMs : 0);
    });
}

AutoCapture::~AutoCapture() = default;

QString AutoCapture::folder() const
{
    return platform::joinPath(state_.ProgramFolder, QStringLiteral("AutoFrame"));
}

QString AutoCapture::readExt() const
{
    // Without a settings store, the state's Ext is used, with ".bmp" when it is empty.
    if (!state_.Settings)
        return state_.Ext.isEmpty() ? QStringLiteral(".bmp") : state_.Ext;
    return state_.Settings->GetSetting(state_.SettingsSection, QStringLiteral("Ext"), QStringLiteral(".bmp"));
}

void AutoCapture::countLanded()
{
    // Each landed file adds to both counters, and the progress line shows its frame number.
    for (const std::int64_t frame : files_.takeLanded()) {
        ++CaptureCount;
        ++VideoCaptureCount;
        view_.setProgress(frameProgressText(VideoCaptureCount, CaptureCount, frame));
    }
}

QString AutoCapture::collectFiles()
{
    // finish waits for the writer, so countLanded then sees every file of the batch; the last
    // number and path are kept only when a file was written.
    const CaptureFiles::Batch batch = files_.finish();
    countLanded();
    if (!batch.lastPath.isEmpty()) {
        AutoFileNumber = batch.lastNumber;
        state_.CurrentFileName = batch.lastPath;
    }
    return batch.failure;
}

void AutoCapture::endRun(QString failure)
{
    // A run is over once its files are; one that could not be written is
    // told, whenever the writer found out.
    if (const QString late = collectFiles(); failure.isEmpty())
        failure = late;
    // finished is emitted only for a run that was active, so the endRun that opens startTimed or
    // startFrames emits nothing when idle.
    const bool was = mode_ != Mode::None;
    mode_ = Mode::None;
    // Any frame still awaited is dropped, so a late answer writes nothing.
    dropStill();
    capTimer_.stop();
    stepTimer_.stop();
    waitingForEnd_ = false;
    dueMs_ = -1;
    // Only a failure stops the flash and hides the label here; a run that ends normally leaves
    // both as they are.
    if (!failure.isEmpty()) {
        flashTimer_.stop();
        view_.hideModeLabel();
        view_.showMessage(QStringLiteral("Error!"),
                          shell::textWithReason(QStringLiteral("Error saving captured video frame."), failure));
    }
    if (was)
        emit finished();
}

void AutoCapture::takeVideoList()
{
    // The list is rebuilt from the state and copied back into the shared fields, and CurrentVideo
    // is cleared until a video opens.
    videos_ = shell::AcceptedVideoPaths(state_);
    state_.AcceptedVideos = videos_;
    state_.AcceptedVideoCount = static_cast<std::int32_t>(videos_.size());
    state_.CurrentVideo.clear();
}

void AutoCapture::writeFailed(const QString& reason)
{
    endRun(reason);
}

void AutoCapture::requestStop()
{
    // StopRequested stays set until clearStop, so a new start made before then returns without
    // running.
    StopRequested = true;
    capTimer_.stop();
    flashTimer_.stop();
    if (mode_ == Mode::Timed)
        endRun();
    // A frame walk ends before its next step.
}

void AutoCapture::cancel()
{
    flashTimer_.stop();
    endRun();
}

// ---- Timed capture ----

void AutoCapture::startTimed()
{
    // Any earlier run is wound up first: its timers, its awaited frame and its outstanding files.
    endRun();
    const QString stored = state_.Settings
                               ? state_.Settings->GetSetting(state_.SettingsSection, QStringLiteral("UsersCaptureTime"),
                                                             QString::fromLatin1(shell::kUsersCaptureTimeDefault))
                               : QString::number(state_.UsersCaptureTime);
    // For example, a stored "5" gives 5 seconds and an intervalMs_ of 5000.
    const std::int64_t seconds = shell::wholeSettingInRange(stored, kLeastSetting, kMostSetting);
    state_.UsersCaptureTime = static_cast<std::int16_t>(seconds);
    intervalMs_ = seconds * 1000;
    takeVideoList();
    CaptureCount = 0;
    videoIndex_ = 0;
    // mode_ stays None here, so no finished signal comes for a run that never started.
    if (videos_.isEmpty() || StopRequested)
        return;
    mode_ = Mode::Timed;
    startTimedVideo();
}

void AutoCapture::startTimedVideo()
{
    // Videos that cannot be opened are passed over.
    while (videoIndex_ < videos_.size()) {
        const QString path = videos_.at(videoIndex_);
        state_.CurrentFileName = path;
        view_.setStatus(QStringLiteral("Video #:") + QString::number(videoIndex_ + 1));
        ext_ = readExt();
        view_.enableSound();
        VideoCaptureCount = 0;
        view_.enablePause();
        if (player_.setSource(path)) {
            player_.setAutoStart(true);
            state_.CurrentVideo = path;
            view_.sizeToVideo();
            view_.updateTitle();
            EndReached = false;
            // The first capture comes UsersCaptureTime milliseconds after the start.
            armTick(clock_() + state_.UsersCaptureTime);
            return;
        }
        ++videoIndex_;
    }
    // Every remaining video failed to open; the run ends and finished is emitted, because mode_
    // was Timed.
    endRun();
}

void AutoCapture::armTick(qint64 dueMs)
{
    dueMs_ = dueMs;
    // A due time already past fires at once: due at 1000 with the clock at 1200 gives 0 ms. Very
    // distant times are capped at the largest int.
    capTimer_.start(static_cast<int>(std::clamp<qint64>(dueMs - clock_(), 0, std::numeric_limits<int>::max())));
}

qint64 AutoCapture::nextTickDelayMs() const
{
    if (mode_ != Mode::Timed || dueMs_ < 0)
        return -1;
    // The result is negative when the tick is overdue but has not run yet.
    return dueMs_ - clock_();
}

void AutoCapture::captureTick()
{
    // The tick is ignored outside a timed run, after the video's ticks were cancelled (dueMs_ is
    // -1), or while the previous frame is still awaited.
    if (mode_ != Mode::Timed || dueMs_ < 0 || asking_)
        return;
    view_.showProgress();
    // Before the first capture of a video, the step is UsersCaptureTime, the same number as the
    // first delay; after it, the step is intervalMs_.
    const qint64 interval = VideoCaptureCount == 0 ? state_.UsersCaptureTime : intervalMs_;
    if (!player_.isRunning()) {
        view_.setModeLabel(QStringLiteral("Paused"));
        // A paused player is not captured; the tick is re-armed one step later and the label reads
        // "Paused".
        armTick(dueMs_ + interval);
        return;
    }
    view_.setModeLabel(QStringLiteral("Auto"));
    askFrame([this, interval](const QImage& still) {
        // The video's end or tickFailed may have cleared the due time while the frame was awaited;
        // the picture is then dropped.
        if (dueMs_ >= 0)
            tookStill(still, interval);
    });
}

void AutoCapture::askFrame(std::function<void(const QImage&)> took)
{
    // The frame is asked for as a capture command asks, without holding the
    // window: one already there is taken before this returns, and a source
    // slow to give it is looked at again until the still time-out.
    asking_ = true;
    // The ask number and the mode are captured so that only the latest ask, in the same mode,
    // clears asking_ and gets its picture.
    const int ask = ++stillAsk_;
    const Mode mode = mode_;
    shell::askStill([this] { return &player_; }, this, [this, ask, mode, took = std::move(took)](const QImage& still) {
        if (ask != stillAsk_ || mode_ != mode)
            return;
        asking_ = false;
        took(still);
    });
}

void AutoCapture::tookStill(const QImage& still, qint64 interval)
{
    if (still.isNull()) {
        // With no picture, this video gets no more ticks; the run stays timed until the video
        // reaches its end or a stop comes.
        tickFailed();
        return;
    }
    // AutoFileNumber carries the numbering across videos and across timed runs.
    const shell::AutoSaved saved = writeAutoCapture(still, folder(), ext_, AutoFileNumber);
    state_.CurrentFileName = saved.path;
    if (!saved.ok()) {
        writeFailed(saved.error);
        return;
    }
    ++CaptureCount;
    ++VideoCaptureCount;
    view_.setProgress(timedProgressText(VideoCaptureCount, CaptureCount, state_.UsersCaptureTime));
    // The flash starts with the first capture that was written.
    if (!flashTimer_.isActive())
        flashTimer_.start();
    // The next tick is due one whole interval after this one was due.
    armTick(dueMs_ + (VideoCaptureCount == 1 ? intervalMs_ : interval));
}

void AutoCapture::dropStill()
{
    // Bumping the ask number makes any pending answer fail the check in askFrame.
    ++stillAsk_;
    asking_ = false;
}

void AutoCapture::tickFailed()
{
    capTimer_.stop();
    // With dueMs_ at -1, captureTick and nextTickDelayMs both treat no tick as due.
    dueMs_ = -1;
    view_.hideModeLabel();
    view_.setProgress(QString());
}

void AutoCapture::flashTick()
{
    view_.flashModeLabel();
}

void AutoCapture::onTrackingPosition(long percent)
{
    if (mode_ != Mode::Timed)
        return;
    view_.showProgress();
    // Any position below 100 re-arms end detection, and EndReached makes repeated reports of 100
    // handle the end only once.
    if (percent != 100) {
        EndReached = false;
        return;
    }
    if (EndReached)
        return;
    EndReached = true;
    view_.hideModeLabel();
    dropStill();
    capTimer_.stop();
    flashTimer_.stop();
    dueMs_ = -1;
    // The next video starts once this event has been handled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The run may have stopped, or the position moved back, before this queued call runs.
            if (mode_ != Mode::Timed || !EndReached)
                return;
            ++videoIndex_;
            if (StopRequested || videoIndex_ >= videos_.size()) {
                endRun();
                return;
            }
            startTimedVideo();
        },
        Qt::QueuedConnection);
}

// ---- Capture by frames ----

void AutoCapture::startFrames()
{
    endRun();
    // Frame runs number their files from 1 again, unlike timed runs.
    AutoFileNumber = 0;
    const QString stored = state_.Settings
                               ? state_.Settings->GetSetting(state_.SettingsSection, QStringLiteral("AutoNumber"),
                                                             QStringLiteral("10"))
                               : QString::number(state_.AutoNumber);
    // For example, the default "10" captures frames 0, 10, 20 and so on.
    const std::int64_t every = shell::wholeSettingInRange(stored, kLeastSetting, kMostSetting);
    autoNumber_ = static_cast<int>(every);
    state_.AutoNumber = static_cast<std::int16_t>(every);
    view_.showProgress();
    capTimer_.stop();
    flashTimer_.stop();
    view_.showStatusLines();
    takeVideoList();
    CaptureCount = 0;
    videoIndex_ = 0;
    walk_ = Walk::Load;
    mode_ = Mode::Frames;
    scheduleStep();
}

void AutoCapture::scheduleStep(int delayMs)
{
    // Outside frame mode no step is scheduled, so a stray call cannot restart a finished walk.
    if (mode_ == Mode::Frames)
        stepTimer_.start(delayMs);
}

bool AutoCapture::frameStep()
{
    if (mode_ != Mode::Frames)
        return false;
    if (walk_ == Walk::Load) {
        if (StopRequested || videoIndex_ >= videos_.size()) {
            endRun();
            return false;
        }
        loadFrameVideo();
        // loadFrameVideo can end the whole run (for a .wmv file), and then the walk must not go
        // on.
        return mode_ == Mode::Frames;
    }
    if (walk_ == Walk::Count) {
        if (StopRequested) {
            endRun();
            return false;
        }
        // The walk waits while the count is pending, up to kCountWaitMs from when counting began.
        if (player_.countPending() && clock_() - countWaitStartMs_ < kCountWaitMs)
            return true;
        beginFrameWalk();
        return true;
    }

    // One capture of the walk; none while the last one waits for its frame.
    if (asking_)
        return true;
    if (StopRequested) {
        endRun();
        return false;
    }
    // For example, with 25 frames and a step of 10, steps 1 to 3 take frames 0, 10 and 20, and
    // step 4 would be frame 30, which ends the video.
    if (steps_ >= lastFrame_ || player_.currentFrame() >= frameCount_) {
        finishFrameVideo();
        return true;
    }
    ++steps_;
    const std::int64_t frame = steps_ == 1 ? 0 : cursor_ + autoNumber_;
    if (frame >= frameCount_) {
        finishFrameVideo();
        return true;
    }
    cursor_ = frame;
    // A failed seek is treated as a missing picture: the video is finished and the walk goes on
    // with the next one.
    if (!player_.setCurrentFrame(cursor_))
        return tookFrame(QImage());
    // A frame that comes at once is taken within this step; one that comes
    // later takes the walk on from there.
    stepping_ = true;
    stepGoesOn_ = true;
    askFrame([this](const QImage& still) {
        stepGoesOn_ = tookFrame(still);
        if (!stepping_ && stepGoesOn_)
            scheduleStep();
    });
    stepping_ = false;
    return stepGoesOn_;
}

bool AutoCapture::tookFrame(const QImage& still)
{
    // The file is written beside the walk, which goes on to the next frame.
    // Without a picture the run goes on with the next video; a capture that
    // could not be written ends it.
    if (still.isNull() || !files_.write(still, folder(), ext_, AutoFileNumber, cursor_)) {
        finishFrameVideo();
        // finishFrameVideo may have ended the run through writeFailed.
        return mode_ == Mode::Frames;
    }
    // The counts and the progress line follow the files on disk, not the
    // captures handed over.
    countLanded();
    if (StopRequested) {
        endRun();
        return false;
    }
    return true;
}

void AutoCapture::loadFrameVideo()
{
    const QString path = videos_.at(videoIndex_);
    state_.CurrentFileName = path;
    ext_ = readExt();
    cursor_ = 0;
    lastFrame_ = 0;
    frameCount_ = 0;
    steps_ = 0;
    VideoCaptureCount = 0;
    // The last four characters, lowercased: "clip.WMV" gives ".wmv".
    const QString videoExt = path.right(4).toLower().trimmed();
    state_.VideoExt = videoExt;

    // A .wmv video ends the whole run, not just this video, after it is opened, shown at position
    // 0 and stopped.
    if (videoExt == QLatin1String(".wmv")) {
        view_.showMessage(QStringLiteral("Auto Frame Capture"),
                          QStringLiteral("The frame command is not supported by this video format.") + QStringLiteral("\r\n")
                              + QStringLiteral("Multi capture not enabled.") + QStringLiteral("\r\n")
                              + QStringLiteral("Turn off this feature for this video, reload it, and use the capture button."));
        if (player_.setSource(path)) {
            player_.setPosition(0);
            view_.sizeToVideo();
            view_.resetSlider(player_.trackingRange());
            player_.stop();
        }
        endRun();
        return;
    }

    if (!player_.setSource(path)) {
        // An unopened video is finished with lastFrame_ at 0, so the "Capture Not Supported"
        // message shows before the run moves on.
        finishFrameVideo();
        return;
    }
    // The frames of a long video are counted while the window goes on.
    walk_ = Walk::Count;
    countWaitStartMs_ = clock_();
}

void AutoCapture::beginFrameWalk()
{
    frameCount_ = player_.frameCount();
    // A count that never arrived skips the video with lastFrame_ left at 0.
    if (frameCount_ < 0) {
        frameCount_ = 0;
        finishFrameVideo();
        return;
    }
    lastFrame_ = frameCount_ - 1;
    view_.sizeToVideo();
    player_.setPosition(0);
    view_.resetSlider(player_.trackingRange());
    walk_ = Walk::Step;
}

void AutoCapture::finishFrameVideo()
{
    // The video's captures are on disk before the next video opens.
    const QString failure = collectFiles();
    const QString path = videos_.at(videoIndex_);
    view_.enablePause();
    view_.enableSound();
    // lastFrame_ is still 0 when the video was never walked, or when it has a single frame.
    if (lastFrame_ == 0)
        view_.showMessage(QStringLiteral("Capture Not Supported"),
                          QStringLiteral("The frame command is not supported by this video format. Turn off this "
                                         "feature for this video and use the capture button."));
    state_.CurrentVideo = path;
    view_.updateTitle();
    view_.setStatus(QStringLiteral("Video #:") + QString::number(videoIndex_ + 1));
    // Moving back to Load makes the next step open the following video or end the run.
    ++videoIndex_;
    walk_ = Walk::Load;
    if (!failure.isEmpty())
        writeFailed(failure);
}

} // namespace marlo::video
