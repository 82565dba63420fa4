#include "controls/windowdrag.h"

#include <QEvent>
#include <QMdiArea>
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

namespace {

class FocusOnHover : public QObject {
public:
    FocusOnHover(QWidget* window, std::function<bool()> enabled)
        : QObject(window)
        , window_(window)
        , enabled_(std::move(enabled))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) && enabled_ && enabled_())
            bringUp();
        return QObject::eventFilter(watched, event);
    }

private:
    void bringUp()
    {
        QWidget* host = hostWindow(window_);
        if (QMdiSubWindow* sub = subWindow(window_)) {
            if (QMdiArea* area = sub->mdiArea(); area != nullptr && area->activeSubWindow() != sub)
                area->setActiveSubWindow(sub);
            return;
        }
        if (!host->isActiveWindow()) {
            host->raise();
            host->activateWindow();
        }
    }

    QWidget* window_;
    std::function<bool()> enabled_;
};

} // namespace

void focusOnHover(QWidget* window, std::function<bool()> enabled, std::initializer_list<QWidget*> parts)
{
    if (window == nullptr)
        return;
    auto* filter = new FocusOnHover(window, std::move(enabled));
    window->installEventFilter(filter);
    for (QWidget* part : parts) {
        if (part != nullptr)
            part->installEventFilter(filter);
    }
}

} // namespace marlo::controls
