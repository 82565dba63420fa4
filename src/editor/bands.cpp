#include "editor/bands.h"

#include "platform/imaging/picture.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace marlo::editor {

QString errorText(EditError error)
{
    switch (error) {
    case EditError::None:
        return {};
    case EditError::NoPicture:
        return QStringLiteral("No picture.");
    case EditError::BadArgument:
        return QStringLiteral("Invalid parameter.");
    case EditError::NotEnoughMemory:
        return QString::fromLatin1(kNotEnoughMemoryText);
    }
    return {};
}

bool sizeAllowed(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxEditSide && height <= kMaxEditSide
        && width * height <= kMaxEditPixels;
}

int bitmapBits(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
        // Our 4-bit pictures are 8-bit indexed with at most 16 palette entries.
        return picture.colorCount() <= 16 ? 4 : 8;
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return 8;
    case QImage::Format_RGB555:
    case QImage::Format_RGB16:
    case QImage::Format_RGB444:
        return 16;
    default:
        break;
    }
    if (picture.depth() >= 32 && picture.hasAlphaChannel())
        return 32;
    return 24;
}

namespace detail {

std::optional<QImage> newPicture(std::int64_t width, std::int64_t height, QImage::Format format)
{
    if (!sizeAllowed(width, height))
        return std::nullopt;
    // Freed pictures stay with the process for the next one, which then
    // needs no fresh pages.
    platform::keepPictureMemory();
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull())
        return std::nullopt;
    return image;
}

QImage working(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage::Format wanted = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (picture.format() == wanted)
        return picture;
    if (!sizeAllowed(picture.width(), picture.height()))
        return {};
    return picture.convertToFormat(wanted);
}

ProgressMeter::ProgressMeter(const Progress& progress, std::int64_t total)
    : progress_(progress), total_(std::max<std::int64_t>(total, 1))
{
    report(0);
}

void ProgressMeter::advance(std::int64_t units)
{
    if (!progress_)
        return;
    const std::int64_t done = done_.fetch_add(units) + units;
    report(static_cast<int>(std::min<std::int64_t>(done * 100 / total_, 100)));
}

void ProgressMeter::finish()
{
    report(100);
}

void ProgressMeter::report(int percent)
{
    if (!progress_)
        return;
    std::lock_guard lock(mutex_);
    if (percent <= last_)
        return;
    last_ = percent;
    progress_(percent);
}

namespace {

// The threads an operation may use, its calling thread included: as many as
// the shared pool may run (by default the processors this process may run
// on, so that `taskset` limits it too).
int cores()
{
    return std::clamp(QThreadPool::globalInstance()->maxThreadCount(), 1, 16);
}

// A helper of forBands as a task of Qt's pool. The pool hands a task to its
// thread behind locks that are not built with the thread sanitizer, which
// then sees no order between what the starting thread wrote and what the
// task reads; under it the hand-over is told to it, before the task reads
// anything of its own.
class BandHelper : public QRunnable {
public:
    explicit BandHelper(std::function<void()> work) : work_(std::move(work))
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(&handOver);
#endif
    }

    void run() override
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(&handOver);
#endif
        work_();
    }

private:
#if defined(__SANITIZE_THREAD__)
    static inline char handOver = 0;
#endif
    std::function<void()> work_;
};

} // namespace

int bandCount(int rows, int minRows)
{
    // Up to four bands a core: a thread that the system holds back leaves
    // its later bands to the others instead of holding up the end.
    return std::clamp(rows / std::max(minRows, 1), 1, 4 * cores());
}

void forBands(int rows, int minRows, const std::function<void(int first, int last)>& body)
{
    if (rows <= 0)
        return;
    const int bands = bandCount(rows, minRows);
    if (bands == 1) {
        body(0, rows);
        return;
    }
    // Helpers from Qt's shared pool, whose threads stay between operations
    // and sleep while idle, take bands from a counter, and so does this
    // thread. A helper that starts late, or after the last band was taken,
    // finds none left and touches nothing of this call but the shared state.
    struct Shared {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        std::mutex mutex;
        std::condition_variable allDone;
    };
    auto shared = std::make_shared<Shared>();
    auto edge = [rows, bands](int band) { return static_cast<int>(std::int64_t{rows} * band / bands); };
    auto work = [shared, bands, edge, &body] {
        int finished = 0;
        for (int band = shared->next++; band < bands; band = shared->next++) {
            body(edge(band), edge(band + 1));
            ++finished;
        }
        if (finished == 0 || shared->done.fetch_add(finished) + finished != bands)
            return;
        std::lock_guard lock(shared->mutex);
        shared->allDone.notify_all();
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min(bands, cores()) - 1;
    for (int i = 0; i < helpers; ++i)
        pool->start(new BandHelper([shared, bands, work] {
            if (shared->next.load() < bands)
                work();
        }));
    work();
    // The last bands are usually a moment from done: wait for them awake for
    // a little while, since a sleeping thread on a busy machine can take
    // milliseconds to be woken and run again.
    const auto awake = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (shared->done.load() != bands && std::chrono::steady_clock::now() < awake) {
#if defined(__SSE2__)
        _mm_pause();
#endif
    }
    std::unique_lock lock(shared->mutex);
    shared->allDone.wait(lock, [&] { return shared->done.load() == bands; });
}

Canvas canvasFor(const QImage& picture)
{
    if (picture.isNull())
        return {QImage(), QImage(), EditError::NoPicture};
    QImage in = working(picture);
    if (in.isNull())
        return {QImage(), QImage(), EditError::NotEnoughMemory};
    std::optional<QImage> out = newPicture(in.width(), in.height(), in.format());
    if (!out)
        return {QImage(), QImage(), EditError::NotEnoughMemory};
    return {std::move(in), *std::move(out), EditError::None};
}

EditResult mapRows(const QImage& picture, const Progress& progress,
                   const std::function<void(const std::uint32_t* in, std::uint32_t* out, int y)>& body,
                   int minRows)
{
    Canvas canvas = canvasFor(picture);
    if (canvas.error != EditError::None)
        return canvas.failed();
    ProgressMeter meter(progress, canvas.in.height());
    const OutRows out = canvas.outRows();
    forBands(canvas.in.height(), minRows, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            body(rowOf(canvas.in, y), out[y], y);
            if ((y & 63) == 63)
                meter.advance(64);
        }
    });
    meter.finish();
    return canvas.result();
}

EditResult mapChannels(const QImage& picture, const std::uint8_t (&red)[256],
                       const std::uint8_t (&green)[256], const std::uint8_t (&blue)[256],
                       const Progress& progress)
{
    const int width = picture.width();
    return mapRows(picture, progress, [&](const std::uint32_t* in, std::uint32_t* out, int) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            out[x] = (p & 0xff000000u) | (std::uint32_t{red[(p >> 16) & 0xff]} << 16)
                | (std::uint32_t{green[(p >> 8) & 0xff]} << 8) | blue[p & 0xff];
        }
    }, kTableRows);
}

EditResult mapChannels(const QImage& picture, const std::uint8_t (&table)[256], const Progress& progress)
{
    return mapChannels(picture, table, table, table, progress);
}

} // namespace detail
} // namespace marlo::editor
