#pragma once

#include "platform/player/sourceaddress.h"

#include <QAudioDevice>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QAudioSink;

namespace marlo::platform {

class AudioFeed;

// The sound of the player and the clock playback follows. With a sound
// device, the sound of the source is decoded on a thread of its own, played
// through QAudioSink, and the clock is the time of the sample being heard.
// Without a device, when the device fails, at rates other than 1.0, or for a
// source without sound, a silent sink takes over: the clock is wall time
// times the rate, and nothing waits on a device.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    explicit AudioOutput(QObject* parent = nullptr);
    ~AudioOutput() override;

    // True when the system offers a sound output device.
    static bool deviceAvailable();

    // The clock for the silent sink (a test drives its own).
    void setTimeSource(Now now);
    // Keeps the device out of use, as on a machine without one.
    void setSilentOnly(bool on) { silentOnly_ = on; }

    // The source whose sound plays; empty for none. Nothing opens until
    // start().
    void setSource(const MediaSource& source);

    // Plays from `position` seconds at `rate`.
    void start(double position, double rate);
    // Stops; the clock stands still where it was.
    void stop();
    bool isRunning() const { return running_; }

    void setMuted(bool on);
    bool isMuted() const { return muted_; }

    // Seconds of the video playback is at now.
    double position() const;
    // True while the clock follows a working sound device.
    bool followsDevice() const;

signals:
    // The device stopped working; the silent sink goes on from here.
    void deviceFailed();

private:
    void startSilent(double position);
    bool startDevice(double position);
    void stopDevice();
    void onSinkState();

    Now now_;
    MediaSource source_;
    bool silentOnly_ = false;
    bool running_ = false;
    bool muted_ = false;
    double rate_ = 1.0;
    double origin_ = 0.0;
    Clock::time_point startedAt_{};
    std::unique_ptr<AudioFeed> feed_;
    std::unique_ptr<QAudioSink> sink_;
    QAudioDevice device_;
    bool deviceChecked_ = false;
};

} // namespace marlo::platform
