/*
 * Paints every skin bitmap at run time: the strips of the picture-button families, the front and
 * help tiles, the caption button, the check box and the option button. Each public function makes
 * a transparent image at the requested device pixel ratio and draws it one cell at a time, first a
 * face (grey tile, framed face, flat fill or box) and then a glyph. Glyphs are drawn in a box
 * through Box, which maps unit coordinates so one drawing serves any box size. The kind number
 * selects the glyph through small tables, and the cell index selects the state colours.
 */
#include "skinart.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace marlo::controls::skin {

namespace {

// ---------------------------------------------------------------- palette

const QColor kWhite(255, 255, 255);
// The face colour of transport, edit, tool and small buttons; drawFramedFace adds its sheen when
// the face is this dark.
const QColor kBlack(0, 0, 0);

// Title-bar tiles (grey, rounded).
struct TilePalette {
    // top and bottom are the gradient ends, border is the outline pen; bottom is also passed to
    // drawGlyph as the face colour used to erase overlaps.
    QColor top, bottom, border, glyph;
};
const TilePalette kTileNormal{QColor(140, 146, 156), QColor(88, 93, 102), QColor(60, 63, 70), kWhite};
const TilePalette kTileHover{QColor(178, 184, 194), QColor(120, 126, 136), QColor(74, 78, 86), kWhite};
// The pressed and disabled tiles dim the glyph instead of drawing it white.
const TilePalette kTilePressed{QColor(70, 73, 79), QColor(50, 52, 57), QColor(36, 38, 42),
                               QColor(150, 152, 156)};
const TilePalette kTileDisabled{QColor(112, 115, 120), QColor(96, 99, 104), QColor(78, 80, 85),
                                QColor(150, 152, 156)};
// The tile of the Windows top-button kind; drawTopCell darkens or lightens it per state.
const TilePalette kTileBlue{QColor(86, 140, 222), QColor(36, 86, 170), QColor(22, 54, 120), kWhite};

// Transport faces (black in a frame).
const QColor kFrameGrey(70, 70, 70);
const QColor kFrameGreen(60, 190, 70);
const QColor kFacePressed(36, 36, 36);
const QColor kFaceToggled(104, 14, 14);
const QColor kGlyphGrey(180, 180, 180);
const QColor kGlyphDim(78, 78, 78);
const QColor kGlyphToggled(236, 214, 214);

// Check box and option button.
const QColor kXpBlue(28, 81, 128);
const QColor kXpOrangeOuter(248, 179, 48);
const QColor kXpOrangeInner(252, 224, 148);
const QColor kXpGreen(33, 161, 33);
const QColor kXpDisabled(202, 200, 187);

// ---------------------------------------------------------------- helpers

QImage newImage(QSize logical, qreal dpr)
{
    // The image is made in device pixels, e.g. a 21 x 21 cell at ratio 1.5 gives 32 x 32 (31.5
    // rounds up), and the ratio set below lets painting use logical coordinates.
    QImage image(QSize(qRound(logical.width() * dpr), qRound(logical.height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent so anything a cell leaves unpainted, such as rounded corners, shows
    // what is behind the control.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    return image;
}

// Maps unit coordinates (0..1) of a glyph box to the painter.
struct Box {
    QRectF r;
    // Unit point (0.5, 0.5) is the box centre, (0, 0) its top left.
    QPointF p(qreal x, qreal y) const { return {r.left() + x * r.width(), r.top() + y * r.height()}; }
    QRectF rect(qreal x, qreal y, qreal w, qreal h) const
    {
        return {r.left() + x * r.width(), r.top() + y * r.height(), w * r.width(), h * r.height()};
    }
    // Scales by the shorter side so stroke widths stay in proportion in a non-square box, e.g.
    // s(0.16) of a 14 x 10 box is 1.6.
    qreal s(qreal v) const { return v * std::min(r.width(), r.height()); }
};

QPen roundPen(const QColor& color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void arrowHead(QPainter& p, QPointF tip, qreal angleDeg, qreal size, const QColor& color)
{
    // angleDeg is the direction the arrow points, in screen coordinates with y growing down.
    const qreal a = qDegreesToRadians(angleDeg);
    const qreal spread = qDegreesToRadians(28.0);
    QPainterPath head;
    head.moveTo(tip);
    // The two base corners lie `size` behind the tip, 28 degrees either side of the pointing
    // direction.
    head.lineTo(tip - QPointF(std::cos(a - spread), std::sin(a - spread)) * size);
    head.lineTo(tip - QPointF(std::cos(a + spread), std::sin(a + spread)) * size);
    head.closeSubpath();
    p.fillPath(head, color);
}

void triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& color)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, color);
}

// An arc of a circle with an arrow head at its end (angles in degrees, Qt's
// counter-clockwise convention).
void arcArrow(QPainter& p, QPointF centre, qreal radius, qreal startDeg, qreal spanDeg, qreal width,
              const QColor& color)
{
    // The square around the circle, which is what Qt's arc functions take.
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.arcMoveTo(circle, startDeg);
    path.arcTo(circle, startDeg, spanDeg);
    p.drawPath(path);
    const qreal end = qDegreesToRadians(startDeg + spanDeg);
    // Qt measures arc angles with y up, so the sine is subtracted to get screen y.
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    // Direction of travel at the end, in screen coordinates (y grows down).
    const QPointF tangent = spanDeg >= 0 ? QPointF(-std::sin(end), -std::cos(end))
                                         : QPointF(std::sin(end), std::cos(end));
    const qreal angle = qRadiansToDegrees(std::atan2(tangent.y(), tangent.x()));
    // The head tip is pushed 1.4 stroke widths past the arc's flat end so the head covers it, with
    // sides 2.6 stroke widths long.
    arrowHead(p, tip + tangent * width * 1.4, angle, width * 2.6, color);
}

// A small window outline with a title bar; `fill` clears its inside.
void windowGlyph(QPainter& p, QRectF r, qreal line, const QColor& color, const QColor& fill)
{
    p.fillRect(r, color);
    const qreal bar = std::max(line * 2.0, r.height() * 0.28);
    const QRectF inside(r.left() + line, r.top() + bar, r.width() - 2 * line, r.height() - bar - line);
    if (fill.alpha() == 0) {
        p.save();
        // Clear mode makes the inside transparent in the image itself, erasing whatever face was
        // painted underneath.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(inside, Qt::transparent);
        p.restore();
    } else {
        p.fillRect(inside, fill);
    }
}

void drawText(QPainter& p, QRectF r, const QString& text, qreal pixelSize, const QColor& color,
              bool bold = true)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The pixel size is at least 1, so tiny boxes still get a valid font.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// ---------------------------------------------------------------- glyphs

enum class Glyph {
    Close, Maximize, Minimize, Restore, Windows,
    Open, Pen, Chequer, ChequerYellow, ChevronsRight, ChevronsLeft, Disk,
    Play, Pause, Back, Forward,
    SeekStart, SeekEnd, MarkStart, MarkEnd, AutoRewind, Loop, Sound,
    Resize, Flip, Rotate, Reverse, Grayscale, Undo, Edit,
    StackedWindows, Question,
};

// Draws a glyph into `box` in `color`; `face` is the colour behind it (used to
// cut out overlapping shapes).
void drawGlyph(QPainter& p, const QRectF& area, Glyph glyph, const QColor& color, const QColor& face)
{
    const Box b{area};
    // The default stroke is 16% of the box's shorter side but never below one pixel.
    const qreal w = std::max(1.0, b.s(0.16)); // stroke width scaled to the box
    // save/restore keeps the antialiasing hint and pens set below from leaking into the caller's
    // painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (glyph) {
    case Glyph::Close:
        p.setPen(roundPen(color, std::max(1.3, b.s(0.2))));
        p.drawLine(b.p(0.15, 0.15), b.p(0.85, 0.85));
        p.drawLine(b.p(0.85, 0.15), b.p(0.15, 0.85));
        break;
    case Glyph::Maximize:
        windowGlyph(p, b.rect(0.08, 0.08, 0.84, 0.84), std::max(1.0, b.s(0.1)), color, face);
        break;
    case Glyph::Minimize:
        p.fillRect(b.rect(0.12, 0.7, 0.6, 0.2), color);
        break;
    case Glyph::Restore: {
        const qreal line = std::max(1.0, b.s(0.1));
        windowGlyph(p, b.rect(0.32, 0.04, 0.64, 0.6), line, color, face);
        // The front window is drawn over the back one: first the face colour, grown by one line
        // width, erases where they overlap.
        p.fillRect(b.rect(0.04, 0.36, 0.64, 0.6).adjusted(-line, -line, line, line), face);
        windowGlyph(p, b.rect(0.04, 0.36, 0.64, 0.6), line, color, face);
        break;
    }
    case Glyph::Windows: {
        const qreal line = std::max(1.0, b.s(0.08));
        windowGlyph(p, b.rect(0.0, 0.05, 0.58, 0.5), line, color, face);
        windowGlyph(p, b.rect(0.42, 0.45, 0.58, 0.5), line, color, face);
        break;
    }
    case Glyph::Open: {
        // A bent arrow: up from the bottom left, then right.
        QPainterPath path;
        path.moveTo(b.p(0.22, 0.95));
        path.lineTo(b.p(0.22, 0.35));
        path.lineTo(b.p(0.62, 0.35));
        p.setPen(QPen(color, std::max(1.0, b.s(0.17)), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPath(path);
        // The head triangle sits at the end of the path, pointing right.
        triangle(p, b.p(1.0, 0.35), b.p(0.6, 0.0), b.p(0.6, 0.7), color);
        break;
    }
    case Glyph::Pen: {
        p.setPen(QPen(color, std::max(1.4, b.s(0.26)), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(b.p(0.92, 0.08), b.p(0.32, 0.68));
        // The pen tip triangle at the lower left, under the end of the thick shaft.
        triangle(p, b.p(0.05, 0.95), b.p(0.16, 0.6), b.p(0.4, 0.84), color);
        break;
    }
    case Glyph::Chequer:
    case Glyph::ChequerYellow: {
        const QColor yellow(250, 214, 40);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const QRectF cell = b.rect(col / 3.0, row / 3.0, 1 / 3.0, 1 / 3.0);
                // Cells where row plus column is even are filled; the others stay empty for
                // Chequer, and for ChequerYellow are yellow on a white glyph or a darker shade of
                // the glyph colour otherwise.
                if ((row + col) % 2 == 0)
                    p.fillRect(cell, color);
                else if (glyph == Glyph::ChequerYellow)
                    p.fillRect(cell, color == kWhite ? yellow : color.darker(130));
            }
        }
        break;
    }
    case Glyph::ChevronsRight:
    case Glyph::ChevronsLeft: {
        const bool right = glyph == Glyph::ChevronsRight;
        // Mirrors x for the left-pointing variant, so one drawing serves both.
        auto x = [right](qreal v) { return right ? v : 1.0 - v; };
        p.setPen(QPen(color, std::max(1.1, b.s(0.17)), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // Two chevrons, the second moved right by 0.42 of the box width.
        for (qreal off : {0.0, 0.42}) {
            QPainterPath path;
            path.moveTo(b.p(x(0.1 + off), 0.12));
            path.lineTo(b.p(x(0.48 + off), 0.5));
            path.lineTo(b.p(x(0.1 + off), 0.88));
            p.drawPath(path);
        }
        break;
    }
    case Glyph::Disk: {
        QPainterPath body;
        body.moveTo(b.p(0.05, 0.05));
        body.lineTo(b.p(0.78, 0.05));
        body.lineTo(b.p(0.95, 0.22));
        body.lineTo(b.p(0.95, 0.95));
        body.lineTo(b.p(0.05, 0.95));
        body.closeSubpath();
        p.fillPath(body, color);
        p.fillRect(b.rect(0.26, 0.05, 0.44, 0.3), face);     // shutter
        p.fillRect(b.rect(0.2, 0.58, 0.6, 0.37), face);      // label
        p.fillRect(b.rect(0.5, 0.1, 0.12, 0.2), color);      // shutter slot
        break;
    }
    case Glyph::Play:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(b.rect(0.15, 0.15, 0.7, 0.7));
        break;
    case Glyph::Pause:
        p.fillRect(b.rect(0.2, 0.1, 0.22, 0.8), color);
        p.fillRect(b.rect(0.58, 0.1, 0.22, 0.8), color);
        break;
    case Glyph::Back:
        triangle(p, b.p(0.15, 0.5), b.p(0.8, 0.1), b.p(0.8, 0.9), color);
        break;
    case Glyph::Forward:
        triangle(p, b.p(0.85, 0.5), b.p(0.2, 0.1), b.p(0.2, 0.9), color);
        break;
    case Glyph::SeekStart:
        // The two triangles overlap slightly so they read as one shape.
        triangle(p, b.p(0.02, 0.5), b.p(0.5, 0.15), b.p(0.5, 0.85), color);
        triangle(p, b.p(0.48, 0.5), b.p(0.96, 0.15), b.p(0.96, 0.85), color);
        break;
    case Glyph::SeekEnd:
        triangle(p, b.p(0.98, 0.5), b.p(0.5, 0.15), b.p(0.5, 0.85), color);
        triangle(p, b.p(0.52, 0.5), b.p(0.04, 0.15), b.p(0.04, 0.85), color);
        break;
    case Glyph::MarkStart:
    case Glyph::MarkEnd: {
        // MarkStart has its stem at 0.3 with the foot running right; MarkEnd mirrors it with the
        // stem at 0.7.
        const bool right = glyph == Glyph::MarkStart;
        const qreal stem = right ? 0.3 : 0.7;
        p.setPen(QPen(color, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        QPainterPath path;
        path.moveTo(b.p(stem, 0.3));
        path.lineTo(b.p(stem, 0.9));
        path.lineTo(b.p(right ? 0.95 : 0.05, 0.9));
        p.drawPath(path);
        // An upward triangle caps the stem.
        triangle(p, b.p(stem, 0.02), b.p(stem - 0.22, 0.36), b.p(stem + 0.22, 0.36), color);
        break;
    }
    case Glyph::AutoRewind:
        p.fillRect(b.rect(0.04, 0.12, 0.14, 0.76), color);
        triangle(p, b.p(0.24, 0.5), b.p(0.56, 0.14), b.p(0.56, 0.86), color);
        p.fillRect(b.rect(0.54, 0.4, 0.42, 0.2), color);
        break;
    case Glyph::Loop:
        // Two 140-degree arcs half a turn apart, each ending in a head, form the loop.
        arcArrow(p, b.p(0.5, 0.5), b.s(0.36), 200, 140, w, color);
        arcArrow(p, b.p(0.5, 0.5), b.s(0.36), 20, 140, w, color);
        break;
    case Glyph::Sound:
        p.setPen(QPen(color, w));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(b.p(0.5, 0.5), b.s(0.4), b.s(0.4));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(b.p(0.5, 0.5), b.s(0.17), b.s(0.17));
        break;
    case Glyph::Resize: {
        const qreal line = std::max(1.0, b.s(0.1));
        const qreal head = b.s(0.42);
        p.setPen(QPen(color, line, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(b.p(0.2, 0.2), b.p(0.8, 0.8));
        p.drawLine(b.p(0.8, 0.2), b.p(0.2, 0.8));
        // With y down, -135 degrees points up-left, so each head points out along its diagonal.
        arrowHead(p, b.p(0.06, 0.06), -135, head, color);
        arrowHead(p, b.p(0.94, 0.94), 45, head, color);
        arrowHead(p, b.p(0.94, 0.06), -45, head, color);
        arrowHead(p, b.p(0.06, 0.94), 135, head, color);
        break;
    }
    case Glyph::Flip:
        // A curved arrow over a horizon line.
        p.fillRect(b.rect(0.05, 0.86, 0.9, 0.08), color);
        // A negative span runs clockwise, from the left end over the top to the right.
        arcArrow(p, b.p(0.5, 0.62), b.s(0.36), 180, -160, w, color);
        break;
    case Glyph::Rotate:
        p.fillRect(b.rect(0.38, 0.38, 0.24, 0.24), color);
        arcArrow(p, b.p(0.5, 0.5), b.s(0.4), 110, 130, w, color);
        arcArrow(p, b.p(0.5, 0.5), b.s(0.4), 290, 130, w, color);
        break;
    case Glyph::Reverse:
        arcArrow(p, b.p(0.5, 0.55), b.s(0.4), 160, -140, w, color);
        arcArrow(p, b.p(0.5, 0.45), b.s(0.4), 340, -140, w, color);
        break;
    case Glyph::Grayscale: {
        QLinearGradient colours(b.p(0.0, 0.25), b.p(0.32, 0.75));
        colours.setColorAt(0.0, QColor(230, 60, 50));
        colours.setColorAt(0.5, QColor(60, 190, 70));
        colours.setColorAt(1.0, QColor(60, 110, 230));
        // The test picks the dim state, e.g. kGlyphDim (lightness 78) draws the swatch in the
        // glyph colour while kGlyphGrey (180) gets the colour gradient.
        const bool dim = color.lightness() < 120;
        p.fillRect(b.rect(0.0, 0.28, 0.32, 0.44), dim ? QBrush(color) : QBrush(colours));
        p.fillRect(b.rect(0.38, 0.45, 0.12, 0.1), color);
        triangle(p, b.p(0.6, 0.5), b.p(0.48, 0.34), b.p(0.48, 0.66), color);
        p.fillRect(b.rect(0.64, 0.2, 0.36, 0.6), color);
        p.fillRect(b.rect(0.7, 0.28, 0.24, 0.44), dim ? face : QColor(128, 128, 128));
        break;
    }
    case Glyph::Undo: {
        const QRectF top = b.rect(0.0, 0.0, 1.0, 0.55);
        // The arrow is drawn in the top 55% of the box, with the word below it.
        const Box t{top};
        p.setPen(QPen(color, std::max(1.0, b.s(0.11)), Qt::SolidLine, Qt::FlatCap));
        QPainterPath path;
        path.moveTo(t.p(0.3, 0.42));
        path.lineTo(t.p(0.65, 0.42));
        path.cubicTo(t.p(0.95, 0.42), t.p(0.95, 0.95), t.p(0.65, 0.95));
        path.lineTo(t.p(0.45, 0.95));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        triangle(p, t.p(0.08, 0.42), t.p(0.34, 0.05), t.p(0.34, 0.8), color);
        // The text box is wider than the glyph box (from -0.1 to 1.1) so the word has room.
        drawText(p, b.rect(-0.1, 0.56, 1.2, 0.44), QStringLiteral("UNDO"), b.r.height() * 0.4, color);
        break;
    }
    case Glyph::Edit:
        drawText(p, b.r, QStringLiteral("Edit"), b.r.height() * 0.72, color);
        break;
    case Glyph::StackedWindows: {
        const qreal line = std::max(1.0, b.s(0.09));
        windowGlyph(p, b.rect(0.36, 0.0, 0.64, 0.52), line, color, face);
        // Each nearer window first erases its area in the face colour, as in Restore, so the
        // windows behind look hidden.
        p.fillRect(b.rect(0.18, 0.22, 0.64, 0.52).adjusted(-line, -line, line, line), face);
        windowGlyph(p, b.rect(0.18, 0.22, 0.64, 0.52), line, color, face);
        p.fillRect(b.rect(0.0, 0.46, 0.64, 0.54).adjusted(-line, -line, line, line), face);
        windowGlyph(p, b.rect(0.0, 0.46, 0.64, 0.54), line, color, face);
        break;
    }
    case Glyph::Question:
        // The mark is drawn at 115% of the box height and one pixel higher so it fills the tile.
        drawText(p, b.r.adjusted(0, -1, 0, 0), QStringLiteral("?"), b.r.height() * 1.15, color);
        break;
    }
    p.restore();
}

// ---------------------------------------------------------------- faces

// The grey rounded tile of the title-bar buttons.
void drawTile(QPainter& p, QRectF r, const TilePalette& pal)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, pal.top);
    g.setColorAt(1.0, pal.bottom);
    // A half-pixel inset puts the one-pixel border on pixel centres so it stays sharp.
    const QRectF tile = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.border, 1.0));
    p.setBrush(g);
    p.drawRoundedRect(tile, 3.5, 3.5);
    // A soft highlight along the top edge.
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    // The highlight runs one pixel below the top, three pixels in from each side to clear the
    // rounded corners.
    p.drawLine(QPointF(tile.left() + 3, tile.top() + 1), QPointF(tile.right() - 3, tile.top() + 1));
    p.restore();
}

// Black face in a frame (transport, edit and tool buttons; the caption button).
void drawFramedFace(QPainter& p, QRectF r, const QColor& frame, const QColor& face, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(r, radius, radius);
    // The frame shows as a two-pixel band around the inner face.
    const QRectF inner = r.adjusted(2, 2, -2, -2);
    QLinearGradient g(inner.topLeft(), inner.bottomLeft());
    // Most faces get a lighter top fading into the face colour by 45% of the height.
    g.setColorAt(0.0, face.lighter(face.value() < 20 ? 100 : 125));
    g.setColorAt(0.45, face);
    g.setColorAt(1.0, face);
    // For near-black faces the stops at 0 and 0.5 override the ones above, giving a dark grey to
    // black sheen.
    if (face.value() < 20) { // a faint sheen on black
        g.setColorAt(0.0, QColor(34, 34, 34));
        g.setColorAt(0.5, QColor(8, 8, 8));
    }
    p.setBrush(g);
    // The inner radius is 1.5 smaller so it follows the frame, clamped at zero.
    p.drawRoundedRect(inner, std::max(0.0, radius - 1.5), std::max(0.0, radius - 1.5));
    p.restore();
}

QRectF centred(QRectF r, QSizeF s)
{
    return {r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height()};
}

Glyph topGlyph(int kind)
{
    static constexpr Glyph kGlyphs[] = {Glyph::Close, Glyph::Maximize, Glyph::Minimize, Glyph::Restore,
                                        Glyph::Windows};
    // The kind indexes the table directly; pictureButtonStrip clamps it into the family's range
    // first.
    return kGlyphs[kind];
}

Glyph smallGlyph(int kind)
{
    static constexpr Glyph kGlyphs[] = {Glyph::Close,        Glyph::Maximize,     Glyph::Minimize,
                                        Glyph::Restore,      Glyph::Open,         Glyph::Pen,
                                        Glyph::Chequer,      Glyph::ChevronsRight, Glyph::ChevronsLeft,
                                        Glyph::Disk,         Glyph::ChequerYellow};
    return kGlyphs[kind];
}

Glyph transportGlyph(PictureButtonFamily family, int kind)
{
    static constexpr Glyph kVideo[] = {Glyph::Play, Glyph::Pause, Glyph::Back, Glyph::Forward};
    static constexpr Glyph kEdit[] = {Glyph::SeekStart, Glyph::SeekEnd, Glyph::MarkStart, Glyph::MarkEnd,
                                      Glyph::AutoRewind, Glyph::Loop,   Glyph::Sound};
    static constexpr Glyph kTool[] = {Glyph::Resize,    Glyph::Flip, Glyph::Rotate, Glyph::Reverse,
                                      Glyph::Grayscale, Glyph::Undo, Glyph::Edit};
    switch (family) {
    case PictureButtonFamily::VideoButtons: return kVideo[kind];
    case PictureButtonFamily::VideoEditButtons: return kEdit[kind];
    // The default covers ToolButtons and any other family that reaches here.
    default: return kTool[kind];
    }
}

// The glyph box inside a transport face of the given cell size.
QRectF transportGlyphBox(QRectF cell, Glyph glyph)
{
    // The glyph box leaves 6 pixels above and below, e.g. a 24-pixel-high cell gives a 12 x 12
    // box.
    const qreal h = cell.height() - 12;
    qreal wdt = h;
    // The text glyphs use the cell width less 9 pixels and Grayscale is 1.35 times as wide as
    // high; the others are square.
    if (glyph == Glyph::Edit || glyph == Glyph::Undo)
        wdt = cell.width() - 9;
    else if (glyph == Glyph::Grayscale)
        wdt = h * 1.35;
    return centred(cell, QSizeF(wdt, h));
}

// Whether the toggled cell repeats the normal look (play, and the two seek
// buttons, which never latch).
bool toggledRepeatsNormal(PictureButtonFamily family, int kind)
{
    if (family == PictureButtonFamily::VideoButtons)
        return kind == VideoButtonKind::Play;
    if (family == PictureButtonFamily::VideoEditButtons)
        return kind == VideoEditButtonKind::SeekStart || kind == VideoEditButtonKind::SeekEnd;
    return false;
}

void drawTransportCell(QPainter& p, QRectF cell, PictureButtonFamily family, int kind, int index)
{
    const Glyph glyph = transportGlyph(family, kind);
    // The cell index is read as the cell state, so the strip's cell order follows
    // PictureButtonCell.
    PictureButtonCell state = static_cast<PictureButtonCell>(index);
    // For these kinds the toggled cell is drawn exactly like the normal cell.
    if (state == PictureButtonCell::Toggled && toggledRepeatsNormal(family, kind))
        state = PictureButtonCell::Normal;
    QColor frame = kFrameGrey;
    QColor face = kBlack;
    QColor glyphColour = kGlyphGrey;
    switch (state) {
    case PictureButtonCell::Normal: break;
    case PictureButtonCell::Hover:
        frame = kFrameGreen;
        glyphColour = QColor(220, 220, 220);
        break;
    case PictureButtonCell::Pressed:
        frame = kFrameGreen;
        face = kFacePressed;
        break;
    case PictureButtonCell::Disabled:
        frame = QColor(48, 48, 48);
        glyphColour = kGlyphDim;
        break;
    case PictureButtonCell::Toggled:
        face = kFaceToggled;
        glyphColour = kGlyphToggled;
        break;
    }
    drawFramedFace(p, cell, frame, face, 4.0);
    QRectF box = transportGlyphBox(cell, glyph);
    // The pressed glyph moves half a pixel down-right to look pushed in.
    if (state == PictureButtonCell::Pressed)
        box.translate(0.5, 0.5);
    drawGlyph(p, box, glyph, glyphColour, face);
}

void drawTopCell(QPainter& p, QRectF cell, int kind, int index)
{
    // The cell index picks normal, hover, pressed or disabled from this table.
    static const TilePalette* kPalettes[] = {&kTileNormal, &kTileHover, &kTilePressed, &kTileDisabled};
    TilePalette pal = *kPalettes[index];
    // The Windows kind uses the blue tile: hover lightens its top by 15%, pressed and disabled
    // darken both ends, and the glyph keeps the state's colour.
    if (kind == TopButtonKind::Windows) {
        TilePalette blue = kTileBlue;
        blue.top = index == 1 ? blue.top.lighter(115) : index >= 2 ? blue.top.darker(140) : blue.top;
        blue.bottom = index >= 2 ? blue.bottom.darker(140) : blue.bottom;
        blue.glyph = pal.glyph;
        pal = blue;
    }
    drawTile(p, cell, pal);
    // The top-button glyph is an 11 x 11 box centred in the cell.
    QRectF box = centred(cell, QSizeF(11, 11));
    if (index == 2)
        box.translate(0.5, 0.5);
    // The tile's bottom colour is the face the glyph erases overlaps with.
    drawGlyph(p, box, topGlyph(kind), pal.glyph, pal.bottom);
}

void drawSmallCell(QPainter& p, QRectF cell, int kind, int index)
{
    QColor face = kBlack;
    QColor glyph = kWhite;
    // Cell 0 is white on black, 1 lightens the face, 2 dims the glyph, 3 does both.
    switch (index) {
    case 1: face = QColor(112, 112, 112); break;
    case 2: glyph = QColor(110, 110, 110); break;
    case 3: face = QColor(72, 72, 72); glyph = QColor(150, 150, 150); break;
    default: break;
    }
    p.fillRect(cell, face);
    // The glyph fills the cell less two pixels each side.
    drawGlyph(p, cell.adjusted(2, 2, -2, -2), smallGlyph(kind), glyph, face);
}

// ---------------------------------------------------------------- boxes

void drawCheckCell(QPainter& p, QRectF cell, int value, PictureButtonCell state)
{
    p.save();
    // Antialiasing is off so the box outline stays on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF box = cell.adjusted(1, 1, -2, -2); // 13 x 13 box, frame on its edge
    const bool disabled = state == PictureButtonCell::Disabled;
    QLinearGradient g(box.topLeft(), box.bottomRight());
    if (state == PictureButtonCell::Pressed) {
        g.setColorAt(0.0, QColor(176, 176, 167));
        g.setColorAt(1.0, QColor(227, 226, 218));
    } else {
        g.setColorAt(0.0, QColor(220, 220, 215));
        g.setColorAt(1.0, QColor(255, 255, 255));
    }
    p.fillRect(box, disabled ? QBrush(kWhite) : QBrush(g));
    p.setPen(disabled ? kXpDisabled : kXpBlue);
    p.setBrush(Qt::NoBrush);
    // Without antialiasing drawRect covers one pixel more than the rectangle, so it is shrunk by
    // one to keep the frame inside the box.
    p.drawRect(box.adjusted(0, 0, -1, -1).translated(0, 0));
    // Hover adds two orange rings inside the frame.
    if (state == PictureButtonCell::Hover) {
        p.setPen(kXpOrangeOuter);
        p.drawRect(box.adjusted(1, 1, -2, -2));
        p.setPen(kXpOrangeInner);
        p.drawRect(box.adjusted(2, 2, -3, -3));
    }
    const QColor mark = disabled ? kXpDisabled : kXpGreen;
    // Value 1 draws a tick and value 2 a filled square; value 0 leaves the box empty.
    if (value == 1) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        QPainterPath tick;
        tick.moveTo(box.left() + 3.5, box.top() + 6.5);
        tick.lineTo(box.left() + 5.5, box.top() + 8.8);
        tick.lineTo(box.left() + 9.5, box.top() + 3.8);
        p.drawPath(tick);
    } else if (value == 2) {
        const QRectF square = box.adjusted(3, 3, -4, -4);
        QLinearGradient sq(square.topLeft(), square.bottomRight());
        sq.setColorAt(0.0, disabled ? mark : mark.lighter(135));
        sq.setColorAt(1.0, disabled ? mark : mark.darker(115));
        p.fillRect(square, sq);
    }
    p.restore();
}

void drawOptionCell(QPainter& p, QRectF cell, bool value, PictureButtonCell state)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool disabled = state == PictureButtonCell::Disabled;
    const QRectF ring = cell.adjusted(0.5, 0.5, -0.5, -0.5);
    // The centre of the radial shading is moved up-left so the ring looks lit from that side.
    QRadialGradient g(ring.center() - QPointF(1.5, 1.5), ring.width() * 0.7);
    if (state == PictureButtonCell::Pressed) {
        g.setColorAt(0.0, QColor(214, 214, 208));
        g.setColorAt(1.0, QColor(168, 168, 160));
    } else if (disabled) {
        g.setColorAt(0.0, QColor(250, 250, 248));
        g.setColorAt(1.0, QColor(236, 234, 226));
    } else {
        g.setColorAt(0.0, kWhite);
        g.setColorAt(1.0, QColor(214, 214, 206));
    }
    p.setPen(QPen(disabled ? kXpDisabled : kXpBlue, 1.0));
    p.setBrush(g);
    p.drawEllipse(ring);
    if (state == PictureButtonCell::Hover) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kXpOrangeOuter, 1.2));
        p.drawEllipse(ring.adjusted(1.3, 1.3, -1.3, -1.3));
        p.setPen(QPen(kXpOrangeInner, 1.0));
        p.drawEllipse(ring.adjusted(2.4, 2.4, -2.4, -2.4));
    }
    if (value) {
        const QColor dot = disabled ? kXpDisabled : kXpGreen;
        QRadialGradient d(ring.center() - QPointF(0.8, 0.8), 3.0);
        d.setColorAt(0.0, disabled ? dot : dot.lighter(150));
        d.setColorAt(1.0, dot);
        p.setPen(Qt::NoPen);
        p.setBrush(d);
        // The dot has a 2.6-pixel radius around the ring's centre.
        p.drawEllipse(ring.center(), 2.6, 2.6);
    }
    p.restore();
}

} // namespace

