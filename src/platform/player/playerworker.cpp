/*
 * Runs one VideoDecoder on a dedicated thread, and every exchange with it goes through one mutex
 * and one condition variable. The loop serves three kinds of work, in this order of priority:
 * queued jobs (call waits for them, post does not), decoding ahead into ready_ while producing_ is
 * set, and the decoder's idle fill work when nothing else is asked. generation_ is bumped by
 * startPlayback and stopPlayback, so a frame decoded across either call is dropped. A second
 * thread counts packets for startScan and hands its result back as a posted job.
 */
#include "platform/player/playerworker.h"

#include "platform/player/containerindex.h"

namespace marlo::platform {

// thread_ is declared after every member that loop reads, so those members exist before the loop
// first runs.
PlayerWorker::PlayerWorker() : thread_([this] { loop(); }) {}

PlayerWorker::~PlayerWorker()
{
    // The scanner is joined first, so any job it posts lands before quit_ is set and is still run
    // by the final drain. Interrupting the decoder makes a job in progress return soon, so that
    // join does not hang.
    cancelScan();
    decoder_.interrupt();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PlayerWorker::call(const std::function<void(VideoDecoder&)>& job)
{
    // Capturing job by reference is sound because this function blocks on done.get() until the
    // task has run. A job that throws has its exception rethrown here by the future.
    std::packaged_task<void()> task([this, &job] { job(decoder_); });
    std::future<void> done = task.get_future();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(task));
    }
    wake_.notify_all();
    done.get();
}

void PlayerWorker::post(std::function<void(VideoDecoder&)> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back([this, job = std::move(job)] { job(decoder_); });
    }
    wake_.notify_all();
}

void PlayerWorker::startScan(const MediaSource& source, int stream, std::function<bool()> wanted,
                             std::function<void()> done)
{
    cancelScan();
    scanCancel_.store(false);
    scanner_ = std::thread([this, source, stream, wanted = std::move(wanted), done = std::move(done)] {
        auto scan = std::make_shared<PacketScan>(listVideoPackets(source, stream, scanCancel_));
        if (scanCancel_.load())
            return;
        post([scan, wanted, done](VideoDecoder& decoder) {
            // wanted is asked on the worker thread when the job runs, so a count for a source that
            // was replaced meanwhile is dropped there.
            if (!wanted())
                return;
            decoder.adoptScan(std::move(*scan));
            done();
        });
    });
}

void PlayerWorker::cancelScan()
{
    scanCancel_.store(true);
    if (scanner_.joinable())
        scanner_.join();
}

void PlayerWorker::startPlayback()
{
    {
        std::lock_guard lock(mutex_);
        // Bumping the generation makes the loop drop a frame it is decoding with the lock
        // released, which keeps a frame from an earlier position out of the fresh queue.
        ++generation_;
        ready_.clear();
        producing_ = true;
    }
    wake_.notify_all();
}

void PlayerWorker::stopPlayback()
{
    std::lock_guard lock(mutex_);
    ++generation_;
    producing_ = false;
    ready_.clear();
}

std::vector<ReadyFrame> PlayerWorker::takeDue(double position)
{
    std::vector<ReadyFrame> due;
    {
        std::lock_guard lock(mutex_);
        while (!ready_.empty()) {
            ReadyFrame& front = ready_.front();
            // An end or error marker is delivered whatever its position, but only after every
            // frame before it, and it ends the batch. With [1.0, 1.04, end] queued, position 1.02
            // takes only 1.0, and position 5 takes all three.
            const bool marker = front.end || front.error != 0;
            if (!marker && front.position > position)
                break;
            due.push_back(std::move(front));
            ready_.pop_front();
            if (marker)
                break;
        }
    }
    // Taking frames drops the queue below kAhead, which satisfies the loop's wait predicate, so it
    // is woken to decode more.
    if (!due.empty())
        wake_.notify_all();
    return due;
}

std::optional<double> PlayerWorker::firstReady()
{
    {
        std::lock_guard lock(mutex_);
        if (ready_.empty())
            return std::nullopt;
        const ReadyFrame& last = ready_.back();
        // Answers only once kAhead frames wait, or once the queue's last entry ends production.
        // This keeps the clock from starting on a single frame.
        if (ready_.size() < kAhead && producing_ && !last.end && last.error == 0)
            return std::nullopt;
    }
    return nextReady();
}

std::optional<double> PlayerWorker::nextReady()
{
    std::lock_guard lock(mutex_);
    if (ready_.empty())
        return std::nullopt;
    const ReadyFrame& front = ready_.front();
    // -1.0 stands for an end or error marker, which is due at once.
    return front.end || front.error != 0 ? -1.0 : front.position;
}

void PlayerWorker::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return quit_ || !jobs_.empty() || (producing_ && ready_.size() < kAhead)
                || (!producing_ && decoder_.fillWanted());
        });
        if (quit_)
            break;
        if (!jobs_.empty()) {
            runNextJob(lock);
            continue;
        }
        if (!producing_) {
            // Nothing asked for: the frames a step back would want are made
            // meanwhile, given up at once for the next request; not while
            // requests come one right after another (a key held down).
            if (wake_.wait_until(lock, lastJob_ + kFillDelay, [this] { return quit_ || !jobs_.empty() || producing_; }))
                continue;
            lock.unlock();
            // The decoder polls this callback and gives up its filling as soon as it answers true.
            // The callback takes the mutex itself because the loop has released it.
            decoder_.fill([this] {
                std::lock_guard asked(mutex_);
                return quit_ || !jobs_.empty() || producing_;
            });
            lock.lock();
            continue;
        }
        // The generation is read under the lock before decoding, so the later check can tell
        // whether a start or stop happened while the lock was free.
        const unsigned generation = generation_;
        lock.unlock();
        ReadyFrame frame;
        // Decoding runs with the lock released, so takeDue, call and post are not held up by a
        // slow frame.
        const int result = decoder_.advance();
        if (result == 0) {
            frame.index = decoder_.currentFrame();
            frame.position = decoder_.framePosition(frame.index);
            frame.image = decoder_.currentImage();
        } else if (result == AVERROR_EOF) {
            frame.end = true;
        } else {
            frame.error = result;
        }
        lock.lock();
        if (generation == generation_ && producing_) {
            ready_.push_back(std::move(frame));
            // After an end or error nothing more is decoded ahead, until startPlayback is called
            // again.
            if (ready_.back().end || ready_.back().error != 0)
                producing_ = false;
        }
    }
    // Jobs still queued are run so that no caller waits for ever.
    while (!jobs_.empty())
        runNextJob(lock);
}

void PlayerWorker::settle()
{
    call([](VideoDecoder& decoder) {
        // The never-true callback lets each fill run uninterrupted, and the loop repeats until the
        // decoder wants no more.
        while (decoder.fillWanted())
            decoder.fill([] { return false; });
    });
}

void PlayerWorker::runNextJob(std::unique_lock<std::mutex>& lock)
{
    std::packaged_task<void()> task = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    task();
    lock.lock();
    // The time is taken after the job finishes, so kFillDelay counts from the end of the last
    // request.
    lastJob_ = std::chrono::steady_clock::now();
}

} // namespace marlo::platform
