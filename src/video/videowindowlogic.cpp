#include "video/videowindowlogic.h"

#include "platform/cursors.h"
#include "platform/player/videoplayer.h"
#include "platform/twips.h"
#include "shell/marlobas.h"
#include "shell/playersource.h"
#include "shell/services.h"
#include "shell/settingsvalues.h"
#include "shell/timeformat.h"
#include "video/autocapture.h"
#include "video/playercommands.h"

#include <QDir>

#include <cmath>

namespace marlo::video {

namespace {

constexpr int kTimer1Ms = 2000;
constexpr int kTimer3Ms = 1000;
constexpr int kEscape = 27;

const QString kClearedMarks = QStringLiteral(" Cleared Marked Selection ");

// Why an opening of the chosen files found nothing to play.
QString noVideoChosen(const shell::AppState& state)
{
    QStringList names;
    for (int i = 0; i < state.SelectedFileCount && i < state.SelectedFiles.size(); ++i) {
        if (!state.SelectedFiles.at(i).trimmed().isEmpty())
            names << state.SelectedFiles.at(i);
    }
    if (names.isEmpty())
        return QStringLiteral("No file was chosen.");
    return QStringLiteral("None of the chosen files is a video this program plays: ") + names.join(QStringLiteral(", "));
}

} // namespace

// What an automatic run shows: the main window's progress and play-mode
// labels, status line and buttons, and this window's size, title and slider.
class VideoWindowLogic::CaptureViewImpl final : public CaptureView {
public:
    CaptureViewImpl(VideoWindowLogic& window) : window_(window) {}
    void showProgress() override { host().setLabel2Visible(true); }
    void setProgress(const QString& text) override { host().setLabel2(text); }
    void setModeLabel(const QString& text) override { host().setLabel3(text); }
    void hideModeLabel() override
    {
        host().setLabel3Visible(false);
        window_.timer3_.stop();
    }
    void flashModeLabel() override
    {
        host().setLabel3Visible(true);
        window_.timer3_.start();
    }
    void setStatus(const QString& text) override
    {
        host().setStatus(0, text);
        host().setStatusVisible(0, true);
    }
    void showStatusLines() override
    {
        host().setStatusVisible(0, true);
        host().setStatusVisible(1, true);
    }
    void enablePause() override { host().setCmd2Enabled(1, true); }
    void enableSound() override { host().setCmd3Enabled(6, true); }
    void sizeToVideo() override { window_.sizeToVideo(); }
    void resetSlider(int maximum) override
    {
        host().setSliderMaximum(maximum);
        host().setSliderValue(0);
    }
    void updateTitle() override { window_.UpdateTitle(); }
    void showMessage(const QString& title, const QString& text) override
    {
        shell::AppState& state = window_.state_;
        if (!state.services.messages)
            return;
        shell::Message message;
        message.title = title;
        message.text = text;
        message.modal = false;
        message.owner = nullptr;
        state.services.messages->show(message);
    }

private:
    shell::MainHost& host() { return window_.commands_.host(); }
    VideoWindowLogic& window_;
};

VideoWindowLogic::VideoWindowLogic(shell::AppState& state, platform::VideoPlayer& ltmmPlay, VideoWindowView& view,
                                   PlayerCommands& commands, QObject* parent)
    : QObject(parent)
    , state_(state)
    , ltmmPlay_(ltmmPlay)
    , view_(view)
    , commands_(commands)
{
    timer1_.setInterval(kTimer1Ms);
    timer3_.setInterval(kTimer3Ms);
    capturePlayer_ = std::make_unique<VideoPlayerCapture>(ltmmPlay_);
    captureView_ = std::make_unique<CaptureViewImpl>(*this);
    capture_ = std::make_unique<AutoCapture>(state_, *capturePlayer_, *captureView_);
    connect(&timer1_, &QTimer::timeout, this, &VideoWindowLogic::timer1Tick);
    connect(&timer3_, &QTimer::timeout, this, &VideoWindowLogic::timer3Tick);
}

VideoWindowLogic::~VideoWindowLogic() = default;

void VideoWindowLogic::CaptureTimeYes() { capture_->startTimed(); }

void VideoWindowLogic::CaptureFrame()
{
    // The walk shows frame after frame; the video does not play by itself.
    ltmmPlay_.setAutoStart(false);
    capture_->startFrames();
}

void VideoWindowLogic::initialize()
{
    state_.FirstListMove = true;
    // A video starts by itself once it is the player's source.
    ltmmPlay_.setAutoStart(true);
}

void VideoWindowLogic::SetupForm()
{
    EnableVideoButtons(false);
    commands_.host().setCmd3Toggle(6, true);
    platform::DefaultCursor();
    timer1_.start();
    timer3_.start();
}

void VideoWindowLogic::activate()
{
    TitleText = QStringLiteral("Video Window");
    view_.setWindowText(TitleText);
    state_.VideoOpen = true;
}

void VideoWindowLogic::resized()
{
    // Qt delivers one resize where an opening changes width and height in
    // turn, so every resize lays out; the opening flag is only consumed.
    state_.OpeningVideo = false;
    if (view_.isMinimized())
        view_.setWindowText(TitleText);
    view_.layOut();
    timer1_.start();
}

void VideoWindowLogic::timer1Tick()
{
    timer1_.stop();
    const QSize size = view_.sizeTwips();
    if (size.width() < kMinimumTwips || size.height() < kMinimumTwips)
        view_.setSizeTwips(QSize(kMinimumTwips, kMinimumTwips));
}

void VideoWindowLogic::timer3Tick() { commands_.host().setLabel3Visible(false); }

void VideoWindowLogic::playerKeyDown(int keyCode)
{
    if (keyCode == kEscape)
        ltmmPlay_.setFullScreenMode(!ltmmPlay_.fullScreenMode());
}

void VideoWindowLogic::playerStateChanged()
{
    if (closed_)
        return;
    commands_.host().setStatus(1, positionAndDuration(ltmmPlay_));
}

void VideoWindowLogic::trackingPositionChanged(int position)
{
    // The player stopped by the closing tells where it stopped: the main
    // window no longer shows this window's video.
    if (closed_)
        return;
    shell::MainHost& host = commands_.host();
    // The range grows once the frames are counted (and shrinks when a
    // damaged file ends early): the slider follows it. A stream of unknown
    // length has no end for the slider to reach.
    const int range = ltmmPlay_.trackingRange();
    const bool lengthKnown = ltmmPlay_.lengthKnown();
    host.setSliderMaximum(range);
    host.setSliderValue(lengthKnown ? position : 0);
    bool havePercent = false;
    long percent = 0;
    if (range > 0) {
        if (lengthKnown) {
            // Rounded to the nearest whole number, halves to the even one.
            percent = std::lrint(static_cast<double>(position) / range * 100.0);
            havePercent = true;
            host.setStatus(3, QString::number(percent) + QLatin1Char('%'));
            if (state_.CaptureTime) {
                host.setLabel2Visible(true);
                // A timed run ends its video and goes on with the next one.
                if (capture_->running())
                    capture_->onTrackingPosition(percent);
                else
                    capture_->EndReached = percent == 100;
                if (percent == 100) {
                    host.setLabel3Visible(false);
                    timer3_.stop();
                }
            }
        } else {
            // A stream of unknown length has no percentage and no end:
            // nothing here ends it, and the toolbar's Cancel stays usable.
            host.setStatus(3, QString());
        }
        host.setStatus(1, positionAndDuration(ltmmPlay_) + QStringLiteral("  Time"));
    }
    const qint64 frame = havePercent ? ltmmPlay_.currentFrame() : -1;
    if (frame < 0)
        host.setStatus(2, QStringLiteral("Frame: not supported"));
    else
        host.setStatus(2, QStringLiteral("Frame: ") + QString::number(frame));
    if (havePercent && percent >= 100)
        host.setCmdsEnabled(5, false);
    if (state_.CurrentVideo.isEmpty() && position == 0)
        capture_->EndReached = false;
}

void VideoWindowLogic::selectionChanged(double start, double end)
{
    // The slider counts tracking units, the player's selection seconds.
    if (!(ltmmPlay_.duration() > 0))
        return;
    const int from = ltmmPlay_.trackingAt(start);
    const int to = ltmmPlay_.trackingAt(end);
    commands_.host().setSliderSelection(from, to - from);
}

void VideoWindowLogic::errorAbort(int errorCode)
{
    if (openFailureReported_) {
        openFailureReported_ = false;
        return;
    }
    // One message at a time: a damaged stream may report again while the
    // first message is still up.
    if (!state_.ShowMessageAgain || *errorShowing_ || !state_.services.messages)
        return;
    *errorShowing_ = true;
    state_.MessageHasCheckBox = true;
    shell::Message message;
    message.title = QStringLiteral("Error Abort");
    message.text = QStringLiteral("Abort, Error Playing.     Error Code: ") + platform::VideoPlayer::errorText(errorCode)
        + QStringLiteral("  Or file is not complete, or it is corrupt.");
    message.hasCheckBox = true;
    message.owner = view_.widget();
    shell::AppState* state = &state_;
    state_.services.messages->show(message, [showing = errorShowing_, state] {
        state->MessageHasCheckBox = false;
        mainHost(*state).setStatus(0, QStringLiteral("Abort"));
        *showing = false;
    });
}

void VideoWindowLogic::whenOpened(std::function<void(int)> handler) { openHandler_ = std::move(handler); }

void VideoWindowLogic::openFinished(int errorCode)
{
    std::function<void(int)> handler = std::move(openHandler_);
    openHandler_ = nullptr;
    if (errorCode == 0) {
        // Now the video's size and what the player can do with it are known.
        sizeToVideo();
        if (videoButtons_)
            EnableVideoButtons(true);
    } else {
        // The player reports the failure once more as an error abort.
        openFailureReported_ = true;
    }
    if (handler)
        handler(errorCode);
    else if (errorCode != 0)
        openFailed(platform::VideoPlayer::errorText(errorCode));
}

void VideoWindowLogic::framesCounted(qint64 count)
{
    // The seek and mark buttons follow what the counted video allows, and
    // the slider the range of the counted frames.
    if (videoButtons_)
        EnableVideoButtons(true);
    shell::MainHost& host = commands_.host();
    host.setSliderMaximum(ltmmPlay_.trackingRange());
    host.setSliderValue(ltmmPlay_.trackingPosition());
    if (count < 0 && !ltmmPlay_.source().isEmpty())
        commands_.host().setStatus(2, QStringLiteral("Frame: not supported"));
}

void VideoWindowLogic::OpenVideo()
{
    shell::MainHost& host = commands_.host();
    openHandler_ = nullptr;
    openFailureReported_ = false;
    endCaptureRun();
    capture_->CaptureCount = 0;

    ltmmPlay_.stop();
    ltmmPlay_.setSizeMode(platform::VideoPlayer::SizeNormal);
    ltmmPlay_.resetSource();
    ltmmPlay_.setAutoStart(true);

    for (int mark : {2, 3}) {
        host.setCmd3ToolTip(mark, kClearedMarks);
        if (host.cmd3Toggle(mark))
            host.setCmd3Toggle(mark, false);
    }
    state_.SelectionMarked = false;
    state_.SelectionCleared = true;

    if (!state_.OpenFromList) {
        if (state_.AutoCapture) {
            commands_.SetEnabled(false);
            if (state_.CaptureTime) {
                CaptureTimeYes();
                return;
            }
            if (state_.AutoFrame) {
                CaptureFrame();
                return;
            }
        }
        state_.AcceptedVideos = shell::AcceptedVideoPaths(state_);
        state_.AcceptedVideoCount = static_cast<std::int32_t>(state_.AcceptedVideos.size());
        state_.CurrentVideo = state_.AcceptedVideos.value(0);
    }

    if (!state_.OpenVidList && !state_.CurrentVideo.isEmpty() && state_.AcceptedVideoCount > 1)
        commands_.windows().showVideoList();

    state_.VideoExt = state_.CurrentVideo.right(4).toLower().trimmed();
    const bool fromList = state_.OpenFromList;
    state_.OpenFromList = false;

    if (state_.CurrentVideo.trimmed().isEmpty()) {
        // Nothing to play: the player is emptied and the opening fails.
        ltmmPlay_.resetSource();
        UpdateTitle();
        openFailed(fromList ? QStringLiteral("No video was chosen.") : noVideoChosen(state_));
        return;
    }
    if (QString refusal; !setVideoSource(ltmmPlay_, state_.CurrentVideo, &refusal)) {
        // With its particulars: a FIFO or a device named as a video, what is
        // wrong with a playlist, which address is refused.
        openFailed(refusal.isEmpty() ? ltmmPlay_.lastErrorDetail() : refusal);
        return;
    }
    // With "load videos into memory" on, an MPEG file plays from memory.
    if (state_.LoadVid && (state_.VideoExt == QLatin1String(".mpg") || state_.VideoExt == QLatin1String("mpeg")))
        shell::LoadVideoIntoMemory(state_, ltmmPlay_);

    sizeToVideo();

    const bool several = state_.AcceptedVideoCount > 1;
    host.setCmdListEnabled(0, several);
    host.setCmdListEnabled(1, several);

    ltmmPlay_.setPosition(0);
    host.setSliderMaximum(ltmmPlay_.trackingRange());
    host.setSliderValue(0);
    host.setCmd2Toggle(1, false);
    state_.SelectionMarked = false;
    host.setStatusVisible(0, true);
    host.setStatusVisible(1, true);

    EnableVideoButtons(!state_.CurrentVideo.trimmed().isEmpty());

    if (state_.VideoExt == QLatin1String(".wmv")) {
        host.setStatus(0, QStringLiteral("Streaming video"));
        host.setStatus(1, QStringLiteral(", please wait for video to play"));
    }

    host.setCmdsEnabled(8, !state_.NoCap);
    host.setCmdsEnabled(9, state_.NoCap);

    UpdateTitle();
}

void VideoWindowLogic::endCaptureRun() { capture_->cancel(); }

void VideoWindowLogic::sizeToVideo()
{
    view_.setSizeTwips(QSize(platform::pixelsToTwips(ltmmPlay_.videoWidth()) + kFrameWidthTwips,
                             platform::pixelsToTwips(ltmmPlay_.videoHeight()) + kFrameHeightTwips));
}

void VideoWindowLogic::showTitle(const QString& text) { view_.setTitleLabel(text); }

void VideoWindowLogic::openFailed(const QString& description)
{
    if (state_.services.messages) {
        shell::Message message;
        message.title = QStringLiteral("Error");
        // The player's reason names no file (a file deleted since it was
        // chosen only says "No such file or directory"): the video comes first.
        const QString file = state_.CurrentVideo.trimmed();
        message.text = QStringLiteral("Error Opening Video File.") + QStringLiteral("    ")
                       + (file.isEmpty() ? description : file + QStringLiteral(": ") + description);
        state_.services.messages->show(message);
    }
    EnableVideoButtons(false);
    // Without a video there is nothing to capture.
    shell::MainHost& host = commands_.host();
    host.setCmdsEnabled(8, false);
    if (state_.NoCap)
        host.setCmdsEnabled(9, false);
}

void VideoWindowLogic::UpdateTitle()
{
    shell::SplitVideoPath(state_, state_.CurrentVideo);
    shell::reloadSetting(state_, "NameFull", &shell::AppState::NameFull, QStringLiteral("False"));
    view_.setTitleLabel(state_.NameFull ? state_.CurrentVideoName : state_.CurrentVideo);
}

void VideoWindowLogic::EnableVideoButtons(bool en)
{
    shell::MainHost& host = commands_.host();
    videoButtons_ = en;
    for (int i = 0; i <= 3; ++i)
        host.setCmd2Enabled(i, en);
    host.setStatusVisible(0, en);
    host.setStatusVisible(1, en);
    if (!en) {
        host.setCmdListEnabled(0, false);
        host.setCmdListEnabled(1, false);
    }
    // The seek and mark buttons follow what the player can do with this
    // video; with the buttons switched off they are off whatever it can do.
    enableEditButtons(host, en, en ? ltmmPlay_.seekingCapabilities(15) : 0);
}

void VideoWindowLogic::reloadCaptureSettings()
{
    shell::reloadSetting(state_, "AutoFrame", &shell::AppState::AutoFrame, QStringLiteral("False"));
    shell::reloadSetting(state_, "CaptureTime", &shell::AppState::CaptureTime, QStringLiteral("False"));
    shell::reloadUnlessToggled(state_, "AutoCapture", &shell::AppState::AutoCapture, QStringLiteral("False"));
    shell::reloadSetting(state_, "AutoNumber", &shell::AppState::AutoNumber, QStringLiteral("10"));
    shell::reloadSetting(state_, "Ext", &shell::AppState::Ext, QStringLiteral(".bmp"));
}

void VideoWindowLogic::titleButtonDown(int index)
{
    shell::MainHost& host = commands_.host();
    switch (index) {
    case 0:
        state_.AcceptedVideoCount = 0;
        capture_->resetFileNumber();
        capture_->requestStop();
        state_.OpenFromList = false;
        host.setLabel2Visible(false);
        ltmmPlay_.stop();
        view_.closeWindow();
        break;
    case 1:
        if (view_.maximizeButtonValue() == 3) {
            view_.setMaximized(false);
            view_.setMaximizeButtonValue(1);
        } else {
            view_.setMaximized(true);
            view_.setMaximizeButtonValue(3);
        }
        break;
    case 2:
        view_.minimize();
        break;
    case 3:
        capture_->clearStop();
        state_.OpeningVideo = true;
        commands_.windows().closeVideoList();
        timer1_.stop();
        capture_->cancel();
        state_.OpenFromList = false;
        host.setLabel2Visible(false);
        ltmmPlay_.stop();
        commands_.SelectVideos();
        reloadCaptureSettings();
        capture_->resetFileNumber();
        if (state_.OpenCancelled) {
            state_.OpenCancelled = false;
            state_.OpeningVideo = false;
            return;
        }
        host.setBottomPaneVisible(true);
        commands_.SetEnabled(true);
        OpenVideo();
        break;
    default:
        break;
    }
}

void VideoWindowLogic::closing()
{
    shell::MainHost& host = commands_.host();
    closed_ = true;
    timer1_.stop();
    // A running automatic capture stops after the capture in progress.
    capture_->requestStop();
    host.setCmd3Toggle(4, false);
    host.setCmd3Toggle(5, false);
    commands_.SetEnabled(false);
    host.setBottomPaneVisible(false);
    commands_.windows().closeVideoList();
    state_.VideoOpen = false;
    EnableVideoButtons(false);
    timer3_.stop();
    state_.OpenFromList = false;
    ltmmPlay_.stop();
    // The progress line, the play-mode label and the percentage belong to
    // the video and the run that end here.
    host.setLabel2Visible(false);
    host.setLabel3Visible(false);
    host.setStatus(3, QString());
}

} // namespace marlo::video
