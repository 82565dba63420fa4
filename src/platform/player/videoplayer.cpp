#include "platform/player/videoplayer.h"

#include "platform/inputcodes.h"
#include "platform/player/playererror.h"
#include "platform/player/pipeinput.h"
#include "platform/player/playerworker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <future>

namespace marlo::platform {

namespace {

// While playing, tracking events come this often.
constexpr auto kTrackingInterval = std::chrono::milliseconds(250);

} // namespace

QRect videoRectForSizeMode(int mode, QSize video, QSize area)
{
    if (video.isEmpty() || area.isEmpty())
        return {};
    QSize size = video;
    switch (mode) {
    case VideoPlayer::SizeFit: size = video.scaled(area, Qt::KeepAspectRatio); break;
    case VideoPlayer::SizeStretch: size = area; break;
    case VideoPlayer::SizeThreeQuarter: size = video * 3 / 4; break;
    case VideoPlayer::SizeHalf: size = video / 2; break;
    case VideoPlayer::SizeDouble: size = video * 2; break;
    default: break; // normal
    }
    return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

int trackingForFrame(qint64 frame, qint64 count, int range)
{
    if (count <= 1 || frame <= 0)
        return 0;
    if (frame >= count - 1)
        return range;
    return static_cast<int>(std::llround(static_cast<double>(frame) * range / static_cast<double>(count - 1)));
}

qint64 frameForTracking(int tracking, qint64 count, int range)
{
    if (count <= 1 || range <= 0)
        return 0;
    const int clamped = std::clamp(tracking, 0, range);
    return std::llround(static_cast<double>(clamped) * static_cast<double>(count - 1) / range);
}

QByteArray dibFromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    const int stride = (width * 3 + 3) & ~3;
    constexpr int kHeader = 40;
    QByteArray dib(kHeader + stride * height, '\0');
    auto* out = reinterpret_cast<uchar*>(dib.data());
    qToLittleEndian<quint32>(kHeader, out);
    qToLittleEndian<qint32>(width, out + 4);
    qToLittleEndian<qint32>(height, out + 8); // positive: bottom row first
    qToLittleEndian<quint16>(1, out + 12);    // planes
    qToLittleEndian<quint16>(24, out + 14);   // bits per pixel
    qToLittleEndian<quint32>(0, out + 16);    // no compression
    qToLittleEndian<quint32>(static_cast<quint32>(stride * height), out + 20);
    qToLittleEndian<qint32>(3780, out + 24);  // 96 dots per inch
    qToLittleEndian<qint32>(3780, out + 28);
    for (int y = 0; y < height; ++y) {
        const uchar* source = rgb.constScanLine(y);
        uchar* row = out + kHeader + static_cast<qsizetype>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = source[3 * x + 2]; // blue, green, red
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x];
        }
    }
    return dib;
}

VideoPlayer::VideoPlayer(QWidget* parent) : QWidget(parent), worker_(std::make_unique<PlayerWorker>())
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(5);
    connect(&ticker_, &QTimer::timeout, this, &VideoPlayer::tick);
}

VideoPlayer::~VideoPlayer()
{
    ticker_.stop();
    ++*generation_; // queued opens and counts are skipped
    worker_->interrupt();
    worker_->stopPlayback();
    worker_.reset(); // joins the worker while this object can still take its events
}

void VideoPlayer::setTimeout(int milliseconds)
{
    worker_->setTimeout(std::chrono::milliseconds(std::max(1, milliseconds)));
}

int VideoPlayer::timeout() const { return static_cast<int>(worker_->timeout().count()); }

QString VideoPlayer::errorText(int code) { return playerErrorText(code); }

bool VideoPlayer::fail(int code) const
{
    lastError_ = code;
    return false;
}

