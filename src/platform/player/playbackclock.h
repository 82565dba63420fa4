#pragma once

#include <chrono>

namespace marlo::platform {

// The clock playback follows: wall time times the rate from a start
// position. (A sound output, when there is one, would drive it instead.)
class PlaybackClock {
public:
    using Clock = std::chrono::steady_clock;

    void start(double positionSeconds, double rate, Clock::time_point now = Clock::now())
    {
        origin_ = positionSeconds;
        rate_ = rate;
        started_ = now;
    }
    double position(Clock::time_point now = Clock::now()) const
    {
        const std::chrono::duration<double> elapsed = now - started_;
        return origin_ + elapsed.count() * rate_;
    }

private:
    double origin_ = 0.0;
    double rate_ = 1.0;
    Clock::time_point started_{};
};

} // namespace marlo::platform
