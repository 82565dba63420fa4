/*
 * Loads, inspects and saves picture files. Every load reads the whole file into memory first and
 * refuses it if it is larger than kMaxPictureBytes. Photoshop and Targa files then go to
 * ImageMagick and everything else to a Qt image reader over those bytes. Both paths run the
 * picturecheck.h completeness check before decoding and the size checks after, and they report
 * failures with the fixed messages below rather than the decoders' own text. Saving picks the
 * encoder by format code and bit depth and writes through QSaveFile.
 */
#include "platform/picturefile.h"

#include "platform/picture.h"
#include "platform/picturecheck.h"
#include "platform/picturemagick.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <mutex>

namespace marlo::platform {

namespace {

// These texts are what callers see; decodeFrames compares magickDecode's error with kTooLarge, so
// only that exact text keeps a too-large Photoshop or Targa picture reported as too large.
const QString kNoFile = QStringLiteral("The file does not exist.");
const QString kCannotOpen = QStringLiteral("The file cannot be opened.");
const QString kNotAPicture = QStringLiteral("The file is not a picture this program can read.");
const QString kDamaged = QStringLiteral("The picture file is damaged or incomplete.");
const QString kTooLarge = QStringLiteral("The picture is too large to load.");

// Qt's readers refuse to allocate above a process-wide limit; it is set to
// ours once (our own size check comes first for every file).
void ensureReaderLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The limit is in whole megabytes and the division rounds down, so the added one keeps
        // Qt's limit at or above kMaxPictureBytes and leaves the refusal to our own checks.
        QImageReader::setAllocationLimit(static_cast<int>(kMaxPictureBytes / (1024 * 1024)) + 1);
    });
}

// A Qt image reader over a file's bytes, format told by content.
struct MemoryReader {
    // The reader keeps a pointer to buffer; buffer is declared first, so it is built before the
    // reader and destroyed after it.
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

// A format code missing from this table has default bits 0, which encodePicture treats as an
// unknown format.
constexpr FormatRule kFormatRules[] = {
    {format::kBmp, 24},  {format::kJpeg, 24}, {format::kTarga, 32}, {format::kGif, 8},
    {format::kTiff, 32}, {format::kPng, 24},  {format::kPsd, 24},   {format::kWallpaper, 24},
};

// Bit depths a save may ask for: BMP, wallpaper and JPEG only 24; GIF 1 to 8; Targa, TIFF, PNG and
// Photoshop 24 or 32; an unknown code allows none.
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

// A negative quality leaves the writer's own default. On failure the writer's message goes to
// error and the result is empty, which savePicture takes as failure.
QByteArray qtEncode(const QImage& picture, const char* qtFormat, int quality, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(picture)) {
        *error = writer.errorString();
        return {};
    }
    return bytes;
}

// The file's bytes, or an error; files larger than any picture we accept are
// refused before reading.
QByteArray readPictureBytes(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists()) {
        *error = kNoFile;
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = kCannotOpen;
        return {};
    }
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kMaxPictureBytes) {
        *error = kTooLarge;
        return {};
    }
    QByteArray bytes = file.readAll();
    // An empty file yields an empty array; the error set here is what makes callers stop.
    if (bytes.isEmpty())
        *error = kNotAPicture;
    return bytes;
}

// Which decoder takes a file: ImageMagick for Photoshop and Targa files
// (Qt's Targa reader knows few of its variants), Qt for everything it reads.
const char* magickFormatFor(const QByteArray& bytes, const QString& path)
{
    if (bytes.startsWith("8BPS"))
        return "PSD";
    // Targa is recognised by the .tga suffix alone, in any letter case, so a Targa file named
    // otherwise goes to Qt's readers.
    if (QFileInfo(path).suffix().compare(QLatin1String("tga"), Qt::CaseInsensitive) == 0)
        return "TGA";
    return nullptr;
}

