/*
 * Turns Qt's mouse and key events into the skinned controls' press, move, release and click hooks
 * and their key signals, and runs a 10 ms timer that polls the pointer's screen position. A press
 * first passes the click tracker, which may swallow it. A release asks the tracker whether it
 * completes a click, calls onRelease and only then onClick. A subclass starts the poll; the first
 * tick that finds the pointer outside stops the timer and calls onPointerLeft. The keyed subclass
 * records the keys pressed while it had focus and passes releases through a gate that calls back
 * later.
 */
#include "controls/skinnedcontrol.h"

#include "controls/cells.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

namespace marlo::controls {

namespace {

// Interval of the pointer poll; each tick maps the pointer into the control.
constexpr int kPollIntervalMs = 10;

// The tracker gets the desktop's double-click interval and distance, so clicks follow the user's
// double-click settings.
ClickTracker makeTracker()
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    return ClickTracker(hints->mouseDoubleClickInterval(), hints->mouseDoubleClickDistance());
}

} // namespace

// The pointer source defaults to QCursor::pos. Mouse tracking makes Qt deliver move events with no
// button held, which MouseMove needs.
SkinnedControl::SkinnedControl(QWidget* parent)
    : QWidget(parent), pointer_([] { return QCursor::pos(); }), clicks_(makeTracker())
{
    setMouseTracking(true);
    pollTimer_.setInterval(kPollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &SkinnedControl::pollPointer);
}

void SkinnedControl::setPointerSource(PointerSource source)
{
    pointer_ = std::move(source);
}

void SkinnedControl::pollPointer()
{
    // The source gives screen coordinates, so they are mapped into the control before being
    // compared with pollSize().
    const QPoint local = mapFromGlobal(pointer_());
    if (!pointerOutside(local, pollSize()))
        return;
    pollTimer_.stop();
    onPointerLeft();
}

// The base reports the local point unchanged; `move` matters only to overrides.
QPoint SkinnedControl::eventPoint(QPoint local, bool move) const
{
    (void)move;
    return local;
}

void SkinnedControl::raiseMouseOut()
{
    if (mayRaise())
        emit MouseOut();
}

void SkinnedControl::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // The tracker sees the button, the event time and the screen position; a false result means
    // the press belongs to a double click and is not reported.
    if (!clicks_.press(event->button(), event->timestamp(), event->globalPosition().toPoint()))
        return; // the second press of a double click
    onPress(buttonCode(event->button()), shiftCode(event->modifiers()),
            eventPoint(event->position().toPoint(), false));
}

void SkinnedControl::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    onMove(buttonCode(event->buttons()), shiftCode(event->modifiers()),
           eventPoint(event->position().toPoint(), true));
}

void SkinnedControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint local = event->position().toPoint();
    // The tracker is told whether the release fell inside the control and which buttons are still
    // held. onRelease always runs first, and onClick follows only on an enabled control.
    const bool click = clicks_.release(rect().contains(local), event->buttons());
    onRelease(buttonCode(event->button()), shiftCode(event->modifiers()), eventPoint(local, false));
    if (click && isEnabled())
        onClick();
}

void SkinnedControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The double click raises nothing; QWidget's default would run the press
    // handling a second time.
    event->accept();
    clicks_.doubleClick();
}

void SkinnedControl::changeEvent(QEvent* event)
{
    // Disabling cancels a half-done click, so a release after re-enabling cannot complete it.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        clicks_.cancel();
    QWidget::changeEvent(event);
}

KeyedSkinnedControl::KeyedSkinnedControl(QWidget* parent) : SkinnedControl(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void KeyedSkinnedControl::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // Signal handlers may delete the control, so `self` is checked after each call that can reach
    // them.
    const QPointer<KeyedSkinnedControl> self(this);
    const bool repeat = keyReleases_.press(event->key(), event->timestamp(), event->isAutoRepeat());
    if (!self)
        return;
    // An auto-repeat adds nothing, so each held key appears once in keysDown_.
    if (!repeat && !keysDown_.contains(event->key()))
        keysDown_.append(event->key());
    emit KeyDown(keyCode(event->key()), shiftCode(event->modifiers()));
    if (!self)
        return;
    const QString text = event->text();
    if (!text.isEmpty())
        emit KeyPress(text.at(0).unicode());
    // Escape goes on to the window too, which closes on it.
    if (self && event->key() == Qt::Key_Escape)
        event->ignore();
}

void KeyedSkinnedControl::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (event->isAutoRepeat())
        return; // the key is still held
    const int key = event->key();
    const int shift = shiftCode(event->modifiers());
    // The release is not reported yet: the gate calls keyReleased with the captured key and shift
    // once it has told the release from an auto-repeat.
    keyReleases_.release(key, event->timestamp(), [this, key, shift] { keyReleased(key, shift); });
}

void KeyedSkinnedControl::keyReleased(int key, int shift)
{
    // A release whose press went elsewhere (the Tab that brought the focus
    // here, say) completes no key of this control.
    const bool ours = keysDown_.removeOne(key);
    const QPointer<KeyedSkinnedControl> self(this);
    emit KeyUp(keyCode(key), shift);
    if (ours && self)
        onKeyReleased(key);
}

void KeyedSkinnedControl::focusOutEvent(QFocusEvent* event)
{
    const QPointer<KeyedSkinnedControl> self(this);
    // Only when the gate reports the focus loss, and the control survived it, are the recorded
    // keys dropped and the base handler run.
    if (!keyReleases_.focusLost() || !self)
        return;
    keysDown_.clear();
    SkinnedControl::focusOutEvent(event);
}

} // namespace marlo::controls
