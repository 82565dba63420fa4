#pragma once

// The push button's pure rules: its access key, its colour arithmetic and the
// placing of picture and caption. Everything here is checked without a screen.

#include "platform/olecolor.h"

#include <QRect>
#include <QSize>
#include <QString>

namespace marlo::controls {

using platform::OleColor;

// The access key a caption declares: the character after the first single
// "&", in lower case. A doubled "&&" at the first ampersand shows one "&";
// then the next ampersand decides. Only those two ampersand positions count,
// so a caption with a second doubled pair before its marker has no key.
// Empty when there is none.
QString accessKeyFromCaption(const QString& caption);

// An OLE colour as an RGB value (&HBBGGRR): plain colours stay, system colours
// are resolved through the one system-colour table.
OleColor TranslateSysColor(OleColor color);

struct RGBParts {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The channels of an RGB value.
RGBParts SplitRGB(OleColor color);

// Shifts a colour: red and green by Delta, blue by its own share of Delta
// (blue * Delta / 192, truncated toward zero); each channel kept in 0..255.
OleColor OffsetColor(OleColor color, int delta);

// Every channel raised by Step (the bevels' lightening), kept in 0..255.
OleColor lightenColor(OleColor color, int step);

// The RGB value of three channels, each kept in 0..255.
OleColor rgbColor(int red, int green, int blue);

// The background tint of a flat (style 2) button from the selection
// highlight colour: hovered or pressed.
OleColor flatTint(OleColor highlight, bool pressed);

// Row shift of the style-3 gradients: -(total / height) * i in single
// precision, rounded to the nearest integer with halves to even.
int gradientShift(float total, int height, int i);

// A rectangle as left, top, right and bottom, right and bottom exclusive.
struct XPRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    XPRect shifted(int d) const { return {left + d, top + d, right + d, bottom + d}; }
    friend bool operator==(const XPRect&, const XPRect&) = default;
};

// Picture positions relative to the caption.
enum class PicturePositionKind { Top = 0, Left = 1, Right = 2, Bottom = 3 };

// The gap between picture and caption, in pixels.
inline constexpr int kPictureCaptionGap = 4;

// What the layout works from. `measured` is the caption block measured with
// the content area as its wrapping width.
struct ContentInput {
    QSize button;
    bool hasPicture = false;
    bool hasCaption = false;
    int picturePosition = 1;
    QSize picture;  // PictureWidth x PictureHeight
    QSize measured; // the caption block
};

struct ContentLayout {
    XPRect client;
    XPRect content;
    XPRect picture;
    XPRect caption;
};

// The measured caption block centred in the content area.
XPRect centredCaption(const XPRect& content, QSize measured);

// Places picture and caption in the button. `previous` gives the rectangles a
// layout leaves as they were (the picture without a picture, the caption
// with a lone picture, the picture for a position outside 0..3).
ContentLayout layoutContent(const ContentInput& input, const ContentLayout& previous);

} // namespace marlo::controls

#include <QUrl>

namespace marlo::controls {

// The address a button's link opens: a "mailto:" address or an http or https
// address with a host. Anything else gives an empty address (nothing opens).
QUrl linkToOpen(const QString& url);

} // namespace marlo::controls
