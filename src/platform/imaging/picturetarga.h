#pragma once

#include <QByteArray>
#include <QImage>

// Targa files as we write them: uncompressed true colour, 24 or 32 bits per
// pixel, rows stored from the top with the header saying so, which every
// reader honours.

namespace marlo::platform {

// The bytes of a Targa file of the picture at 24 or 32 bits per pixel (32
// keeps the alpha channel). Empty for a null picture or other depths.
QByteArray encodeTarga(const QImage& picture, int bits);

} // namespace marlo::platform
