/*
 * Keeps the rules of one playback run as plain numbers in seconds: the duration, a selection
 * inside it, and a count of finished plays. reset and updateDuration set the bounds, and the two
 * selection setters clamp into them so that 0 <= start <= end <= duration always holds. beginRun
 * picks where a run starts and zeroes the play count. reachedEnd then reports the selection's end
 * mark, and finishPlay turns each end into Loop, Rewind or Stop. Non-finite inputs fall back to a
 * default instead of being stored.
 */
#include "platform/player/playbackrules.h"

#include <algorithm>
#include <cmath>

namespace marlo::platform {

namespace {

// Positions closer than this count as equal (well under one frame).
constexpr double kEpsilon = 1e-3;

} // namespace

bool PlaybackRules::isRateSupported(double rate)
{
    // The 1e-9 margin lets a rate that floating arithmetic lands a hair outside kMinRate or
    // kMaxRate still count as supported.
    return std::isfinite(rate) && rate >= kMinRate - 1e-9 && rate <= kMaxRate + 1e-9;
}

void PlaybackRules::reset(double duration)
{
    // A NaN or infinite duration becomes 0, and a negative one is raised to 0.
    duration_ = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
    start_ = 0.0;
    end_ = duration_;
    playsDone_ = 0;
}

void PlaybackRules::updateDuration(double duration)
{
    // This is decided against the old duration, before it changes. With an old duration of 10 and
    // an end at 10, a new duration of 12.5 moves the end to 12.5. An end at 4 stays at 4, and a
    // new duration of 3 pulls it to 3 with the start clamped after it.
    const bool toEnd = end_ >= duration_ - kEpsilon;
    // A non-finite new duration keeps the old one instead of clearing it.
    duration_ = std::isfinite(duration) ? std::max(0.0, duration) : duration_;
    end_ = toEnd ? duration_ : std::min(end_, duration_);
    start_ = std::min(start_, end_);
}

bool PlaybackRules::setSelectionStart(double seconds)
{
    // A non-finite start clears the start to 0. The end is pushed up to the start, so a start of 8
    // with an end of 5 makes both 8.
    const double start = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration_) : 0.0;
    const double end = std::max(end_, start);
    // The comparison is exact, so setting the same value again reports no change.
    const bool changed = start != start_ || end != end_;
    start_ = start;
    end_ = end;
    return changed;
}

bool PlaybackRules::setSelectionEnd(double seconds)
{
    const double end = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration_) : duration_;
    const double start = std::min(start_, end);
    const bool changed = start != start_ || end != end_;
    start_ = start;
    end_ = end;
    return changed;
}

bool PlaybackRules::hasSelection() const { return start_ > kEpsilon || end_ < duration_ - kEpsilon; }

double PlaybackRules::beginRun(double position, bool atVideoEnd)
{
    playsDone_ = 0;
    // With a selection of 2..6: position 3 gives 3, position 1 gives 2, and position 5.9995
    // (within kEpsilon of the end) gives 2. Position 1.9995 passes this test, and the max below
    // returns 2.
    if (atVideoEnd || position < start_ - kEpsilon || position >= end_ - kEpsilon)
        return start_;
    return std::max(position, start_);
}

bool PlaybackRules::reachedEnd(double position) const
{
    // A selection that ends before the video's end stops at its end mark;
    // otherwise the caller's own end of the video decides.
    return end_ < duration_ - kEpsilon && position >= end_ - kEpsilon;
}

PlaybackRules::EndAction PlaybackRules::finishPlay()
{
    ++playsDone_;
    // A count of 0 loops for ever. A count of 3 returns Loop on the first and second calls. The
    // third call zeroes the count and returns Rewind or Stop.
    if (playCount_ == 0 || playsDone_ < playCount_)
        return EndAction::Loop;
    playsDone_ = 0;
    return autoRewind_ ? EndAction::Rewind : EndAction::Stop;
}

} // namespace marlo::platform
