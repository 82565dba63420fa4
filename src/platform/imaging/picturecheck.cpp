#include "platform/imaging/picturecheck.h"

#include "platform/imaging/picture.h"
#include "platform/imaging/picturebmp.h"
#include "platform/imaging/picturebytes.h"
#include "platform/imaging/picturegif.h"
#include "platform/imaging/picturepsd.h"
#include "platform/imaging/picturetarga.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace marlo::platform {

using filebytes::be16;
using filebytes::be32;
using filebytes::byteAt;
using filebytes::le16;
using filebytes::le32;

bool packBitsGive(const QByteArray& bytes, std::int64_t from, std::int64_t end, std::int64_t wanted, uchar* out)
{
    std::int64_t unpacked = 0;
    std::int64_t in = from;
    while (in < end && unpacked < wanted) {
        const auto header = static_cast<std::int8_t>(byteAt(bytes, in));
        if (header >= 0) { // header + 1 bytes as they are
            const std::int64_t count = header + 1;
            if (out != nullptr && in + 1 + count <= end)
                std::memcpy(out + unpacked, bytes.constData() + in + 1,
                            static_cast<std::size_t>(std::min(count, wanted - unpacked)));
            unpacked += count;
            in += 1 + count;
        } else if (header != -128) { // one byte, 1 - header times
            const std::int64_t count = 1 - header;
            if (out != nullptr && in + 2 <= end)
                std::memset(out + unpacked, static_cast<int>(byteAt(bytes, in + 1)),
                            static_cast<std::size_t>(std::min(count, wanted - unpacked)));
            unpacked += count;
            in += 2;
        } else {
            ++in;
        }
    }
    return unpacked >= wanted && in <= end;
}

namespace {

// Walks the marker segments of the JPEG stream between `from` and `end` from
// its start up to its first scan (an Exif thumbnail inside APP1 has scans of
// its own, which are passed over), handing each segment that has a length to
// `segment` (its marker, where it stands, its length); false from it stops
// the walk. Returns where the scan starts, or -1 where the stream is no JPEG,
// breaks off before its scan or was stopped.
template <typename Segment>
std::int64_t jpegScanAt(const QByteArray& bytes, std::int64_t from, std::int64_t end, Segment&& segment)
{
    if (from + 4 > end || byteAt(bytes, from) != 0xFF || byteAt(bytes, from + 1) != 0xD8)
        return -1;
    for (std::int64_t at = from + 2;;) {
        if (at + 4 > end || byteAt(bytes, at) != 0xFF)
            return -1;
        const std::uint32_t marker = byteAt(bytes, at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
        } else if (marker == 0xDA) {
            return at;
        } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
        } else {
            const std::int64_t length = be16(bytes, at + 2);
            if (!segment(marker, at, length))
                return -1;
            at += 2 + length;
        }
    }
}

// The width and height the frame header of the JPEG stream between `from`
// and `end` states; false where it has none before its scan.
bool jpegFrameSize(const QByteArray& bytes, std::int64_t from, std::int64_t end, std::int64_t* width,
                   std::int64_t* height)
{
    bool found = false;
    jpegScanAt(bytes, from, end, [&](std::uint32_t marker, std::int64_t at, std::int64_t) {
        if (marker < 0xC0 || marker > 0xC3)
            return true;
        if (at + 9 <= end) {
            *height = be16(bytes, at + 5);
            *width = be16(bytes, at + 7);
            found = true;
        }
        return false;
    });
    return found;
}

} // namespace

bool bmpLooksComplete(const QByteArray& bytes)
{
    BmpHeader header;
    if (!readBmpHeader(bytes, &header))
        return false;
    // The info headers writers make and our readers know: OS/2's of 12 and
    // 64 bytes, Windows' of 40, 52, 56, 108 and 124. Any other size is a
    // damaged field, which other readers refuse too (Qt's reader took an
    // OS/2 header's size raised to 22 and gave pixels from memory).
    const std::uint32_t info = header.infoSize;
    if (info != 12 && info != 40 && info != 52 && info != 56 && info != 64 && info != 108 && info != 124)
        return false;
    // Run-length data has no fixed size: it is walked to its end. Embedded
    // JPEG/PNG data is judged by the decoder.
    if (header.compression == bmp::kRle8 || header.compression == bmp::kRle4)
        return walkBmpRuns(bytes, header);
    if (header.compression != bmp::kRgb && header.compression != bmp::kBitFields &&
        header.compression != bmp::kAlphaBitFields)
        return true;
    if (header.width <= 0 || header.height == 0 || header.bitCount == 0 || header.bitCount > 32)
        return false;
    const std::int64_t rows = header.height < 0 ? -header.height : header.height;
    const std::int64_t stride = (header.width * header.bitCount + 31) / 32 * 4;
    if (header.pixelsAt + stride * rows > bytes.size())
        return false;
    // Every pixel of a picture with fewer colours than its bits can name
    // must name one of them.
    const std::int64_t colours = bmpPaletteColours(header);
    if (header.bitCount > 8 || colours >= (std::int64_t{1} << header.bitCount))
        return true;
    const std::uint32_t bits = header.bitCount;
    for (std::int64_t row = 0; row < rows; ++row)
        for (std::int64_t x = 0; x < header.width; ++x) {
            const std::int64_t bit = x * bits;
            const std::uint32_t byte = byteAt(bytes, header.pixelsAt + row * stride + bit / 8);
            if (((byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1)) >= colours)
                return false;
        }
    return true;
}

