/*
 * Drives a video widget from the UI thread. Every decoder operation is sent to a PlayerWorker,
 * either with call, whose results are read back here once it returns, or queued with post. The
 * results are copied into the widget's own fields (shown_, shownFrame_, frameCount_, duration_),
 * which the getters answer from. openSource queues openOnWorker and either waits briefly or leaves
 * a PendingOpen that finishOpen applies later; applyOpen then starts the frame count, whose end
 * reaches onCounted on the UI thread. A generation counter shared with queued work lets a newer
 * source make older opens and counts drop their results, while frame commands given during opening
 * or counting wait in deferred_ until runDeferred.
 */
#include "platform/player/videoplayer.h"

#include "platform/inputcodes.h"
#include "platform/player/asxplaylist.h"
#include "platform/player/audiooutput.h"
#include "platform/player/playererror.h"
#include "platform/player/pipeinput.h"
#include "platform/player/playerworker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <future>

namespace marlo::platform {

namespace {

// While playing, tracking events come this often.
constexpr auto kTrackingInterval = std::chrono::milliseconds(250);

} // namespace

// Centres the picture in the area, and an empty size on either side gives an empty rect. Example:
// 640x480 in 800x600 at SizeHalf gives 320x240 at (240,180); SizeFit of 640x480 in 1000x600 gives
// 800x600 at (100,0). A size larger than the area gets a negative origin, so it is cropped equally
// on both sides.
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

// Frame 0 maps to 0 and the last frame to exactly range, with rounded linear steps between them.
// Example: frame 50 of 101 frames with range 1000 gives 50*1000/100 = 500. A count of 0 or 1
// always gives 0.
int trackingForFrame(qint64 frame, qint64 count, int range)
{
    if (count <= 1 || frame <= 0)
        return 0;
    if (frame >= count - 1)
        return range;
    return static_cast<int>(std::llround(static_cast<double>(frame) * range / static_cast<double>(count - 1)));
}

// The inverse of trackingForFrame, with the value first clamped to [0, range]. Example: 500 of
// range 1000 over 101 frames gives llround(500*100/1000) = 50, the same frame the forward mapping
// started from.
qint64 frameForTracking(int tracking, qint64 count, int range)
{
    if (count <= 1 || range <= 0)
        return 0;
    const int clamped = std::clamp(tracking, 0, range);
    return std::llround(static_cast<double>(clamped) * static_cast<double>(count - 1) / range);
}

// Packs an image as a bottom-up 24-bit Windows device-independent bitmap: a 40-byte
// BITMAPINFOHEADER followed directly by the pixels, with no file header. Each row is padded to a
// multiple of four bytes; a width of 5 takes 15 bytes, padded to 16. A null image gives an empty
// array.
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
        // Source row y goes to row height-1-y of the buffer, which matches the positive height in
        // the header; the pixels are swapped from RGB into the stored BGR order.
        uchar* row = out + kHeader + static_cast<qsizetype>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = source[3 * x + 2]; // blue, green, red
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x];
        }
    }
    return dib;
}

// The screen-filling surface of full-screen mode: shows the player's picture
// as large as fits, and hands keys and clicks to the player's events.
class FullScreenSurface : public QWidget {
public:
    // A parentless, frameless top-level window, so it can cover a whole screen apart from the
    // player widget; it takes the title of the player's window. Opaque painting lets Qt skip
    // erasing, since paintEvent fills the whole rect black first.
    explicit FullScreenSurface(VideoPlayer* player) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), player_(player)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setWindowTitle(player->window()->windowTitle());
    }
    // QImage shares its data, so keeping the picture is cheap; update schedules the repaint.
    void setPicture(const QImage& picture)
    {
        picture_ = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (picture_.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Always fitted with the aspect ratio kept, whatever size mode the player itself uses.
        painter.drawImage(videoRectForSizeMode(VideoPlayer::SizeFit, picture_.size(), size()), picture_);
    }
    // Input is emitted as the player's own signals, so listeners get the same events in a window
    // and in full screen.
    void keyPressEvent(QKeyEvent* event) override
    {
        emit player_->keyDown(keyCode(event->key()), shiftCode(event->modifiers()));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        emit player_->mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), at.x(), at.y());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        // buttons() gives every button held during the move, where a press reports only the one
        // button that changed.
        emit player_->mouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), at.x(), at.y());
    }

private:
    VideoPlayer* player_;
    QImage picture_;
};

// The 5 ms precise timer drives tick while playing. The worker and the audio output are owned here
// and exist before any source is set.
VideoPlayer::VideoPlayer(QWidget* parent)
    : QWidget(parent), worker_(std::make_unique<PlayerWorker>()), audio_(std::make_unique<AudioOutput>())
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(5);
    connect(&ticker_, &QTimer::timeout, this, &VideoPlayer::tick);
}

