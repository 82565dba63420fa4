#pragma once

#include <QImage>

// Colour reduction: a palette made for the picture (median cut over a
// 15-bit histogram) and Floyd-Steinberg error diffusion.

namespace marlo::platform {

// The picture with at most `colours` (2..256) colours, as Format_Indexed8.
// A picture that already has that few colours keeps them exactly. Alpha is
// dropped. A null picture stays null.
QImage quantizePicture(const QImage& picture, int colours, bool dither = true);

// The picture as Format_Indexed8 with exactly its own colours when it has no
// more than `colours` of them; a null image when it has more. Alpha is dropped.
QImage exactPalettePicture(const QImage& picture, int colours = 256);

} // namespace marlo::platform