QImage pictureButtonStrip(PictureButtonFamily family, int kind, qreal dpr)
{
    const FamilyTraits& t = familyTraits(family);
    // A kind outside the family's range is drawn as kind 0, so the tables are never read out of
    // range.
    if (kind < 0 || kind >= t.kinds)
        kind = 0;
    // One row of cells, as wide as the cell count times the cell width.
    QImage image = newImage(QSize(t.cell.width() * t.cells, t.cell.height()), dpr);
    QPainter p(&image);
    for (int index = 0; index < t.cells; ++index) {
        const QRectF cell(index * t.cell.width(), 0, t.cell.width(), t.cell.height());
        p.save();
        // Each cell is clipped so antialiased edges and glyphs cannot spill into the next cell.
        p.setClipRect(cell);
        switch (family) {
        case PictureButtonFamily::TopButtons: drawTopCell(p, cell, kind, index); break;
        case PictureButtonFamily::SmallButtons: drawSmallCell(p, cell, kind, index); break;
        // The default covers the transport, edit and tool families.
        default: drawTransportCell(p, cell, family, kind, index); break;
        }
        p.restore();
    }
    return image;
}

QImage titleButtonStrip(TitleButton which, qreal dpr)
{
    const int cells = titleButtonCellCount(which);
    // The cells are 21 pixels square.
    QImage image = newImage(QSize(21 * cells, 21), dpr);
    QPainter p(&image);
    static const TilePalette* kPalettes[] = {&kTileNormal, &kTileHover, &kTilePressed};
    for (int index = 0; index < cells; ++index) {
        const QRectF cell(index * 21, 0, 21, 21);
        // The cell index picks normal, hover or pressed; the cell count from titleButtonCellCount
        // sets how many are drawn.
        const TilePalette& pal = *kPalettes[index];
        drawTile(p, cell, pal);
        if (which == TitleButton::Front)
            drawGlyph(p, centred(cell, QSizeF(12, 12)), Glyph::StackedWindows, pal.glyph, pal.bottom);
        else
            drawGlyph(p, centred(cell, QSizeF(12, 12)).translated(index == 2 ? 0.5 : 0, index == 2 ? 0.5 : 0),
                      Glyph::Question, pal.glyph, pal.bottom);
    }
    return image;
}

