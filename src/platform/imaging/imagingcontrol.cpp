/*
 * Implements the picture-holding widget. The bitmap, the frames of the last load and the view
 * geometry live in members, and every setter that changes how the picture is shown ends in
 * changed(), which refits the scroll bars, asks the layout for a new size and repaints when auto
 * repaint is on. A new picture always passes through setBitmap, which drops the old frames and,
 * through pictureChanged, clears all four view rectangles. Painting, scrolling and sizing take
 * their geometry from the imagingview functions, and scale units are turned into pixels only at
 * the edges: setters, drawText and mouse signals.
 */
#include "platform/imaging/imagingcontrol.h"

#include "platform/imaging/clipboard.h"
#include "platform/inputcodes.h"
#include "platform/imaging/picture.h"
#include "platform/imaging/picturequantize.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace marlo::platform {

namespace {

// Gives a frame the requested depth: 8 quantizes to 256 colours, 24 drops alpha via RGB32, and 32
// keeps alpha as ARGB32. Any other value returns the frame unchanged; load only lets 0 through
// besides these.
QImage atBits(const QImage& picture, int bits)
{
    switch (bits) {
    case 8:
        return quantizePicture(picture, 256);
    case 24:
        return picture.convertToFormat(QImage::Format_RGB32);
    case 32:
        return picture.convertToFormat(QImage::Format_ARGB32);
    default:
        return picture;
    }
}

} // namespace

ImagingControl::ImagingControl(QWidget* parent)
    : QWidget(parent), horizontal_(new QScrollBar(Qt::Horizontal, this)),
      vertical_(new QScrollBar(Qt::Vertical, this))
{
    // Tracking makes move events arrive with no button held, so mouseMoved fires on plain hover
    // too.
    setMouseTracking(true);
    // Bars stay hidden until updateScrollBars finds the picture larger than the view; any value
    // change repaints, because paintEvent shifts the picture by scrollPosition.
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }
}

void ImagingControl::setAutoScroll(bool on)
{
    autoScroll_ = on;
    updateScrollBars();
}

QPoint ImagingControl::scrollPosition() const
{
    // A hidden bar reads as 0 whatever value it still holds.
    return {horizontal_->isHidden() ? 0 : horizontal_->value(),
            vertical_->isHidden() ? 0 : vertical_->value()};
}

void ImagingControl::updateScrollBars()
{
    const QRect inner = contentsRect();
    const QRectF drawn = bitmap_.isNull() ? QRectF() : destination();
    const int across = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bool wide = autoScroll_ && drawn.right() > inner.width();
    bool tall = autoScroll_ && drawn.bottom() > inner.height();
    // One bar takes room from the other direction.
    wide = wide || (tall && drawn.right() > inner.width() - across);
    tall = tall || (wide && drawn.bottom() > inner.height() - across);
    const int viewWidth = inner.width() - (tall ? across : 0);
    const int viewHeight = inner.height() - (wide ? across : 0);
    horizontal_->setVisible(wide);
    vertical_->setVisible(tall);
    if (wide) {
        horizontal_->setGeometry(inner.left(), inner.bottom() + 1 - across, viewWidth, across);
        // The range is how far the drawn right edge overhangs the view, rounded up so the last
        // partial pixel can be reached: right 190.4 with view 184 gives 0..7.
        horizontal_->setRange(0, static_cast<int>(std::ceil(drawn.right())) - viewWidth);
        horizontal_->setPageStep(viewWidth);
    } else {
        // An unneeded bar is reset so a later reappearance starts at the top left.
        horizontal_->setValue(0);
    }
    if (tall) {
        vertical_->setGeometry(inner.right() + 1 - across, inner.top(), across, viewHeight);
        vertical_->setRange(0, static_cast<int>(std::ceil(drawn.bottom())) - viewHeight);
        vertical_->setPageStep(viewHeight);
    } else {
        vertical_->setValue(0);
    }
}

void ImagingControl::resizeEvent(QResizeEvent* /*event*/)
{
    updateScrollBars();
}

void ImagingControl::setBitmap(const QImage& bitmap)
{
    bitmap_ = bitmap; // shared until either side changes: an independent copy
    // Frames of an earlier load no longer describe the picture; load refills them after this call.
    frames_.clear();
    frameDelays_.clear();
    pictureChanged();
}

int ImagingControl::bitmapBits() const
{
    return pictureBits(bitmap_);
}

QPixmap ImagingControl::picture() const
{
    return bitmap_.isNull() ? QPixmap() : QPixmap::fromImage(bitmap_);
}

