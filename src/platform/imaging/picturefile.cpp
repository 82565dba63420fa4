#include "platform/imaging/picturefile.h"

#include "platform/imaging/filecommit.h"
#include "platform/imaging/picture.h"
#include "platform/imaging/picturebmp.h"
#include "platform/imaging/picturecheck.h"
#include "platform/imaging/picturegif.h"
#include "platform/imaging/picturejpeg.h"
#include "platform/imaging/picturemagick.h"
#include "platform/imaging/picturepsd.h"
#include "platform/imaging/picturequantize.h"
#include "platform/imaging/picturetarga.h"
#include "platform/imaging/picturetiff.h"
#include "platform/regularfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <mutex>
#include <optional>

namespace marlo::platform {

namespace {

const QString kNoFile = QStringLiteral("The file does not exist.");
const QString kCannotOpen = QStringLiteral("The file cannot be opened.");
const QString kNotAFile = QStringLiteral("The name is not that of a file.");
const QString kNotAPicture = QStringLiteral("The file is not a picture this program can read.");
const QString kDamaged = QStringLiteral("The picture file is damaged or incomplete.");
const QString kTooLarge = QStringLiteral("The picture is too large to load.");

// Qt's readers refuse to allocate above a process-wide limit; it is set to
// ours once (our own size check comes first for every file).
void ensureReaderLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        keepPictureMemory();
        QImageReader::setAllocationLimit(static_cast<int>(kMaxPictureBytes / (1024 * 1024)) + 1);
    });
}

// A Qt image reader over a file's bytes, format told by content.
struct MemoryReader {
    explicit MemoryReader(const QByteArray& bytes)
    {
        ensureReaderLimit();
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
    }
    QBuffer buffer;
    QImageReader reader;
};

struct FormatRule {
    int code;
    int defaultBits;
};

constexpr FormatRule kFormatRules[] = {
    {format::kBmp, 24},  {format::kJpeg, 24}, {format::kTarga, 32}, {format::kGif, 8},
    {format::kTiff, 32}, {format::kPng, 24},  {format::kPsd, 24},   {format::kWallpaper, 24},
};

bool bitsAllowed(int formatCode, int bits)
{
    switch (formatCode) {
    case format::kBmp:
    case format::kWallpaper:
    case format::kJpeg:
        return bits == 24;
    case format::kGif:
        return bits >= 1 && bits <= 8;
    case format::kTarga:
    case format::kTiff:
    case format::kPng:
    case format::kPsd:
        return bits == 24 || bits == 32;
    default:
        return false;
    }
}

// 32-bit pixels without alpha; the picture itself when it already is.
QImage opaquePixels(const QImage& picture)
{
    return picture.format() == QImage::Format_RGB32 ? picture
                                                    : picture.convertToFormat(QImage::Format_RGB32);
}

// 32-bit pixels with alpha. An opaque 32-bit picture already has the layout
// (its alpha bytes are 0xFF), so it is only looked at that way, not copied.
QImage alphaPixels(const QImage& picture)
{
    if (picture.format() == QImage::Format_ARGB32)
        return picture;
    if (picture.format() == QImage::Format_RGB32)
        return QImage(picture.constBits(), picture.width(), picture.height(),
                      picture.bytesPerLine(), QImage::Format_ARGB32);
    return picture.convertToFormat(QImage::Format_ARGB32);
}

// The file's bytes, or an error; files larger than any picture we accept are
// refused before reading, and so is anything but a regular file (a FIFO
// would wait for a writer, a device never ends).
QByteArray readPictureBytes(const QString& path, QString* error)
{
    QFile file;
    const RegularFileOpen opened = openRegularFile(file, path);
    if (!opened.ok()) {
        *error = opened.result == FileOpenResult::Missing      ? kNoFile
                 : opened.result == FileOpenResult::NotRegular ? kNotAFile
                                                               : kCannotOpen;
        return {};
    }
    if (file.size() > kMaxPictureBytes) {
        *error = kTooLarge;
        return {};
    }
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        *error = kNotAPicture;
    return bytes;
}

// Which decoder takes a file: ImageMagick for Photoshop and Targa files
// (Qt's Targa reader knows few of its variants) but for the layouts our own
// code reads, Qt for everything it reads.
// Targa files carry no signature and other readers claim them (Qt's icon
// reader takes many), so a file named .tga is a Targa file unless it carries
// the signature of a common format.
const char* magickFormatFor(const QByteArray& bytes, const QString& path, QImageReader& reader)
{
    if (bytes.startsWith("8BPS"))
        return "PSD";
    static const QByteArrayList kSigned = {"png", "jpeg", "jpg", "gif", "bmp", "tiff", "tif", "webp"};
    const QByteArray qtFormat = reader.canRead() ? reader.format() : QByteArray();
    const bool namedTarga =
        QFileInfo(path).suffix().compare(QLatin1String("tga"), Qt::CaseInsensitive) == 0;
    if (qtFormat == "tga" || (namedTarga && !kSigned.contains(qtFormat)))
        return "TGA";
    return nullptr;
}

