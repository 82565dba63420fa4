#include "platform/imaging/picturejpeg.h"

#include <QColorSpace>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>
// after jpeglib.h, whose configuration decides which codes it has
#include <jerror.h>

namespace marlo::platform {

namespace {

struct JpegErrors : jpeg_error_mgr {
    std::jmp_buf escape;
    bool damaged = false;
};

// Warnings that mean the scans do not give the picture the header promised:
// the data ran out or broke off, and libjpeg would fill in the rest.
bool isDamageWarning(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER:        // premature end of data segment
    case JWRN_JPEG_EOF:          // premature end of the file
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:       // a restart marker out of place
    case JWRN_BOGUS_PROGRESSION: // a scan refines what no scan gave
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

extern "C" void jpegFailed(j_common_ptr info)
{
    std::longjmp(static_cast<JpegErrors*>(info->err)->escape, 1);
}

extern "C" void jpegMessage(j_common_ptr info, int level)
{
    auto* errors = static_cast<JpegErrors*>(info->err);
    if (level < 0 && isDamageWarning(errors->msg_code)) {
        errors->damaged = true;
        std::longjmp(errors->escape, 1);
    }
}

// The decompressor, destroyed however the decoding ends.
struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    QByteArray iccProfile;
    Decompressor()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = jpegFailed;
        errors.emit_message = jpegMessage;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// In a progressive file, a component whose first DC scan never came would
// show as flat grey with no warning.
bool everyComponentHasItsScans(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode || info.coef_bits == nullptr)
        return true;
    for (int component = 0; component < info.num_components; ++component)
        if (info.coef_bits[component][0] < 0)
            return false;
    return true;
}

// Everything between setjmp and the end lives in `decompressor` or `*picture`,
// so that a jump out leaves nothing behind.
JpegDecodeResult decodeWith(Decompressor& decompressor, const QByteArray& bytes, QImage* picture)
{
    jpeg_decompress_struct& info = decompressor.info;
    if (setjmp(decompressor.errors.escape) != 0) {
        *picture = QImage();
        return decompressor.errors.damaged ? JpegDecodeResult::Damaged : JpegDecodeResult::Unreadable;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF); // ICC profile
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return JpegDecodeResult::Unreadable;
    JOCTET* profile = nullptr;
    unsigned int profileLength = 0;
    if (jpeg_read_icc_profile(&info, &profile, &profileLength)) {
        decompressor.iccProfile = QByteArray(reinterpret_cast<const char*>(profile), profileLength);
        std::free(profile);
    }
    // The colour spaces Qt's reader asks for.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        info.out_color_space = JCS_CMYK;
    else if (info.num_components == 1)
        info.out_color_space = JCS_GRAYSCALE;
    else
        info.out_color_space = JCS_EXT_BGRA; // a 32-bit RGB pixel's bytes here, alpha 0xFF
    jpeg_start_decompress(&info);
    if (!everyComponentHasItsScans(info)) {
        decompressor.errors.damaged = true;
        return JpegDecodeResult::Damaged;
    }
    const bool grey = info.out_color_space == JCS_GRAYSCALE;
    *picture = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                      grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (picture->isNull())
        return JpegDecodeResult::Unreadable;
    while (info.output_scanline < info.output_height) {
        auto* line = picture->scanLine(static_cast<int>(info.output_scanline));
        JSAMPROW row = line;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) {
            // Adobe's inverted CMYK, as Qt converts it, in place: each pixel
            // keeps its four bytes.
            auto* pixel = reinterpret_cast<QRgb*>(line);
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                const uchar* in = line + 4 * x;
                const int k = in[3];
                pixel[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    if (info.density_unit == 1) { // dots per inch
        picture->setDotsPerMeterX(int(100. * info.X_density / 2.54));
        picture->setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) { // dots per centimetre
        picture->setDotsPerMeterX(int(100. * info.X_density));
        picture->setDotsPerMeterY(int(100. * info.Y_density));
    }
    if (!decompressor.iccProfile.isEmpty())
        picture->setColorSpace(QColorSpace::fromIccProfile(decompressor.iccProfile));
    return JpegDecodeResult::Decoded;
}

} // namespace

JpegDecodeResult decodeJpeg(const QByteArray& bytes, QImage* picture)
{
    Decompressor decompressor;
    return decodeWith(decompressor, bytes, picture);
}

} // namespace marlo::platform