// The order matters. The timer and sound stop first, so no tick runs during teardown. Bumping the
// generation makes queued opens and counts skip their work, and the interrupt cuts short a read in
// progress, so that resetting the worker does not wait on it.
VideoPlayer::~VideoPlayer()
{
    ticker_.stop();
    audio_->stop();
    ++*generation_; // queued opens and counts are skipped
    worker_->interrupt();
    worker_->stopPlayback();
    worker_.reset(); // joins the worker while this object can still take its events
}

// The time-out is kept at least 1 ms: zero or a negative value becomes 1.
void VideoPlayer::setTimeout(int milliseconds)
{
    worker_->setTimeout(std::chrono::milliseconds(std::max(1, milliseconds)));
}

int VideoPlayer::timeout() const { return static_cast<int>(worker_->timeout().count()); }

QString VideoPlayer::errorText(int code) { return playerErrorText(code); }

// Const so that const getters such as frameCount can record why they failed. It always returns
// false, so callers return it directly.
bool VideoPlayer::fail(int code) const
{
    lastError_ = code;
    return false;
}

bool VideoPlayer::failWith(int code, const QString& detail)
{
    lastError_ = code;
    lastErrorDetail_ = detail;
    return false;
}

// A detail given with failWith wins over the generic text for the code. The detail is cleared only
// when a new source is set.
QString VideoPlayer::lastErrorDetail() const
{
    return lastErrorDetail_.isEmpty() ? errorText(lastError_) : lastErrorDetail_;
}

// Runs on the UI thread once the worker's scan is done: queued by applyOpen, or reached earlier
// through settleCount. Both paths can arrive for the same count, so the scanPending_ guard makes
// the second a no-op. It copies the decoder's count and re-reads its duration, announces -1 where
// the count failed, then runs the commands deferred meanwhile.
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
    rules_.updateDuration(duration);
    scanPending_ = false;
    emit framesCounted(counted ? count : -1);
    runDeferred();
}

void VideoPlayer::runDeferred()
{
    // Commands given while opening or counting are carried out now, in their
    // order.
    std::vector<std::function<bool()>> commands;
    // The list is swapped out first, so a command that clears deferred_ (by setting a new source)
    // does not disturb the loop. scanPending_ is already false when onCounted calls this, so the
    // commands run rather than deferring themselves again.
    commands.swap(deferred_);
    for (const auto& command : commands) {
        if (!command())
            emit errorAbort(lastError_);
    }
}

// With a time-out of 0 this only checks. It is true when no count is pending or when the count has
// just been taken, and false when there is no future or it is not ready in time.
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

double VideoPlayer::duration() const { return duration_; }

// The order of the checks decides the error reported. A source still opening is Busy before
// anything else, and a count in progress (Counting) is told apart from a source that is never
// counted (NotCounted).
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

// A refused address or a bad ASX playlist closes the current source first, then records the error
// with its detail. A local ASX file is replaced by the address its playlist chooses, classified
// afresh. An empty string opens nothing, which is how resetSource closes.
bool VideoPlayer::setSource(const QString& source)
{
    lastErrorDetail_.clear();
    SourceAddress address = classifySourceAddress(source);
    QString detail;
    int refusal = 0;
    if (address.kind == SourceAddressKind::Refused) {
        refusal = PlayerErrorRefusedAddress;
        detail = refusedAddressText(address);
    } else if (address.kind == SourceAddressKind::LocalFile && isAsxPlaylist(address.text)) {
        const AsxChoice choice = readAsxPlaylist(address.text);
        if (choice.ok()) {
            address = classifySourceAddress(choice.address);
        } else {
            refusal = PlayerErrorPlaylist;
            detail = choice.error;
        }
    }
    if (refusal != 0) {
        openSource(MediaSource(), QString(), SourceNone);
        return failWith(refusal, detail);
    }
    return openSource(MediaSource{address, {}}, source, address.kind == SourceAddressKind::Empty ? SourceNone : SourceFile);
}

// A block above kMemorySourceCap closes the current source and fails. memoryBlock_ is set only
// after a successful open, because openSource clears it first.
bool VideoPlayer::setMemorySource(const QByteArray& block)
{
    lastErrorDetail_.clear();
    if (block.size() > kMemorySourceCap) {
        openSource(MediaSource(), QString(), SourceNone);
        return fail(PlayerErrorTooLarge);
    }
    MediaSource media;
    media.block = std::make_shared<const QByteArray>(block); // shares, does not copy
    const bool opened = openSource(media, QStringLiteral("memory"), SourceMemory);
    if (opened)
        memoryBlock_ = block;
    return opened;
}

// The source opens as memory and only then is relabelled, so a failed open leaves sourceKind_ as
// openSource left it.
bool VideoPlayer::setArraySource(const QByteArray& bytes)
{
    const bool opened = setMemorySource(bytes);
    if (opened)
        sourceKind_ = SourceArray;
    return opened;
}

