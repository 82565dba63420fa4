/*
 * Works out where a full-screen view places a picture inside a window, and keeps one scaled copy
 * of it for the last window size. `fullScreenPlace` computes the rectangle, and
 * `FullScreenPicture::shownFor` gets the same rectangle through `placeFor`. It scales again only
 * when the rectangle's size differs from the one it last scaled for.
 */
#include "captures/fullscreen.h"

#include <Qt>

#include <cmath>

namespace marlo::captures {

QRect fullScreenPlace(QSize picture, QSize inner)
{
    // An empty picture or window gives an empty rectangle, and `shownFor` then hands back the
    // original.
    if (picture.isEmpty() || inner.isEmpty())
        return {};
    const qint64 bw = picture.width();
    const qint64 bh = picture.height();
    qint64 w = bw;
    qint64 h = bh;
    if (bw > inner.width() || bh > inner.height()) {
        const qint64 W = inner.width();
        const qint64 H = inner.height();
        // Aspect ratios are compared by cross-multiplying in 64 bits. Example: a 2000 x 1000
        // picture in an 800 x 600 window gives 1,200,000 against 800,000, so the width governs: w
        // = 800 and h = round(1000 * 800 / 2000) = 400.
        if (bw * H < bh * W) { // taller than the window's shape: the height governs
            h = H;
            // The floor of 1 keeps a very thin picture at least one pixel wide.
            w = std::max<qint64>(1, std::llround(static_cast<double>(bw) * H / bh));
        } else {
            w = W;
            h = std::max<qint64>(1, std::llround(static_cast<double>(bh) * W / bw));
        }
    }
    // Each half is taken separately with integer division. In the example above, left = 400 - 400
    // = 0 and top = 300 - 200 = 100.
    const qint64 left = inner.width() / 2 - w / 2;
    const qint64 top = inner.height() / 2 - h / 2;
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
}

bool fullScreenClosingKey(int key, const QString& text)
{
    return key == Qt::Key_Escape || !text.isEmpty();
}

FullScreenPicture::FullScreenPicture(QImage picture)
    : picture_(std::move(picture))
{
}

const QImage& FullScreenPicture::shownFor(QSize inner)
{
    const QRect place = placeFor(inner);
    // A picture that fits is shown as it is, with no copy made.
    if (place.isEmpty() || place.size() == picture_.size())
        return picture_;
    // The kept copy serves every paint while the size stays the same; only a new size scales again
    // and counts in `scalings_`.
    if (scaledFor_ != place.size()) {
        scaled_ = picture_.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledFor_ = place.size();
        ++scalings_;
    }
    return scaled_;
}

} // namespace marlo::captures
