/*
 * Cuts one image into a grid of equal cells and hands out single cells as pixmaps. Sizes are
 * worked out in logical pixels from the image's device-independent size, then scaled by the
 * image's device pixel ratio to copy the right device-pixel rectangle, and the copy keeps that
 * ratio so it paints at logical size.
 */
#include "controls/picturestrip.h"

#include <utility>

namespace marlo::controls {

PictureStrip::PictureStrip(QImage image, int rows, int columns)
    : image_(std::move(image)), rows_(rows), columns_(columns)
{
}

QSize PictureStrip::cellSize() const
{
    // A default-constructed strip has zero rows and columns; this guard avoids dividing by zero.
    if (rows_ <= 0 || columns_ <= 0)
        return {};
    const QSize logical = image_.deviceIndependentSize().toSize();
    // Integer division drops any remainder, e.g. a 100-pixel-wide image in 3 columns gives
    // 33-pixel cells.
    return {logical.width() / columns_, logical.height() / rows_};
}

QPixmap PictureStrip::cell(int index) const
{
    if (index < 0 || index >= cellCount())
        return {};
    const qreal dpr = image_.devicePixelRatio();
    const QSize logical = cellSize();
    const QSize device(qRound(logical.width() * dpr), qRound(logical.height() * dpr));
    // Cells are numbered row by row, e.g. index 5 in 4 columns is column 1 of row 1.
    const QPoint origin((index % columns_) * device.width(), (index / columns_) * device.height());
    QPixmap pixmap = QPixmap::fromImage(image_.copy(QRect(origin, device)));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace marlo::controls
