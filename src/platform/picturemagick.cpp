/*
 * Converts between Qt images and encoded bytes through Magick++, for a format named by a Magick
 * format string. Both directions first run a one-time setup that starts the library and caps
 * picture width, height and area. Encoding lays the picture out as 32-bit BGRA and then keeps
 * alpha, reduces colours or writes plain true colour, depending on the requested bit depth.
 * Decoding reads only the header to check the size before reading any pixels, then copies the
 * pixels straight into a QImage. Library exceptions become a readable message in *error and an
 * empty result.
 */
#include "platform/picturemagick.h"

#include "platform/picture.h"

#include <Magick++.h>

#include <mutex>

namespace marlo::platform {

namespace {

void ensureMagick()
{
    static std::once_flag once;
    // call_once runs the setup exactly once even when several threads encode or decode at the same
    // time; later callers wait until it has finished.
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // Never above the system policy; these only tighten it to our own limits.
        Magick::ResourceLimits::width(kMaxPictureSide);
        Magick::ResourceLimits::height(kMaxPictureSide);
        // The area limit counts pixels, so the byte cap is divided by the four bytes each pixel
        // takes in the 32-bit layout used here.
        Magick::ResourceLimits::area(static_cast<MagickCore::MagickSizeType>(kMaxPictureBytes / 4));
    });
}

QString magickMessage(const std::exception& failure)
{
    // what() text is taken as local 8-bit encoding.
    return QString::fromLocal8Bit(failure.what());
}

} // namespace

QByteArray magickEncode(const QImage& picture, const char* magickFormat, int bits,
                        QString* error)
{
    ensureMagick();
    try {
        // Only 32 bits keeps alpha; for example 24 takes the true-colour branch and 8 takes the
        // quantizing branch with 256 colours.
        const bool alpha = bits == 32;
        const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
        // 32-bit lines are always tightly packed, as ImageMagick expects.
        Magick::Image image(static_cast<size_t>(pixels.width()),
                            static_cast<size_t>(pixels.height()), "BGRA", Magick::CharPixel,
                            pixels.constBits());
        // Warnings are not raised as exceptions while encoding, so only real failures reach the
        // catch.
        image.quiet(true);
        image.magick(magickFormat);
        if (alpha) {
            image.matte(true);
            image.type(Magick::TrueColorMatteType);
        } else if (bits <= 8) {
            image.matte(false);
            // The palette holds 2 to the power of bits colours, for example 4 bits gives 16
            // colours.
            image.quantizeColors(size_t{1} << bits);
            image.quantizeDither(true);
            image.quantize();
        } else {
            image.matte(false);
            image.type(Magick::TrueColorType);
        }
        Magick::Blob blob;
        image.write(&blob, magickFormat);
        // An empty blob counts as a failure even when no exception was thrown.
        if (blob.length() == 0) {
            *error = QStringLiteral("The picture could not be encoded.");
            return {};
        }
        return QByteArray(static_cast<const char*>(blob.data()),
                          static_cast<qsizetype>(blob.length()));
    } catch (const std::exception& failure) {
        *error = magickMessage(failure);
        return {};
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
        // ping reads only the attributes, so a picture over the size limit is refused before its
        // pixels are allocated.
        image.ping(blob);
        const QSize size(static_cast<int>(image.columns()), static_cast<int>(image.rows()));
        if (!pictureSizeFits(size)) {
            *error = QStringLiteral("The picture is too large to load.");
            return {};
        }
        image.magick(magickFormat);
        image.read(blob);
        // Whether the decoded picture has alpha decides between ARGB32 and RGB32.
        const bool alpha = image.matte();
        QImage result(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // A null QImage here means the pixel buffer could not be allocated.
        if (result.isNull()) {
            *error = QStringLiteral("There is not enough memory to load the picture.");
            return {};
        }
        // On a little-endian machine the BGRA byte order matches the in-memory layout of both
        // 32-bit QImage formats, whose rows have no padding, so the pixels are written straight
        // into the result.
        image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel,
                    result.bits());
        return result;
    } catch (const std::exception& failure) {
        *error = magickMessage(failure);
        return {};
    }
}

} // namespace marlo::platform