void ImagingControl::setPicture(const QPixmap& picture)
{
    setBitmap(picture.isNull() ? QImage() : picture.toImage());
}

int ImagingControl::paste(int flags)
{
    // The test path only asks the clipboard and leaves the picture and errorText alone.
    if ((flags & kPasteTestOnly) != 0)
        return clipboardHasPicture() ? 1 : 0;
    QImage pasted = pictureFromClipboard();
    if (pasted.isNull())
        return 0;
    setBitmap(pasted);
    return 1;
}

bool ImagingControl::copy() const
{
    return putPictureOnClipboard(bitmap_);
}

bool ImagingControl::load(const QString& path, int bits, int page, int pages)
{
    errorText_.clear();
    // The depth is checked before the file is opened, so a bad value leaves the picture untouched.
    if (bits != 0 && bits != 8 && bits != 24 && bits != 32) {
        errorText_ = QStringLiteral("A picture cannot be loaded at %1 bits per pixel.").arg(bits);
        return false;
    }
    PictureFrames loaded = loadPictureFrames(path, page, pages);
    if (!loaded.ok() || loaded.frames.empty()) {
        // A load that succeeded yet gave no frames means the page lies beyond the file's pages.
        errorText_ = loaded.ok() ? QStringLiteral("The file has no such page.") : loaded.error;
        return false;
    }
    // Each frame is converted, so frame(i) has the same depth as the bitmap.
    for (QImage& frame : loaded.frames)
        frame = atBits(frame, bits);
    setBitmap(loaded.frames.front());
    // Must follow setBitmap, which clears frames_ and frameDelays_; moved earlier, they would be
    // wiped.
    frames_ = std::move(loaded.frames);
    frameDelays_ = std::move(loaded.delaysMs);
    return true;
}

bool ImagingControl::save(const QString& path, int formatCode, int bits, int quality,
                          bool multipage)
{
    errorText_.clear();
    if (multipage) {
        errorText_ = QStringLiteral("Multi-page files are not written.");
        return false;
    }
    // An empty reason means success, so errorText is empty after a good save.
    errorText_ = savePicture(bitmap_, path, formatCode, bits, quality);
    return errorText_.isEmpty();
}

QImage ImagingControl::frame(int index) const
{
    // An index out of range yields a null image rather than failing.
    if (index < 0 || index >= frameCount())
        return {};
    return frames_[static_cast<size_t>(index)];
}

int ImagingControl::frameDelayMs(int index) const
{
    if (index < 0 || index >= frameCount())
        return 0;
    return frameDelays_[static_cast<size_t>(index)];
}

bool ImagingControl::queryFile(const QString& path)
{
    fileInfo_ = queryPictureFile(path);
    // The reason is copied even on success, so errorText always tells of the last query.
    errorText_ = fileInfo_.error;
    return fileInfo_.ok();
}

void ImagingControl::setPaintMode(PaintMode mode)
{
    view_.paintMode = mode;
    changed();
}

bool ImagingControl::setZoomFactor(int percent)
{
    // A zero or negative factor would give an empty destination, so it is refused.
    if (percent < 1)
        return false;
    view_.zoomPercent = percent;
    changed();
    return true;
}

void ImagingControl::setFrameColor(std::optional<OleColor> color)
{
    frameColor_ = color;
    changed();
}

void ImagingControl::forceRepaint()
{
    // updateGeometry lets the layout ask sizeHint again; repaint paints at once, unlike update.
    updateGeometry();
    repaint();
}

double ImagingControl::displayWidth() const
{
    return toScaleUnits(view_.scaleMode, contentsRect().width());
}

double ImagingControl::displayHeight() const
{
    return toScaleUnits(view_.scaleMode, contentsRect().height());
}

QRectF ImagingControl::scaledRect(double left, double top, double width, double height) const
{
    // Each of the four values is converted on its own; in twips mode each is rounded to whole
    // twips first.
    return rectFromScaleUnits(view_.scaleMode, QRectF(left, top, width, height));
}

void ImagingControl::setDisplayRect(double left, double top, double width, double height)
{
    // Stored in pixels, so painting needs no conversion and a later scale-mode change does not
    // reinterpret it.
    view_.displayRect = scaledRect(left, top, width, height);
    changed();
}

void ImagingControl::setSourceRect(double left, double top, double width, double height)
{
    view_.sourceRect = scaledRect(left, top, width, height);
    changed();
}

void ImagingControl::setDisplayClipRect(double left, double top, double width, double height)
{
    view_.displayClip = scaledRect(left, top, width, height);
    changed();
}

