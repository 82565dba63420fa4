#include "platform/imaging/picturetiff.h"

#include "platform/imaging/picture.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace marlo::platform {

namespace {

// The file's bytes as libtiff's client: read, and mapped whole.
struct MappedBytes {
    const QByteArray& bytes;
    toff_t position = 0;
};

MappedBytes& mapped(thandle_t handle)
{
    return *static_cast<MappedBytes*>(handle);
}

toff_t byteCount(thandle_t handle)
{
    return static_cast<toff_t>(mapped(handle).bytes.size());
}

tmsize_t readBytes(thandle_t handle, void* buffer, tmsize_t size)
{
    MappedBytes& file = mapped(handle);
    const toff_t left = file.position < byteCount(handle) ? byteCount(handle) - file.position : 0;
    const auto count = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(std::max<tmsize_t>(size, 0)), left));
    if (count > 0)
        std::memcpy(buffer, file.bytes.constData() + file.position, static_cast<size_t>(count));
    file.position += static_cast<toff_t>(count);
    return count;
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekBytes(thandle_t handle, toff_t offset, int whence)
{
    MappedBytes& file = mapped(handle);
    if (whence == SEEK_SET)
        file.position = offset;
    else if (whence == SEEK_CUR)
        file.position += offset;
    else if (whence == SEEK_END)
        file.position = byteCount(handle) + offset;
    return file.position;
}

int closeNothing(thandle_t)
{
    return 0;
}

int mapBytes(thandle_t handle, void** base, toff_t* size)
{
    *base = const_cast<char*>(mapped(handle).bytes.constData());
    *size = byteCount(handle);
    return 1;
}

void unmapNothing(thandle_t, void*, toff_t) {}

// libtiff's messages go nowhere but to a count: a page it cannot read is
// refused with our own text.
int quiet(TIFF*, void* count, const char*, const char*, va_list)
{
    ++*static_cast<int*>(count);
    return 1;
}

struct CloseTiff {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, CloseTiff>;

// The file opened on the page; null when libtiff cannot find it. Its
// messages from then on are counted in `messages`.
Tiff openPage(MappedBytes& file, int page, int& messages)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, &messages);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxPictureBytes));
    Tiff tiff(TIFFClientOpenExt("picture", "r", &file, readBytes, writeNothing, seekBytes, closeNothing,
                                byteCount, mapBytes, unmapNothing, options));
    TIFFOpenOptionsFree(options);
    if (tiff && TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(page)) == 0)
        tiff.reset();
    messages = 0;
    return tiff;
}

bool readByRgba(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// The kinds of the page's extra samples (alpha among them), as stored.
std::vector<std::uint16_t> extraSamples(TIFF* tiff)
{
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) == 0 || kinds == nullptr)
        return {};
    return {kinds, kinds + count};
}

// Whether the page's alpha is stored apart from its colours (unassociated).
bool separateAlpha(const std::vector<std::uint16_t>& extras)
{
    return !extras.empty() && extras[0] == EXTRASAMPLE_UNASSALPHA;
}

// Whether the page's colours are stored multiplied by its alpha (associated).
bool multipliedAlpha(const std::vector<std::uint16_t>& extras)
{
    return !extras.empty() && extras[0] == EXTRASAMPLE_ASSOCALPHA;
}

// False when the page is fax-coded (CCITT) and its strips or tiles do not
// decode to the rows its size states; `messages` counts libtiff's messages
// since the page was opened.
bool faxPageDecodesWhole(TIFF* tiff, const int& messages)
{
    std::uint16_t compression = COMPRESSION_NONE;
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) == 0 ||
        (compression != COMPRESSION_CCITTRLE && compression != COMPRESSION_CCITTFAX3 &&
         compression != COMPRESSION_CCITTFAX4))
        return true;
    // Every strip or tile decoded in full: a row that ends early or runs on
    // ("Line length mismatch", "Premature EOL") is told as a warning.
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const tmsize_t pieceSize = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    if (pieceSize <= 0 || pieceSize > static_cast<tmsize_t>(kMaxPictureBytes))
        return false;
    std::vector<unsigned char> piece(static_cast<std::size_t>(pieceSize));
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (std::uint32_t index = 0; index < pieces; ++index) {
        const tmsize_t decoded = tiled ? TIFFReadEncodedTile(tiff, index, piece.data(), pieceSize)
                                       : TIFFReadEncodedStrip(tiff, index, piece.data(), pieceSize);
        if (decoded < 0 || messages > 0)
            return false;
    }
    return true;
}

