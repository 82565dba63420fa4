/*
 * Moves and sizes a borderless window from the mouse events of the widgets it filters. eventFilter
 * hands presses to press(), which records the button, the press point and the host's geometry in a
 * pending mode. move() turns that mode into a real move or size once the pointer has gone past the
 * drag distance: it first offers the drag to systemDrag_, otherwise follow() places the host from
 * the recorded start. A matching release, or a move with the button no longer held, sets the mode
 * back to None.
 */
#include "controls/windowdrag.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QWindow>

namespace marlo::controls {

QMdiSubWindow* subWindow(QWidget* window)
{
    // A window counts as an MDI child only when its direct parent is a QMdiSubWindow; a null
    // window gives null.
    return window != nullptr ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
}

QWidget* hostWindow(QWidget* window)
{
    if (QMdiSubWindow* sub = subWindow(window))
        return sub;
    return window;
}

WindowDragger::WindowDragger(QWidget* window)
    : QObject(window)
    , window_(window)
    , systemDrag_([](QWindow* handle, Qt::Edges edges) {
        // No edges means a move; any edges mean a resize from them. The result tells whether the
        // window system took the drag.
        return edges == Qt::Edges() ? handle->startSystemMove() : handle->startSystemResize(edges);
    })
{
}

void WindowDragger::watch(QWidget* widget, bool takePress)
{
    if (!takePress)
        passOn_.insert(widget);
    widget->installEventFilter(this);
}

void WindowDragger::watchGrip(QWidget* grip, QSize minimum)
{
    grips_.insert(grip);
    // One minimum is kept for all grips, so the last call's minimum holds for every grip.
    gripMinimum_ = minimum;
    grip->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    // Handled events are swallowed unless the widget was watched with takePress false; those
    // widgets still receive them.
    const bool take = !passOn_.contains(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (press(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)))
            return take;
        break;
    case QEvent::MouseMove:
        if (move(static_cast<QMouseEvent*>(event)))
            return take;
        break;
    case QEvent::MouseButtonRelease:
        // Only the release of the button that started the drag ends it.
        if (mode_ != Mode::None && static_cast<QMouseEvent*>(event)->button() == button_) {
            mode_ = Mode::None;
            return take;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool WindowDragger::press(QWidget* widget, QMouseEvent* mouse)
{
    const bool grip = grips_.contains(widget);
    if (grip && mouse->button() != Qt::LeftButton)
        return false;
    QWidget* host = hostWindow(window_);
    mode_ = Mode::None;
    // A maximised host still has its press taken, but the mode stays None, so no move follows.
    if (host->isMaximized())
        return true;
    mode_ = grip ? Mode::PendingSize : Mode::PendingMove;
    button_ = mouse->button();
    pressGlobal_ = mouse->globalPosition().toPoint();
    startGeometry_ = host->geometry();
    return true;
}

bool WindowDragger::move(QMouseEvent* mouse)
{
    if (mode_ == Mode::None)
        return false;
    // A release that never reached us (taken by a child, or by a window
    // manager that had the pointer) ends the drag here.
    if (!(mouse->buttons() & button_)) {
        mode_ = Mode::None;
        return false;
    }
    const QPoint global = mouse->globalPosition().toPoint();
    if (mode_ == Mode::PendingMove || mode_ == Mode::PendingSize) {
        // With a drag distance of 10, moving 4 right and 3 down (Manhattan length 7) keeps the
        // drag pending and swallows the move.
        if ((global - pressGlobal_).manhattanLength() < QApplication::startDragDistance())
            return true;
        const bool sizing = mode_ == Mode::PendingSize;
        mode_ = sizing ? Mode::Size : Mode::Move;
        QWidget* host = hostWindow(window_);
        QWindow* handle = host->isWindow() ? host->windowHandle() : nullptr;
        const Qt::Edges edges = sizing ? Qt::Edges(Qt::RightEdge | Qt::BottomEdge) : Qt::Edges();
        // The window manager's own move answers to the left button only.
        if (handle != nullptr && button_ == Qt::LeftButton && systemDrag_ && systemDrag_(handle, edges)) {
            // The window manager now drives the drag, so this dragger stops following the pointer.
            mode_ = Mode::None;
            return true;
        }
    }
    follow(global);
    return true;
}

void WindowDragger::follow(QPoint global)
{
    QWidget* host = hostWindow(window_);
    // The delta is measured from the press point, not the last move: with a start top-left of
    // (100,100) and the pointer moved by (30,-5), the host goes to (130,95).
    const QPoint delta = global - pressGlobal_;
    if (mode_ == Mode::Move)
        host->move(startGeometry_.topLeft() + delta);
    else if (mode_ == Mode::Size)
        host->resize((startGeometry_.size() + QSize(delta.x(), delta.y()))
                         .expandedTo(host->minimumSize())
                         .expandedTo(gripMinimum_));
}

} // namespace marlo::controls