void ImagingControl::setSourceClipRect(double left, double top, double width, double height)
{
    view_.sourceClip = scaledRect(left, top, width, height);
    changed();
}

QRectF ImagingControl::destination() const
{
    // In control pixels, measured from the contents' top left before scrolling.
    return destinationRect(view_, bitmap_.size(), contentsRect().size());
}

double ImagingControl::destinationWidth() const
{
    return toScaleUnits(view_.scaleMode, destination().width());
}

double ImagingControl::destinationHeight() const
{
    return toScaleUnits(view_.scaleMode, destination().height());
}

bool ImagingControl::drawText(const QString& text, const TextDrawing& drawing)
{
    if (bitmap_.isNull())
        return false;
    // Converted on a copy so the caller's drawing keeps its scale units.
    TextDrawing inPixels = drawing;
    inPixels.rect = rectFromScaleUnits(view_.scaleMode, drawing.rect);
    drawStyledText(bitmap_, text, inPixels);
    // The first frame follows the bitmap so frame(0) shows the text as well.
    if (!frames_.empty())
        frames_.front() = bitmap_;
    if (autoRepaint_)
        update();
    return true;
}

QSize ImagingControl::sizeHint() const
{
    // Fit follows the control's own size, so the picture gives no size of its own.
    if (bitmap_.isNull() || view_.paintMode == PaintMode::Fit)
        return QWidget::sizeHint();
    return destination().size().toSize();
}

void ImagingControl::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (backErase_)
        painter.fillRect(rect(), palette().window());
    if (bitmap_.isNull())
        return;
    // Moving the origin to the contents' corner, less the scroll offset, lets destination
    // coordinates be used as they are while the bars shift the picture.
    painter.translate(contentsRect().topLeft() - scrollPosition());
    if (!view_.displayClip.isEmpty())
        painter.setClipRect(view_.displayClip);

    QRectF source = shownSource(view_, bitmap_.size());
    QRectF target = destination();
    // Example: source 0,0,100,100 drawn to 0,0,200,200 with source clip 50,0,100,50 gives clipped
    // 50,0,50,50, scale 2, and target 100,0,100,100.
    if (!view_.sourceClip.isEmpty() && !source.isEmpty()) {
        // Paint only the clipped part of the source, where it would have gone.
        const QRectF clipped = source.intersected(view_.sourceClip);
        const double sx = target.width() / source.width();
        const double sy = target.height() / source.height();
        target = QRectF(target.left() + (clipped.left() - source.left()) * sx,
                        target.top() + (clipped.top() - source.top()) * sy,
                        clipped.width() * sx, clipped.height() * sy);
        source = clipped;
    }
    // A clip that misses the source leaves nothing to paint.
    if (source.isEmpty() || target.isEmpty())
        return;
    // Smoothing only when the picture is scaled; at one to one pixels are copied as they are.
    if (source.size() != target.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, bitmap_, source);
    if (frameColor_) {
        painter.setPen(oleToColor(*frameColor_));
        // The frame outlines the whole destination, not the clipped part; the -1 keeps the pen
        // inside it.
        painter.drawRect(destination().adjusted(0, 0, -1, -1));
    }
}

void ImagingControl::mousePressEvent(QMouseEvent* event)
{
    // Remembered so release can tell whether the same button made a click.
    pressedButton_ = event->button();
    const QPointF at = event->position();
    emit mousePressed(buttonCode(event->button()), shiftCode(event->modifiers()),
                      toScaleUnits(view_.scaleMode, at.x()), toScaleUnits(view_.scaleMode, at.y()));
}

void ImagingControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // buttons() reports every button held during the move, where press reports the one that
    // changed.
    emit mouseMoved(buttonCode(event->buttons()), shiftCode(event->modifiers()),
                    toScaleUnits(view_.scaleMode, at.x()), toScaleUnits(view_.scaleMode, at.y()));
}

void ImagingControl::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the same button released inside the widget; dragging out before release
    // cancels it.
    const bool click = event->button() == pressedButton_ && rect().contains(event->position().toPoint());
    pressedButton_ = Qt::NoButton;
    if (click)
        emit clicked();
}

void ImagingControl::pictureChanged()
{
    // Rectangles chosen for the old picture would not fit a new one.
    view_.sourceRect = {};
    view_.displayRect = {};
    view_.sourceClip = {};
    view_.displayClip = {};
    changed();
}

void ImagingControl::changed()
{
    // Scroll bars come first, since the destination may have changed size.
    updateScrollBars();
    updateGeometry();
    if (autoRepaint_)
        update();
}

} // namespace marlo::platform
