#pragma once

#include "platform/olecolor.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>

// Styled text drawn into a picture's pixels: font, colour, one of eight
// styles with border (highlight) and shadow colours, shadow depth, angle and
// word wrap, laid out in a text rectangle.

namespace marlo::platform {

enum class TextStyle : int {
    Normal = 0,
    InsetLight = 1,
    InsetHeavy = 2,
    RaisedLight = 3,
    RaisedHeavy = 4,
    DropShadow = 5,
    BlockShadow = 6,
    OutlineBlock = 7,
};

// The styles as the user picks them, by their number.
inline constexpr std::array<const char*, 8> kTextStyleNames = {
    "Normal",       "Inset Light", "Inset Heavy", "Raised Light",
    "Raised Heavy", "DropShadow",  "BlockShadow", "Outline Block",
};

// Everything one drawing uses. A fresh value is neutral: plain black text,
// no angle, no shadow, no wrap. Every draw takes a whole value, so nothing of
// an earlier draw carries over into the next one.
struct TextDrawing {
    QString fontName = QStringLiteral("Arial");
    double fontSize = 8.0; // points, on a 96 dpi picture
    bool bold = false;
    bool italic = false;
    OleColor color = 0;
    int style = 0;            // a TextStyle; unknown numbers draw Normal
    OleColor highlightColor = 0; // border colour: light edges and outlines
    OleColor shadowColor = 0;
    int shadowX = 0;          // shadow depth in pixels, right
    int shadowY = 0;          // shadow depth in pixels, down
    int angleTenths = 0;      // counter-clockwise, tenths of a degree
    bool wordWrap = false;
    QRectF rect;              // where the text is laid out; turned about its top left
};

// Draws the text into the picture. Pictures with fewer than 24 bits per pixel
// become 32-bit pictures first. Empty text or an empty picture changes nothing.
// `rect` is in pixels of the picture.
void drawStyledText(QImage& picture, const QString& text, const TextDrawing& drawing);

// The watermark settings as the options and font dialogs keep them.
struct WatermarkLook {
    QString fontName;
    double fontSize = 8.0;
    bool bold = false;
    bool italic = false;
    OleColor color = 0;
    double left = 0;  // in the imaging control's scale units
    double top = 0;
    bool wordWrap = false;
    bool useShadows = false; // applies the group below
    int angleDegrees = 0;
    OleColor borderColor = 0;
    int style = 0;
    OleColor shadowColor = 0;
    int shadowX = 0;
    int shadowY = 0;
};

// The drawing of a watermark on a picture shown `destinationSize` large (in
// scale units): the text box starts at (left, top), as wide as the picture
// and 220 units taller. Without shadows the text is plain, level and
// unshadowed, whatever an earlier watermark used.
TextDrawing watermarkDrawing(const WatermarkLook& look, QSizeF destinationSize);

} // namespace marlo::platform
