/*
 * Converts between twips and pixels at kTwipsPerPixel to the pixel.
 */
#include "platform/twips.h"

namespace marlo::platform {

int twipsToPixels(int twips)
{
    const int half = kTwipsPerPixel / 2;
    // Adding half a pixel (7) before truncating division rounds: 22 twips gives 29 / 15 = 1, 23
    // gives 30 / 15 = 2, and negatives mirror this.
    return twips >= 0 ? (twips + half) / kTwipsPerPixel : -((-twips + half) / kTwipsPerPixel);
}

QSize twipsToPixels(QSize twips)
{
    return {twipsToPixels(twips.width()), twipsToPixels(twips.height())};
}

QPoint twipsToPixels(QPoint twips)
{
    return {twipsToPixels(twips.x()), twipsToPixels(twips.y())};
}

int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

} // namespace marlo::platform
