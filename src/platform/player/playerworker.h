#pragma once

#include "platform/player/videodecoder.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace marlo::platform {

// One frame ready for the screen, or the end of the video, or an error.
struct ReadyFrame {
    std::int64_t index = -1;
    double position = 0.0;
    QImage image;
    int error = 0;
    bool end = false;
};

// Owns the decoder on a thread of its own. Callers either run a job there and
// wait for it, or let it decode ahead during playback. The worker never waits
// for its callers, so a caller waiting on it cannot deadlock.
class PlayerWorker {
public:
    PlayerWorker();
    ~PlayerWorker();
    PlayerWorker(const PlayerWorker&) = delete;
    PlayerWorker& operator=(const PlayerWorker&) = delete;

    // Runs `job` on the worker thread (after any frame in progress) and waits.
    void call(const std::function<void(VideoDecoder&)>& job);
    // Waits until the decoder has done what it does while nothing is asked
    // for (see VideoDecoder::fill), for measurements.
    void settle();
    // Runs `job` on the worker thread later, without waiting.
    void post(std::function<void(VideoDecoder&)> job);
    // Makes the job in progress give up its reading soon (any thread).
    void interrupt() { decoder_.interrupt(); }
    void setTimeout(std::chrono::milliseconds timeout) { decoder_.setTimeout(timeout); }
    std::chrono::milliseconds timeout() const { return decoder_.timeout(); }

    // Counts the frames of `source` on a thread of its own, so that the
    // worker stays free for frames meanwhile. When `wanted` still answers
    // true, the count then goes to the decoder and `done` runs, both on the
    // worker thread. A new scan or the end of the worker cancels this one.
    void startScan(const MediaSource& source, int stream, std::function<bool()> wanted, std::function<void()> done);
    void cancelScan();

    // Frames decoded ahead during playback.
    static constexpr std::size_t kAhead = 6;
    // Decode ahead of the decoder's current frame, converted for the screen.
    void startPlayback();
    // Stop decoding ahead and drop what was decoded ahead.
    void stopPlayback();

    // Takes the frames due at `position` seconds: every frame at or before
    // it, and then the end or an error when nothing else is left.
    std::vector<ReadyFrame> takeDue(double position);
    // Where the first frame decoded ahead lies (an end or an error counts as
    // ready at once); nothing while none is ready yet.
    std::optional<double> nextReady();
    // The same once playback may start: the queue is full (or holds the end
    // or an error). The clock started at the first frame made would wait for
    // the next ones while the decoder's threads fill up and the converter
    // sets its slices up: at 4K, half a second of frames shown late or
    // passed over.
    std::optional<double> firstReady();

private:
    void loop();
    void runNextJob(std::unique_lock<std::mutex>& lock);

    static constexpr std::chrono::milliseconds kFillDelay{40};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> jobs_;
    std::deque<ReadyFrame> ready_;
    bool producing_ = false;
    bool quit_ = false;
    std::chrono::steady_clock::time_point lastJob_; // when the last job ended
    unsigned generation_ = 0;
    VideoDecoder decoder_;
    std::thread thread_;
    std::thread scanner_;
    std::atomic<bool> scanCancel_{false};
};

} // namespace marlo::platform
