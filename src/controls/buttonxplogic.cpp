/*
 * Holds the button's pure computations, with no widget state: the access key taken from a caption,
 * colour resolving and shifting, gradient steps, placement of caption and picture, and the choice
 * of links that may be opened. Colours pack red in the low byte, and every channel result is
 * clamped to 0..255 through rgbColor.
 */
#include "controls/buttonxplogic.h"

#include <algorithm>
#include <cmath>

namespace marlo::controls {

QString accessKeyFromCaption(const QString& caption)
{
    const qsizetype length = caption.size();
    if (length < 2)
        return {};
    const qsizetype p = caption.indexOf(QLatin1Char('&'));
    if (p < 0 || p == length - 1)
        return {};
    // A single ampersand marks the next character: "&Save" gives "s".
    if (caption.at(p + 1) != QLatin1Char('&'))
        return caption.mid(p + 1, 1).toLower();
    // A doubled ampersand: the next one decides.
    const qsizetype q = caption.indexOf(QLatin1Char('&'), p + 2);
    // Only the first doubled ampersand is skipped: "Fish && &Chips" gives "c". "A&&B", a trailing
    // ampersand or a second doubled pair give no key.
    if (q < 0 || q == length - 1 || caption.at(q + 1) == QLatin1Char('&'))
        return {};
    return caption.mid(q + 1, 1).toLower();
}

OleColor TranslateSysColor(OleColor color)
{
    if (!platform::isSystemColor(color))
        return color & 0xFFFFFFu;
    return platform::colorToOle(platform::oleToColor(color));
}

RGBParts SplitRGB(OleColor color)
{
    // 0x123456 splits into blue 0x12, green 0x34 and red 0x56, held as whole-number doubles.
    const double value = static_cast<double>(color & 0xFFFFFFu);
    RGBParts parts;
    parts.blue = std::floor(value / 65536.0);
    parts.green = std::floor((value - parts.blue * 65536.0) / 256.0);
    parts.red = value - parts.blue * 65536.0 - parts.green * 256.0;
    return parts;
}

OleColor rgbColor(int red, int green, int blue)
{
    const auto channel = [](int v) { return static_cast<OleColor>(std::clamp(v, 0, 255)); };
    return channel(red) | (channel(green) << 8) | (channel(blue) << 16);
}

OleColor OffsetColor(OleColor color, int delta)
{
    const int red = static_cast<int>(color & 0xFFu);
    const int green = static_cast<int>((color >> 8) & 0xFFu);
    const int blue = static_cast<int>((color >> 16) & 0xFFu);
    // Blue moves by a share scaled to its own value, using integer division: a delta of 48 adds 48
    // to blue 192, 24 to blue 96 and nothing to blue 0.
    return rgbColor(red + delta, green + delta, blue + (blue * delta) / 192);
}

OleColor lightenColor(OleColor color, int step)
{
    const RGBParts parts = SplitRGB(color);
    return rgbColor(static_cast<int>(parts.red) + step, static_cast<int>(parts.green) + step,
                    static_cast<int>(parts.blue) + step);
}

OleColor flatTint(OleColor highlight, bool pressed)
{
    const RGBParts parts = SplitRGB(TranslateSysColor(highlight));
    // A highlight of RGB(10, 36, 106) gives RGB(181, 190, 214) at rest and RGB(166, 175, 214) when
    // pressed.
    const int lift = pressed ? 156 : 171;
    const int liftGreen = pressed ? 139 : 154;
    return rgbColor(static_cast<int>(parts.red) + lift, static_cast<int>(parts.green) + liftGreen,
                    static_cast<int>(parts.blue) + 108);
}

int gradientShift(float total, int height, int i)
{
    // With total 25 and height 50, i=1 gives -0.5, which rounds to 0, and i=3 gives -1.5, which
    // rounds to -2.
    const float step = total / static_cast<float>(height);
    const float shift = -step * static_cast<float>(i);
    return static_cast<int>(std::nearbyint(shift)); // the default rounding: halves to even
}

XPRect centredCaption(const XPRect& content, QSize measured)
{
    XPRect r;
    // A caption 52 pixels narrower than the content starts 26 pixels in; a caption wider than the
    // content starts before content.left.
    r.left = content.left + (content.width() - measured.width()) / 2;
    r.top = content.top + (content.height() - measured.height()) / 2;
    r.right = r.left + measured.width();
    r.bottom = r.top + measured.height();
    return r;
}

ContentLayout layoutContent(const ContentInput& in, const ContentLayout& previous)
{
    // Starting from the previous layout keeps the picture rectangle when there is no picture and
    // the caption rectangle when there is no caption.
    ContentLayout out = previous;
    const int w = in.button.width();
    const int h = in.button.height();
    // For a 100 x 40 button the client runs from 0,0 to 99,39 and the content from 4,4 to 96,36.
    out.client = {0, 0, w - 1, h - 1};
    out.content = {out.client.left + 4, out.client.top + 4, out.client.right - 4 + 1, out.client.bottom - 4 + 1};

    const int cl = out.content.left;
    const int ct = out.content.top;
    const int cw = out.content.width();
    const int ch = out.content.height();
    const int pw = in.picture.width();
    const int ph = in.picture.height();

    if (!in.hasPicture) {
        out.caption = centredCaption(out.content, in.measured);
        return out;
    }
    if (!in.hasCaption) {
        const int left = cl + (cw - pw) / 2;
        const int top = ct + (ch - ph) / 2;
        out.picture = {left, top, left + pw, top + ph};
        return out;
    }

    out.caption = centredCaption(out.content, in.measured);
    const int capW = out.caption.width();
    const int capH = out.caption.height();
    const auto place = [](XPRect& r, int left, int top, int width, int height) {
        r = {left, top, left + width, top + height};
    };
    constexpr int gap = kPictureCaptionGap;
    // A position outside the four kinds matches no case, so the caption stays centred and the
    // picture keeps its previous place.
    switch (static_cast<PicturePositionKind>(in.picturePosition)) {
    case PicturePositionKind::Left:
        place(out.picture, cl + (cw - (pw + gap + capW)) / 2, ct + (ch - ph) / 2, pw, ph);
        place(out.caption, out.picture.right + gap, ct + (ch - capH) / 2, capW, capH);
        break;
    case PicturePositionKind::Right:
        place(out.caption, cl + (cw - (pw + gap + capW)) / 2, ct + (ch - capH) / 2, capW, capH);
        place(out.picture, out.caption.right + gap, ct + (ch - ph) / 2, pw, ph);
        break;
    case PicturePositionKind::Top:
        place(out.picture, cl + (cw - pw) / 2, ct + (ch - (ph + gap + capH)) / 2, pw, ph);
        place(out.caption, cl + (cw - capW) / 2, out.picture.bottom + gap, capW, capH);
        break;
    case PicturePositionKind::Bottom:
        place(out.caption, cl + (cw - capW) / 2, ct + (ch - (ph + gap + capH)) / 2, capW, capH);
        place(out.picture, cl + (cw - pw) / 2, out.caption.bottom + gap, pw, ph);
        break;
    }
    return out;
}

} // namespace marlo::controls

namespace marlo::controls {

QUrl linkToOpen(const QString& url)
{
    if (url.trimmed().isEmpty())
        return {};
    const QUrl link(url.trimmed(), QUrl::StrictMode);
    if (!link.isValid())
        return {};
    // Only mailto links with a path and http or https links with a host pass; blank text, other
    // schemes and failed strict parses give an empty URL.
    const QString scheme = link.scheme();
    if (scheme == QLatin1String("mailto") && !link.path().isEmpty())
        return link;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !link.host().isEmpty())
        return link;
    return {};
}

} // namespace marlo::controls
