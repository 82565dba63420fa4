#include "controls/input.h"

#include <cstdlib>

namespace marlo::controls {

ClickTracker::ClickTracker(int doubleClickIntervalMs, int doubleClickDistance)
    : interval_(doubleClickIntervalMs), distance_(doubleClickDistance)
{
}

bool ClickTracker::press(Qt::MouseButton button, std::uint64_t timestampMs, QPoint globalPos)
{
    // A press without a time stamp (made up by code) is never the second one.
    const bool second = havePrevious_ && timestampMs != 0 && button == previousButton_ &&
                        timestampMs >= previousTime_ &&
                        timestampMs - previousTime_ < static_cast<std::uint64_t>(interval_) &&
                        std::abs(globalPos.x() - previousPos_.x()) <= distance_ &&
                        std::abs(globalPos.y() - previousPos_.y()) <= distance_;
    if (second) {
        havePrevious_ = false; // a third press starts afresh
        inDouble_ = true;
        clickPending_ = false;
        return false;
    }
    havePrevious_ = true;
    previousButton_ = button;
    previousTime_ = timestampMs;
    previousPos_ = globalPos;
    // Only a press that starts with no other button held can become a click.
    clickPending_ = !inDouble_ && !clickPending_;
    return true;
}

void ClickTracker::doubleClick()
{
    havePrevious_ = false;
    inDouble_ = true;
    clickPending_ = false;
}

bool ClickTracker::release(bool inside, Qt::MouseButtons stillHeld)
{
    if (stillHeld != Qt::NoButton)
        return false;
    const bool click = clickPending_ && !inDouble_ && inside;
    clickPending_ = false;
    inDouble_ = false;
    return click;
}

void ClickTracker::cancel()
{
    clickPending_ = false;
    inDouble_ = false;
}

} // namespace marlo::controls
