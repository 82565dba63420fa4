#pragma once

#include <QImage>

// Colour reduction: a palette made for the picture (median cut over a
// 15-bit histogram) and Floyd-Steinberg error diffusion.

namespace marlo::platform {

// The picture with at most `colours` (2..256) colours, as Format_Indexed8.
// A picture that already has that few colours keeps them exactly. Alpha is
// dropped. A null picture stays null.
QImage quantizePicture(const QImage& picture, int colours, bool dither = true);

} // namespace marlo::platform
