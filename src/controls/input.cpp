/*
 * ClickTracker is fed each press, double-click event and release of one control, and keeps only
 * the previous press to recognise the second press of a double click. KeyReleaseGate holds back a
 * release that ends a long hold for kPairWaitMs. It runs the release's goOn callback when its
 * timer fires or something flushes it, and drops the callback when a matching press shows the
 * release was an auto-repeat. The shared alive_ flag lets flush() report whether that callback
 * destroyed the gate.
 */
#include "controls/input.h"

#include <cstdlib>
#include <utility>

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
    // While another button is still down, the click and double-click state wait for the last
    // release.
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

KeyReleaseGate::KeyReleaseGate()
{
    wait_.setSingleShot(true);
    wait_.setInterval(kPairWaitMs);
    wait_.callOnTimeout([this] { flush(); });
}

KeyReleaseGate::~KeyReleaseGate()
{
    *alive_ = false;
}

bool KeyReleaseGate::press(int key, std::uint64_t timestampMs, bool autoRepeat)
{
    // The matching time stamp catches a pair that Qt did not mark, since both halves of a pair
    // share one time stamp.
    if (held_ && key == heldKey_ && (autoRepeat || timestampMs == heldTime_)) {
        // The press of an auto-repeat pair: its release was no release.
        held_ = nullptr;
        wait_.stop();
        return true;
    }
    // True here tells the caller to drop the press, because the flushed callback destroyed the
    // gate.
    if (!flush())
        return true;
    if (autoRepeat)
        return true;
    // Only the first press of a key that is down is stored, so the hold is measured from it.
    if (!pressedAt_.contains(key))
        pressedAt_.insert(key, timestampMs);
    return false;
}

void KeyReleaseGate::release(int key, std::uint64_t timestampMs, std::function<void()> goOn)
{
    if (!flush())
        return;
    const auto pressed = pressedAt_.constFind(key);
    // For example, a key pressed at 1000 and released at 1150 has been held 150 ms, at least 100,
    // so its release is held back; a release at 1060 goes on at once.
    const bool heldLong = pressed != pressedAt_.cend() && timestampMs >= *pressed
        && timestampMs - *pressed >= static_cast<std::uint64_t>(kRepeatDelayMs);
    if (!heldLong) {
        pressedAt_.remove(key);
        goOn();
        return;
    }
    held_ = std::move(goOn);
    heldKey_ = key;
    heldTime_ = timestampMs;
    wait_.start();
}

bool KeyReleaseGate::flush()
{
    wait_.stop();
    if (!held_)
        return true;
    std::function<void()> goOn = std::exchange(held_, nullptr);
    pressedAt_.remove(heldKey_);
    // Copied before goOn runs, because goOn may destroy the gate together with its own alive_
    // pointer.
    const std::shared_ptr<bool> alive = alive_;
    goOn();
    return *alive;
}

bool KeyReleaseGate::focusLost()
{
    if (!flush())
        return false;
    pressedAt_.clear();
    return true;
}

} // namespace marlo::controls
