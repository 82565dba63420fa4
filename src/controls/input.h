#pragma once

// Turning Qt's input into the events the skinned controls raise.

#include "platform/inputcodes.h"

#include <QPoint>
#include <Qt>

#include <cstdint>

namespace marlo::controls {

using platform::buttonCode;
using platform::isModifierKey;
using platform::keyCode;
using platform::shiftCode;

// Follows the presses and releases of one control and decides which of them
// raise MouseDown and Click. A double click gives MouseDown, MouseUp, Click,
// (the double click itself), MouseUp: its second press raises no MouseDown and
// its release no Click.
//
// Qt may or may not hand the second press of a double click to the widget
// before the double-click event, so a press is recognised as the second one
// by the same rule Qt uses (same button, within the double-click time and
// distance of the previous press), and a double-click event that arrives
// without such a press marks it just the same.
class ClickTracker
{
public:
    ClickTracker(int doubleClickIntervalMs, int doubleClickDistance);

    // A press; false when it is the second press of a double click.
    bool press(Qt::MouseButton button, std::uint64_t timestampMs, QPoint globalPos);

    // Qt's double-click event for the press just delivered (or withheld).
    void doubleClick();

    // A release; true when it completes a click (a press that began while no
    // other button was held, released inside the control with no button
    // still held, and not the release of a double click).
    bool release(bool inside, Qt::MouseButtons stillHeld);

    // Forgets a pending click (the control was disabled or hidden).
    void cancel();

private:
    int interval_;
    int distance_;
    bool havePrevious_ = false;
    Qt::MouseButton previousButton_ = Qt::NoButton;
    std::uint64_t previousTime_ = 0;
    QPoint previousPos_;
    bool clickPending_ = false;
    bool inDouble_ = false;
};

} // namespace marlo::controls
