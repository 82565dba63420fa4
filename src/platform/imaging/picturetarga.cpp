#include "platform/imaging/picturetarga.h"

#include "platform/imaging/picture.h"
#include "platform/imaging/picturebytes.h"

#include <cstring>

namespace marlo::platform {

namespace {

constexpr int kHeaderBytes = 18;
constexpr char kTrueColour = 2;          // uncompressed true-colour image
constexpr unsigned char kTopOrigin = 0x20; // first stored row is the top row

void putLe16(char* at, int value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

QByteArray encodeTarga(const QImage& picture, int bits)
{
    if (picture.isNull() || (bits != 24 && bits != 32) || picture.width() > 0xFFFF ||
        picture.height() > 0xFFFF)
        return {};
    const QImage pixels = picture.convertToFormat(bits == 32 ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    const int pixelBytes = bits / 8;
    QByteArray file(kHeaderBytes + qsizetype{width} * height * pixelBytes, Qt::Uninitialized);
    char* header = file.data();
    std::memset(header, 0, kHeaderBytes);
    header[2] = kTrueColour;
    putLe16(header + 12, width);
    putLe16(header + 14, height);
    header[16] = static_cast<char>(bits);
    header[17] = static_cast<char>(kTopOrigin | (bits == 32 ? 8 : 0)); // alpha bits
    // Targa pixels are blue, green, red (and alpha) in that order, which is
    // how 32-bit pixels lie in memory on this little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    char* out = header + kHeaderBytes;
    for (int y = 0; y < height; ++y) {
        const uchar* line = pixels.constScanLine(y);
        if (pixelBytes == 4) {
            std::memcpy(out, line, static_cast<size_t>(width) * 4);
            out += qsizetype{width} * 4;
        } else {
            for (int x = 0; x < width; ++x, line += 4, out += 3)
                std::memcpy(out, line, 3);
        }
    }
    return file;
}

bool readTargaHeader(const QByteArray& bytes, TargaHeader* header)
{
    using filebytes::byteAt;
    using filebytes::le16;
    if (bytes.size() < kHeaderBytes)
        return false;
    const std::int64_t mapLength = byteAt(bytes, 1) == 1 ? le16(bytes, 5) : 0;
    const std::int64_t mapEntryBytes = (byteAt(bytes, 7) + 7) / 8;
    TargaHeader read;
    read.pixelsAt = kHeaderBytes + byteAt(bytes, 0) + mapLength * mapEntryBytes;
    read.imageType = byteAt(bytes, 2);
    read.width = le16(bytes, 12);
    read.height = le16(bytes, 14);
    read.pixelBits = byteAt(bytes, 16);
    read.descriptor = byteAt(bytes, 17);
    *header = read;
    return true;
}

bool walkTargaPixels(const QByteArray& bytes, const TargaHeader& header,
                     const std::function<void(std::int64_t)>& pixel)
{
    const std::int64_t pixelBytes = (header.pixelBits + 7) / 8;
    const std::int64_t pixels = header.width * header.height;
    if (header.imageType < 9) {
        if (header.pixelsAt + pixels * pixelBytes > bytes.size())
            return false;
        if (pixel)
            for (std::int64_t n = 0; n < pixels; ++n)
                pixel(header.pixelsAt + n * pixelBytes);
        return true;
    }
    // Run-length packets: a count byte, then one pixel for all (top bit
    // set) or that many pixels; they must give every pixel. A last packet
    // that counts past the picture's end gives only the pixels the picture
    // takes, and only theirs need be in the file (ImageMagick and
    // GraphicsMagick read such files whole).
    std::int64_t at = header.pixelsAt;
    for (std::int64_t given = 0; given < pixels;) {
        if (at >= bytes.size())
            return false;
        const std::uint32_t packet = filebytes::byteAt(bytes, at);
        const std::int64_t count = std::min<std::int64_t>((packet & 0x7F) + 1, pixels - given);
        const bool run = (packet & 0x80) != 0;
        const std::int64_t stored = run ? pixelBytes : ((packet & 0x7F) + 1) * pixelBytes;
        if (at + 1 + (run ? pixelBytes : count * pixelBytes) > bytes.size())
            return false;
        if (pixel)
            for (std::int64_t n = 0; n < count; ++n)
                pixel(at + 1 + (run ? 0 : n * pixelBytes));
        at += 1 + stored;
        given += count;
    }
    return true;
}

TargaDecodeResult decodeTarga(const QByteArray& bytes, QImage* picture)
{
    TargaHeader header;
    if (!readTargaHeader(bytes, &header) || (header.imageType != 2 && header.imageType != 10) ||
        (header.pixelBits != 15 && header.pixelBits != 16))
        return TargaDecodeResult::NotOurs;
    if (header.width <= 0 || header.height <= 0)
        return TargaDecodeResult::Damaged;
    // ImageMagick's reading refuses a picture past our limits itself.
    if (!pictureSizeFits(QSize(static_cast<int>(header.width), static_cast<int>(header.height))))
        return TargaDecodeResult::NotOurs;
    // The top bit is alpha (all or nothing) where the header says a pixel
    // has an alpha bit.
    const bool alpha = header.pixelBits == 16 && (header.descriptor & 0x0F) != 0;
    QImage decoded(static_cast<int>(header.width), static_cast<int>(header.height),
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decoded.isNull())
        return TargaDecodeResult::Damaged;
    decoded.fill(0);
    const bool fromTop = (header.descriptor & 0x20) != 0;
    const bool fromRight = (header.descriptor & 0x10) != 0;
    const auto widen = [](std::uint32_t value) { return filebytes::widenedChannel(value & 31, 31); };
    std::int64_t n = 0;
    const bool whole = walkTargaPixels(bytes, header, [&](std::int64_t at) {
        const std::uint32_t value = filebytes::le16(bytes, at);
        const std::int64_t row = n / header.width;
        const std::int64_t column = n % header.width;
        const int y = static_cast<int>(fromTop ? row : header.height - 1 - row);
        const int x = static_cast<int>(fromRight ? header.width - 1 - column : column);
        reinterpret_cast<QRgb*>(decoded.scanLine(y))[x] =
            qRgba(widen(value >> 10), widen(value >> 5), widen(value), !alpha || (value & 0x8000) != 0 ? 255 : 0);
        ++n;
    });
    if (!whole)
        return TargaDecodeResult::Damaged;
    *picture = decoded;
    return TargaDecodeResult::Decoded;
}

} // namespace marlo::platform