void VideoPlayer::onCounted()
{
    if (!scanPending_)
        return; // already taken
    bool counted = false;
    qint64 count = 0;
    double duration = duration_;
    worker_->call([&](VideoDecoder& decoder) {
        counted = decoder.isCounted();
        count = counted ? decoder.frameCount() : 0;
        duration = decoder.duration();
    });
    counted_ = counted;
    frameCount_ = count;
    duration_ = duration;
    scanPending_ = false;
    if (selectionEnd_ > duration_ || selectionEnd_ == 0.0)
        selectionEnd_ = duration_;
    emit framesCounted(counted ? count : -1);
    // Commands given while counting are carried out now, in their order.
    std::vector<std::function<bool()>> commands;
    commands.swap(deferred_);
    for (const auto& command : commands) {
        if (!command())
            emit errorAbort(lastError_);
    }
}

bool VideoPlayer::settleCount(int timeoutMs)
{
    if (!scanPending_)
        return true;
    if (!counting_.valid()
        || counting_.wait_for(std::chrono::milliseconds(std::max(0, timeoutMs))) != std::future_status::ready)
        return false;
    onCounted();
    return true;
}

bool VideoPlayer::deferUntilCounted(std::function<bool()> command)
{
    settleCount(0);
    if (!scanPending_ || !hasVideo_ || source_.isEmpty())
        return false;
    deferred_.push_back(std::move(command));
    lastError_ = 0;
    return true;
}

double VideoPlayer::duration() const { return duration_; }

bool VideoPlayer::requireFrames() const
{
    if (pending_)
        return fail(PlayerErrorBusy); // still opening
    if (source_.isEmpty())
        return fail(PlayerErrorNoSource);
    if (!hasVideo_)
        return fail(PlayerErrorNoVideo);
    if (scanPending_)
        return fail(PlayerErrorCounting);
    if (!counted_)
        return fail(PlayerErrorNotCounted);
    return true;
}

void VideoPlayer::setState(int state)
{
    if (state == state_)
        return;
    const int old = state_;
    state_ = state;
    emit stateChanged(old, state);
}

// What opening a source found out, handed from the worker to the player.
struct OpenFacts {
    int result = 0;
    QImage first;
    bool hasVideo = false;
    bool scanPending = false;
    QSize size;
    double duration = 0.0;
    QString path;
    int stream = -1;
};

namespace {

OpenFacts openOnWorker(VideoDecoder& decoder, const QString& source)
{
    OpenFacts facts;
    decoder.close();
    if (source.isEmpty())
        return facts;
    facts.result = decoder.open(source);
    if (facts.result != 0)
        return facts;
    facts.hasVideo = decoder.hasVideo();
    facts.scanPending = facts.hasVideo && decoder.scanPending();
    facts.size = facts.hasVideo ? decoder.displaySize() : QSize(0, 0);
    facts.duration = decoder.duration();
    facts.first = decoder.currentImage();
    facts.path = decoder.path();
    facts.stream = decoder.videoStream();
    return facts;
}

// Sources that may keep a read waiting (network addresses, FIFOs, devices)
// open on the worker while the window goes on.
bool opensLater(const QString& source)
{
    return source.contains(QLatin1String("://")) || PipeInput::wanted(source);
}

} // namespace

struct VideoPlayer::PendingOpen {
    QString source;
    unsigned generation = 0;
    OpenFacts facts;
    std::shared_future<void> done;
};

bool VideoPlayer::setSource(const QString& source)
{
    haltPlayback();
    // An open or a count of the previous source in progress ends, and one
    // still queued is skipped.
    const unsigned generation = ++*generation_;
    worker_->cancelScan();
    worker_->interrupt();
    pending_.reset();
    runWhenOpened_ = false;
    if (!source.isEmpty() && opensLater(source)) {
        auto pending = std::make_shared<PendingOpen>();
        pending->source = source;
        pending->generation = generation;
        auto promise = std::make_shared<std::promise<void>>();
        pending->done = promise->get_future().share();
        pending_ = pending;
        closeQuietly();
        source_ = source;
        worker_->post([this, pending, promise, current = generation_](VideoDecoder& decoder) {
            if (current->load() == pending->generation)
                pending->facts = openOnWorker(decoder, pending->source);
            promise->set_value();
            QMetaObject::invokeMethod(this, [this, pending] { finishOpen(pending); }, Qt::QueuedConnection);
        });
        return true;
    }
    OpenFacts facts;
    worker_->call([&](VideoDecoder& decoder) { facts = openOnWorker(decoder, source); });
    return applyOpen(source, facts);
}