// A GIF frame comes out as an 8-bit picture when it is opaque and its
// colours fit one palette (frames with colour tables of their own may not).
QImage asGifFrame(QImage frame)
{
    if (frame.format() != QImage::Format_RGB32)
        return frame;
    QImage indexed = exactPalettePicture(frame);
    return indexed.isNull() ? frame : indexed;
}

// The pages of a picture file held in memory; `path` is the file's name, for
// the formats that are known by it.
PictureFrames decodeFrames(const QByteArray& bytes, const QString& path, int firstPage, int pageCount)
{
    PictureFrames result;
    if (bytes.isEmpty()) {
        result.error = kNotAPicture;
        return result;
    }
    const int first = std::max(firstPage, 1) - 1;
    MemoryReader memory(bytes);
    QImageReader& reader = memory.reader;

    if (const char* magickFormat = magickFormatFor(bytes, path, reader)) {
        if (!pictureLooksComplete(bytes, QByteArray(magickFormat).toLower())) {
            result.error = kDamaged;
            return result;
        }
        if (first > 0) {
            result.error = QStringLiteral("The file has no such page.");
            return result;
        }
        // The layouts ImageMagick reads wrongly or not at all are ours
        // (picturetarga.h, picturepsd.h).
        QString error;
        QImage picture;
        const TargaDecodeResult targa =
            qstrcmp(magickFormat, "TGA") == 0 ? decodeTarga(bytes, &picture) : TargaDecodeResult::NotOurs;
        const PsdDecodeResult psd =
            qstrcmp(magickFormat, "PSD") == 0 ? decodePsd(bytes, &picture) : PsdDecodeResult::NotOurs;
        if (targa == TargaDecodeResult::Damaged || psd == PsdDecodeResult::Damaged ||
            psd == PsdDecodeResult::TooLarge) {
            result.error = psd == PsdDecodeResult::TooLarge ? kTooLarge : kDamaged;
            return result;
        }
        if (targa == TargaDecodeResult::NotOurs && psd == PsdDecodeResult::NotOurs)
            picture = magickDecode(bytes, magickFormat, &error);
        if (picture.isNull()) {
            result.error = error == kTooLarge ? kTooLarge : kNotAPicture;
            return result;
        }
        result.frames.push_back(std::move(picture));
        result.delaysMs.push_back(0);
        return result;
    }

    if (!reader.canRead()) {
        result.error = kNotAPicture;
        return result;
    }
    // Qt's TIFF reader counts the pages from wherever it stands in the file,
    // so they are counted before it reads anything (it keeps the count);
    // later it only finds the next page by that count. For the same reason
    // the size comes from a reader of its own.
    const int pagesListed = reader.imageCount();
    const QByteArray format = reader.format();
    // A GIF's size, frames and soundness come from the one walk the query
    // makes too (picturegif.h); its frames are drawn by our own decoding.
    const bool gif = format == "gif";
    GifLayout gifLayout;
    if (gif ? !walkGif(bytes, &gifLayout) : !pictureLooksComplete(bytes, format)) {
        result.error = kDamaged;
        return result;
    }
    const QSize size = gif ? gifLayout.screen : MemoryReader(bytes).reader.size();
    if (size.isValid() && !pictureSizeFits(size)) {
        result.error = kTooLarge;
        return result;
    }
    // JPEG pixels, and those of the bitmap and TIFF layouts Qt's reader gets
    // wrong, come from our own decoding (picturejpeg.h, picturebmp.h,
    // picturetiff.h). Ours refuses what Qt would fill with grey or leftovers.
    bool damaged = false;
    std::optional<GifFrames> gifFrames;
    if (gif)
        gifFrames.emplace(bytes, gifLayout);
    const auto readFrame = [&](int index) -> QImage {
        if (gif)
            return gifFrames->next();
        QImage picture;
        if (format == "jpeg") {
            damaged = decodeJpeg(bytes, &picture) == JpegDecodeResult::Damaged;
            return picture;
        }
        if (format == "bmp") {
            const BmpDecodeResult decoded = decodeBmp(bytes, &picture);
            damaged = decoded == BmpDecodeResult::Damaged;
            if (decoded != BmpDecodeResult::NotOurs)
                return picture;
        }
        if (format == "tiff") {
            const TiffDecodeResult decoded = decodeTiffPage(bytes, index, reader.imageFormat(), &picture);
            damaged = decoded == TiffDecodeResult::Damaged;
            if (decoded != TiffDecodeResult::NotOurs)
                return picture;
        }
        return reader.read();
    };
    std::int64_t totalBytes = 0;
    const bool animation = reader.supportsAnimation();
    for (int index = 0; pageCount <= 0 || static_cast<int>(result.frames.size()) < pageCount;
         ++index) {
        // Animations read on frame by frame; multi-page files move to the
        // next page. A page the file lists that cannot be reached is damage:
        // all pages are read, or none.
        const auto another = [&] {
            return gif         ? index < static_cast<int>(gifLayout.frames.size())
                   : animation ? reader.canRead()
                               : reader.jumpToNextImage();
        };
        if (index > 0 && !another()) {
            if (!animation && index < pagesListed)
                result.error = kDamaged;
            else if (index <= first)
                result.error = QStringLiteral("The file has no such page.");
            break;
        }
        QImage frame = readFrame(index);
        if (frame.isNull()) {
            // Past the first page the file has shown itself a picture file:
            // a page it holds that does not decode is damage.
            result.error = index > 0 || damaged || reader.error() == QImageReader::InvalidDataError
                               ? kDamaged
                               : kNotAPicture;
            break;
        }
        if (!pictureSizeFits(frame.size())) {
            result.error = kTooLarge;
            break;
        }
        const int delay = gif ? gifLayout.frames[static_cast<std::size_t>(index)].delayMs : reader.nextImageDelay();
        if (index >= first) {
            totalBytes += frame.sizeInBytes();
            if (totalBytes > kMaxPictureBytes) {
                result.error = kTooLarge;
                break;
            }
            result.frames.push_back(format == "gif" ? asGifFrame(std::move(frame)) : std::move(frame));
            result.delaysMs.push_back(std::max(delay, 0));
        }
    }
    if (!result.ok()) {
        result.frames.clear();
        result.delaysMs.clear();
    }
    return result;
}

} // namespace

