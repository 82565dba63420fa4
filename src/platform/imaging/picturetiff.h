#pragma once

#include <QByteArray>
#include <QImage>

// TIFF pages that Qt's reader reads other than every other reader, among
// those it reads through libtiff's RGBA reading (into 32-bit pixels):
// - uncompressed tiled pages: that reading asks for four bytes a pixel of
//   each tile and, on a file that is not mapped into memory (Qt only reads
//   its files), fails on a tile that stores fewer ("Invalid tile byte
//   count");
// - pages whose alpha is stored apart from the colours (unassociated): it
//   multiplies the colours by the alpha, and faint pixels lose their colour;
// - pages whose colours are stored multiplied by their alpha (associated,
//   as tifffile writes RGBA): Qt hands them over multiplied, and its own
//   division rounds otherwise than PIL and ImageMagick read them.
// Those pages are read here through the same libtiff reading over the file's
// bytes mapped, the alpha kept apart. Only picturefile.cpp uses it.

namespace marlo::platform {

enum class TiffDecodeResult { NotOurs, Decoded, Damaged };

// One page (0 the first), Qt reading it into `qtFormat`: Decoded for one of
// those pages, read here; Damaged for one libtiff fails on, and for a
// fax-coded (CCITT) page whose strips or tiles do not decode to the rows its
// size states (libtiff only warns of such rows, and readers take what it
// gives, filled where the rows fell short: a header that promises a larger
// page than the coded rows is damage); NotOurs for every other page, which
// Qt reads as other readers do (the checks of picturecheck.h cover pages
// coded otherwise).
TiffDecodeResult decodeTiffPage(const QByteArray& bytes, int page, QImage::Format qtFormat, QImage* picture);

} // namespace marlo::platform
