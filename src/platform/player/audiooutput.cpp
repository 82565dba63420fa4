/*
 * Plays a source's sound through the default Qt audio device and serves as the playback clock.
 * When sound can play, start builds an AudioFeed: a sequential read-only QIODevice whose own
 * thread decodes with AudioDecoder into a queue that the sink pulls from. Otherwise a silent clock
 * runs from now_(): when silentOnly_ is set, there is no source, the rate is not 1, or the device
 * cannot be set up. position() uses the sink's processed time, less its buffered bytes and the
 * silence padded in, or else wall time scaled by the rate. A device error drops sound for the rest
 * of the source.
 */
#include "platform/player/audiooutput.h"

#include "platform/player/audiodecoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace marlo::platform {

// Decoded sound between the decoding thread and the sink: the thread keeps up
// to about half a second ready, the sink pulls from it. When the thread falls
// behind, the sink gets silence rather than waiting.
class AudioFeed : public QIODevice {
public:
    AudioFeed(const MediaSource& source, const QAudioFormat& format, double position)
        : source_(source), rate_(format.sampleRate()), channels_(format.channelCount()), position_(position)
    {
        // Half a second of 16-bit samples: 48000 Hz stereo gives 48000 × 2 × 2 / 2 = 96000 bytes.
        limit_ = static_cast<qsizetype>(rate_) * channels_ * 2 / 2;
    }
    ~AudioFeed() override { halt(); }

    // The device is opened before the thread starts, so it is never read before it is open.
    bool begin()
    {
        if (!open(QIODevice::ReadOnly))
            return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    // quit_ is set under the lock so the decoding thread's wait sees it; interrupt stops a
    // blocking read, and join finishes before any member is destroyed.
    void halt()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        decoder_.interrupt();
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    bool isSequential() const override { return true; }
    // readData always fills a request with silence, so at least 4096 bytes are always reported as
    // available.
    qint64 bytesAvailable() const override { return std::max<qint64>(QIODevice::bytesAvailable(), 4096); }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        std::unique_lock lock(mutex_);
        qint64 done = 0;
        // Copies across queued blocks; frontUsed_ is how much of the front block has already been
        // handed out.
        while (done < size && !ready_.empty()) {
            QByteArray& front = ready_.front();
            const qint64 take = std::min<qint64>(size - done, front.size() - frontUsed_);
            std::memcpy(data + done, front.constData() + frontUsed_, static_cast<std::size_t>(take));
            done += take;
            frontUsed_ += take;
            buffered_ -= take;
            if (frontUsed_ == front.size()) {
                ready_.pop_front();
                frontUsed_ = 0;
            }
        }
        lock.unlock();
        // Wakes the decoding thread if it is waiting for room in the queue.
        wake_.notify_all();
        if (done < size) {
            // Not decoded in time: silence keeps the device going. Until the
            // sound has ended, that silence holds the clock back, so the
            // picture waits for the sound.
            const qint64 frame = static_cast<qint64>(channels_) * 2;
            // Only whole frames are padded: in stereo, 10 missing bytes give 8 bytes of silence,
            // and the read returns 2 bytes fewer than asked.
            const qint64 pad = ((size - done) / frame) * frame;
            std::memset(data + done, 0, static_cast<std::size_t>(pad));
            done += pad;
            // Once decoding has finished, silence is no longer counted, so the clock runs on past
            // the end of the sound.
            if (!finished_.load())
                padded_.fetch_add(pad);
        }
        return done;
    }

public:
    // Seconds of silence given in place of sound not decoded in time.
    double paddedSeconds() const
    {
        // Padded bytes divided by bytes per second give seconds.
        return static_cast<double>(padded_.load()) / (static_cast<double>(rate_) * channels_ * 2);
    }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void run()
    {
        decode();
        // Set however decode returns, whether at the end, on an error or on quit.
        finished_.store(true);
    }
    void decode()
    {
        // If opening or seeking fails, the queue stays empty and the sink hears only silence,
        // which is not counted because finished_ is then set.
        if (decoder_.open(source_, rate_, channels_) != 0)
            return;
        if (position_ > 0.0 && decoder_.seek(position_) != 0)
            return;
        QByteArray pcm;
        double start = 0.0;
        while (decoder_.read(pcm, start) == 0) {
            std::unique_lock lock(mutex_);
            // Room is checked before a block is pushed, so the queue can exceed the limit by at
            // most one block.
            wake_.wait(lock, [this] { return quit_ || buffered_ < limit_; });
            if (quit_)
                return;
            buffered_ += pcm.size();
            ready_.push_back(std::move(pcm));
            // Resets the moved-from array before it is reused.
            pcm = QByteArray();
        }
    }

