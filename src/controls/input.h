#pragma once

// Turning Qt's input into the events the skinned controls raise.

#include <QPoint>
#include <Qt>

#include <cstdint>

namespace marlo::controls {

// Button codes of the controls' mouse events: 1 left, 2 right, 4 middle,
// added together when several are held.
int buttonCode(Qt::MouseButtons buttons);
int buttonCode(Qt::MouseButton button);

// Shift codes: 1 Shift, 2 Ctrl, 4 Alt, added together.
int shiftCode(Qt::KeyboardModifiers modifiers);

// Key codes of KeyDown and KeyUp (the classic virtual-key numbers: letters and
// digits as their upper-case character, Space 32, Enter 13, ...); 0 for a key
// without one.
int keyCode(int qtKey);

// True for Shift, Ctrl, Alt and the other pure modifier keys.
bool isModifierKey(int qtKey);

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