void VideoPlayer::closeQuietly()
{
    hasVideo_ = false;
    counted_ = false;
    scanPending_ = false;
    deferred_.clear();
    videoSize_ = QSize();
    duration_ = 0.0;
    frameCount_ = 0;
    shown_ = QImage();
    shownFrame_ = -1;
    shownPosition_ = 0.0;
    requestedTracking_ = -1;
    update();
    setState(StateNotReady);
}

void VideoPlayer::finishOpen(const std::shared_ptr<PendingOpen>& pending)
{
    if (!pending || pending != pending_)
        return; // replaced meanwhile, or already finished
    pending_.reset();
    const bool opened = applyOpen(pending->source, pending->facts);
    emit openFinished(opened ? 0 : lastError_);
    if (!opened)
        emit errorAbort(lastError_);
    else if (runWhenOpened_)
        run();
    runWhenOpened_ = false;
}

bool VideoPlayer::waitForOpen(int timeoutMs)
{
    if (!pending_)
        return true;
    if (pending_->done.wait_for(std::chrono::milliseconds(std::max(0, timeoutMs))) != std::future_status::ready)
        return fail(PlayerErrorTimeout);
    finishOpen(pending_);
    return true;
}

bool VideoPlayer::applyOpen(const QString& source, const OpenFacts& facts)
{
    const int result = facts.result;
    const bool hasVideo = facts.hasVideo;
    const bool scanPending = facts.scanPending;
    // The frames are counted alongside while the caller goes on.
    scanPending_ = scanPending;
    deferred_.clear();
    counting_ = {};
    if (scanPending) {
        auto counted = std::make_shared<std::promise<void>>();
        counting_ = counted->get_future().share();
        const unsigned generation = generation_->load();
        auto current = generation_;
        worker_->startScan(
            facts.path, facts.stream, [current, generation] { return current->load() == generation; },
            [this, counted, current, generation] {
                counted->set_value();
                QMetaObject::invokeMethod(
                    this,
                    [this, current, generation] {
                        if (current->load() == generation)
                            onCounted();
                    },
                    Qt::QueuedConnection);
            });
    }
    source_ = result == 0 ? source : QString();
    hasVideo_ = hasVideo;
    counted_ = false;
    videoSize_ = facts.size;
    duration_ = facts.duration;
    frameCount_ = 0;
    shown_ = facts.first;
    shownFrame_ = hasVideo ? 0 : -1;
    shownPosition_ = 0.0;
    requestedTracking_ = -1;
    update();
    if (source_.isEmpty()) {
        scanPending_ = false;
        selectionStart_ = selectionEnd_ = 0.0;
        setState(StateNotReady);
        return result == 0 ? true : fail(result);
    }
    lastError_ = 0;
    selectionStart_ = 0.0;
    selectionEnd_ = duration_;
    emit selectionChanged(selectionStart_, selectionEnd_);
    setState(StateStopped);
    emit trackingPositionChanged(0);
    if (autoStart_)
        run();
    return true;
}

void VideoPlayer::resetSource() { setSource(QString()); }

int VideoPlayer::sourceKind() const { return source_.isEmpty() ? SourceNone : SourceFile; }

void VideoPlayer::setAutoStart(bool on)
{
    autoStart_ = on;
    if (on && state_ == StateStopped)
        run();
}

void VideoPlayer::startClock()
{
    clock_.start(shownPosition_, rate_);
    lastTrackingEvent_ = std::chrono::steady_clock::now();
}

