#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace marlo::controls {

// One bitmap cut into a grid of equal cells, numbered row by row from 0.
class PictureStrip
{
public:
    PictureStrip() = default;
    PictureStrip(QImage image, int rows, int columns);

    bool isNull() const { return image_.isNull(); }
    int cellCount() const { return rows_ * columns_; }
    // Logical size of one cell.
    QSize cellSize() const;
    // The picture of one cell; a null pixmap for an index outside the strip.
    QPixmap cell(int index) const;

private:
    QImage image_;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace marlo::controls