int defaultBitsForFormat(int formatCode)
{
    for (const FormatRule& rule : kFormatRules)
        if (rule.code == formatCode)
            return rule.defaultBits;
    return 0;
}

int jpegQualityFromFactor(int factor)
{
    constexpr int kBest = 95, kWorst = 5, kBestFactor = 2, kWorstFactor = 255;
    if (factor <= kBestFactor)
        return kBest;
    if (factor >= kWorstFactor)
        return kWorst;
    return kBest - (factor - kBestFactor) * (kBest - kWorst) / (kWorstFactor - kBestFactor);
}

QString encodePicture(const QImage& picture, int formatCode, int bits, int quality, QByteArray* file)
{
    keepPictureMemory();
    file->clear();
    if (picture.isNull())
        return QStringLiteral("there is no picture to save.");
    const int defaultBits = defaultBitsForFormat(formatCode);
    if (defaultBits == 0)
        return QStringLiteral("unknown picture file format %1.").arg(formatCode);
    const int wanted = bits == 0 ? defaultBits : bits;
    if (!bitsAllowed(formatCode, wanted))
        return QStringLiteral("this file format cannot be saved with %1 bits per pixel.").arg(wanted);
    if (!pictureSizeFits(picture.size()))
        return QStringLiteral("the picture is too large to save.");

    QString error;
    const auto withQt = [&](const QImage& pixels, const char* qtFormat, int qtQuality) {
        QBuffer buffer(file);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, qtFormat);
        if (qtQuality >= 0)
            writer.setQuality(qtQuality);
        if (!writer.write(pixels))
            error = writer.errorString();
    };
    switch (formatCode) {
    case format::kBmp:
    case format::kWallpaper:
        withQt(opaquePixels(picture), "bmp", -1);
        break;
    case format::kJpeg:
        withQt(opaquePixels(picture), "jpg", jpegQualityFromFactor(quality));
        break;
    case format::kPng:
        // Qt writes a 32-bit image without alpha as 24-bit RGB.
        withQt(wanted == 32 ? alphaPixels(picture) : opaquePixels(picture), "png", -1);
        break;
    case format::kTiff:
        withQt(wanted == 32 ? alphaPixels(picture) : picture.convertToFormat(QImage::Format_RGB888),
               "tiff", -1);
        break;
    case format::kTarga:
        *file = encodeTarga(picture, wanted);
        break;
    case format::kGif:
        error = magickEncode(picture, "GIF", wanted, file);
        break;
    case format::kPsd:
        error = magickEncode(picture, "PSD", wanted, file);
        break;
    default:
        return QStringLiteral("unknown picture file format %1.").arg(formatCode);
    }
    if (error.isEmpty() && file->isEmpty())
        error = QStringLiteral("the picture could not be encoded.");
    return error;
}

