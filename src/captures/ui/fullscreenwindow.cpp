/*
 * Full-screen picture view. FullS holds a FullScreenPicture and, on each paint, converts its size
 * into device pixels. It asks the picture where to sit and which scaled image to show, caches that
 * image as a pixmap, and fills everything around it with black. A click, or a key accepted by
 * fullScreenClosingKey, closes the view, and closed is emitted exactly once. openFullScreen builds
 * the view, places it on the chosen screen and shows it.
 */
#include "captures/ui/fullscreenwindow.h"

#include "platform/cursors.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <cmath>

namespace marlo::captures {

FullS::FullS(const QImage& picture, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , picture_(picture)
{
    // The view deletes itself once closed, so the pointer returned by openFullScreen is valid only
    // until then.
    setAttribute(Qt::WA_DeleteOnClose);
    // Each paint covers every pixel of the event rect, so Qt is told not to clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Marlo v2.1"));
    setFocusPolicy(Qt::StrongFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

QSize FullS::innerPixels() const
{
    // For example, a 1920 x 1080 window at a ratio of 1.5 gives 2880 x 1620 device pixels.
    const qreal ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))};
}

QRect FullS::picturePlace() const
{
    return picture_.placeFor(innerPixels());
}

void FullS::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QSize inner = innerPixels();
    const QRect place = picture_.placeFor(inner);
    const qreal ratio = devicePixelRatioF();
    // A place with no area, such as a zero-sized window, gets only black.
    if (place.isEmpty()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    const QImage& shown = picture_.shownFor(inner);
    // The pixmap is rebuilt only when the shown image's cacheKey changes, not on every repaint.
    if (shownKey_ != shown.cacheKey()) {
        shown_ = QPixmap::fromImage(shown);
        shown_.setDevicePixelRatio(ratio);
        shownKey_ = shown.cacheKey();
    }
    // Black around the picture, the picture pixel for pixel in the screen's
    // own pixels.
    const QRectF onScreen(place.left() / ratio, place.top() / ratio, place.width() / ratio, place.height() / ratio);
    QRegion around(event->rect());
    // Only the part of the event rect outside the picture is filled, so the picture area is
    // painted once.
    around -= onScreen.toAlignedRect();
    for (const QRect& part : around)
        painter.fillRect(part, Qt::black);
    painter.drawPixmap(onScreen.topLeft(), shown_);
}

void FullS::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

void FullS::keyPressEvent(QKeyEvent* event)
{
    if (fullScreenClosingKey(event->key(), event->text())) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullS::closeEvent(QCloseEvent* event)
{
    platform::DefaultCursor();
    QWidget::closeEvent(event);
    // Close events can arrive more than once; the flag keeps closed from being emitted again.
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
}

FullS* openFullScreen(const QImage& picture, QWidget* over, std::function<void()> closed)
{
    auto* view = new FullS(picture);
    // With view as the context, the callback is disconnected when the view is deleted.
    if (closed)
        QObject::connect(view, &FullS::closed, view, [closed = std::move(closed)] { closed(); });
    QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        view->setScreen(screen);
        // The window is placed on the target screen before showFullScreen, so it fills that
        // screen.
        view->setGeometry(screen->geometry());
    }
    view->showFullScreen();
    view->raise();
    view->activateWindow();
    view->setFocus();
    return view;
}

} // namespace marlo::captures