// What opening a source found out, handed from the worker to the player.
struct OpenFacts {
    int result = 0;
    QImage first;
    bool hasVideo = false;
    // True only for a video whose frames still have to be counted.
    bool scanPending = false;
    QSize size;
    double duration = 0.0;
    // Starts true, so an empty source reports a known length (of 0).
    bool lengthKnown = true;
    double frameRate = 0.0;
    MediaSource source;
    int stream = -1;
};

namespace {

// Runs on the worker thread. The decoder is always closed first, so an empty source leaves it
// closed with result 0 and no video. A failed open returns only its result. The first image is
// read after open, which decodes frame 0.
OpenFacts openOnWorker(VideoDecoder& decoder, const MediaSource& source)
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
    // A stream of unknown length has no duration, whatever its first
    // packets suggest.
    facts.lengthKnown = decoder.lengthKnown();
    facts.duration = facts.lengthKnown ? decoder.duration() : 0.0;
    facts.frameRate = facts.hasVideo ? decoder.nominalFrameRate() : 0.0;
    facts.first = decoder.currentImage();
    facts.source = decoder.source();
    facts.stream = decoder.videoStream();
    return facts;
}

// Sources that may keep a read waiting (network addresses, FIFOs, devices)
// open on the worker while the window goes on.
bool opensLater(const MediaSource& source)
{
    // Memory blocks never wait, so they are never opened later.
    if (source.isMemory())
        return false;
    // A local path goes this way only where PipeInput wants it. A plain file is not included here,
    // but openSource's short wait may still let it finish late.
    return source.address.kind == SourceAddressKind::Network ||
        (source.address.kind == SourceAddressKind::LocalFile && PipeInput::wanted(source.address.text));
}

} // namespace

// An open handed to the worker: what to apply once it is done, the generation it belongs to, the
// facts the worker fills in, and a future the UI thread can wait on. The worker's task and
// pending_ both hold it, and finishOpen applies it only while it is still pending_.
struct VideoPlayer::PendingOpen {
    QString source;
    MediaSource media;
    int kind = VideoPlayer::SourceNone;
    unsigned generation = 0;
    OpenFacts facts;
    std::shared_future<void> done;
};

// Returns true when the command was queued, which callers pass on as success; false means run it
// now. settleCount(0) first takes a count that is already done, so nothing is deferred needlessly.
// A local file still opening defers too, but an address or pipe still opening does not, and such a
// command then fails with Busy in requireFrames. lastError_ is cleared so no stale failure is
// read.
bool VideoPlayer::deferUntilCounted(std::function<bool()> command)
{
    settleCount(0);
    // Frame commands also wait for the open of a local file (not for that of
    // an address, which is played forward without counting).
    const bool opening = pending_ && !opensLater(pending_->media);
    if (!opening && (!scanPending_ || !hasVideo_ || source_.isEmpty()))
        return false;
    deferred_.push_back(std::move(command));
    lastError_ = 0;
    return true;
}

// Every source change goes through here. Playback, the sound source and the memory block are
// dropped first. The new generation, cancelScan and interrupt make the previous open or count stop
// and its queued results be ignored. Memory and empty sources open through call and are applied at
// once. Others are posted: a plain local file is waited for up to localOpenWait_, and any other
// source returns true at once with the widget NotReady, for finishOpen to apply later.
bool VideoPlayer::openSource(const MediaSource& media, const QString& source, int kind)
{
    haltPlayback();
    memoryBlock_.clear();
    audio_->setSource(MediaSource());
    // An open or a count of the previous source in progress ends, and one
    // still queued is skipped.
    const unsigned generation = ++*generation_;
    worker_->cancelScan();
    worker_->interrupt();
    pending_.reset();
    runWhenOpened_ = false;
    deferred_.clear();
    if (!media.isEmpty() && !media.isMemory()) {
        auto pending = std::make_shared<PendingOpen>();
        pending->source = source;
        pending->media = media;
        pending->kind = kind;
        pending->generation = generation;
        auto promise = std::make_shared<std::promise<void>>();
        pending->done = promise->get_future().share();
        pending_ = pending;
        // The generation check skips the open when a newer source came after it was queued. The
        // promise is fulfilled either way, so waiters never hang, and finishOpen is queued to the
        // UI thread, where it ignores an open that is no longer pending_.
        worker_->post([this, pending, promise, current = generation_](VideoDecoder& decoder) {
            if (current->load() == pending->generation)
                pending->facts = openOnWorker(decoder, pending->media);
            promise->set_value();
            QMetaObject::invokeMethod(this, [this, pending] { finishOpen(pending); }, Qt::QueuedConnection);
        });
        // A local file normally opens at once and is answered here; one that
        // keeps its reader waiting (a stalled disk or network mount) goes on
        // like an address, so the window never waits on it.
        if (!opensLater(media)
            && pending->done.wait_for(std::chrono::milliseconds(localOpenWait_)) == std::future_status::ready) {
            // Reset before applyOpen, so the queued finishOpen finds a different pending_ and does
            // nothing.
            pending_.reset();
            return applyOpen(source, media, kind, pending->facts);
        }
        // What the old source showed is cleared, but source_ and its kind are set now, so that run
        // and the getters know a source is coming; hasVideo_ stays false until applyOpen.
        closeQuietly();
        source_ = source;
        sourceKind_ = kind;
        return true;
    }
    OpenFacts facts;
    worker_->call([&](VideoDecoder& decoder) { facts = openOnWorker(decoder, media); });
    return applyOpen(source, media, kind, facts);
}

