#include "platform/olecolor.h"

#include <array>

namespace marlo::platform {

namespace {

// The classic desktop scheme, indexed by system colour number.
constexpr std::array<QRgb, 31> kSystemColors = {
    0xFFC8C8C8, // 0 scroll bar
    0xFF3A6EA5, // 1 desktop
    0xFF0A246A, // 2 active caption
    0xFF808080, // 3 inactive caption
    0xFFD4D0C8, // 4 menu bar
    0xFFFFFFFF, // 5 window background
    0xFF000000, // 6 window frame
    0xFF000000, // 7 menu text
    0xFF000000, // 8 window text
    0xFFFFFFFF, // 9 caption text
    0xFFD4D0C8, // 10 active border
    0xFFD4D0C8, // 11 inactive border
    0xFF808080, // 12 application workspace
    0xFF0A246A, // 13 highlight
    0xFFFFFFFF, // 14 highlight text
    0xFFD4D0C8, // 15 button face
    0xFF808080, // 16 button shadow
    0xFF808080, // 17 grey text
    0xFF000000, // 18 button text
    0xFFD4D0C8, // 19 inactive caption text
    0xFFFFFFFF, // 20 button highlight
    0xFF404040, // 21 3D dark shadow
    0xFFD4D0C8, // 22 3D light
    0xFF000000, // 23 tooltip text
    0xFFFFFFE1, // 24 tooltip background
    0xFFB5B5B5, // 25 (unused)
    0xFF0000FF, // 26 hot-tracked item
    0xFFA6CAF0, // 27 active caption gradient
    0xFFC0C0C0, // 28 inactive caption gradient
    0xFF316AC5, // 29 menu highlight
    0xFFECE9D8, // 30 menu bar
};

} // namespace

QColor oleToColor(OleColor ole)
{
    if (isSystemColor(ole)) {
        const std::uint32_t index = ole & 0xFFu;
        if ((ole & 0x7FFFFF00u) != 0 || index >= kSystemColors.size())
            return QColor(Qt::black);
        return QColor::fromRgb(kSystemColors[index]);
    }
    const int r = static_cast<int>(ole & 0xFFu);
    const int g = static_cast<int>((ole >> 8) & 0xFFu);
    const int b = static_cast<int>((ole >> 16) & 0xFFu);
    return QColor(r, g, b);
}

OleColor colorToOle(const QColor& color)
{
    const QColor c = color.toRgb();
    return static_cast<OleColor>(c.red()) | (static_cast<OleColor>(c.green()) << 8)
        | (static_cast<OleColor>(c.blue()) << 16);
}

} // namespace marlo::platform