QString savePicture(const QImage& picture, const QString& path, int formatCode, int bits,
                    int quality)
{
    QByteArray file;
    const QString error = encodePicture(picture, formatCode, bits, quality, &file);
    if (!error.isEmpty())
        return cannotWrite(path, error);
    // Every format reaches the disk the one checked way.
    return commitFile(path, file);
}

namespace {

PictureFrames readFrames(const QString& path, int firstPage, int pageCount)
{
    PictureFrames result;
    const QByteArray bytes = readPictureBytes(path, &result.error);
    return result.ok() ? decodeFrames(bytes, path, firstPage, pageCount) : result;
}

PictureLoad firstFrame(PictureFrames frames)
{
    PictureLoad result;
    result.error = frames.error;
    if (frames.ok() && !frames.frames.empty())
        result.picture = std::move(frames.frames.front());
    else if (frames.ok())
        result.error = QStringLiteral("The file has no such page.");
    return result;
}

} // namespace

PictureLoad loadPicture(const QString& path, int page)
{
    return firstFrame(readFrames(path, page, 1));
}

PictureLoad decodePicture(const QByteArray& bytes, const QString& name)
{
    if (bytes.size() > kMaxPictureBytes) {
        PictureLoad tooLarge;
        tooLarge.error = kTooLarge;
        return tooLarge;
    }
    return firstFrame(decodeFrames(bytes, name, 1, 1));
}

PictureFrames loadPictureFrames(const QString& path, int firstPage, int pageCount)
{
    return readFrames(path, firstPage, pageCount);
}

PictureFileInfo queryPictureFile(const QString& path)
{
    PictureFileInfo info;
    const QByteArray bytes = readPictureBytes(path, &info.error);
    if (!info.ok())
        return info;
    MemoryReader memory(bytes);
    QImageReader& reader = memory.reader;
    // Files whose reading is ours or ImageMagick's (in part, for TIFF), and
    // JPEG and PNG files, whose pixels only decoding tells whole, are
    // answered by reading their first page: the one walk over their
    // structure that the load takes, so size, bits and acceptance cannot
    // differ from it. A TIFF file's pages are those the load counts.
    const auto byReading = [&](const QByteArray& format, int pages) {
        const PictureLoad loaded = firstFrame(decodeFrames(bytes, path, 1, 1));
        info.error = loaded.error;
        if (loaded.ok()) {
            info.format = QString::fromLatin1(format);
            info.size = loaded.picture.size();
            info.bits = pictureBits(loaded.picture);
            info.pageCount = std::max(pages, 1);
        }
        return info;
    };
    if (const char* magickFormat = magickFormatFor(bytes, path, reader))
        return byReading(QByteArray(magickFormat).toLower(), 1);
    if (!reader.canRead()) {
        info.error = kNotAPicture;
        return info;
    }
    // Pages are counted before anything is read (see decodeFrames). The file
    // is looked at before its header is read: reading a PNG's header reads
    // every chunk before the pixels, whatever length it claims.
    const int pageCount = reader.imageCount();
    const QByteArray format = reader.format();
    if (format == "bmp" || format == "tiff" || format == "jpeg" || format == "png")
        return byReading(format, pageCount);
    if (format == "gif") {
        // The walk the loading makes (see decodeFrames).
        GifLayout layout;
        if (!walkGif(bytes, &layout)) {
            info.error = kDamaged;
            return info;
        }
        if (!pictureSizeFits(layout.screen)) {
            info.error = kTooLarge;
            return info;
        }
        info.format = QStringLiteral("gif");
        info.size = layout.screen;
        info.bits = 8;
        info.pageCount = static_cast<int>(layout.frames.size());
        info.animated = info.pageCount > 1;
        return info;
    }
    // The other formats Qt reads are answered by their header.
    if (!pictureLooksComplete(bytes, format)) {
        info.error = kDamaged;
        return info;
    }
    MemoryReader header(bytes);
    const QSize size = header.reader.size();
    if (!size.isValid() || size.isEmpty()) {
        info.error = kDamaged;
        return info;
    }
    info.format = QString::fromLatin1(format);
    info.size = size;
    const QImage::Format pixelFormat = header.reader.imageFormat();
    info.bits = pictureBits(
        QImage(1, 1, pixelFormat == QImage::Format_Invalid ? QImage::Format_RGB32 : pixelFormat));
    info.pageCount = std::max(pageCount, 1);
    info.animated = reader.supportsAnimation() && info.pageCount > 1;
    return info;
}

} // namespace marlo::platform
