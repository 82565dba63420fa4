/*
 * Queues still images for one background thread that saves each under the next free "auto" number,
 * so the caller can decode the next frame meanwhile. write and finish run on the caller's side and
 * work runs on thread_. All three share jobs_, the batch counters, failure_ and folders_ under
 * mutex_ and wake each other through changed_. write blocks while kQueued jobs wait. A failed save
 * empties the queue and makes write refuse until finish collects the failure, waits for the writer
 * to be idle, resets the batch and syncs every folder written to.
 */
#include "video/capturefiles.h"

#include <algorithm>
#include <utility>

namespace marlo::video {

shell::AutoNamed autoCaptureName(const QString& folder, const QString& ext, std::int64_t lastNumber)
{
    shell::AutoNamed where;
    where.folder = folder;
    where.stem = QStringLiteral("auto");
    where.ext = ext;
    where.format = shell::captureFormatOfExt(ext);
    where.start = lastNumber + 1;
    return where;
}

CaptureFiles::CaptureFiles()
    : thread_([this] { work(); })
{
}

CaptureFiles::~CaptureFiles()
{
    // The queue is drained and folders synced before the thread is told to quit, so every capture
    // handed over is written; the returned Batch is dropped.
    finish();
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool CaptureFiles::write(const QImage& still, const QString& folder, const QString& ext, std::int64_t lastNumber,
                         std::int64_t tag)
{
    Job job;
    job.still = still;
    job.tag = tag;
    job.where = autoCaptureName(folder, ext, lastNumber);
    // The folder is synced once per batch, in finish, rather than after each file.
    job.where.sync = platform::FolderSync::Later;
    std::unique_lock lock(mutex_);
    // A failure also wakes a caller blocked on a full queue, so it returns false instead of
    // waiting forever.
    changed_.wait(lock, [this] { return !failure_.isEmpty() || static_cast<int>(jobs_.size()) < kQueued; });
    if (!failure_.isEmpty())
        return false;
    jobs_.push_back(std::move(job));
    ++handed_;
    changed_.notify_all();
    return true;
}

CaptureFiles::Batch CaptureFiles::finish()
{
    QSet<QString> folders;
    Batch batch;
    {
        std::unique_lock lock(mutex_);
        // busy_ covers the job already popped but still being saved; without it finish could
        // return before the last file lands.
        changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
        folders.swap(folders_);
        batch.failure.swap(failure_);
        batch.unwritten = handed_ - written_;
        batch.lastPath.swap(lastPath_);
        batch.lastNumber = std::exchange(lastNumber_, 0);
        handed_ = written_ = 0;
    }
    for (const QString& folder : folders)
        platform::syncFolder(folder);
    return batch;
}

std::vector<std::int64_t> CaptureFiles::takeLanded()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(landed_, {});
}

QString CaptureFiles::failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

void CaptureFiles::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        if (jobs_.empty())
            return; // quit, with nothing left to write
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Later captures of a batch start after the ones before them.
        if (!lastPath_.isEmpty() && folders_.contains(job.where.folder))
            job.where.start = std::max(job.where.start, lastNumber_ + 1);
        // Saving runs unlocked so write can queue the next capture while this one is encoded.
        lock.unlock();
        const shell::AutoSaved saved = shell::saveUnderAutoName(job.still, job.where);
        // The image is released before relocking, so its memory is not held while the thread
        // waits.
        job.still = QImage();
        lock.lock();
        busy_ = false;
        folders_.insert(job.where.folder);
        if (saved.ok()) {
            ++written_;
            lastPath_ = saved.path;
            lastNumber_ = saved.number;
            landed_.push_back(job.tag);
        } else {
            // The run stops handing over; what is queued is not written.
            failure_ = saved.error;
            jobs_.clear();
        }
        changed_.notify_all();
    }
}

} // namespace marlo::video