// Clears what the widget shows and knows of a source, without touching source_ or the worker. It
// emits nothing beyond the repaint and the change to NotReady.
void VideoPlayer::closeQuietly()
{
    hasVideo_ = false;
    counted_ = false;
    scanPending_ = false;
    deferred_.clear();
    videoSize_ = QSize();
    duration_ = 0.0;
    lengthKnown_ = true;
    frameRate_ = 0.0;
    frameCount_ = 0;
    shown_ = QImage();
    shownFrame_ = -1;
    shownPosition_ = 0.0;
    requestedTracking_ = -1;
    refreshPicture();
    setState(StateNotReady);
}

// Reached from the worker's queued call or from waitForOpen. Whichever comes first applies the
// facts; the second finds pending_ changed and returns. A run asked for while opening is carried
// out only when the open succeeded.
void VideoPlayer::finishOpen(const std::shared_ptr<PendingOpen>& pending)
{
    if (!pending || pending != pending_)
        return; // replaced meanwhile, or already finished
    pending_.reset();
    const bool opened = applyOpen(pending->source, pending->media, pending->kind, pending->facts);
    emit openFinished(opened ? 0 : lastError_);
    if (!opened)
        emit errorAbort(lastError_);
    else if (runWhenOpened_)
        run();
    runWhenOpened_ = false;
}

// Blocks the UI thread up to timeoutMs for a pending open and applies it here, before the queued
// finishOpen runs. A time-out leaves the open pending and records Timeout.
bool VideoPlayer::waitForOpen(int timeoutMs)
{
    if (!pending_)
        return true;
    if (pending_->done.wait_for(std::chrono::milliseconds(std::max(0, timeoutMs))) != std::future_status::ready)
        return fail(PlayerErrorTimeout);
    // A copy: finishing the open resets pending_ itself.
    const std::shared_ptr<PendingOpen> pending = pending_;
    finishOpen(pending);
    return true;
}

// Applies an open's facts on the UI thread. Where frames must be counted, it starts the worker's
// scan with a test that holds while the generation is unchanged, and a completion that fulfils
// counting_ and queues onCounted, again only for the same generation. A failed or empty open
// leaves no source, resets the rules and returns the open's result. Otherwise sound, rules, state
// and tracking start afresh for the new source.
bool VideoPlayer::applyOpen(const QString& source, const MediaSource& media, int kind, const OpenFacts& facts)
{
    const int result = facts.result;
    const bool hasVideo = facts.hasVideo;
    const bool scanPending = facts.scanPending;
    // The frames are counted alongside while the caller goes on.
    scanPending_ = scanPending;
    counting_ = {};
    if (scanPending) {
        auto counted = std::make_shared<std::promise<void>>();
        counting_ = counted->get_future().share();
        const unsigned generation = generation_->load();
        auto current = generation_;
        worker_->startScan(
            facts.source, facts.stream, [current, generation] { return current->load() == generation; },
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
    // source_ stays empty when the open failed, so a failure leaves the widget without a source,
    // the previous one having been closed already.
    source_ = result == 0 && !media.isEmpty() ? source : QString();
    sourceKind_ = source_.isEmpty() ? SourceNone : kind;
    hasVideo_ = hasVideo;
    counted_ = false;
    videoSize_ = facts.size;
    duration_ = facts.duration;
    lengthKnown_ = facts.lengthKnown;
    frameRate_ = facts.frameRate;
    frameCount_ = 0;
    shown_ = facts.first;
    shownFrame_ = hasVideo ? 0 : -1;
    shownPosition_ = 0.0;
    requestedTracking_ = -1;
    refreshPicture();
    if (source_.isEmpty()) {
        scanPending_ = false;
        deferred_.clear();
        rules_.reset(0.0);
        setState(StateNotReady);
        // An empty source opened with result 0 is a successful close and returns true.
        return result == 0 ? true : fail(result);
    }
    lastError_ = 0;
    // The sound is read by a demuxer of its own; a pipe or a device cannot
    // be read twice, so those play without sound.
    const bool readTwice = media.isMemory() || media.address.kind != SourceAddressKind::LocalFile ||
        !PipeInput::wanted(media.address.text);
    audio_->setSource(readTwice ? media : MediaSource());
    rules_.reset(duration_);
    emit selectionChanged(rules_.selectionStart(), rules_.selectionEnd());
    setState(StateStopped);
    emit trackingPositionChanged(0);
    if (!scanPending_)
        runDeferred(); // nothing to count: they meet what there is
    // By now pending_ is reset, so run starts playback instead of only marking runWhenOpened_.
    if (autoStart_)
        run();
    return true;
}

void VideoPlayer::resetSource() { setSource(QString()); }

int VideoPlayer::sourceKind() const { return source_.isEmpty() ? SourceNone : sourceKind_; }

// Turning auto-start on while stopped starts at once; turning it off never stops a run in
// progress.
void VideoPlayer::setAutoStart(bool on)
{
    autoStart_ = on;
    if (on && state_ == StateStopped)
        run();
}

// The audio output is the clock: it restarts from the shown position at the current rate, with the
// mute setting applied, and the tracking interval restarts with it.
void VideoPlayer::startClock()
{
    audio_->setMuted(mute_);
    audio_->start(shownPosition_, rate_);
    lastTrackingEvent_ = std::chrono::steady_clock::now();
}

// With a source still opening, the run is remembered and true returned. For video the playback
// rules choose the start: at the last frame, or where beginRun moves the position out of a
// selection, the frame at that time is shown first. The video clock is not started here;
// clockWaits_ lets tick start it once the worker has its first frame ready.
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
        // From the end, or from outside a marked selection, play from the
        // start of the selection.
        const bool atEnd = counted_ && shownFrame_ >= frameCount_ - 1;
        const double from = rules_.beginRun(shownPosition_, atEnd);
        const qint64 frame = counted_ && (atEnd || from != shownPosition_) ? frameAt(from) : shownFrame_;
        // A failed seek leaves the state unchanged and its error recorded.
        if (counted_ && !showFrame(frame))
            return false;
        worker_->startPlayback();
        clockWaits_ = true; // the clock starts with the first frame shown
    } else {
        // Sound only: beginRun moves the position, with the end reached once it is at the
        // duration.
        shownPosition_ = rules_.beginRun(shownPosition_, shownPosition_ >= duration_);
    }
    if (!clockWaits_)
        startClock();
    ticker_.start();
    setState(StateRunning);
    return true;
}

