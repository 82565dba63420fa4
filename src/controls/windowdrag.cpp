#include "controls/windowdrag.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QWindow>

namespace marlo::controls {

QMdiSubWindow* subWindow(QWidget* window)
{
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
{
}

void WindowDragger::watch(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* host = hostWindow(window_);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (host->isMaximized())
            break;
        // A top-level window asks the window manager; a child moves itself.
        if (host->isWindow() && host->windowHandle() != nullptr && mouse->button() == Qt::LeftButton &&
            host->windowHandle()->startSystemMove())
            return true;
        dragging_ = true;
        grab_ = mouse->globalPosition().toPoint() - host->pos();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            host->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grab_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace marlo::controls