    MediaSource source_;
    int rate_;
    int channels_;
    double position_;
    AudioDecoder decoder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> ready_;
    qsizetype frontUsed_ = 0;
    qsizetype buffered_ = 0;
    qsizetype limit_ = 0;
    bool quit_ = false;
    std::atomic<qint64> padded_{0};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

AudioOutput::AudioOutput(QObject* parent) : QObject(parent), now_([] { return Clock::now(); }) {}

AudioOutput::~AudioOutput() { stopDevice(); }

bool AudioOutput::deviceAvailable() { return !QMediaDevices::defaultAudioOutput().isNull(); }

// An empty function restores the default steady clock.
void AudioOutput::setTimeSource(Now now) { now_ = now ? std::move(now) : Now([] { return Clock::now(); }); }

void AudioOutput::setSource(const MediaSource& source)
{
    stop();
    source_ = source;
    // A new source checks the device again.
    deviceChecked_ = false;
}

void AudioOutput::start(double position, double rate)
{
    stop();
    rate_ = rate;
    running_ = true;
    // Sound plays at normal speed only; other rates run silently.
    if (silentOnly_ || source_.isEmpty() || rate != 1.0 || !startDevice(position))
        startSilent(position);
}

void AudioOutput::startSilent(double position)
{
    origin_ = position;
    startedAt_ = now_();
}

bool AudioOutput::startDevice(double position)
{
    // Asking the system costs a round to the sound server: once per source.
    if (!deviceChecked_) {
        device_ = QMediaDevices::defaultAudioOutput();
        deviceChecked_ = true;
    }
    const QAudioDevice device = device_;
    if (device.isNull())
        return false;
    QAudioFormat format;
    // The device's preferred rate, clamped, with at most 2 channels and 16-bit integer samples,
    // matching what AudioDecoder produces.
    format.setSampleRate(std::clamp(device.preferredFormat().sampleRate(), 8000, 192000));
    format.setChannelCount(std::clamp(device.preferredFormat().channelCount(), 1, 2));
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return false;
    feed_ = std::make_unique<AudioFeed>(source_, format, position);
    // begin fails only when the feed cannot be opened; the decoding thread is not started then.
    if (!feed_->begin()) {
        feed_.reset();
        return false;
    }
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setVolume(muted_ ? 0.0 : 1.0);
    // Device errors arrive as state changes.
    connect(sink_.get(), &QAudioSink::stateChanged, this, &AudioOutput::onSinkState);
    sink_->start(feed_.get());
    if (sink_->error() != QAudio::NoError) {
        stopDevice();
        return false;
    }
    // The clock counts from here, adding the time the sink reports.
    origin_ = position;
    return true;
}

void AudioOutput::stopDevice()
{
    if (sink_) {
        // Disconnecting first keeps the state change caused by stop from reaching onSinkState; the
        // sink is destroyed before the feed it reads from.
        sink_->disconnect(this);
        sink_->stop();
        sink_.reset();
    }
    feed_.reset();
}

void AudioOutput::onSinkState()
{
    if (!sink_)
        return;
    const QAudio::Error error = sink_->error();
    // An underrun is tolerated, because the feed pads with silence.
    if (error == QAudio::NoError || error == QAudio::UnderrunError)
        return;
    // The device went away: go on silently from the sound's own position,
    // and leave it alone for the rest of this source.
    const double at = position();
    stopDevice();
    // A null device_ with deviceChecked_ still true makes startDevice fail until setSource is
    // called.
    device_ = QAudioDevice();
    startSilent(at);
    emit deviceFailed();
}

void AudioOutput::stop()
{
    if (!running_)
        return;
    // The position is frozen so that position() returns it while stopped.
    origin_ = position();
    running_ = false;
    stopDevice();
}

void AudioOutput::setMuted(bool on)
{
    muted_ = on;
    if (sink_)
        sink_->setVolume(on ? 0.0 : 1.0);
}

bool AudioOutput::followsDevice() const { return running_ && sink_ != nullptr; }

double AudioOutput::position() const
{
    if (!running_)
        return origin_;
    if (sink_) {
        // What the sink took, less what still waits in its buffer.
        const QAudioFormat format = sink_->format();
        // For example, 2.0 s processed, 0.1 s still in the buffer and 0.3 s of padding gives
        // origin_ + 1.6 s.
        const double taken = static_cast<double>(sink_->processedUSecs()) / 1e6;
        const double waiting =
            static_cast<double>(std::max<qsizetype>(0, sink_->bufferSize() - sink_->bytesFree())) /
            std::max(1, format.bytesForDuration(1000000));
        return origin_ + std::max(0.0, taken - waiting - feed_->paddedSeconds());
    }
    const std::chrono::duration<double> elapsed = now_() - startedAt_;
    // Scaled by the rate: 4 s of wall time at rate 2 moves the clock 8 s.
    return origin_ + elapsed.count() * rate_;
}

} // namespace marlo::platform
