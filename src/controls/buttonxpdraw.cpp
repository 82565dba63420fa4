/*
 * Paints the button face into a 32-bit QImage that XPCanvas holds by reference, so every call
 * writes straight into the caller's image. Straight lines and rectangles go through fillSpan,
 * which writes runs of QRgb values into scan lines and clips them to the image; only slanted lines
 * use QPainter. Frames and bevels are built by overdraw: a later outline or line replaces the
 * pixels of an earlier one, so the order of calls in each routine decides which colour wins. The
 * picture helpers first turn a bitmap or icon into a shape (opaque black on transparent), and
 * drawShape then paints that shape in one colour.
 */
#include "controls/buttonxpdraw.h"

#include <QPainter>

#include <algorithm>

namespace marlo::controls {

namespace {

constexpr OleColor kGrey = 0x808080;
constexpr OleColor kWhite = 0xFFFFFF;

// OleColor keeps red in the low byte and blue in bits 16-23, so 0x0000FF becomes opaque pure red
// here.
QRgb toQRgb(OleColor rgb)
{
    return qRgb(static_cast<int>(rgb & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                static_cast<int>((rgb >> 16) & 0xFFu));
}

OleColor fromQRgb(QRgb rgb)
{
    return rgbColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void fillSpan(QImage& image, int x1, int y1, int x2, int y2, OleColor rgb)
{
    // Fills x1..x2-1, y1..y2-1 within the image.
    const int left = std::max(x1, 0);
    const int top = std::max(y1, 0);
    const int right = std::min(x2, image.width());
    const int bottom = std::min(y2, image.height());
    const QRgb value = toQRgb(rgb);
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // std::max keeps the end at or after the start, so a span lying wholly right of the image
        // writes nothing instead of a reversed range. Scan lines are read as QRgb, so the image
        // must be 32 bits per pixel.
        std::fill(line + left, line + std::max(right, left), value);
    }
}

} // namespace

// ------------------------------------------------------------------ XPCanvas

void XPCanvas::DrawLine(int x1, int y1, int x2, int y2, OleColor color)
{
    if (x1 == x2 && y1 == y2)
        return; // the end point alone is left out
    // The line covers its start but not its end, in either direction: 0..5 fills x 0-4, and 5..0
    // fills from min(5,1)=1 up to max(6,0)=6, which is x 1-5.
    if (y1 == y2) {
        fillSpan(image_, std::min(x1, x2 + 1), y1, std::max(x1 + 1, x2), y1 + 1, color);
    } else if (x1 == x2) {
        fillSpan(image_, x1, std::min(y1, y2 + 1), x1 + 1, std::max(y1 + 1, y2), color);
    } else {
        QPainter painter(&image_);
        painter.setPen(QColor(toQRgb(color)));
        painter.drawLine(x1, y1, x2, y2);
    }
}

void XPCanvas::DrawRect(int x1, int y1, int x2, int y2, OleColor color, bool fill)
{
    const OleColor rgb = TranslateSysColor(color);
    if (x2 <= x1 || y2 <= y1)
        return;
    if (fill) {
        fillSpan(image_, x1, y1, x2, y2, rgb);
        return;
    }
    fillSpan(image_, x1, y1, x2, y1 + 1, rgb);         // top
    fillSpan(image_, x1, y2 - 1, x2, y2, rgb);         // bottom
    fillSpan(image_, x1, y1, x1 + 1, y2, rgb);         // left
    fillSpan(image_, x2 - 1, y1, x2, y2, rgb);         // right
}

void XPCanvas::setPixel(int x, int y, OleColor rgb)
{
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
        image_.setPixel(x, y, toQRgb(rgb));
}

OleColor XPCanvas::pixel(int x, int y) const
{
    return fromQRgb(image_.pixel(x, y));
}

void XPCanvas::raisedFrame()
{
    const int w = width();
    const int h = height();
    // The shadow outlines all four edges. The highlight rectangle is one pixel larger, so its
    // right and bottom sides fall off the image and only its top and left replace the shadow.
    DrawRect(0, 0, w, h, kButtonShadow, false);
    DrawRect(0, 0, w + 1, h + 1, kButtonHighlight, false);
}

void XPCanvas::sunkenFrame()
{
    const int w = width();
    const int h = height();
    // The same overdraw with the colours swapped: the shadow wins on top and left.
    DrawRect(0, 0, w, h, kButtonHighlight, false);
    DrawRect(0, 0, w + 1, h + 1, kButtonShadow, false);
}

void XPCanvas::DrawBevelRaised(OleColor color, int depth, int step)
{
    const int w = width();
    const int h = height();
    OleColor working = color;
    // Rings run from the innermost (r = depth) outwards, each darker than the last, so the outer
    // ring is darkened depth+1 times: with depth 8 and step 4, red and green drop by 36.
    for (int r = depth; r >= 0; --r) {
        working = OffsetColor(working, -step);
        DrawRect(r, r, w - r, h - r, working, false);
    }
    OleColor light = color;
    // The second pass lightens in the same order and redraws only the top and left sides. DrawLine
    // stops one short of w-r-1 and h-r-1, so each ring's right and bottom sides and its top-right
    // and bottom-left corners keep the dark colour.
    for (int r = depth; r >= 0; --r) {
        light = lightenColor(light, step);
        DrawLine(r, r, w - r - 1, r, light);
        DrawLine(r, r, r, h - r - 1, light);
    }
}

void XPCanvas::DrawBevelSunken(OleColor color, int depth, int step)
{
    const int w = width();
    const int h = height();
    OleColor working = color;
    // Mirrors the raised bevel: the rectangles lighten ring by ring and the top and left lines
    // darken.
    for (int r = depth; r >= 0; --r) {
        working = lightenColor(working, step);
        DrawRect(r, r, w - r, h - r, working, false);
    }
    OleColor dark = color;
    for (int r = depth; r >= 0; --r) {
        dark = OffsetColor(dark, -step);
        DrawLine(r, r, w - r - 1, r, dark);
        DrawLine(r, r, r, h - r - 1, dark);
    }
}

void XPCanvas::DrawDefaultFrame(OleColor surface, int depth, int step)
{
    // A deep frame is a raised bevel three units stronger per ring; shallower depths get a thin
    // two-tone frame instead.
    if (depth >= 2) {
        DrawBevelRaised(surface, depth, step + 3);
        return;
    }
    const int w = width();
    const int h = height();
    // The shadow rectangle ends one pixel early, which puts its right and bottom sides at w-2 and
    // h-2; the oversized highlight then replaces only the top row and the left column.
    DrawRect(0, 0, w - 1, h - 1, kButtonShadow, false);
    DrawRect(0, 0, w + 1, h + 1, kButtonHighlight, false);
}

void XPCanvas::drawFocusRect(const XPRect& rect)
{
    // Only pixels whose x+y is even are flipped, so the dots follow a fixed checkerboard in image
    // coordinates. XOR inverts RGB and keeps alpha, so drawing the same rectangle twice restores
    // the face.
    const auto invert = [this](int x, int y) {
        if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
            return;
        if (((x + y) & 1) != 0)
            return;
        image_.setPixel(x, y, image_.pixel(x, y) ^ 0x00FFFFFFu);
    };
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // The equality checks stop a one-row or one-column rectangle from inverting its pixels twice
    // and cancelling out. The side loop skips the corners, which the row loop has already done.
    for (int x = rect.left; x < rect.right; ++x) {
        invert(x, rect.top);
        if (rect.bottom - 1 != rect.top)
            invert(x, rect.bottom - 1);
    }
    for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
        invert(rect.left, y);
        if (rect.right - 1 != rect.left)
            invert(rect.right - 1, y);
    }
}

// ------------------------------------------------------------------ XP face

namespace {

void cornerPixels(XPCanvas& c, OleColor rgb)
{
    const int w = c.width();
    const int h = c.height();
    c.setPixel(1, 1, rgb);
    c.setPixel(1, h - 2, rgb);
    c.setPixel(w - 2, 1, rgb);
    c.setPixel(w - 2, h - 2, rgb);
}

// The focus or hover ring: its outline and shaded lines, with the deltas of
// the bottom line, the top line at row 1, the line at row 2 and the two
// side lines.
void drawRing(XPCanvas& c, OleColor ring, int bottom, int top, int row2, int sides)
{
    const int w = c.width();
    const int h = c.height();
    // The outline lies at x 1 and w-2 and at y 2 and h-3, and the shaded lines then overwrite
    // parts of it. Through OffsetColor, red and green move by the full delta and blue by
    // blue*delta/192.
    c.DrawRect(1, 2, w - 1, h - 2, ring, false);
    const OleColor base = TranslateSysColor(ring);
    c.DrawLine(2, h - 2, w - 2, h - 2, OffsetColor(base, bottom));
    c.DrawLine(2, 1, w - 2, 1, OffsetColor(base, top));
    c.DrawLine(1, 2, w - 1, 2, OffsetColor(base, row2));
    c.DrawLine(2, 3, 2, h - 3, OffsetColor(base, sides));
    c.DrawLine(w - 3, 3, w - 3, h - 3, OffsetColor(base, sides));
}

} // namespace

void DrawXPFace(XPCanvas& c, const XPFaceInput& in)
{
    const int w = c.width();
    const int h = c.height();
    const OleColor base = TranslateSysColor(in.backColor);
    c.DrawRect(0, 0, w, h, in.backColor, true);

    if (!in.enabled) {
        const OleColor c0 = OffsetColor(base, 48);
        c.DrawRect(0, 0, w, h, OffsetColor(c0, -24), true);
        c.DrawRect(0, 0, w, h, OffsetColor(c0, -84), false);
        cornerPixels(c, OffsetColor(c0, -72));
        return;
    }

    if (in.state == static_cast<int>(XPFaceState::Normal)) {
        const OleColor top = OffsetColor(base, 48);
        // The gradient darkens downwards from base+48 by round(-25*i/h): with h 25, row i gets -i.
        // Row h falls off the canvas, and the grey outline drawn next covers row 0.
        for (int i = 1; i <= h; ++i)
            c.DrawLine(0, i, w, i, OffsetColor(top, gradientShift(25.0F, h, i)));
        c.DrawRect(0, 0, w, h, kGrey, false);
        cornerPixels(c, kGrey);
        // A focused face gets the focus ring instead of the plain shaded edges; a hover ring drawn
        // after it overwrites the focus ring.
        if (in.hasFocus) {
            drawRing(c, in.focusRing, -33, 65, 50, 31);
        } else {
            c.DrawLine(2, h - 2, w - 2, h - 2, OffsetColor(top, -48));
            c.DrawLine(1, h - 3, w - 2, h - 3, OffsetColor(top, -32));
            c.DrawLine(w - 2, 2, w - 2, h - 2, OffsetColor(top, -36));
            c.DrawLine(w - 3, 3, w - 3, h - 3, OffsetColor(top, -24));
            c.DrawLine(2, 1, w - 2, 1, OffsetColor(top, 16));
            c.DrawLine(1, 2, w - 2, 2, OffsetColor(top, 10));
            c.DrawLine(1, 2, 1, h - 2, OffsetColor(top, -5));
            c.DrawLine(2, 3, 2, h - 3, OffsetColor(top, -10));
        }
        if (in.hoverRing)
            drawRing(c, in.hoverRingColor, -40, 90, 35, 20);
        return;
    }

    if (in.state == static_cast<int>(XPFaceState::Pressed)) {
        // This gradient runs from the bottom up, with row h-i getting round(-15*i/h), so the top
        // row is the darkest; the edge lines swap the normal face's light and dark sides.
        const OleColor c1 = OffsetColor(OffsetColor(base, 48), -32);
        for (int i = 1; i <= h; ++i)
            c.DrawLine(0, h - i, w, h - i, OffsetColor(c1, gradientShift(15.0F, h, i)));
        c.DrawRect(0, 0, w, h, kGrey, false);
        cornerPixels(c, kGrey);
        c.DrawLine(2, h - 2, w - 2, h - 2, OffsetColor(c1, 16));
        c.DrawLine(1, h - 3, w - 2, h - 3, OffsetColor(c1, 10));
        c.DrawLine(w - 2, 2, w - 2, h - 2, OffsetColor(c1, 5));
        c.DrawLine(w - 3, 3, w - 3, h - 3, c1);
        c.DrawLine(2, 1, w - 2, 1, OffsetColor(c1, -32));
        c.DrawLine(1, 2, w - 2, 2, OffsetColor(c1, -24));
        c.DrawLine(1, 2, 1, h - 2, OffsetColor(c1, -32));
        c.DrawLine(2, 2, 2, h - 2, OffsetColor(c1, -22));
    }
}

QRegion xpRegion(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    // The 12 pixels form an L at each corner: the corner pixel and its two neighbours. DrawXPFace
    // paints the pixel diagonally inside each L grey.
    QRegion region(0, 0, w, h);
    const QPoint cut[] = {{0, 0},         {1, 0},         {0, 1},         {0, h - 1},
                          {1, h - 1},     {0, h - 2},     {w - 2, 0},     {w - 1, 0},
                          {w - 1, 1},     {w - 2, h - 1}, {w - 1, h - 1}, {w - 1, h - 2}};
    for (const QPoint& p : cut)
        region -= QRegion(p.x(), p.y(), 1, 1);
    return region;
}

// ------------------------------------------------------------------ pictures

void transparentCopy(QImage& dest, const QImage& source, QPoint at, OleColor transparent)
{
    // Only RGB is compared, so the source's alpha plays no part in matching; each copied pixel is
    // made fully opaque.
    const QRgb key = toQRgb(transparent) & 0x00FFFFFFu;
    for (int y = 0; y < source.height(); ++y) {
        const int dy = at.y() + y;
        if (dy < 0 || dy >= dest.height())
            continue;
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(dest.scanLine(dy));
        for (int x = 0; x < source.width(); ++x) {
            const int dx = at.x() + x;
            if (dx < 0 || dx >= dest.width() || (from[x] & 0x00FFFFFFu) == key)
                continue;
            to[dx] = from[x] | 0xFF000000u;
        }
    }
}

void drawShape(QImage& dest, const QImage& shape, QPoint at, ShapeRendering rendering)
{
    const auto paint = [&](QPoint offset, OleColor color) {
        const QRgb value = toQRgb(TranslateSysColor(color));
        for (int y = 0; y < shape.height(); ++y) {
            const int dy = at.y() + offset.y() + y;
            if (dy < 0 || dy >= dest.height())
                continue;
            const auto* from = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(dest.scanLine(dy));
            for (int x = 0; x < shape.width(); ++x) {
                const int dx = at.x() + offset.x() + x;
                if (dx >= 0 && dx < dest.width() && qAlpha(from[x]) != 0)
                    to[dx] = value;
            }
        }
    };
    if (rendering == ShapeRendering::Silhouette) {
        paint(QPoint(0, 0), kSilhouetteGrey);
    } else {
        // The highlight copy, one pixel down and right, goes first and the shadow copy lands over
        // it, so the highlight shows only along the shape's lower and right edges.
        paint(QPoint(1, 1), kButtonHighlight);
        paint(QPoint(0, 0), kButtonShadow);
    }
}

namespace {

QImage blankShape(QSize size)
{
    QImage shape(size, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    return shape;
}

} // namespace

QImage bitmapShape(const QImage& bitmap, QSize natural, OleColor maskColor)
{
    if (natural.isEmpty())
        return {};
    // The picture on white, its mask colour whitened, read as a shape.
    QImage onWhite(natural, QImage::Format_RGB32);
    // transparentCopy skips mask-coloured pixels, so they stay white and drop out of the shape,
    // and white pixels in the picture drop out too. With a magenta mask, magenta and white pixels
    // both end up transparent and black pixels opaque.
    onWhite.fill(toQRgb(kWhite));
    transparentCopy(onWhite, bitmap.convertToFormat(QImage::Format_RGB32), QPoint(0, 0), maskColor);
    QImage shape = blankShape(natural);
    for (int y = 0; y < natural.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(onWhite.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < natural.width(); ++x) {
            if ((from[x] & 0x00FFFFFFu) != 0x00FFFFFFu)
                to[x] = 0xFF000000u;
        }
    }
    return shape;
}

QImage iconShape(const QImage& icon, QSize natural)
{
    if (natural.isEmpty())
        return {};
    const QImage source = icon.convertToFormat(QImage::Format_ARGB32);
    QImage shape = blankShape(natural);
    // Looping only to the smaller size leaves the shape transparent where the icon falls short of
    // natural.
    for (int y = 0; y < std::min(natural.height(), source.height()); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < std::min(natural.width(), source.width()); ++x) {
            if (qAlpha(from[x]) >= 128)
                to[x] = 0xFF000000u;
        }
    }
    return shape;
}

QImage stretchedBitmap(const QImage& bitmap, QSize natural, QSize drawn)
{
    if (natural.isEmpty() || drawn.isEmpty())
        return {};
    QImage a(natural, QImage::Format_RGB32);
    a.fill(Qt::black);
    {
        QPainter painter(&a);
        painter.drawImage(0, 0, bitmap.convertToFormat(QImage::Format_RGB32));
    }
    // The painter's scope has already closed, so the drawing is finished before scaling.
    // FastTransformation takes the nearest pixels, and the aspect ratio is ignored so the result
    // has exactly the drawn size.
    return a.scaled(drawn, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace marlo::controls
