#pragma once

#include <QByteArray>

#include <cstdint>

// Quick checks on the bytes of a picture file, made before decoding. Several
// decoders hand back a picture filled with grey or nothing where the data
// ran out instead of failing: from a file cut short, or from a header that
// promises more pixels than the data holds (one changed byte of a size).
// These checks find that before a decoder allocates: run-length data (BMP,
// Targa, Photoshop) is walked to see that it gives every pixel of every row
// and no more, GIF frames are counted through their LZW codes and must lie on
// their screen,
// the strips or tiles of every TIFF page must be as many as its size needs,
// each within our memory limit and no larger than its packed data can give,
// PNG chunk lengths must stay within the file, and the compressed data of
// PNG and JPEG can be no smaller than the least that holds the size its
// header states. Each
// answers true when the file looks whole (or when it cannot tell), false
// when the file surely ends too early or cannot be right. Whether JPEG scans
// fill the picture is told by decoding them (picturejpeg.h).

namespace marlo::platform {

// Whether PackBits data (Photoshop rows, TIFF strips) between `from` and
// `end` unpacks to `wanted` bytes without reading past `end`. With `out`
// (room for `wanted` bytes) they are unpacked there too, so the check and
// the decoding are one walk.
bool packBitsGive(const QByteArray& bytes, std::int64_t from, std::int64_t end, std::int64_t wanted,
                  uchar* out = nullptr);

bool bmpLooksComplete(const QByteArray& bytes);
bool jpegLooksComplete(const QByteArray& bytes);
bool pngLooksComplete(const QByteArray& bytes);
bool gifLooksComplete(const QByteArray& bytes);
bool tgaLooksComplete(const QByteArray& bytes);
bool psdLooksComplete(const QByteArray& bytes);
bool tiffLooksComplete(const QByteArray& bytes);

// By the format name ("bmp", "jpeg", "png", "gif", "tga", "psd", ...); true
// for formats whose decoders report a short file themselves.
bool pictureLooksComplete(const QByteArray& bytes, const QByteArray& format);

} // namespace marlo::platform