bool VideoPlayer::run()
{
    if (source_.isEmpty())
        return fail(PlayerErrorNoSource);
    if (pending_) {
        runWhenOpened_ = true; // carried out once the source is open
        return true;
    }
    if (state_ == StateRunning)
        return true;
    settleCount(0);
    if (hasVideo_) {
        // From the end, play again from the start.
        const qint64 from = counted_ && shownFrame_ >= frameCount_ - 1 ? 0 : shownFrame_;
        if (counted_ && !showFrame(from))
            return false;
        worker_->startPlayback();
        clockWaits_ = true;
    } else if (shownPosition_ >= duration_) {
        shownPosition_ = 0.0;
    }
    startClock();
    ticker_.start();
    setState(StateRunning);
    return true;
}

void VideoPlayer::haltPlayback()
{
    ticker_.stop();
    worker_->stopPlayback();
    if (!hasVideo_ && state_ == StateRunning)
        shownPosition_ = std::min(clock_.position(), duration_);
}

bool VideoPlayer::pause()
{
    if (source_.isEmpty())
        return fail(PlayerErrorNoSource);
    haltPlayback();
    setState(StatePaused);
    return true;
}

bool VideoPlayer::stop()
{
    if (source_.isEmpty())
        return fail(PlayerErrorNoSource);
    haltPlayback();
    setState(StateStopped);
    return true;
}

void VideoPlayer::emitTracking()
{
    lastTrackingEvent_ = std::chrono::steady_clock::now();
    emit trackingPositionChanged(trackingPosition());
}

void VideoPlayer::tick()
{
    settleCount(0);
    if (!hasVideo_) {
        shownPosition_ = std::min(clock_.position(), duration_);
        if (shownPosition_ >= duration_) {
            finishPlayback();
        } else if (std::chrono::steady_clock::now() - lastTrackingEvent_ >= kTrackingInterval) {
            emitTracking();
        }
        return;
    }
    if (clockWaits_) {
        // The clock starts with the first frame shown, however long the
        // decoder took to deliver it.
        const std::optional<double> first = worker_->firstReady();
        if (!first)
            return;
        clockWaits_ = false;
        clock_.start(std::max(*first, shownPosition_), rate_);
    }
    std::vector<ReadyFrame> due = worker_->takeDue(clock_.position());
    bool moved = false;
    for (ReadyFrame& frame : due) {
        if (frame.end) {
            if (moved)
                update();
            finishPlayback();
            return;
        }
        if (frame.error != 0) {
            haltPlayback();
            setState(StatePaused);
            lastError_ = frame.error;
            emit errorAbort(frame.error);
            return;
        }
        shown_ = std::move(frame.image);
        shownFrame_ = frame.index;
        shownPosition_ = frame.position;
        requestedTracking_ = -1;
        moved = true;
    }
    if (!moved)
        return;
    update();
    if (counted_ && shownFrame_ >= frameCount_ - 1) {
        finishPlayback();
        return;
    }
    if (std::chrono::steady_clock::now() - lastTrackingEvent_ >= kTrackingInterval)
        emitTracking();
}

void VideoPlayer::finishPlayback()
{
    haltPlayback();
    if (hasVideo_ && counted_) {
        // The count may have shrunk at the real end of a damaged file.
        qint64 count = frameCount_;
        worker_->call([&](VideoDecoder& decoder) { count = decoder.frameCount(); });
        frameCount_ = std::min(count, std::max<qint64>(shownFrame_ + 1, 1));
    }
    requestedTracking_ = -1;
    emit trackingPositionChanged(kTrackingRange);
    setState(StateStopped);
}

double VideoPlayer::position() const
{
    if (state_ == StateRunning && !hasVideo_)
        return std::min(clock_.position(), duration_);
    return shownPosition_;
}

