#include "platform/imaging/textdraw.h"

#include "platform/imaging/picture.h"

#include <QFont>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace marlo::platform {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPictureDpi = 96.0;

// Draws the same text again and again at offsets given in picture pixels
// (right and down), whatever the text's angle.
class TextLayers {
public:
    TextLayers(QPainter& painter, const QString& text, const TextDrawing& drawing)
        : painter_(painter), text_(text), box_(0, 0, drawing.rect.width(), drawing.rect.height())
    {
        flags_ = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
        if (drawing.wordWrap)
            flags_ |= Qt::TextWordWrap;
        // The painter turns by -angle; an offset on the picture turns back by +angle.
        toText_.rotate(drawing.angleTenths / 10.0);
    }

    void draw(const QColor& color, double dx, double dy)
    {
        painter_.setPen(color);
        const QPointF offset = toText_.map(QPointF(dx, dy));
        painter_.drawText(box_.translated(offset), flags_, text_);
    }

    // A solid extrusion from the text out to (dx, dy).
    void block(const QColor& color, int dx, int dy)
    {
        const int steps = std::max(std::abs(dx), std::abs(dy));
        for (int step = steps; step >= 1; --step)
            draw(color, double(dx) * step / steps, double(dy) * step / steps);
    }

    // A ring of the given width around the letters.
    void ring(const QColor& color, int width)
    {
        for (int dy = -width; dy <= width; ++dy)
            for (int dx = -width; dx <= width; ++dx)
                if (dx != 0 || dy != 0)
                    draw(color, dx, dy);
    }

private:
    QPainter& painter_;
    const QString& text_;
    QRectF box_;
    int flags_ = 0;
    QTransform toText_;
};

} // namespace

void drawStyledText(QImage& picture, const QString& text, const TextDrawing& drawing)
{
    if (picture.isNull() || text.isEmpty())
        return;
    if (picture.depth() < 24)
        picture = toWorkingFormat(picture);

    QFont font(drawing.fontName);
    const int pixelSize =
        std::max(1, static_cast<int>(std::lround(drawing.fontSize * kPictureDpi / kPointsPerInch)));
    font.setPixelSize(pixelSize);
    font.setBold(drawing.bold);
    font.setItalic(drawing.italic);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.translate(drawing.rect.topLeft());
    painter.rotate(-drawing.angleTenths / 10.0);

    const QColor textColor = oleToColor(drawing.color);
    const QColor light = oleToColor(drawing.highlightColor);
    const QColor shade = oleToColor(drawing.shadowColor);
    // Bevel edges grow with the letters so that big text still shows them.
    const int thin = std::max(1, pixelSize / 32);
    const int thick = std::max(2, pixelSize / 16);

    TextLayers layers(painter, text, drawing);
    switch (static_cast<TextStyle>(drawing.style)) {
    case TextStyle::InsetLight:
    case TextStyle::InsetHeavy: {
        // Cut into the surface: the shade falls on the upper left edge,
        // the light on the lower right.
        const int depth = drawing.style == int(TextStyle::InsetLight) ? thin : thick;
        layers.block(shade, -depth, -depth);
        layers.block(light, depth, depth);
        break;
    }
    case TextStyle::RaisedLight:
    case TextStyle::RaisedHeavy: {
        // Standing out: lit from the upper left, shaded on the lower right.
        const int depth = drawing.style == int(TextStyle::RaisedLight) ? thin : thick;
        layers.block(light, -depth, -depth);
        layers.block(shade, depth, depth);
        break;
    }
    case TextStyle::DropShadow:
        layers.draw(shade, drawing.shadowX, drawing.shadowY);
        break;
    case TextStyle::BlockShadow:
        layers.block(shade, drawing.shadowX, drawing.shadowY);
        break;
    case TextStyle::OutlineBlock:
        layers.block(shade, drawing.shadowX, drawing.shadowY);
        layers.ring(light, thin);
        break;
    case TextStyle::Normal:
    default:
        break;
    }
    layers.draw(textColor, 0, 0);
}

TextDrawing watermarkDrawing(const WatermarkLook& look, QSizeF destinationSize)
{
    constexpr double kExtraHeight = 220;
    TextDrawing drawing;
    drawing.fontName = look.fontName;
    drawing.fontSize = look.fontSize;
    drawing.bold = look.bold;
    drawing.italic = look.italic;
    drawing.color = look.color;
    drawing.rect = QRectF(look.left, look.top, destinationSize.width(),
                          destinationSize.height() + kExtraHeight);
    drawing.wordWrap = look.wordWrap;
    if (look.useShadows) {
        drawing.angleTenths = look.angleDegrees * 10;
        drawing.highlightColor = look.borderColor;
        drawing.style = look.style;
        drawing.shadowColor = look.shadowColor;
        drawing.shadowX = look.shadowX;
        drawing.shadowY = look.shadowY;
    }
    return drawing;
}

} // namespace marlo::platform
