/*
 * HelperWindows creates frameless, click-through, never-focused HelperWindow widgets and keeps
 * QPointers to them. Before a window's own handling runs, it passes the event kinds listed in its
 * table to the owner's windowProc. Each window paints one image at a settable opacity. Letting a
 * window go always goes through release(), which hides it and deletes it at once unless a routed
 * event of that window is still running, as counted by depth_; in that case event() defers the
 * delete.
 */
#include "controls/helperwindows.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace marlo::controls {

HelperWindow::HelperWindow(const HelperWindowStyle& style, HelperWindows* maker)
    : QWidget(style.ownerWindow), maker_(maker), perPixelAlpha_(style.perPixelAlpha)
{
    // These flags make the window ignore focus and input at the window-system level, and the
    // attributes below repeat this on Qt's side.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint
        | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
    if (style.topmost)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A translucent window clears its own background in paintEvent. An opaque one tells Qt it
    // paints every pixel, so Qt skips erasing it first.
    if (perPixelAlpha_) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    } else {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
}

void HelperWindow::setPicture(const QImage& picture, qreal opacity)
{
    picture_ = picture;
    opacity_ = opacity;
    update();
}

void HelperWindow::setPictureOpacity(qreal opacity)
{
    // Skips the repaint when a fade step leaves the opacity unchanged.
    if (qFuzzyCompare(opacity, opacity_))
        return;
    opacity_ = opacity;
    update();
}

bool HelperWindow::event(QEvent* event)
{
    // A released window no longer routes anything to its maker.
    HelperWindows* maker = released_ ? nullptr : maker_;
    if (maker != nullptr && maker->owner_ != nullptr && maker->routes(static_cast<int>(event->type()))) {
        // depth_ counts nested routed events, so a release() called from inside windowProc does
        // not delete this while it is still on the stack.
        ++depth_;
        bool handled = false;
        maker->owner_->windowProc(handled, this, event);
        --depth_;
        if (released_ && depth_ == 0) {
            // Let go during its own event: gone from the screen already,
            // freed once this event has returned.
            deleteLater();
            return true;
        }
        if (handled)
            return true;
    }
    return QWidget::event(event);
}

void HelperWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (perPixelAlpha_) {
        // Source mode replaces the old pixels with transparency instead of blending over them, so
        // a lower opacity lets what is behind the window show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setOpacity(opacity_);
    if (!picture_.isNull())
        painter.drawImage(0, 0, picture_);
}

void HelperWindow::release()
{
    released_ = true;
    maker_ = nullptr;
    hide();
    // Inside a routed event the delete is left to event(), which calls deleteLater once depth_ is
    // back to 0.
    if (depth_ == 0)
        delete this;
}

HelperWindows::~HelperWindows()
{
    // Cleared first, so no event raised while the windows go is routed to the owner.
    owner_ = nullptr;
    while (!windows_.empty()) {
        // Taken from the back, so the newest window goes first. A null QPointer is a window that
        // was already deleted elsewhere.
        HelperWindow* window = windows_.back().data();
        windows_.pop_back();
        if (window != nullptr)
            window->release();
    }
}

void HelperWindows::addMsg(int type)
{
    table_.add(type);
}

void HelperWindows::delMsg(int type)
{
    table_.remove(type);
}

bool HelperWindows::routes(int type) const
{
    return table_.wants(type);
}

HelperWindow* HelperWindows::windowCreate(const HelperWindowStyle& style, const QRect& geometry)
{
    auto* window = new HelperWindow(style, this);
    windows_.emplace_back(window);
    // An invalid, default rect leaves the geometry to Qt.
    if (geometry.isValid())
        window->setGeometry(geometry);
    // Create is sent by hand, so an owner routing QEvent::Create handles it before windowCreate
    // returns.
    QEvent created(QEvent::Create);
    QCoreApplication::sendEvent(window, &created);
    return window;
}

bool HelperWindows::windowDestroy(QWidget* window)
{
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [window](const QPointer<HelperWindow>& w) { return w == window && w; });
    if (window == nullptr || it == windows_.end())
        return false;
    HelperWindow* found = it->data();
    windows_.erase(it);
    if (found != nullptr)
        found->release();
    return true;
}

std::vector<HelperWindow*> HelperWindows::windows() const
{
    std::vector<HelperWindow*> live;
    for (const auto& entry : windows_) {
        HelperWindow* window = entry.data();
        // Skips entries whose widget is gone or that were released.
        if (window != nullptr && !window->released_)
            live.push_back(window);
    }
    return live;
}

} // namespace marlo::controls