bool VideoPlayer::setPosition(double seconds)
{
    if (source_.isEmpty())
        return fail(PlayerErrorNoSource);
    if (!hasVideo_) {
        shownPosition_ = std::clamp(seconds, 0.0, duration_);
        if (state_ == StateRunning)
            startClock();
        emitTracking();
        return true;
    }
    if (seconds <= 0.0 && shownFrame_ == 0) {
        // Already there; no need to wait for the frame count.
        emitTracking();
        return true;
    }
    if (deferUntilCounted([this, seconds] { return setPosition(seconds); }))
        return true;
    if (!requireFrames())
        return false;
    qint64 frame = 0;
    worker_->call([&](VideoDecoder& decoder) { frame = decoder.frameAtPosition(seconds); });
    return showFrame(std::max<qint64>(0, frame));
}

qint64 VideoPlayer::frameCount() const
{
    if (!requireFrames())
        return -1;
    return frameCount_;
}

qint64 VideoPlayer::currentFrame() const
{
    if (hasVideo_ && scanPending_ && !pending_)
        return shownFrame_; // known before the count
    if (!requireFrames())
        return -1;
    return shownFrame_;
}

bool VideoPlayer::showFrame(qint64 frame, bool keepTracking)
{
    if (!requireFrames())
        return false;
    if (frame < 0 || frame >= frameCount_)
        return fail(PlayerErrorFrameRange);
    const bool wasRunning = state_ == StateRunning;
    if (wasRunning) {
        ticker_.stop();
        worker_->stopPlayback();
    }
    int result = 0;
    QImage image;
    qint64 index = -1;
    double position = 0.0;
    qint64 count = frameCount_;
    worker_->call([&](VideoDecoder& decoder) {
        result = decoder.showFrame(frame);
        count = decoder.frameCount();
        if (result != 0)
            return;
        index = decoder.currentFrame();
        position = decoder.framePosition(index);
        image = decoder.currentImage();
    });
    frameCount_ = count;
    if (result != 0) {
        if (wasRunning)
            setState(StatePaused);
        return fail(result);
    }
    shown_ = image;
    shownFrame_ = index;
    shownPosition_ = position;
    if (!keepTracking)
        requestedTracking_ = -1;
    update();
    if (wasRunning) {
        worker_->startPlayback();
        startClock();
        clockWaits_ = true;
        ticker_.start();
    }
    emitTracking();
    return true;
}

bool VideoPlayer::setCurrentFrame(qint64 frame)
{
    if (deferUntilCounted([this, frame] { return showFrame(frame); }))
        return true;
    return showFrame(frame);
}

bool VideoPlayer::nextFrame()
{
    if (deferUntilCounted([this] { return nextFrame(); }))
        return true;
    if (!requireFrames())
        return false;
    if (shownFrame_ + 1 >= frameCount_)
        return fail(PlayerErrorAtEnd);
    if (state_ == StateRunning)
        pause();
    return showFrame(shownFrame_ + 1);
}

bool VideoPlayer::previousFrame()
{
    if (deferUntilCounted([this] { return previousFrame(); }))
        return true;
    if (!requireFrames())
        return false;
    if (shownFrame_ <= 0)
        return fail(PlayerErrorAtStart);
    if (state_ == StateRunning)
        pause();
    return showFrame(shownFrame_ - 1);
}

bool VideoPlayer::seekStart()
{
    if (!hasVideo_ && !source_.isEmpty())
        return setPosition(0.0);
    if (deferUntilCounted([this] { return showFrame(0); }))
        return true;
    return showFrame(0);
}

bool VideoPlayer::seekEnd()
{
    if (!hasVideo_ && !source_.isEmpty())
        return setPosition(duration_);
    if (deferUntilCounted([this] { return seekEnd(); }))
        return true;
    if (!requireFrames())
        return false;
    return showFrame(frameCount_ - 1);
}

int VideoPlayer::seekingCapabilities(int mask) const
{
    if (source_.isEmpty() || (hasVideo_ && !counted_ && !scanPending_))
        return 0;
    return mask & (CanMarkStart | CanMarkEnd | CanSeekStart | CanSeekEnd);
}

