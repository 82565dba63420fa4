#pragma once

#include <QByteArray>
#include <QImage>

// TIFF pages that Qt's reader cannot read although every other reader does:
// uncompressed tiled pages that Qt reads through libtiff's RGBA reading. That
// reading asks for four bytes a pixel of each tile and, on a file that is not
// mapped into memory (Qt only reads its files), fails on a tile that stores
// fewer ("Invalid tile byte count"). Those pages are read here through the
// same libtiff reading over the file's bytes mapped, which gives the picture
// Qt gives for the same page stored in strips. Only picturefile.cpp uses it.

namespace marlo::platform {

// Whether the page (0 the first) is one of those: tiled, uncompressed, and
// read by Qt into `qtFormat` (32-bit pixels, the RGBA reading's formats).
bool tiffPageNeedsOwnReading(const QByteArray& bytes, int page, QImage::Format qtFormat);

// The page as Qt would give it, in `qtFormat`; null when libtiff fails on it.
QImage readTiffPage(const QByteArray& bytes, int page, QImage::Format qtFormat);

} // namespace marlo::platform
