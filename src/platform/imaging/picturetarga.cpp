#include "platform/imaging/picturetarga.h"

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

} // namespace marlo::platform
