#include "platform/imaging/picturecheck.h"

#include "platform/imaging/picture.h"

#include <cstdint>

namespace marlo::platform {

namespace {

std::uint32_t byteAt(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint8_t>(bytes[at]);
}

// Little-endian unsigned values; the caller checks the range first.
std::uint32_t le16(const QByteArray& bytes, qsizetype at)
{
    return byteAt(bytes, at) | (byteAt(bytes, at + 1) << 8);
}

std::uint32_t le32(const QByteArray& bytes, qsizetype at)
{
    return le16(bytes, at) | (le16(bytes, at + 2) << 16);
}

// Big-endian, as in Photoshop files.
std::uint32_t be16(const QByteArray& bytes, qsizetype at)
{
    return (byteAt(bytes, at) << 8) | byteAt(bytes, at + 1);
}

std::uint32_t be32(const QByteArray& bytes, qsizetype at)
{
    return (be16(bytes, at) << 16) | be16(bytes, at + 2);
}

// Walks run-length bitmap data from `at`, 8 or 4 bits a pixel: true when it
// reaches its end-of-picture mark or ends `rows` lines before the file ends.
// The runs themselves are not checked against the row width: the decoder
// clips those.
bool bmpRunsComplete(const QByteArray& bytes, qsizetype at, std::int64_t rows, bool fourBit)
{
    const qsizetype size = bytes.size();
    std::int64_t row = 0;
    while (at + 2 <= size) {
        const std::uint32_t count = byteAt(bytes, at);
        const std::uint32_t code = byteAt(bytes, at + 1);
        at += 2;
        if (count > 0) // a run of `count` pixels of one value
            continue;
        if (code == 0) { // end of line
            if (++row >= rows)
                return true;
        } else if (code == 1) { // end of picture
            return true;
        } else if (code == 2) { // move right and down
            if (at + 2 > size)
                return false;
            row += byteAt(bytes, at + 1);
            at += 2;
            if (row >= rows)
                return true;
        } else { // `code` pixels as they are, padded to a 16-bit boundary
            const qsizetype literal = fourBit ? (code + 1) / 2 : code;
            at += (literal + 1) / 2 * 2;
        }
    }
    return false;
}

} // namespace

bool bmpLooksComplete(const QByteArray& bytes)
{
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return false;
    const std::int64_t offBits = le32(bytes, 10);
    const std::uint32_t headerSize = le32(bytes, 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) { // OS/2 core header
        width = le16(bytes, 18);
        height = le16(bytes, 20);
        bitCount = le16(bytes, 24);
    } else {
        if (bytes.size() < 34)
            return false;
        width = static_cast<std::int32_t>(le32(bytes, 18));
        height = static_cast<std::int32_t>(le32(bytes, 22));
        bitCount = le16(bytes, 28);
        compression = le32(bytes, 30);
    }
    // Run-length data has no fixed size: it is walked to its end. Embedded
    // JPEG/PNG data is judged by the decoder.
    constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
    if (compression == kRle8 || compression == kRle4)
        return height != 0 && offBits < bytes.size() &&
               bmpRunsComplete(bytes, offBits, height < 0 ? -height : height, compression == kRle4);
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return true;
    if (width <= 0 || height == 0 || bitCount == 0 || bitCount > 32)
        return false;
    if (height < 0)
        height = -height;
    const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
    return offBits + stride * height <= bytes.size();
}

bool jpegLooksComplete(const QByteArray& bytes)
{
    // Walk the marker segments to the first scan of the picture itself (an
    // Exif thumbnail inside APP1 has scans and an end of its own).
    const qsizetype size = bytes.size();
    if (size < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return false;
    qsizetype at = 2;
    qsizetype scan = -1;
    while (scan < 0) {
        if (at + 4 > size || byteAt(bytes, at) != 0xFF)
            return false;
        const std::uint32_t marker = byteAt(bytes, at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
        } else if (marker == 0xDA) {
            scan = at;
        } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
        } else {
            at += 2 + ((byteAt(bytes, at + 2) << 8) | byteAt(bytes, at + 3));
        }
    }
    // Entropy-coded data never holds FF D9 (a data FF is followed by 00), so
    // the end-of-image marker after the scan is proof of a whole file.
    return bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan + 2) >= 0;
}

bool pngLooksComplete(const QByteArray& bytes)
{
    const qsizetype end = bytes.lastIndexOf("IEND");
    return end >= 4 && end + 8 <= bytes.size(); // the chunk's CRC follows its type
}