// Whether Qt's reader, reading the page into `qtFormat`, reads it other than
// every other reader (picturetiff.h).
bool needsOwnReading(TIFF* tiff, QImage::Format qtFormat)
{
    if (!readByRgba(qtFormat))
        return false;
    std::uint16_t compression = COMPRESSION_NONE;
    return (TIFFIsTiled(tiff) != 0 && TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) != 0 &&
            compression == COMPRESSION_NONE) ||
           separateAlpha(extraSamples(tiff)) || multipliedAlpha(extraSamples(tiff));
}

// The page as Qt would give it in `qtFormat`, but for alpha kept apart
// (Format_ARGB32); null when libtiff fails on it.
QImage readPage(TIFF* tiff, QImage::Format qtFormat)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 0 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 0 ||
        width > kMaxPictureSide || height > kMaxPictureSide ||
        !pictureSizeFits(QSize(static_cast<int>(width), static_cast<int>(height))))
        return {};
    // The rows come out in the order the file stores them, as Qt's reader
    // gives them (it leaves the orientation to its caller).
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) == 0 || orientation < ORIENTATION_TOPLEFT ||
        orientation > ORIENTATION_LEFTBOT)
        orientation = ORIENTATION_TOPLEFT;
    // Alpha stored apart from the colours stays apart, as other readers give
    // it: libtiff would multiply the colours by it, and the colours of faint
    // pixels could not be had back. Told that the colours are multiplied
    // already, it copies them as they are.
    QImage::Format format = qtFormat;
    std::vector<std::uint16_t> extras = extraSamples(tiff);
    const bool multiplied = multipliedAlpha(extras);
    if (multiplied)
        format = QImage::Format_ARGB32;
    if (separateAlpha(extras)) {
        extras[0] = EXTRASAMPLE_ASSOCALPHA;
        if (TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extras.size()), extras.data()) == 0)
            return {};
        format = QImage::Format_ARGB32;
    }
    QImage picture(static_cast<int>(width), static_cast<int>(height), format);
    if (picture.isNull())
        return {};
    picture.fill(0);
    auto* pixels = reinterpret_cast<std::uint32_t*>(picture.bits());
    constexpr int kStopOnError = 1;
    if (TIFFReadRGBAImageOriented(tiff, width, height, pixels, orientation, kStopOnError) == 0)
        return {};
    // libtiff packs red in the low byte, Qt blue. Colours multiplied by
    // their alpha are divided by it, rounded down as PIL does (ImageMagick's
    // 8-bit reading agrees wherever the two agree).
    const qsizetype count = qsizetype{picture.width()} * picture.height();
    for (qsizetype i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | ((p & 0x00FF0000u) >> 16) | ((p & 0x000000FFu) << 16);
        const int alpha = qAlpha(pixels[i]);
        if (multiplied && alpha < 255) {
            const auto divided = [alpha](int value) { return alpha == 0 ? 0 : std::min(value * 255 / alpha, 255); };
            pixels[i] = qRgba(divided(qRed(pixels[i])), divided(qGreen(pixels[i])), divided(qBlue(pixels[i])), alpha);
        }
    }
    return picture;
}

} // namespace

TiffDecodeResult decodeTiffPage(const QByteArray& bytes, int page, QImage::Format qtFormat, QImage* picture)
{
    MappedBytes file{bytes};
    int messages = 0;
    const Tiff tiff = openPage(file, page, messages);
    if (!tiff)
        return TiffDecodeResult::NotOurs; // Qt's reader tells what it makes of it
    if (!faxPageDecodesWhole(tiff.get(), messages))
        return TiffDecodeResult::Damaged;
    if (!needsOwnReading(tiff.get(), qtFormat))
        return TiffDecodeResult::NotOurs;
    *picture = readPage(tiff.get(), qtFormat);
    return picture->isNull() ? TiffDecodeResult::Damaged : TiffDecodeResult::Decoded;
}

} // namespace marlo::platform
