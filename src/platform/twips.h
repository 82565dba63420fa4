#pragma once

#include <QPoint>
#include <QSize>

namespace marlo::platform {

// Sizes of the original layout are given in twips: 15 twips make one pixel.
inline constexpr int kTwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel (halves away from zero).
int twipsToPixels(int twips);
QSize twipsToPixels(QSize twips);
QPoint twipsToPixels(QPoint twips);

// Pixels to twips.
int pixelsToTwips(int pixels);

} // namespace marlo::platform