bool gifLooksComplete(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    if (size < 13 || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return false;
    qsizetype at = 13;
    const std::uint32_t screenFlags = byteAt(bytes, 10);
    if ((screenFlags & 0x80) != 0)
        at += 3 * (qsizetype{2} << (screenFlags & 7));
    // Skips a run of data sub-blocks; false when the file ends inside it.
    const auto skipSubBlocks = [&]() {
        while (at < size) {
            const std::uint32_t length = byteAt(bytes, at);
            ++at;
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < size) {
        const std::uint32_t introducer = byteAt(bytes, at);
        ++at;
        if (introducer == 0x3B) // trailer
            return true;
        if (introducer == 0x21) { // extension: label, then sub-blocks
            ++at;
            if (!skipSubBlocks())
                return false;
        } else if (introducer == 0x2C) { // image: descriptor, colour table, LZW data
            if (at + 9 > size)
                return false;
            // A frame no picture can hold; its data could only fill a sliver.
            if (le16(bytes, at + 4) > kMaxPictureSide || le16(bytes, at + 6) > kMaxPictureSide)
                return false;
            const std::uint32_t imageFlags = byteAt(bytes, at + 8);
            at += 9;
            if ((imageFlags & 0x80) != 0)
                at += 3 * (qsizetype{2} << (imageFlags & 7));
            ++at; // LZW minimum code size
            if (!skipSubBlocks())
                return false;
        } else {
            return false;
        }
    }
    return false;
}

bool tgaLooksComplete(const QByteArray& bytes)
{
    if (bytes.size() < 18)
        return false;
    const std::uint32_t idLength = byteAt(bytes, 0);
    const std::uint32_t colorMapType = byteAt(bytes, 1);
    const std::uint32_t imageType = byteAt(bytes, 2);
    const std::int64_t mapLength = colorMapType == 1 ? le16(bytes, 5) : 0;
    const std::int64_t mapEntryBytes = (byteAt(bytes, 7) + 7) / 8;
    const std::int64_t width = le16(bytes, 12);
    const std::int64_t height = le16(bytes, 14);
    const std::int64_t pixelBytes = (byteAt(bytes, 16) + 7) / 8;
    if (imageType != 1 && imageType != 2 && imageType != 3)
        return true; // run-length data: the decoder judges it
    const std::int64_t needed =
        18 + idLength + mapLength * mapEntryBytes + width * height * pixelBytes;
    return needed <= bytes.size();
}

bool psdLooksComplete(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    if (size < 26 || !bytes.startsWith("8BPS"))
        return false;
    const bool large = be16(bytes, 4) == 2; // the large-document variant
    const std::int64_t channels = be16(bytes, 12);
    const std::int64_t height = be32(bytes, 14);
    const std::int64_t width = be32(bytes, 18);
    const std::int64_t depth = be16(bytes, 22);
    std::int64_t at = 26;
    // Colour mode data, image resources, then layer and mask information.
    for (int section = 0; section < 3; ++section) {
        const bool wide = large && section == 2;
        if (at + (wide ? 8 : 4) > size)
            return false;
        const std::int64_t length =
            wide ? (std::int64_t{be32(bytes, at)} << 32) | be32(bytes, at + 4) : be32(bytes, at);
        at += (wide ? 8 : 4) + length;
    }
    if (at + 2 > size)
        return false;
    const std::uint32_t compression = be16(bytes, at);
    at += 2;
    const std::int64_t rows = channels * height;
    if (compression == 0)
        return at + rows * ((width * depth + 7) / 8) <= size;
    if (compression != 1)
        return true; // zip data: the decoder judges it
    const int countBytes = large ? 4 : 2;
    if (at + rows * countBytes > size)
        return false;
    std::int64_t packed = 0;
    for (std::int64_t row = 0; row < rows; ++row)
        packed += large ? be32(bytes, at + row * 4) : be16(bytes, at + row * 2);
    return at + rows * countBytes + packed <= size;
}

bool pictureLooksComplete(const QByteArray& bytes, const QByteArray& format)
{
    if (format == "bmp" || format == "dib")
        return bmpLooksComplete(bytes);
    if (format == "jpeg" || format == "jpg")
        return jpegLooksComplete(bytes);
    if (format == "png")
        return pngLooksComplete(bytes);
    if (format == "gif")
        return gifLooksComplete(bytes);
    if (format == "tga")
        return tgaLooksComplete(bytes);
    if (format == "psd")
        return psdLooksComplete(bytes);
    return true;
}

} // namespace marlo::platform