void VideoPlayer::haltPlayback()
{
    ticker_.stop();
    worker_->stopPlayback();
    // Sound only, the audio clock is the position, so it is read before the audio stops; video
    // keeps the position of the frame last shown.
    if (!hasVideo_ && state_ == StateRunning)
        shownPosition_ = std::min(audio_->position(), duration_);
    audio_->stop();
}

bool VideoPlayer::pause() { return halt(StatePaused); }

bool VideoPlayer::stop() { return halt(StateStopped); }

// Pause and stop differ only in the state set; neither moves the picture.
bool VideoPlayer::halt(int state)
{
    if (source_.isEmpty())
        return fail(PlayerErrorNoSource);
    const bool wasRunning = state_ == StateRunning;
    haltPlayback();
    setState(state);
    // While playing, the position is told only every so often: where
    // playback halted is told at once, so that a frame counter beside the
    // picture shows the frame that stays on screen.
    if (wasRunning)
        emitTracking();
    return true;
}

void VideoPlayer::emitTracking()
{
    lastTrackingEvent_ = std::chrono::steady_clock::now();
    emit trackingPositionChanged(trackingPosition());
}

void VideoPlayer::tick()
{
    // Takes a finished count here too, so it reaches the player even before the queued onCounted
    // runs.
    settleCount(0);
    if (!hasVideo_) {
        // Sound only: the position follows the audio, clamped to the duration, and tracking events
        // come at most once per kTrackingInterval.
        shownPosition_ = std::min(audio_->position(), duration_);
        if (shownPosition_ >= duration_ || rules_.reachedEnd(shownPosition_)) {
            endOfPlay();
        } else if (std::chrono::steady_clock::now() - lastTrackingEvent_ >= kTrackingInterval) {
            emitTracking();
        }
        return;
    }
    if (clockWaits_) {
        // The clock starts with the first frame shown, however long the
        // decoder took to get a queue of frames ahead (see firstReady).
        const std::optional<double> first = worker_->firstReady();
        if (!first)
            return;
        clockWaits_ = false;
        shownPosition_ = std::max(*first, shownPosition_);
        startClock();
    }
    const double clock = audio_->position();
    // Every frame whose time has come by the clock. Only the last one before an end, an error or
    // the selection's end is shown, and those passed over count as late.
    std::vector<ReadyFrame> due = worker_->takeDue(clock);
    bool moved = false;
    for (ReadyFrame& frame : due) {
        // An end marker: a frame taken before it is painted first, then play ends.
        if (frame.end) {
            if (moved)
                refreshPicture();
            endOfPlay();
            return;
        }
        // A decoding error pauses playback and is reported, with the last good frame left on
        // screen.
        if (frame.error != 0) {
            haltPlayback();
            setState(StatePaused);
            lastError_ = frame.error;
            emit errorAbort(frame.error);
            return;
        }
        if (moved)
            ++stats_.lateFrames; // passed over for a later one: never on screen
        shown_ = std::move(frame.image);
        shownFrame_ = frame.index;
        shownPosition_ = frame.position;
        requestedTracking_ = -1;
        moved = true;
        ++stats_.frames;
        // Frames after the selection's end are not taken.
        if (rules_.reachedEnd(shownPosition_))
            break;
    }
    if (!moved)
        return;
    // The lateness limit is duration over count when counted (10 s over 250 frames is 0.04 s),
    // otherwise 0.04 s. A frame shown more than that after its time counts as late.
    const double interval = counted_ && frameCount_ > 0 ? duration_ / static_cast<double>(frameCount_) : 0.04;
    stats_.lag = clock - shownPosition_;
    if (stats_.lag > interval)
        ++stats_.lateFrames; // on screen more than a frame after its time
    refreshPicture();
    if (lengthKnown_ && !counted_ && !scanPending_ && shownPosition_ >= duration_) {
        // A stream that plays on past the duration it stated did not know
        // it: the container of a live MP4 states that of its first fragment.
        lengthKnown_ = false;
        duration_ = 0.0;
        rules_.updateDuration(0.0);
        emitTracking();
    }
    // The last counted frame or the selection's end stops the run before another tracking event
    // goes out.
    if ((counted_ && shownFrame_ >= frameCount_ - 1) || rules_.reachedEnd(shownPosition_)) {
        endOfPlay();
        return;
    }
    if (std::chrono::steady_clock::now() - lastTrackingEvent_ >= kTrackingInterval)
        emitTracking();
}