QImage captionButtonStrip(qreal dpr)
{
    // Four 96 x 28 cells in one row carrying only the face; the caption is drawn by the button
    // itself.
    QImage image = newImage(QSize(96 * 4, 28), dpr);
    QPainter p(&image);
    for (int index = 0; index < 4; ++index) {
        const QRectF cell(index * 96, 0, 96, 28);
        switch (index) {
        case 1: drawFramedFace(p, cell, kFrameGreen, kBlack, 4.0); break;
        case 2: drawFramedFace(p, cell, kFrameGreen, kFacePressed, 4.0); break;
        default: drawFramedFace(p, cell, kFrameGrey, kBlack, 4.0); break; // cell 3 repeats cell 0
        }
    }
    return image;
}

QImage checkBoxStrip(qreal dpr)
{
    // The check box strip is one column of twelve 16-pixel cells.
    QImage image = newImage(QSize(16, 16 * 12), dpr);
    QPainter p(&image);
    for (int index = 0; index < 12; ++index)
        drawCheckCell(p, QRectF(0, index * 16, 16, 16), index / 4, static_cast<PictureButtonCell>(index % 4));
    return image;
}

QImage optionButtonStrip(qreal dpr)
{
    QImage image = newImage(QSize(13 * 8, 13), dpr);
    QPainter p(&image);
    for (int index = 0; index < 8; ++index)
        drawOptionCell(p, QRectF(index * 13, 0, 13, 13), index >= 4, static_cast<PictureButtonCell>(index % 4));
    return image;
}

} // namespace marlo::controls::skin
