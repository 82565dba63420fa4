#include "shell/capture.h"

#include "platform/cursors.h"
#include "platform/imaging/clipboard.h"
#include "platform/player/playererror.h"
#include "platform/player/videoplayer.h"
#include "shell/settingsvalues.h"

#include <QElapsedTimer>
#include <QTimer>

namespace marlo::shell {

namespace {
// How often a capture looks again for the still of a source still opening.
constexpr int kStillPollMs = 20;
} // namespace

PlayerFrameSource::PlayerFrameSource(Lookup lookup)
    : lookup_(std::move(lookup))
{
}

void PlayerFrameSource::setPlayer(platform::VideoPlayer* player)
{
    QPointer<platform::VideoPlayer> guarded(player);
    lookup_ = [guarded] { return guarded.data(); };
}

QImage PlayerFrameSource::stillAsPicture(int timeoutMs)
{
    platform::VideoPlayer* player = lookup_ ? lookup_() : nullptr;
    return player != nullptr ? player->stillAsPicture(timeoutMs) : QImage();
}

bool PlayerFrameSource::stillPending() const
{
    platform::VideoPlayer* player = lookup_ ? lookup_() : nullptr;
    return player != nullptr && (player->isOpening() || player->lastError() == platform::PlayerErrorTimeout);
}

namespace {

void lookForStill(const std::function<FrameSource*()>& lookup, QObject* context, QElapsedTimer waited, int timeoutMs,
                  const std::function<void(const QImage&)>& done)
{
    // The frame already on screen is taken without waiting: a source still
    // opening (an address, a slow disk) is looked at again shortly.
    FrameSource* frames = lookup ? lookup() : nullptr;
    const QImage frame = frames != nullptr ? frames->stillAsPicture(0) : QImage();
    if (frame.isNull() && frames != nullptr && frames->stillPending() && waited.elapsed() < timeoutMs) {
        QTimer::singleShot(kStillPollMs, context, [lookup, context, waited, timeoutMs, done] {
            lookForStill(lookup, context, waited, timeoutMs, done);
        });
        return;
    }
    done(frame);
}

} // namespace

void askStill(std::function<FrameSource*()> frames, QObject* context, std::function<void(const QImage&)> done,
              int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    lookForStill(frames, context, waited, timeoutMs, done);
}

ManualCapture::ManualCapture(AppState& state, CaptureServices& services)
    : state_(state)
    , services_(services)
    , post_([this](std::function<void()> work) { QTimer::singleShot(0, &guard_, std::move(work)); })
    , put_(&platform::putPictureOnClipboard)
{
}

bool ManualCapture::CaptureStill()
{
    if (busy_)
        return false;
    busy_ = true;
    platform::HourglassCursor();
    askStill([this] { return services_.frames; }, &guard_, [this](const QImage& frame) { take(frame); });
    return true;
}

void ManualCapture::take(const QImage& frame)
{
    if (frame.isNull()) {
        fail();
        return;
    }
    if (!put_(frame)) {
        // The clipboard refused the frame: drop it quietly.
        if (MainHost* main = state_.services.main)
            main->setCmdsEnabled(kCmdSaveCapture, false);
        finish();
        return;
    }
    post_([this, frame] { place(frame); });
}

int placeNewPicture(AppState& state, CaptureServices& services, const QImage& picture, CaptureOrigin origin)
{
    reloadUnlessToggled(state, "OpThumb", &AppState::OpThumb, QString::fromLatin1(kOpThumbDefault));
    MainHost* main = state.services.main;
    CaptureWindows* windows = services.windows;
    if (windows == nullptr)
        return state.OpThumb;
    switch (state.OpThumb) {
    case 0:
        windows->addToGallery(picture);
        break;
    case 1:
    case 2: {
        windows->openCaptureWindow(origin, picture);
        if (main != nullptr) {
            main->setCmdsEnabled(kCmdSaveCapture, true);
            // A still from the player that stays open in its window is the
            // video's size: the hint says how to change that. The label may
            // hold an automatic capture's progress line from before.
            if (origin == CaptureOrigin::Player && windows->activeCapture() != nullptr) {
                main->setLabel2(QString::fromLatin1(kCaptureHint));
                main->setLabel2Visible(true);
            }
        }
        if (state.OpThumb == 2)
            break;
        if (CaptureView* view = windows->activeCapture())
            windows->addToGallery(view->clipPicture());
        if (services.setFrontVisible)
            services.setFrontVisible(true);
        break;
    }
    default:
        break; // the picture stays on the clipboard, nothing else happens
    }
    return state.OpThumb;
}

void ManualCapture::place(const QImage& frame)
{
    if (services_.windows == nullptr) {
        fail();
        return;
    }
    // With OpThumb 0 the gallery takes ThumbHold's picture. The frame went
    // onto the clipboard above, so ThumbHold takes that same picture without
    // reading the clipboard back (which another program may own by now).
    if (placeNewPicture(state_, services_, frame, CaptureOrigin::Player) == 0)
        thumbHold_ = frame;
    finish();
}

void ManualCapture::fail()
{
    platform::DefaultCursor();
    busy_ = false;
    if (Messages* messages = state_.services.messages) {
        Message message;
        message.title = QStringLiteral("Error!");
        message.text = QStringLiteral("Capture Error. Restart video, then pause, then try to capture again.");
        message.owner = state_.services.main != nullptr ? state_.services.main->window() : nullptr;
        messages->show(message);
    }
}

void ManualCapture::finish()
{
    platform::DefaultCursor();
    busy_ = false;
}

void PrintFrame(CaptureServices& services)
{
    if (services.windows == nullptr)
        return;
    if (CaptureView* view = services.windows->printTarget())
        view->PrintMe();
}

} // namespace marlo::shell