// Exact colours of a frame with 256 colours or fewer come out as an 8-bit picture.
QImage asGifFrame(const QImage& frame)
{
    return frame.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

PictureFrames decodeFrames(const QString& path, int firstPage, int pageCount)
{
    PictureFrames result;
    const QByteArray bytes = readPictureBytes(path, &result.error);
    if (!result.ok())
        return result;
    // firstPage counts from 1, and values below 1 mean the first page; first is the 0-based index,
    // so page 3 gives 2.
    const int first = std::max(firstPage, 1) - 1;

    if (const char* magickFormat = magickFormatFor(bytes, path)) {
        // The completeness check sees the raw bytes before any decoder does; it takes the
        // ImageMagick name lowered, matching the lower-case names Qt gives its formats.
        if (!pictureLooksComplete(bytes, QByteArray(magickFormat).toLower())) {
            result.error = kDamaged;
            return result;
        }
        // ImageMagick yields a single picture here, so any page after the first does not exist.
        if (first > 0) {
            result.error = QStringLiteral("The file has no such page.");
            return result;
        }
        QString error;
        QImage picture = magickDecode(bytes, magickFormat, &error);
        if (picture.isNull()) {
            // Only a too-large report survives; any other decoder message becomes kNotAPicture.
            result.error = error == kTooLarge ? kTooLarge : kNotAPicture;
            return result;
        }
        result.frames.push_back(std::move(picture));
        // A still picture gets a delay of 0, so delaysMs keeps one entry per frame.
        result.delaysMs.push_back(0);
        return result;
    }

    MemoryReader memory(bytes);
    QImageReader& reader = memory.reader;
    if (!reader.canRead()) {
        result.error = kNotAPicture;
        return result;
    }
    const QByteArray format = reader.format();
    if (!pictureLooksComplete(bytes, format)) {
        result.error = kDamaged;
        return result;
    }
    // A reader that cannot tell the size before decoding gives an invalid size; such pictures are
    // checked frame by frame below instead.
    const QSize size = reader.size();
    if (size.isValid() && !pictureSizeFits(size)) {
        result.error = kTooLarge;
        return result;
    }
    std::int64_t totalBytes = 0;
    const bool animation = reader.supportsAnimation();
    // A pageCount of 0 or less reads to the end; otherwise the loop stops once pageCount frames
    // are kept. Frames before first are read only to get past them: with firstPage 3 and pageCount
    // 1, indices 0 and 1 are read and dropped, and index 2 is returned.
    for (int index = 0; pageCount <= 0 || static_cast<int>(result.frames.size()) < pageCount;
         ++index) {
        // Animations read on frame by frame; multi-page files move to the next page.
        if (index > 0 && !(animation ? reader.canRead() : reader.jumpToNextImage())) {
            // Running out of frames before reaching first means the page asked for does not exist;
            // running out after it simply ends the list.
            if (index <= first)
                result.error = QStringLiteral("The file has no such page.");
            break;
        }
        QImage frame = reader.read();
        if (frame.isNull()) {
            // A failed first read counts as damage when Qt reports invalid data, and otherwise as
            // a file that is not a picture.
            if (index == 0)
                result.error = reader.error() == QImageReader::InvalidDataError ? kDamaged
                                                                                : kNotAPicture;
            else if (index <= first)
                result.error = QStringLiteral("The file has no such page.");
            break;
        }
        // Every frame is checked, skipped ones too, because the header size may be missing.
        if (!pictureSizeFits(frame.size())) {
            result.error = kTooLarge;
            break;
        }
        const int delay = reader.nextImageDelay();
        if (index >= first) {
            // Only kept frames count toward the memory limit, so a long animation fails only once
            // the frames returned together exceed kMaxPictureBytes.
            totalBytes += frame.sizeInBytes();
            if (totalBytes > kMaxPictureBytes) {
                result.error = kTooLarge;
                break;
            }
            result.frames.push_back(format == "gif" ? asGifFrame(frame) : std::move(frame));
            // Negative delays are stored as 0.
            result.delaysMs.push_back(std::max(delay, 0));
        }
    }
    // On any error the partial frames are dropped, so a caller gets either the frames read without
    // error or an error with no frames.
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

// Maps a compression factor to a Qt JPEG quality that falls linearly from 95 at factor 2 or below
// to 5 at 255 or above; integer division truncates, so factor 128 gives 95 - 126 * 90 / 253 = 95 -
// 44 = 51.
int jpegQualityFromFactor(int factor)
{
    constexpr int kBest = 95, kWorst = 5, kBestFactor = 2, kWorstFactor = 255;
    if (factor <= kBestFactor)
        return kBest;
    if (factor >= kWorstFactor)
        return kWorst;
    return kBest - (factor - kBestFactor) * (kBest - kWorst) / (kWorstFactor - kBestFactor);
}

QByteArray encodePicture(const QImage& picture, int formatCode, int bits, int quality,
                         QString* error)
{
    if (picture.isNull()) {
        *error = QStringLiteral("There is no picture to save.");
        return {};
    }
    const int defaultBits = defaultBitsForFormat(formatCode);
    if (defaultBits == 0) {
        *error = QStringLiteral("Unknown picture file format %1.").arg(formatCode);
        return {};
    }
    // Bits 0 takes the format's default, so a TIFF saved with 0 bits is written as 32-bit ARGB and
    // a PNG as 24-bit RGB.
    const int wanted = bits == 0 ? defaultBits : bits;
    if (!bitsAllowed(formatCode, wanted)) {
        *error = QStringLiteral("This file format cannot be saved with %1 bits per pixel.")
                     .arg(wanted);
        return {};
    }
    if (!pictureSizeFits(picture.size())) {
        *error = QStringLiteral("The picture is too large to save.");
        return {};
    }
    // BMP, wallpaper and JPEG drop any alpha by going through RGB32; the lambda converts only when
    // one of them is chosen.
    const auto opaque = [&] { return picture.convertToFormat(QImage::Format_RGB32); };
    switch (formatCode) {
    case format::kBmp:
    case format::kWallpaper:
        return qtEncode(opaque(), "bmp", -1, error);
    case format::kJpeg:
        return qtEncode(opaque(), "jpg", jpegQualityFromFactor(quality), error);
    case format::kPng:
        return qtEncode(picture.convertToFormat(wanted == 32 ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB888),
                        "png", -1, error);
    case format::kTiff:
        return qtEncode(picture.convertToFormat(wanted == 32 ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB888),
                        "tiff", -1, error);
    // Targa, GIF and Photoshop go to ImageMagick with the checked bit depth, which for GIF is any
    // of 1 to 8.
    case format::kTarga:
        return magickEncode(picture, "TGA", wanted, error);
    case format::kGif:
        return magickEncode(picture, "GIF", wanted, error);
    case format::kPsd:
        return magickEncode(picture, "PSD", wanted, error);
    default:
        return {};
    }
}

// Returns an empty string on success and a message otherwise. QSaveFile writes to a temporary
// file, so an existing file at path stays as it was unless commit succeeds.
QString savePicture(const QImage& picture, const QString& path, int formatCode, int bits,
                    int quality)
{
    QString error;
    const QByteArray bytes = encodePicture(picture, formatCode, bits, quality, &error);
    // An encoder that fails without a message still gets one, so failure never returns an empty
    // string.
    if (bytes.isEmpty())
        return error.isEmpty() ? QStringLiteral("The picture could not be encoded.") : error;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    // A short write is cancelled, so the partial data is discarded instead of committed.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    }
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

// Decodes only the one page asked for; a decode that succeeds without a frame still reports the
// page as missing.
PictureLoad loadPicture(const QString& path, int page)
{
    PictureFrames frames = decodeFrames(path, page, 1);
    PictureLoad result;
    result.error = frames.error;
    if (frames.ok() && !frames.frames.empty())
        result.picture = std::move(frames.frames.front());
    else if (frames.ok())
        result.error = QStringLiteral("The file has no such page.");
    return result;
}

PictureFrames loadPictureFrames(const QString& path, int firstPage, int pageCount)
{
    return decodeFrames(path, firstPage, pageCount);
}

PictureFileInfo queryPictureFile(const QString& path)
{
    PictureFileInfo info;
    const QByteArray bytes = readPictureBytes(path, &info.error);
    if (!info.ok())
        return info;
    if (const char* magickFormat = magickFormatFor(bytes, path)) {
        // Headers of these two are small; decoding once tells all we need.
        const PictureLoad loaded = loadPicture(path);
        info.error = loaded.error;
        if (loaded.ok()) {
            info.format = QString::fromLatin1(magickFormat).toLower();
            info.size = loaded.picture.size();
            info.bits = pictureBits(loaded.picture);
            info.pageCount = 1;
        }
        return info;
    }
    MemoryReader memory(bytes);
    QImageReader& reader = memory.reader;
    if (!reader.canRead()) {
        info.error = kNotAPicture;
        return info;
    }
    info.format = QString::fromLatin1(reader.format());
    info.size = reader.size();
    const QImage::Format pixelFormat = reader.imageFormat();
    // Bits come from a 1 by 1 picture in the format the reader reports, or in RGB32 when it
    // reports none; GIF is always 8, matching the indexed frames decodeFrames returns.
    info.bits = info.format == QLatin1String("gif")
                    ? 8
                    : pictureBits(QImage(1, 1, pixelFormat == QImage::Format_Invalid
                                                   ? QImage::Format_RGB32
                                                   : pixelFormat));
    // A count of 0 or less is reported as one page, and a file counts as animated only when its
    // reader supports animation and it holds more than one image.
    info.pageCount = std::max(reader.imageCount(), 1);
    info.animated = reader.supportsAnimation() && info.pageCount > 1;
    return info;
}

} // namespace marlo::platform