// Decides what the end does from the playback rules. Uncounted video cannot seek, so it always
// stops. A Stop at the real end finishes playback and moves tracking to the end of the range,
// while a Stop inside the file is a selection's end and stays where it is. Rewind stops and shows
// the restart position; any other action loops from there, still running.
void VideoPlayer::endOfPlay()
{
    const bool canSeek = !hasVideo_ || counted_;
    const PlaybackRules::EndAction action = canSeek ? rules_.finishPlay() : PlaybackRules::EndAction::Stop;
    const bool atVideoEnd = hasVideo_ ? counted_ && shownFrame_ >= frameCount_ - 1 : shownPosition_ >= duration_;
    if (action == PlaybackRules::EndAction::Stop && (atVideoEnd || !canSeek)) {
        finishPlayback();
        return;
    }
    if (action == PlaybackRules::EndAction::Stop) {
        // The end of a marked selection.
        haltPlayback();
        emitTracking();
        setState(StateStopped);
        return;
    }
    const double start = rules_.restartPosition();
    if (action == PlaybackRules::EndAction::Rewind) {
        haltPlayback();
        setState(StateStopped);
        if (hasVideo_) {
            showFrame(frameAt(start));
        } else {
            shownPosition_ = start;
            emitTracking();
        }
        return;
    }
    // Again from the start of the selection, still running.
    if (hasVideo_) {
        // The state is still Running, so showFrame stops the worker, shows the frame and restarts
        // playback with the clock.
        showFrame(frameAt(start));
    } else {
        shownPosition_ = start;
        startClock();
        emitTracking();
    }
}

// The decoder maps the time to a frame, and the result is clamped to the count, so a time past the
// end gives the last frame. Without video, or uncounted, it is always 0.
qint64 VideoPlayer::frameAt(double seconds) const
{
    if (!hasVideo_ || !counted_)
        return 0;
    qint64 frame = 0;
    worker_->call([&](VideoDecoder& decoder) { frame = decoder.frameAtPosition(seconds); });
    return std::clamp<qint64>(frame, 0, std::max<qint64>(0, frameCount_ - 1));
}

// Repaints the widget and hands the same picture to the full-screen surface, when there is one.
void VideoPlayer::refreshPicture()
{
    update();
    if (surface_)
        surface_->setPicture(shown_);
}

// The surface opens on the screen the widget is on and is destroyed on leaving. It takes focus, so
// keys go to it while it is shown.
void VideoPlayer::setFullScreenMode(bool on)
{
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    if (on) {
        surface_ = std::make_unique<FullScreenSurface>(this);
        surface_->setPicture(shown_);
        if (QScreen* screen = this->screen())
            surface_->setGeometry(screen->geometry());
        surface_->showFullScreen();
        surface_->activateWindow();
        surface_->setFocus();
    } else {
        surface_.reset();
    }
    emit fullScreenModeChanged(on);
}

QWidget* VideoPlayer::fullScreenSurface() const { return surface_.get(); }

void VideoPlayer::setMute(bool on)
{
    mute_ = on;
    audio_->setMuted(on);
}