bool jpegLooksComplete(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    std::int64_t blocks = 0; // 8 x 8 blocks of all components the frame holds
    bool huffman = false;
    const std::int64_t scan = jpegScanAt(bytes, 0, size, [&](std::uint32_t marker, std::int64_t at, std::int64_t length) {
        // A start of frame: C0-CF but for C4 (Huffman tables), C8 and CC.
        if (marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
            return true;
        if (length < 8 || at + 2 + length > size)
            return false;
        const std::int64_t height = be16(bytes, at + 5);
        const std::int64_t width = be16(bytes, at + 7);
        const qsizetype components = byteAt(bytes, at + 9);
        if (length < 8 + 3 * components)
            return false;
        std::uint32_t maxH = 1;
        std::uint32_t maxV = 1;
        for (qsizetype c = 0; c < components; ++c) {
            const std::uint32_t sampling = byteAt(bytes, at + 11 + 3 * c);
            maxH = std::max(maxH, sampling >> 4);
            maxV = std::max(maxV, sampling & 15);
        }
        for (qsizetype c = 0; c < components; ++c) {
            const std::uint32_t sampling = byteAt(bytes, at + 11 + 3 * c);
            const std::int64_t w = (width * (sampling >> 4) + maxH - 1) / maxH;
            const std::int64_t h = (height * (sampling & 15) + maxV - 1) / maxV;
            blocks += (w + 7) / 8 * ((h + 7) / 8);
        }
        // Huffman-coded DCT frames; arithmetic coding can pack a block in
        // less than a bit.
        huffman = marker <= 0xC2;
        return true;
    });
    if (scan < 0)
        return false;
    // Every block of a Huffman-coded frame takes at least one bit of the
    // scans (its DC code), so a header that promises more blocks than the
    // rest of the file has bits is damage, found before anything is decoded.
    if (huffman && (size - scan) * 8 < blocks)
        return false;
    // Entropy-coded data never holds FF D9 (a data FF is followed by 00), so
    // the end-of-image marker after the scan is proof of a whole file. That
    // the scans fill the picture is for the decoder to tell (picturejpeg.h).
    return bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan + 2) >= 0;
}

