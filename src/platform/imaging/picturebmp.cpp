#include "platform/imaging/picturebmp.h"

#include "platform/imaging/picturebytes.h"

#include <QList>

#include <bit>

namespace marlo::platform {

using filebytes::byteAt;
using filebytes::le16;
using filebytes::le32;

bool readBmpHeader(const QByteArray& bytes, BmpHeader* header)
{
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return false;
    BmpHeader read;
    read.pixelsAt = le32(bytes, 10);
    read.infoSize = le32(bytes, 14);
    read.paletteAt = 14 + std::int64_t{read.infoSize};
    if (read.infoSize == 12) { // OS/2 core header
        read.width = le16(bytes, 18);
        read.height = le16(bytes, 20);
        read.bitCount = le16(bytes, 24);
    } else {
        if (bytes.size() < 34)
            return false;
        read.width = static_cast<std::int32_t>(le32(bytes, 18));
        read.height = static_cast<std::int32_t>(le32(bytes, 22));
        read.bitCount = le16(bytes, 28);
        read.compression = le32(bytes, 30);
        if (read.infoSize >= 40 && bytes.size() >= 50)
            read.coloursUsed = le32(bytes, 46);
    }
    *header = read;
    return true;
}

std::int64_t bmpPaletteColours(const BmpHeader& header)
{
    const std::int64_t possible = header.bitCount >= 1 && header.bitCount <= 8 ? std::int64_t{1} << header.bitCount : 0;
    return header.coloursUsed == 0 ? possible : std::min<std::int64_t>(header.coloursUsed, possible);
}

bool walkBmpRuns(const QByteArray& bytes, const BmpHeader& header, QImage* picture)
{
    const qsizetype size = bytes.size();
    const std::int64_t width = header.width;
    const std::int64_t rows = header.height < 0 ? -header.height : header.height;
    if (rows == 0 || width <= 0 || header.pixelsAt >= size)
        return false;
    const bool fourBit = header.compression == bmp::kRle4;
    const std::int64_t colours = bmpPaletteColours(header);
    // Runs may reach into the row's padding to 32 bits, which ImageMagick's
    // encoder codes too; the pixels there are not shown. Past it, a run
    // would spill into the rows after it.
    const std::int64_t stored = fourBit ? (width + 7) / 8 * 8 : (width + 3) / 4 * 4;
    std::int64_t at = header.pixelsAt;
    std::int64_t row = 0; // rows are stored from the bottom up, unless the height is negative
    std::int64_t x = 0;   // pixels given in this row so far
    uchar* line = nullptr;
    const auto startRow = [&] {
        if (picture != nullptr)
            line = picture->scanLine(static_cast<int>(header.height < 0 ? row : rows - 1 - row));
    };
    // The index of the n-th pixel of a byte sequence or a run's byte.
    const auto index = [fourBit](std::uint32_t value, std::int64_t n) -> uchar {
        return static_cast<uchar>(fourBit ? (n % 2 == 0 ? value >> 4 : value & 15) : value);
    };
    startRow();
    while (at + 2 <= size) {
        const std::uint32_t count = byteAt(bytes, at);
        const std::uint32_t code = byteAt(bytes, at + 1);
        at += 2;
        if (count > 0) { // a run of `count` pixels of one value (two, alternating, at 4 bits)
            if (x + count > stored || index(code, 0) >= colours || (count > 1 && index(code, 1) >= colours))
                return false;
            if (line != nullptr)
                for (std::int64_t n = 0; n < count && x + n < width; ++n)
                    line[x + n] = index(code, n);
            x += count;
            continue;
        }
        if (code == 0) { // end of row
            if (x < width)
                return false;
            x = 0;
            if (++row >= rows)
                return true;
            startRow();
        } else if (code == 1) { // end of picture: the last row may end here
            return row + (x >= width ? 1 : 0) >= rows;
        } else if (code == 2) { // move right and down; the pixels passed keep index 0
            if (at + 2 > size)
                return false;
            x += byteAt(bytes, at);
            const std::uint32_t down = byteAt(bytes, at + 1);
            at += 2;
            if (down > 0) {
                row += down;
                if (row >= rows)
                    return true;
                startRow();
            }
        } else { // `code` pixels as they are, padded to a 16-bit boundary
            const std::int64_t literal = fourBit ? (code + 1) / 2 : code;
            if (x + code > stored || at + literal > size)
                return false;
            for (std::int64_t n = 0; n < code; ++n)
                if (index(byteAt(bytes, at + (fourBit ? n / 2 : n)), n) >= colours)
                    return false;
            if (line != nullptr)
                for (std::int64_t n = 0; n < code && x + n < width; ++n)
                    line[x + n] = index(byteAt(bytes, at + (fourBit ? n / 2 : n)), n);
            at += (literal + 1) / 2 * 2;
            x += code;
        }
    }
    return false;
}

namespace {

// The layouts whose headers carry the fields these decoders read; the OS/2
// headers (12 and 64 bytes) are Qt's.
bool windowsInfoHeader(std::uint32_t infoSize)
{
    return infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124;
}

// One channel of a pixel, by its mask, widened to 0..255 so that the
// largest value is 255, as other readers give it.
struct Channel {
    explicit Channel(std::uint32_t bits)
        : mask(bits), shift(bits == 0 ? 0 : std::countr_zero(bits)), largest(bits >> shift)
    {
    }
    int operator()(std::uint32_t pixel) const
    {
        return filebytes::widenedChannel((pixel & mask) >> shift, largest);
    }
    std::uint32_t mask;
    int shift;
    std::uint32_t largest;
};

// The pixels of 16- and 32-bit layouts, by their channel masks, on a canvas
// of the header's size.
BmpDecodeResult decodeMasked(const QByteArray& bytes, const BmpHeader& header, QImage* picture)
{
    // Without bit fields 16-bit pixels are 5-5-5; with them the masks follow
    // a 40-byte header, or stand in the larger headers themselves, at the
    // same place. The alpha mask is there from 56 bytes on (GIMP writes its
    // 32-bit pictures with such a header).
    const bool wide = header.bitCount == 32;
    std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
    if (header.compression != bmp::kRgb) {
        const bool alphaField = header.compression == bmp::kAlphaBitFields || header.infoSize >= 56;
        const int fields = alphaField ? 4 : 3;
        constexpr std::int64_t at = 54;
        if (at + 4 * fields > bytes.size())
            return BmpDecodeResult::Damaged;
        for (int i = 0; i < fields; ++i)
            masks[i] = le32(bytes, at + 4 * i) & (wide ? 0xFFFFFFFFu : 0xFFFFu);
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const std::int64_t rows = header.height < 0 ? -header.height : header.height;
    const std::int64_t stride = (header.width * header.bitCount + 31) / 32 * 4;
    if (header.width <= 0 || rows == 0 || header.pixelsAt + stride * rows > bytes.size())
        return BmpDecodeResult::Damaged;
    QImage decoded(static_cast<int>(header.width), static_cast<int>(rows),
                   masks[3] != 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decoded.isNull())
        return BmpDecodeResult::Damaged;
    decoded.fill(0);
    for (std::int64_t row = 0; row < rows; ++row) {
        auto* line = reinterpret_cast<QRgb*>(
            decoded.scanLine(static_cast<int>(header.height < 0 ? row : rows - 1 - row)));
        const std::int64_t start = header.pixelsAt + row * stride;
        for (std::int64_t x = 0; x < header.width; ++x) {
            const std::uint32_t pixel = wide ? le32(bytes, start + 4 * x) : le16(bytes, start + 2 * x);
            line[x] = qRgba(red(pixel), green(pixel), blue(pixel), masks[3] != 0 ? alpha(pixel) : 255);
        }
    }
    *picture = decoded;
    return BmpDecodeResult::Decoded;
}

// The palette follows the header: as many colours as it says it uses, at
// most all the bits can name (as PIL reads it), every one they can name when
// it says 0; the entries the file does not give are black. A palette that
// runs on into the pixels is read as it stands, as other readers read it;
// one that runs past the end of the file is damage.
bool readBmpPalette(const QByteArray& bytes, const BmpHeader& header, QList<QRgb>* table)
{
    const std::int64_t colours = bmpPaletteColours(header);
    if (header.paletteAt + 4 * colours > bytes.size())
        return false;
    *table = QList<QRgb>(qsizetype{1} << header.bitCount, qRgb(0, 0, 0));
    for (std::int64_t i = 0; i < colours; ++i) {
        const std::int64_t at = header.paletteAt + 4 * i;
        (*table)[i] = qRgb(static_cast<int>(byteAt(bytes, at + 2)), static_cast<int>(byteAt(bytes, at + 1)),
                           static_cast<int>(byteAt(bytes, at)));
    }
    return true;
}

// Uncompressed pictures of 1, 4 or 8 bits a pixel: the pixels start where
// the header says, whatever the palette before them claims to hold.
BmpDecodeResult decodePalette(const QByteArray& bytes, const BmpHeader& header, QImage* picture)
{
    const std::int64_t rows = header.height < 0 ? -header.height : header.height;
    const std::int64_t stride = (header.width * header.bitCount + 31) / 32 * 4;
    QList<QRgb> table;
    if (header.width <= 0 || rows == 0 || header.pixelsAt + stride * rows > bytes.size() ||
        !readBmpPalette(bytes, header, &table))
        return BmpDecodeResult::Damaged;
    const bool mono = header.bitCount == 1; // one bit a pixel, as Qt keeps it too
    QImage decoded(static_cast<int>(header.width), static_cast<int>(rows),
                   mono ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (decoded.isNull())
        return BmpDecodeResult::Damaged;
    decoded.setColorTable(table);
    decoded.fill(0);
    const std::uint32_t bits = header.bitCount;
    for (std::int64_t row = 0; row < rows; ++row) {
        uchar* line = decoded.scanLine(static_cast<int>(header.height < 0 ? row : rows - 1 - row));
        const std::int64_t start = header.pixelsAt + row * stride;
        for (std::int64_t x = 0; x < header.width; ++x) {
            const std::int64_t bit = x * bits;
            const std::uint32_t byte = byteAt(bytes, start + bit / 8);
            const auto index = static_cast<uchar>((byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
            if (mono)
                line[x / 8] = static_cast<uchar>(line[x / 8] | (index << (7 - x % 8)));
            else
                line[x] = index;
        }
    }
    *picture = decoded;
    return BmpDecodeResult::Decoded;
}

BmpDecodeResult decodeRuns(const QByteArray& bytes, const BmpHeader& header, QImage* picture)
{
    const std::int64_t rows = header.height < 0 ? -header.height : header.height;
    QList<QRgb> table;
    if (header.width <= 0 || rows == 0 || !readBmpPalette(bytes, header, &table))
        return BmpDecodeResult::Damaged;
    QImage decoded(static_cast<int>(header.width), static_cast<int>(rows), QImage::Format_Indexed8);
    if (decoded.isNull())
        return BmpDecodeResult::Damaged;
    decoded.setColorTable(table);
    decoded.fill(0);
    if (!walkBmpRuns(bytes, header, &decoded))
        return BmpDecodeResult::Damaged;
    *picture = decoded;
    return BmpDecodeResult::Decoded;
}

} // namespace

BmpDecodeResult decodeBmp(const QByteArray& bytes, QImage* picture)
{
    BmpHeader header;
    if (!readBmpHeader(bytes, &header) || !windowsInfoHeader(header.infoSize))
        return BmpDecodeResult::NotOurs;
    BmpDecodeResult result = BmpDecodeResult::NotOurs;
    const std::uint32_t bits = header.bitCount;
    const std::uint32_t compression = header.compression;
    const bool masked = compression == bmp::kBitFields || compression == bmp::kAlphaBitFields;
    if ((compression == bmp::kRle8 && bits == 8) || (compression == bmp::kRle4 && bits == 4))
        result = decodeRuns(bytes, header, picture);
    else if ((bits == 16 && (compression == bmp::kRgb || masked)) || (bits == 32 && masked))
        result = decodeMasked(bytes, header, picture);
    else if ((bits == 1 || bits == 4 || bits == 8) && compression == bmp::kRgb)
        result = decodePalette(bytes, header, picture);
    if (result == BmpDecodeResult::Decoded && bytes.size() >= 46) {
        picture->setDotsPerMeterX(static_cast<std::int32_t>(le32(bytes, 38)));
        picture->setDotsPerMeterY(static_cast<std::int32_t>(le32(bytes, 42)));
    }
    return result;
}

} // namespace marlo::platform
