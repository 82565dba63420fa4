#include "platform/imaging/picturemagick.h"

#include "platform/imaging/picture.h"
#include "platform/imaging/picturequantize.h"

#include <Magick++.h>

#include <mutex>
#include <stdexcept>

namespace marlo::platform {

namespace {

void ensureMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        keepPictureMemory();
        Magick::InitializeMagick(nullptr);
        // Never above the system policy; these only tighten it to our own limits.
        Magick::ResourceLimits::width(kMaxPictureSide);
        Magick::ResourceLimits::height(kMaxPictureSide);
        Magick::ResourceLimits::area(static_cast<MagickCore::MagickSizeType>(kMaxPictureBytes / 4));
    });
}

QString magickMessage(const std::exception& failure)
{
    return QString::fromLocal8Bit(failure.what());
}

// Frees an ImageMagick exception record when it goes out of scope.
struct ExceptionRecord {
    ExceptionRecord() : info(MagickCore::AcquireExceptionInfo()) {}
    ~ExceptionRecord() { MagickCore::DestroyExceptionInfo(info); }
    ExceptionRecord(const ExceptionRecord&) = delete;
    ExceptionRecord& operator=(const ExceptionRecord&) = delete;
    MagickCore::ExceptionInfo* info;
};

MagickCore::Quantum toQuantum(int channel)
{
    constexpr unsigned kRange = (1u << MAGICKCORE_QUANTUM_DEPTH) - 1;
    return static_cast<MagickCore::Quantum>(static_cast<unsigned>(channel) * (kRange / 255));
}

// An 8-bit picture as an ImageMagick palette image, so that its writers take
// our palette as it is instead of reducing the colours again.
Magick::Image paletteImage(const QImage& indexed)
{
    const auto width = static_cast<size_t>(indexed.width());
    const auto height = static_cast<size_t>(indexed.height());
    Magick::Image image(Magick::Geometry(width, height), Magick::Color(0, 0, 0));
    image.modifyImage();
    MagickCore::Image* core = image.image();
    const QList<QRgb> table = indexed.colorTable();
    ExceptionRecord exception;
    if (MagickCore::AcquireImageColormap(core, static_cast<size_t>(table.size())) ==
        MagickCore::MagickFalse)
        throw std::runtime_error("no memory for the colour table");
    for (qsizetype i = 0; i < table.size(); ++i) {
        MagickCore::PixelPacket& entry = core->colormap[i];
        entry.red = toQuantum(qRed(table[i]));
        entry.green = toQuantum(qGreen(table[i]));
        entry.blue = toQuantum(qBlue(table[i]));
        entry.opacity = 0; // opaque
    }
    for (size_t y = 0; y < height; ++y) {
        MagickCore::PixelPacket* pixels = MagickCore::GetAuthenticPixels(
            core, 0, static_cast<ssize_t>(y), width, 1, exception.info);
        MagickCore::IndexPacket* indexes = MagickCore::GetAuthenticIndexQueue(core);
        if (pixels == nullptr || indexes == nullptr)
            throw std::runtime_error("no memory for the picture");
        const uchar* line = indexed.constScanLine(static_cast<int>(y));
        for (size_t x = 0; x < width; ++x) {
            indexes[x] = line[x];
            pixels[x] = core->colormap[line[x]];
        }
        if (MagickCore::SyncAuthenticPixels(core, exception.info) == MagickCore::MagickFalse)
            throw std::runtime_error("the picture could not be stored");
    }
    return image;
}

// ImageMagick hands back the rows in the order the file stores them and says
// which corner comes first (Targa files mostly start at the bottom).
QImage upright(const QImage& stored, Magick::OrientationType orientation)
{
    switch (orientation) {
    case Magick::TopRightOrientation:
        return stored.mirrored(true, false);
    case Magick::BottomRightOrientation:
        return stored.mirrored(true, true);
    case Magick::BottomLeftOrientation:
        return stored.mirrored(false, true);
    default:
        return stored;
    }
}

// Runs a read or ping of `image`. A warning does not stop it (ImageMagick
// warns of metadata it cannot parse, GIMP's XMP packet among them, and the
// picture is read all the same); an error does. Whether the pixels came is
// told by the image's size afterwards.
template <typename Read>
void readPastWarnings(Read&& read)
{
    try {
        read();
    } catch (const Magick::Warning&) {
    }
}

} // namespace

QString magickEncode(const QImage& picture, const char* magickFormat, int bits, QByteArray* file)
{
    ensureMagick();
    try {
        Magick::Image image;
        if (bits <= 8) {
            image = paletteImage(quantizePicture(picture, 1 << bits));
        } else {
            // 32-bit lines are always tightly packed, as ImageMagick expects; an
            // opaque picture's fourth byte is only padding.
            const bool opaque = picture.format() == QImage::Format_RGB32;
            const QImage pixels =
                opaque ? picture : picture.convertToFormat(QImage::Format_ARGB32);
            image = Magick::Image(static_cast<size_t>(pixels.width()),
                                  static_cast<size_t>(pixels.height()),
                                  opaque && bits != 32 ? "BGRP" : "BGRA", Magick::CharPixel,
                                  pixels.constBits());
            image.matte(bits == 32);
        }
        image.quiet(true);
        Magick::Blob blob;
        image.write(&blob, magickFormat);
        *file = QByteArray(static_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.length()));
        return {};
    } catch (const std::exception& failure) {
        return magickMessage(failure);
    }
}

QImage magickDecode(const QByteArray& bytes, const char* magickFormat, QString* error)
{
    ensureMagick();
    try {
        const Magick::Blob blob(bytes.constData(), static_cast<size_t>(bytes.size()));
        Magick::Image image;
        image.quiet(false); // a damaged file must fail, not come back half grey
        image.magick(magickFormat);
        readPastWarnings([&] { image.ping(blob); });
        const QSize size(static_cast<int>(image.columns()), static_cast<int>(image.rows()));
        if (!pictureSizeFits(size)) {
            *error = QStringLiteral("The picture is too large to load.");
            return {};
        }
        image.magick(magickFormat);
        readPastWarnings([&] { image.read(blob); });
        if (size.isEmpty() || image.columns() != static_cast<size_t>(size.width()) ||
            image.rows() != static_cast<size_t>(size.height())) {
            *error = QStringLiteral("The picture's pixels are missing.");
            return {};
        }
        // A CMYK (or other non-RGB) Photoshop file comes back in its own
        // colour space; its pixels are shown as the RGB colours they stand for.
        if (image.colorSpace() != Magick::sRGBColorspace && image.colorSpace() != Magick::RGBColorspace &&
            image.colorSpace() != Magick::GRAYColorspace)
            image.colorSpace(Magick::sRGBColorspace);
        const bool alpha = image.matte();
        QImage result(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (result.isNull()) {
            *error = QStringLiteral("There is not enough memory to load the picture.");
            return {};
        }
        image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel,
                    result.bits());
        return upright(result, image.orientation());
    } catch (const std::exception& failure) {
        *error = magickMessage(failure);
        return {};
    }
}

} // namespace marlo::platform
