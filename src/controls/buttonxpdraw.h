#pragma once

// The push button's drawing routines on its off-screen face: lines and
// rectangles in the classic pixel rules, the frames and bevels, the face of
// style 3 with its notched region, the dotted focus rectangle and the masked,
// silhouetted and disabled renderings of a picture.

#include "controls/buttonxplogic.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

namespace marlo::controls {

// The system colours the button draws with.
inline constexpr OleColor kButtonShadow = 0x80000010;
inline constexpr OleColor kButtonHighlight = 0x80000014;
inline constexpr OleColor kSelectionHighlight = 0x8000000D;
// The grey of a lifted picture's silhouette.
inline constexpr OleColor kSilhouetteGrey = 0x929292;

// Draws on a 32-bit image. Lines and rectangles leave out their end point and
// their right and bottom edge; pixels off the image are clipped.
class XPCanvas
{
public:
    explicit XPCanvas(QImage& image) : image_(image) {}

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    // A one-pixel line; Color is an RGB value, used as it is. Only horizontal
    // and vertical lines occur.
    void DrawLine(int x1, int y1, int x2, int y2, OleColor color);
    // Fills (fill true) or outlines the rectangle; Color is resolved first.
    void DrawRect(int x1, int y1, int x2, int y2, OleColor color, bool fill);
    void setPixel(int x, int y, OleColor rgb);
    OleColor pixel(int x, int y) const;

    // Frames of styles 0 and 1: raised (highlight at top and left) and sunken.
    void raisedFrame();
    void sunkenFrame();
    // Shaded bevels of Depth + 1 rings.
    void DrawBevelRaised(OleColor color, int depth, int step);
    void DrawBevelSunken(OleColor color, int depth, int step);
    // The extra frame of a focused or default button; `surface` is the
    // resolved surface colour the deep bevel starts from.
    void DrawDefaultFrame(OleColor surface, int depth, int step);

    // The system's dotted focus rectangle (every other pixel inverted).
    void drawFocusRect(const XPRect& rect);

private:
    QImage& image_;
};

enum class XPFaceState { Normal = 0, Pressed = 2 };

// What the style-3 face is drawn from.
struct XPFaceInput {
    OleColor backColor = 0x8000000F;
    bool enabled = true;
    int state = 0; // XPFaceState; other values paint only the fill
    bool hoverRing = false;
    bool hasFocus = false;
    OleColor focusRing = 0; // may name a system colour
    OleColor hoverRingColor = 0;
};

// The ring colours: the built-in pair or the button's own.
inline constexpr OleColor kXPFocusRing = 0xE6AA8C;  // RGB(140, 170, 230)
inline constexpr OleColor kXPHoverRing = 0x4799E1;  // RGB(225, 153, 71)

// Paints the whole style-3 face on a W x H canvas.
void DrawXPFace(XPCanvas& canvas, const XPFaceInput& in);

// The style-3 window region: the rectangle without three pixels at each
// corner.
QRegion xpRegion(QSize size);

// Copies `source` to `at`, leaving every pixel of exactly the transparent
// colour (an RGB value) showing what was there.
void transparentCopy(QImage& dest, const QImage& source, QPoint at, OleColor transparent);

// How a picture's shape is rendered when it is not drawn in its colours.
enum class ShapeRendering {
    Silhouette, // every pixel of the shape in the silhouette grey
    Disabled,   // embossed: button highlight one pixel down-right, shadow on top
};

// Draws a shape (the opaque pixels of `shape`) at `at`.
void drawShape(QImage& dest, const QImage& shape, QPoint at, ShapeRendering rendering);

// The shape of a bitmap picture at its natural size: every pixel that is not
// white once the mask colour has been whitened. The bitmap is read from its
// top left corner over natural.width() x natural.height() pixels.
QImage bitmapShape(const QImage& bitmap, QSize natural, OleColor maskColor);

// The shape of an icon: its pixels that are at least half opaque.
QImage iconShape(const QImage& icon, QSize natural);

// A bitmap at its natural size (what lies beyond the picture is black),
// stretched to `drawn` pixel for pixel.
QImage stretchedBitmap(const QImage& bitmap, QSize natural, QSize drawn);

} // namespace marlo::controls
