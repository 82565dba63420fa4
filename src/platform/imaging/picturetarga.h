#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>

// Targa files as we write them: uncompressed true colour, 24 or 32 bits per
// pixel, rows stored from the top with the header saying so, which every
// reader honours. Reading is ImageMagick's but for true colour of 15 or 16
// bits a pixel, whose 5-bit channels are widened here as PIL and
// ImageMagick's 8-bit readings agree (v * 255 / 31, rounded down, as for
// bitmaps; Magick++ hands them over rounded to the nearest). The walk over a file's pixels,
// stored as they are or in run-length packets, serves the check of
// picturecheck.h and that reading.

namespace marlo::platform {

// The bytes of a Targa file of the picture at 24 or 32 bits per pixel (32
// keeps the alpha channel). Empty for a null picture or other depths.
QByteArray encodeTarga(const QImage& picture, int bits);

struct TargaHeader {
    std::int64_t pixelsAt = 0; // after the header, the image ID and the colour map
    std::uint32_t imageType = 0; // 1-3 as they are, 9-11 in run-length packets
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t pixelBits = 0;
    std::uint32_t descriptor = 0; // alpha bits (low four), right to left (0x10), top down (0x20)
};

// False when the file is too short to hold a header.
bool readTargaHeader(const QByteArray& bytes, TargaHeader* header);

// Walks the stored pixels of an image of type 1-3 or 9-11 in the order they
// are stored, handing `pixel` the offset of each one's bytes; false when
// the file ends before every pixel is given.
bool walkTargaPixels(const QByteArray& bytes, const TargaHeader& header,
                     const std::function<void(std::int64_t)>& pixel = {});

enum class TargaDecodeResult { NotOurs, Decoded, Damaged };

// Decodes true colour of 15 or 16 bits a pixel (types 2 and 10); NotOurs
// for every other layout and for pictures past our limits (which
// ImageMagick's reading refuses).
TargaDecodeResult decodeTarga(const QByteArray& bytes, QImage* picture);

} // namespace marlo::platform