// Giving a time source switches the audio to silent-only; an empty function turns that off again.
void VideoPlayer::setTimeSource(std::function<std::chrono::steady_clock::time_point()> now)
{
    audio_->setSilentOnly(static_cast<bool>(now));
    audio_->setTimeSource(std::move(now));
}

bool VideoPlayer::soundFollowsDevice() const { return audio_->followsDevice(); }

double VideoPlayer::clockPosition() const { return audio_->position(); }

// True when nothing is waiting to be shown: not running, sound only, or the next ready frame still
// ahead of the clock. False while the clock waits for the first frame, when no frame is ready, or
// when an end or error (-1) comes next.
bool VideoPlayer::upToClock() const
{
    if (state_ != StateRunning || !hasVideo_)
        return true;
    if (clockWaits_)
        return false;
    // Compared as tick() takes the frames due; an end or an error is -1.
    const std::optional<double> next = worker_->nextReady();
    return next && *next >= 0.0 && *next > audio_->position();
}

void VideoPlayer::finishPlayback()
{
    haltPlayback();
    // At the end the count is narrowed to what was shown: a decoder count of 100 with frame 94
    // shown last leaves min(100, 95) = 95.
    if (hasVideo_ && counted_) {
        // The count may have shrunk at the real end of a damaged file.
        qint64 count = frameCount_;
        worker_->call([&](VideoDecoder& decoder) { count = decoder.frameCount(); });
        frameCount_ = std::min(count, std::max<qint64>(shownFrame_ + 1, 1));
    }
    requestedTracking_ = -1;
    emit trackingPositionChanged(trackingRange());
    setState(StateStopped);
}

double VideoPlayer::position() const
{
    // While sound alone plays, the audio clock is read live; otherwise this is the last shown
    // position.
    if (state_ == StateRunning && !hasVideo_)
        return std::min(audio_->position(), duration_);
    return shownPosition_;
}

// Sound only: the time is clamped to the duration and the clock restarted if running. For video, a
// move to 0 with frame 0 already shown answers at once, even during counting. Other moves wait for
// the count, then go through frameAt.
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
    return showFrame(frameAt(seconds));
}

qint64 VideoPlayer::frameCount() const
{
    if (!requireFrames())
        return -1;
    return frameCount_;
}

qint64 VideoPlayer::currentFrame() const
{
    // During a count the frame on screen is already known and is answered; otherwise -1 with a
    // recorded error is the failure.
    if (hasVideo_ && scanPending_ && !pending_)
        return shownFrame_; // known before the count
    if (!requireFrames())
        return -1;
    return shownFrame_;
}

// The range is checked against the count as the player last had it. A run in progress is halted
// while the worker seeks, in one call that also re-reads the count; on failure a running player
// ends paused. On success the player takes the frame number and position the decoder reports. A
// running player restarts playback with the clock waiting for its first frame. keepTracking keeps
// the value set by setTrackingPosition.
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
    // Taken even on failure, since the seek may have changed the decoder's count.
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
    refreshPicture();
    if (wasRunning) {
        worker_->startPlayback();
        startClock();
        clockWaits_ = true;
        ticker_.start();
    }
    emitTracking();
    return true;
}

void VideoPlayer::settle()
{
    // worker_ is null once the destructor has reset it.
    if (worker_)
        worker_->settle();
}

// Deferred as the same showFrame, run once the count is in.
bool VideoPlayer::setCurrentFrame(qint64 frame)
{
    if (deferUntilCounted([this, frame] { return showFrame(frame); }))
        return true;
    return showFrame(frame);
}

bool VideoPlayer::nextFrame()
{
    // Deferred as a whole, so the step is taken from whichever frame is on screen when the count
    // ends. A running player is paused before the step.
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
    // Sound only, this is position 0; for video it is frame 0, deferred until counted.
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
    // Deferred as seekEnd itself, so frameCount_ is read only after the count.
    if (deferUntilCounted([this] { return seekEnd(); }))
        return true;
    if (!requireFrames())
        return false;
    return showFrame(frameCount_ - 1);
}

int VideoPlayer::seekingCapabilities(int mask) const
{
    // Nothing without a source, or for a video neither counted nor being counted; otherwise the
    // four seek and mark bits, masked by what was asked.
    if (source_.isEmpty() || (hasVideo_ && !counted_ && !scanPending_))
        return 0;
    return mask & (CanMarkStart | CanMarkEnd | CanSeekStart | CanSeekEnd);
}

