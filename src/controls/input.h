#pragma once

// Turning Qt's input into the events the skinned controls raise.

#include "platform/inputcodes.h"

#include <QHash>
#include <QPoint>
#include <QTimer>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>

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

// Tells the last release of a held key from the releases of its
// auto-repeat. While a key is held, X11 sends release and press pairs of one
// time stamp; Qt marks such a pair as repeated only when it finds the press
// already queued behind the release, and on a busy machine it sometimes does
// not: the pair then comes as a real release and a real press. So a release
// that Qt does not mark, after a hold long enough for the key to repeat, is
// held back a moment: a press of the same key and time stamp ends the hold
// as a repeat, and otherwise the release goes on. A quick tap goes on at once.
class KeyReleaseGate
{
public:
    // The longest a key can be held before it repeats, and how long a
    // release waits for the press of its pair (already sent with it).
    static constexpr int kRepeatDelayMs = 100;
    static constexpr int kPairWaitMs = 50;

    KeyReleaseGate();
    ~KeyReleaseGate();
    KeyReleaseGate(const KeyReleaseGate&) = delete;
    KeyReleaseGate& operator=(const KeyReleaseGate&) = delete;

    // A press. True when it is a repeat: marked so by Qt, or the press of a
    // pair whose release is held back (dropped now: the key is still down).
    // Any other press lets a held release go on first; the control may be
    // gone after that (guard it).
    bool press(int key, std::uint64_t timestampMs, bool autoRepeat);

    // A release Qt does not mark as repeated. `goOn` handles it: now, or
    // once the hold ends without the press of a pair.
    void release(int key, std::uint64_t timestampMs, std::function<void()> goOn);

    // Lets a held release go on now. False when the gate went away with its
    // control meanwhile.
    bool flush();
    // The control is losing the focus: a held release goes on now, and keys
    // whose release will come elsewhere are forgotten. False as flush().
    bool focusLost();

    bool holding() const { return static_cast<bool>(held_); }

private:
    QTimer wait_;
    QHash<int, std::uint64_t> pressedAt_;  // the first press of each key down
    std::function<void()> held_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int heldKey_ = 0;
    std::uint64_t heldTime_ = 0;
};

} // namespace marlo::controls