int VideoPlayer::trackingPosition() const
{
    if (source_.isEmpty())
        return 0;
    if (requestedTracking_ >= 0)
        return requestedTracking_;
    if (hasVideo_ && shownFrame_ <= 0)
        return 0; // no need to wait for the frame count
    if (hasVideo_ && counted_)
        return trackingForFrame(shownFrame_, frameCount_, kTrackingRange);
    if (duration_ <= 0.0)
        return 0;
    const double share = std::clamp(position() / duration_, 0.0, 1.0);
    return static_cast<int>(std::lround(share * kTrackingRange));
}

bool VideoPlayer::setTrackingPosition(int position)
{
    if (source_.isEmpty())
        return fail(PlayerErrorNoSource);
    const int clamped = std::clamp(position, 0, kTrackingRange);
    if (!hasVideo_)
        return setPosition(duration_ * clamped / kTrackingRange);
    if (deferUntilCounted([this, clamped] { return setTrackingPosition(clamped); }))
        return true;
    if (!requireFrames())
        return false;
    requestedTracking_ = clamped;
    const bool done = showFrame(frameForTracking(clamped, frameCount_, kTrackingRange), true);
    if (!done)
        requestedTracking_ = -1;
    return done;
}

void VideoPlayer::setSizeMode(int mode)
{
    if (mode < SizeFit || mode > SizeDouble || mode == sizeMode_)
        return;
    sizeMode_ = mode;
    update();
}

QImage VideoPlayer::stillAsPicture(int timeoutMs)
{
    // A source still opening has its first frame waited for, up to the time-out.
    if (!waitForOpen(timeoutMs))
        return {};
    // ... and a frame asked for while counting, too.
    if (!deferred_.empty() && !settleCount(timeoutMs)) {
        fail(PlayerErrorTimeout);
        return {};
    }
    if (source_.isEmpty()) {
        fail(PlayerErrorNoSource);
        return {};
    }
    if (!hasVideo_) {
        fail(PlayerErrorNoVideo);
        return {};
    }
    if (shown_.isNull()) {
        fail(PlayerErrorNoFrames);
        return {};
    }
    return shown_;
}

QByteArray VideoPlayer::stillAsBitmap(int timeoutMs) { return dibFromImage(stillAsPicture(timeoutMs)); }

bool VideoPlayer::isRateSupported(double rate) const { return rate >= 0.1 && rate <= 16.0; }

bool VideoPlayer::setRate(double rate)
{
    if (!isRateSupported(rate))
        return false;
    rate_ = rate;
    if (state_ == StateRunning) {
        clock_.start(clock_.position(), rate_);
    }
    return true;
}

void VideoPlayer::setSelectionStart(double seconds)
{
    selectionStart_ = std::clamp(seconds, 0.0, duration_);
    if (selectionEnd_ < selectionStart_)
        selectionEnd_ = selectionStart_;
    emit selectionChanged(selectionStart_, selectionEnd_);
}

void VideoPlayer::setSelectionEnd(double seconds)
{
    selectionEnd_ = std::clamp(seconds, 0.0, duration_);
    if (selectionStart_ > selectionEnd_)
        selectionStart_ = selectionEnd_;
    emit selectionChanged(selectionStart_, selectionEnd_);
}

void VideoPlayer::markSelectionStart() { setSelectionStart(position()); }

void VideoPlayer::markSelectionEnd() { setSelectionEnd(position()); }

void VideoPlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (shown_.isNull())
        return;
    const QRect target = videoRectForSizeMode(sizeMode_, shown_.size(), size());
    if (target.size() != shown_.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shown_);
}

void VideoPlayer::keyPressEvent(QKeyEvent* event)
{
    emit keyDown(keyCode(event->key()), shiftCode(event->modifiers()));
    QWidget::keyPressEvent(event);
}

void VideoPlayer::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), at.x(), at.y());
    QWidget::mousePressEvent(event);
}

void VideoPlayer::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), at.x(), at.y());
    QWidget::mouseMoveEvent(event);
}

} // namespace marlo::platform
