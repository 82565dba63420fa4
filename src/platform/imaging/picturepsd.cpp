/*
 * Reads Photoshop files in three steps. readPsdLayout parses the fixed 26-byte header and steps
 * over the three length-prefixed sections to find the colour mode data and the merged picture's
 * compression field. walkPsdRows then checks every row of every channel, and copies or unpacks the
 * rows a caller asks for. decodePsd chains the two for indexed files: it builds the 256-colour
 * palette from the colour data and has the walk write only channel 0 into an indexed QImage. The
 * layout must be read first, because the walk relies on its offsets and counts.
 */
#include "platform/imaging/picturepsd.h"

#include "platform/imaging/picture.h"
#include "platform/imaging/picturebytes.h"
#include "platform/imaging/picturecheck.h"

#include <QList>

#include <cstring>
#include <vector>

namespace marlo::platform {

using filebytes::be16;
using filebytes::be32;
using filebytes::byteAt;

namespace {

constexpr int kHeaderBytes = 26;
constexpr std::uint32_t kIndexedMode = 2;
constexpr std::int64_t kPaletteBytes = 768; // 256 reds, then 256 greens, then 256 blues

} // namespace

bool readPsdLayout(const QByteArray& bytes, PsdLayout* layout)
{
    const qsizetype size = bytes.size();
    if (size < kHeaderBytes || !bytes.startsWith("8BPS"))
        return false;
    PsdLayout read;
    // A version field of 2 marks the large-document variant.
    read.large = be16(bytes, 4) == 2;
    read.channels = be16(bytes, 12);
    read.height = be32(bytes, 14);
    read.width = be32(bytes, 18);
    read.depth = be16(bytes, 22);
    read.mode = be16(bytes, 24);
    std::int64_t at = kHeaderBytes;
    // Colour mode data, image resources, then layer and mask information,
    // each after its length.
    for (int section = 0; section < 3; ++section) {
        // In the large variant only the third section, layer and mask information, has an 8-byte
        // length; the other two keep 4 bytes.
        const bool wide = read.large && section == 2;
        if (at + (wide ? 8 : 4) > size)
            return false;
        const std::int64_t length =
            wide ? (std::int64_t{be32(bytes, at)} << 32) | be32(bytes, at + 4) : be32(bytes, at);
        at += wide ? 8 : 4;
        // Written as a subtraction so that a huge length cannot overflow `at + length`; `at` never
        // exceeds `size` here.
        if (length > size - at)
            return false;
        if (section == 0) {
            read.colourDataAt = at;
            read.colourDataLength = length;
        }
        at += length;
    }
    if (at + 2 > size)
        return false;
    read.compression = be16(bytes, at);
    read.pixelsAt = at + 2;
    *layout = read;
    return true;
}

bool walkPsdRows(const QByteArray& bytes, const PsdLayout& layout,
                 const std::function<uchar*(std::int64_t, std::int64_t)>& row)
{
    const qsizetype size = bytes.size();
    const std::int64_t rows = layout.channels * layout.height;
    // Bits are rounded up to whole bytes: a width of 10 at depth 1 gives 2 bytes a row.
    const std::int64_t rowBytes = (layout.width * layout.depth + 7) / 8;
    const std::int64_t at = layout.pixelsAt;
    if (layout.compression == 0) {
        // Dividing the bytes left by rowBytes asks how many whole rows fit without multiplying
        // rows by rowBytes, which could overflow.
        if (rowBytes > 0 && rows > (size - at) / rowBytes)
            return false;
        for (std::int64_t index = 0; row && index < rows; ++index) {
            // Rows run channel by channel: with a height of 100, index 250 is channel 2, row 50.
            if (uchar* out = row(index / layout.height, index % layout.height))
                std::memcpy(out, bytes.constData() + at + index * rowBytes, static_cast<std::size_t>(rowBytes));
        }
        return true;
    }
    if (layout.compression != 1)
        return true; // zip data: the decoder judges it
    // A count of packed bytes for each row, then the rows; each must unpack
    // to the whole row.
    const int countBytes = layout.large ? 4 : 2;
    // The table of per-row counts must fit before any count is read from it.
    if (rows > (size - at) / countBytes)
        return false;
    // Packed rows begin just after the count table.
    std::int64_t from = at + rows * countBytes;
    for (std::int64_t index = 0; index < rows; ++index) {
        const std::int64_t packed = layout.large ? be32(bytes, at + index * 4) : be16(bytes, at + index * 2);
        const std::int64_t end = from + packed;
        uchar* out = row ? row(index / layout.height, index % layout.height) : nullptr;
        if (end > size || !packBitsGive(bytes, from, end, rowBytes, out))
            return false;
        from = end;
    }
    return true;
}

PsdDecodeResult decodePsd(const QByteArray& bytes, QImage* picture)
{
    PsdLayout layout;
    if (!readPsdLayout(bytes, &layout))
        return bytes.startsWith("8BPS") ? PsdDecodeResult::Damaged : PsdDecodeResult::NotOurs;
    if (layout.mode != kIndexedMode)
        return PsdDecodeResult::NotOurs;
    // One channel of 8-bit indexes at least, and the whole palette; zip
    // data, which no writer of indexed files uses, is not read.
    if (layout.depth != 8 || layout.channels < 1 || layout.width <= 0 || layout.height <= 0 ||
        layout.colourDataLength != kPaletteBytes || (layout.compression != 0 && layout.compression != 1))
        return PsdDecodeResult::Damaged;
    // Sides are capped at one past the limit before the cast to int, so a huge 32-bit side cannot
    // wrap into a small int and still fails the check.
    if (!pictureSizeFits(QSize(static_cast<int>(std::min<std::int64_t>(layout.width, kMaxPictureSide + 1)),
                               static_cast<int>(std::min<std::int64_t>(layout.height, kMaxPictureSide + 1)))))
        return PsdDecodeResult::TooLarge;
    QList<QRgb> palette;
    palette.reserve(256);
    for (std::int64_t i = 0; i < 256; ++i) {
        const std::int64_t at = layout.colourDataAt + i;
        // The palette is stored as planes: entry i takes red at i, green at i + 256 and blue at i
        // + 512.
        palette.append(qRgb(byteAt(bytes, at), byteAt(bytes, at + 256), byteAt(bytes, at + 512)));
    }
    QImage indexes(static_cast<int>(layout.width), static_cast<int>(layout.height), QImage::Format_Indexed8);
    if (indexes.isNull())
        return PsdDecodeResult::TooLarge;
    indexes.fill(0);
    indexes.setColorTable(palette);
    // (The rows of the channels past the indexes are walked, not kept.)
    const bool whole = walkPsdRows(bytes, layout, [&indexes](std::int64_t channel, std::int64_t y) {
        // Other channels get null, so they are checked by the walk but not stored.
        return channel == 0 ? indexes.scanLine(static_cast<int>(y)) : nullptr;
    });
    if (!whole)
        return PsdDecodeResult::Damaged;
    *picture = indexes;
    return PsdDecodeResult::Decoded;
}

} // namespace marlo::platform