int VideoPlayer::trackingRange() const
{
    if (source_.isEmpty())
        return 0;
    qint64 frames = 0;
    if (hasVideo_ && counted_) {
        frames = frameCount_;
    } else {
        // Until the frames are counted (and for a stream), the duration at
        // the declared rate; without pictures, ten "frames" a second.
        const double rate = hasVideo_ && frameRate_ > 0.0 ? frameRate_ : kSoundFramesPerSecond;
        // Of unknown length, one frame: its end is still 100 %.
        const double estimate = duration_ * rate;
        // Example: 10 s at 25 frames per second estimates 250 frames. An unknown length has
        // duration 0, gives one frame, and so a range of kTrackingUnitsPerFrame.
        frames = estimate >= 1.0 ? std::llround(std::min(estimate, static_cast<double>(kMaxTrackingRange))) : 1;
    }
    // Frame 0 is at 0 and the last frame at the end of the range.
    return static_cast<int>(std::min<qint64>(kTrackingUnitsPerFrame * std::max<qint64>(1, frames - 1),
                                             kMaxTrackingRange));
}

// A value set by setTrackingPosition is reported as given, so a slider does not jump to the
// frame's rounded place. Playback and other seeks drop it.
int VideoPlayer::trackingPosition() const
{
    if (source_.isEmpty())
        return 0;
    if (requestedTracking_ >= 0)
        return requestedTracking_;
    if (hasVideo_ && shownFrame_ <= 0)
        return 0; // no need to wait for the frame count
    if (hasVideo_ && counted_)
        return trackingForFrame(shownFrame_, frameCount_, trackingRange());
    return trackingAt(position());
}

// Counted video goes through the frame at that time, so the value lands on a frame's place;
// otherwise it is the share of the duration (2.5 s of 10 s with range 1000 gives 250).
int VideoPlayer::trackingAt(double seconds) const
{
    const int range = trackingRange();
    if (hasVideo_ && counted_)
        return trackingForFrame(frameAt(seconds), frameCount_, range);
    if (duration_ <= 0.0)
        return 0;
    const double share = std::clamp(seconds / duration_, 0.0, 1.0);
    return static_cast<int>(std::lround(share * range));
}

// The value is clamped before deferring, and the range is read again afterwards, since it changes
// from an estimate to the counted frames.
bool VideoPlayer::setTrackingPosition(int position)
{
    if (source_.isEmpty())
        return fail(PlayerErrorNoSource);
    const int range = trackingRange();
    const int clamped = std::clamp(position, 0, range);
    // Sound only: the share of the duration, so 300 of range 1000 over 10 s is 3 s.
    if (!hasVideo_)
        return setPosition(range > 0 ? duration_ * clamped / range : 0.0);
    if (deferUntilCounted([this, clamped] { return setTrackingPosition(clamped); }))
        return true;
    if (!requireFrames())
        return false;
    requestedTracking_ = clamped;
    const bool done = showFrame(frameForTracking(clamped, frameCount_, trackingRange()), true);
    if (!done)
        requestedTracking_ = -1;
    return done;
}

void VideoPlayer::setSizeMode(int mode)
{
    // Modes outside SizeFit to SizeDouble are ignored, as is the current mode.
    if (mode < SizeFit || mode > SizeDouble || mode == sizeMode_)
        return;
    sizeMode_ = mode;
    update();
}

// Waits for a pending open and then, where commands were deferred during a count, for the count
// too, so a frame asked for just before is the one returned. Each failure records its reason and
// returns a null image.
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

// A null picture gives an empty array, with the reason left in lastError_.
QByteArray VideoPlayer::stillAsBitmap(int timeoutMs) { return dibFromImage(stillAsPicture(timeoutMs)); }

bool VideoPlayer::isRateSupported(double rate) const { return PlaybackRules::isRateSupported(rate); }

bool VideoPlayer::setRate(double rate)
{
    // An unsupported rate is refused without recording an error. While running, the audio restarts
    // from its own position at the new rate.
    if (!isRateSupported(rate))
        return false;
    rate_ = rate;
    if (state_ == StateRunning)
        audio_->start(audio_->position(), rate_);
    return true;
}

void VideoPlayer::setSelectionStart(double seconds)
{
    rules_.setSelectionStart(seconds);
    // Each change is announced with both ends as the rules hold them afterwards.
    emit selectionChanged(rules_.selectionStart(), rules_.selectionEnd());
}

void VideoPlayer::setSelectionEnd(double seconds)
{
    rules_.setSelectionEnd(seconds);
    emit selectionChanged(rules_.selectionStart(), rules_.selectionEnd());
}

// Marks at the current position, which for playing sound is the live clock.
void VideoPlayer::markSelectionStart() { setSelectionStart(position()); }

void VideoPlayer::markSelectionEnd() { setSelectionEnd(position()); }

void VideoPlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (shown_.isNull())
        return;
    const QRect target = videoRectForSizeMode(sizeMode_, shown_.size(), size());
    // Smoothing is turned on only when the picture is scaled; at its own size it is drawn pixel
    // for pixel.
    if (target.size() != shown_.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shown_);
}

void VideoPlayer::keyPressEvent(QKeyEvent* event)
{
    // Emitted as the player's signal, then passed to QWidget for its default handling.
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
