#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>

// Photoshop files. ImageMagick reads most of them (picturemagick.h); this is
// the one walk over a file's sections and its merged picture's rows that the
// file check (picturecheck.h) and our own reading share, and our reading of
// indexed files (colour mode 2), which ImageMagick refuses: 8-bit indexes
// into the 256 colours of the colour mode data, stored a channel at a time.
// The merged picture is read, as PIL reads it: layers are passed over, a
// channel past the indexes is not shown, and the transparent index an image
// resource may name is shown in its colour.

namespace marlo::platform {

struct PsdLayout {
    bool large = false; // the large-document variant: wider lengths and row counts
    std::int64_t channels = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t depth = 0; // bits a sample
    std::uint32_t mode = 0; // 1 grey, 2 indexed, 3 RGB, 4 CMYK, ...
    std::int64_t colourDataAt = 0; // the colour mode data (an indexed file's palette)
    std::int64_t colourDataLength = 0;
    std::uint32_t compression = 0; // 0 raw, 1 PackBits rows, 2 and 3 zip
    std::int64_t pixelsAt = 0; // the merged picture's data, after its compression field
};

// Reads the header and steps over the sections up to the merged picture's
// data; false when a section runs past the end of the file.
bool readPsdLayout(const QByteArray& bytes, PsdLayout* layout);

// Walks the rows of the merged picture, channel by channel (raw, or packed
// by PackBits); false when the data does not give every row whole. `row`,
// when given, names where each row's bytes go (nullptr: nowhere), and they
// are unpacked there on the way. Zip data is not walked: true, and no row
// is asked for.
bool walkPsdRows(const QByteArray& bytes, const PsdLayout& layout,
                 const std::function<uchar*(std::int64_t channel, std::int64_t y)>& row = {});

enum class PsdDecodeResult { NotOurs, Decoded, Damaged, TooLarge };

// Decodes an indexed file; NotOurs for every other colour mode. For bytes
// the file check passed (psdLooksComplete, which walks every row before
// anything is allocated); damage is still refused, found on the way.
PsdDecodeResult decodePsd(const QByteArray& bytes, QImage* picture);

} // namespace marlo::platform
