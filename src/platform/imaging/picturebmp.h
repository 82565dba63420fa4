#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>

// Windows bitmaps: the header as the file states it, the walk over
// run-length data, and our own decoding of the layouts Qt's reader gets
// wrong. Qt widens 16-bit channels by shifting alone (white comes out as
// 248, 252, 248; ours are widened as PIL reads them, picturebytes.h), leaves the pixels a run-length move skips as whatever
// memory held, refuses the 56-byte header GIMP writes with its 32-bit
// pictures, and reads the pixels of a picture whose palette claims more
// colours than fit before them from the end of that palette instead of
// where the header says they start (and past the end of the file). Those
// layouts are ours; the others (24 bits, 32 bits without masks, OS/2
// headers, embedded JPEG or PNG) are Qt's. Only the picture file functions
// use this.

namespace marlo::platform {

struct BmpHeader {
    std::int64_t paletteAt = 0;        // where the palette starts: after the info header
    std::int64_t pixelsAt = 0;          // offset of the pixel data
    std::uint32_t infoSize = 0;         // 12 (OS/2), 40, 52, 56, 108, 124, ...
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: stored from the top row down
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
};

namespace bmp {
inline constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
}

// The header of a file that starts with "BM"; false when it is too short to
// hold one.
bool readBmpHeader(const QByteArray& bytes, BmpHeader* header);

// The colours of the palette of a picture of 8 bits a pixel or fewer: as
// many as the header says it uses, all the bits can name where it says 0.
std::int64_t bmpPaletteColours(const BmpHeader& header);

// Walks run-length data (8 or 4 bits a pixel) from the header's pixel
// offset: true when every row the header promises is there, each given
// whole, before the end-of-picture mark or the end of the file. A run or a
// literal that passes the end of its row's stored bytes (padded to 32 bits)
// is damage, as is a row ended short or a pixel naming a colour the palette
// does not have; a move (delta) skips pixels, which stay index 0. With
// `picture` (8-bit
// indexed, of the header's size, filled with 0) the pixels are written too.
bool walkBmpRuns(const QByteArray& bytes, const BmpHeader& header, QImage* picture = nullptr);

enum class BmpDecodeResult { NotOurs, Decoded, Damaged };

// Decodes run-length, palette (1, 4 and 8 bits), 16-bit and masked 32-bit
// bitmaps, each on a canvas filled before anything is drawn; NotOurs for
// every other layout, which Qt's reader reads as other readers do. The caller has checked the
// size against our limits.
BmpDecodeResult decodeBmp(const QByteArray& bytes, QImage* picture);

} // namespace marlo::platform