bool pngLooksComplete(const QByteArray& bytes)
{
    // Walk the chunks: each length must stay within the file (a decoder would
    // otherwise allocate what the length claims before it finds the file
    // short), up to the end chunk.
    const qsizetype size = bytes.size();
    if (size < 8 || !bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return false;
    qsizetype at = 8;
    std::int64_t packed = 0; // bytes of compressed pixel data
    double pixelBytes = 0; // as the header promises
    while (at + 12 <= size) {
        const std::int64_t length = be32(bytes, at);
        if (length > 0x7FFFFFFF || at + 12 + length > size)
            return false;
        const QByteArrayView type(bytes.constData() + at + 4, 4);
        if (type == "IHDR" && length >= 13) {
            const std::int64_t width = be32(bytes, at + 8);
            const std::int64_t height = be32(bytes, at + 12);
            const std::int64_t depth = byteAt(bytes, at + 16);
            const std::uint32_t colour = byteAt(bytes, at + 17);
            const std::int64_t samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            pixelBytes = double(width) * double(height) * double(samples * depth) / 8;
        } else if (type == "IDAT") {
            packed += length;
        } else if (type == "IEND") {
            // Deflate gives at most 258 bytes for two bits; pixel data that
            // small cannot hold the picture the header promises.
            constexpr std::int64_t kMostInflated = 1032;
            return double(packed) * kMostInflated + 1024 >= pixelBytes;
        }
        at += 12 + length;
    }
    return false;
}

bool gifLooksComplete(const QByteArray& bytes)
{
    GifLayout layout;
    return walkGif(bytes, &layout);
}

bool tgaLooksComplete(const QByteArray& bytes)
{
    TargaHeader header;
    if (!readTargaHeader(bytes, &header))
        return false;
    // A colour map must name colours the pixels can index: its entries from
    // the first one it gives up to the last (other readers refuse others).
    const std::uint32_t colorMapType = byteAt(bytes, 1);
    const std::int64_t mapLength = colorMapType == 1 ? le16(bytes, 5) : 0;
    const std::int64_t pixelBits = header.pixelBits;
    const std::uint32_t imageType = header.imageType;
    if ((imageType == 1 || imageType == 9) &&
        (colorMapType != 1 || pixelBits == 0 || pixelBits > 16 || le16(bytes, 3) + mapLength > (std::int64_t{1} << pixelBits)))
        return false;
    if ((imageType < 1 || imageType > 3) && (imageType < 9 || imageType > 11))
        return true;
    // Stored as they are or in run-length packets, the data must give every pixel.
    return walkTargaPixels(bytes, header);
}

bool psdLooksComplete(const QByteArray& bytes)
{
    PsdLayout layout;
    return readPsdLayout(bytes, &layout) && walkPsdRows(bytes, layout);
}

namespace {

// One directory of a TIFF file: its tags' values, read in the file's byte order.
class TiffDirectory {
public:
    TiffDirectory(const QByteArray& bytes, bool bigEndian, std::int64_t at) : bytes_(bytes), big_(bigEndian), at_(at) {}

    bool valid() const { return at_ + 2 <= bytes_.size() && at_ + 2 + 12 * entries() + 4 <= bytes_.size(); }
    std::int64_t entries() const { return read(at_, 2); }
    std::int64_t next() const { return read(at_ + 2 + 12 * entries(), 4); }

    // Whether every tag's values lie within the file.
    bool valuesWithin() const
    {
        for (std::int64_t i = 0; i < entries(); ++i) {
            const std::int64_t entry = at_ + 2 + 12 * i;
            const std::int64_t total = read(entry + 4, 4) * typeSize(read(entry + 2, 2));
            if (total > 4 && read(entry + 8, 4) + total > bytes_.size())
                return false;
        }
        return true;
    }

    // How many values the tag has; 0 when it is not there.
    std::int64_t count(int tag) const
    {
        const std::int64_t entry = find(tag);
        return entry < 0 ? 0 : read(entry + 4, 4);
    }

    // The tag's value at `index`, or `missing`; -1 when it lies outside the file.
    std::int64_t value(int tag, std::int64_t index, std::int64_t missing) const
    {
        const std::int64_t entry = find(tag);
        if (entry < 0 || index >= read(entry + 4, 4))
            return missing;
        const std::int64_t type = read(entry + 2, 2);
        const int size = type == 1 || type == 3 || type == 4 ? typeSize(type) : 0;
        if (size == 0)
            return missing;
        const std::int64_t total = read(entry + 4, 4) * size;
        const std::int64_t start = total <= 4 ? entry + 8 : read(entry + 8, 4);
        if (start + (index + 1) * size > bytes_.size())
            return -1;
        return read(start + index * size, size);
    }

private:
    // Bytes of one value of a TIFF field type; 0 for types not known.
    static int typeSize(std::int64_t type)
    {
        switch (type) {
        case 1: case 2: case 6: case 7: return 1;  // bytes, text, signed, undefined
        case 3: case 8: return 2;                   // 16-bit
        case 4: case 9: case 11: case 13: return 4; // 32-bit, float, directory
        case 5: case 10: case 12: return 8;         // fractions, double
        default: return 0;
        }
    }

    std::int64_t find(int tag) const
    {
        for (std::int64_t i = 0; i < entries(); ++i)
            if (read(at_ + 2 + 12 * i, 2) == tag)
                return at_ + 2 + 12 * i;
        return -1;
    }

    std::int64_t read(std::int64_t at, int size) const
    {
        if (at < 0 || at + size > bytes_.size())
            return -1;
        std::int64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::int64_t{byteAt(bytes_, at + i)} << (8 * (big_ ? size - 1 - i : i));
        return value;
    }

    const QByteArray& bytes_;
    bool big_;
    std::int64_t at_;
};

// Whether the strips or tiles of one TIFF page are as many as its size
// needs (libtiff otherwise guesses where they lie, and reads whatever is
// there), lie within the file, and, uncompressed, hold every row.
bool tiffPageComplete(const TiffDirectory& page, const QByteArray& bytes)
{
    const std::int64_t width = page.value(256, 0, 0);
    const std::int64_t height = page.value(257, 0, 0);
    const std::int64_t samples = std::max<std::int64_t>(page.value(277, 0, 1), 1);
    const bool planes = page.value(284, 0, 1) == 2; // each sample in strips of its own
    const std::int64_t compression = page.value(259, 0, 1);
    constexpr std::int64_t kRaw = 1, kJpeg = 7, kPackBits = 32773;
    if (width <= 0 || height <= 0)
        return false;
    // Bits per pixel in a strip; some writers give one size for all samples.
    // Samples are counted in 16 bits, a sample has 64 bits at most.
    const std::int64_t sizes = std::max<std::int64_t>(page.count(258), 1);
    if (samples > 0xFFFF)
        return false;
    for (std::int64_t sample = 0; sample < sizes; ++sample) {
        const std::int64_t bits = page.value(258, sample, 1);
        if (bits < 1 || bits > 64)
            return false;
    }
    std::int64_t pixelBits = 0;
    for (std::int64_t sample = 0; sample < (planes ? 1 : samples); ++sample)
        pixelBits += page.value(258, std::min(sample, sizes - 1), 1);
    const bool tiled = page.count(324) > 0;
    const std::int64_t pieceWidth = tiled ? page.value(322, 0, 0) : width;
    const std::int64_t pieceRows = tiled ? page.value(323, 0, 0) : std::min(page.value(278, 0, height), height);
    if (pieceWidth <= 0 || pieceRows <= 0)
        return false;
    const std::int64_t across = (width + pieceWidth - 1) / pieceWidth;
    const std::int64_t down = (height + pieceRows - 1) / pieceRows;
    const std::int64_t pieces = across * down * (planes ? samples : 1);
    // A piece's size is checked before any decoder allocates for it:
    // libtiff allocates a whole strip or tile at once, which may not pass
    // our memory limit, and data packed by LZW or Deflate cannot unpack to
    // more than a bound of its own length (one changed byte of the samples
    // a pixel can promise gigabytes).
    const std::int64_t rowBytes = (pieceWidth * pixelBits + 7) / 8;
    if (rowBytes > kMaxPictureBytes || pieceRows * rowBytes > kMaxPictureBytes)
        return false;
    constexpr std::int64_t kLzw = 5, kDeflate = 8, kOldDeflate = 32946;
    // LZW: every code takes 9 bits or more and gives at most 4096 bytes;
    // Deflate: at most 258 bytes for two bits.
    const auto mostUnpacked = [&](std::int64_t packed) -> std::int64_t {
        if (compression == kLzw)
            return (packed * 8 / 9 + 1) * 4096;
        if (compression == kDeflate || compression == kOldDeflate)
            return packed * 1032 + 1024;
        return kMaxPictureBytes;
    };
    const int offsetsTag = tiled ? 324 : 273;
    const int countsTag = tiled ? 325 : 279;
    if (page.count(offsetsTag) != pieces || page.count(countsTag) != pieces)
        return false;
    for (std::int64_t piece = 0; piece < pieces; ++piece) {
        const std::int64_t offset = page.value(offsetsTag, piece, -1);
        const std::int64_t length = page.value(countsTag, piece, -1);
        if (offset < 0 || length < 0 || offset + length > bytes.size())
            return false;
        // A strip may end short of the page; a tile is always whole. The
        // data must give every row: as it is, unpacked, or as the JPEG
        // stream's own frame.
        const std::int64_t rows = tiled ? pieceRows : std::min(pieceRows, height - piece % down * pieceRows);
        const std::int64_t bytesWanted = rows * rowBytes;
        if ((compression == kRaw && length < bytesWanted) || mostUnpacked(length) < bytesWanted)
            return false;
        if (compression == kPackBits && !packBitsGive(bytes, offset, offset + length, bytesWanted))
            return false;
        std::int64_t frameWidth = 0;
        std::int64_t frameHeight = 0;
        if (compression == kJpeg && (!jpegFrameSize(bytes, offset, offset + length, &frameWidth, &frameHeight) ||
                                     frameWidth < pieceWidth || frameHeight < rows))
            return false;
    }
    return true;
}

} // namespace

bool tiffLooksComplete(const QByteArray& bytes)
{
    if (bytes.size() < 8)
        return false;
    const bool big = bytes.startsWith("MM");
    if (!big && !bytes.startsWith("II"))
        return false;
    if ((big ? be16(bytes, 2) : le16(bytes, 2)) != 42)
        return true; // BigTIFF: the decoder judges it
    std::int64_t at = big ? be32(bytes, 4) : le32(bytes, 4);
    // Every page, as a multi-page file is read page by page.
    for (int pages = 0; at != 0; ++pages) {
        const TiffDirectory page(bytes, big, at);
        if (at < 8 || pages > 4096 || !page.valid() || !page.valuesWithin() ||
            !tiffPageComplete(page, bytes))
            return false;
        at = page.next();
    }
    return true;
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
    if (format == "tiff" || format == "tif")
        return tiffLooksComplete(bytes);
    return true;
}

} // namespace marlo::platform
