#pragma once

// Small picture files made by Qt's and ImageMagick's own writers, in the
// layouts our own writers never make (progressive JPEG, interlaced PNG and
// GIF, animations, run-length Targa and Photoshop files), for the damage
// tests and the damage fuzz's checker.

#include <Magick++.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <vector>

namespace marlo::test {

inline QByteArray qtFile(const QImage& picture, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(picture) ? bytes : QByteArray();
}

// One file of all the frames. ImageMagick's TIFF writer is not for a process
// that reads TIFF files with Qt after it: it leaves libtiff its own message
// handlers, which fail on Qt's reads.
inline QByteArray magickFile(const std::vector<QImage>& frames, const char* format,
                             Magick::InterlaceType interlace = Magick::NoInterlace,
                             Magick::CompressionType compression = Magick::UndefinedCompression)
{
    Magick::InitializeMagick(nullptr);
    std::vector<Magick::Image> images;
    for (const QImage& frame : frames) {
        const QImage pixels = frame.convertToFormat(QImage::Format_RGB32);
        Magick::Image image(size_t(pixels.width()), size_t(pixels.height()), "BGRP", Magick::CharPixel,
                            pixels.constBits());
        image.magick(format);
        image.interlaceType(interlace);
        if (compression != Magick::UndefinedCompression)
            image.compressType(compression);
        image.animationDelay(10);
        images.push_back(image);
    }
    Magick::Blob blob;
    Magick::writeImages(images.begin(), images.end(), &blob, true);
    return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
}

} // namespace marlo::test
