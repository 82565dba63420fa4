#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>

// A picture is a plain QImage: a shared, copy-on-write value. Copying one
// gives an independent picture as soon as either side changes, and an empty
// (null) image stands for "no picture". Operations on pictures (file I/O,
// styled text, clipboard, editing) are free functions that take or return one.

namespace marlo::platform {

// Largest picture we decode, create or hand to ImageMagick: one side at most
// this many pixels, and at most kMaxPictureBytes of 32-bit pixels in memory.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t{256} * 1024 * 1024;

// True when a picture of this size, at 32 bits per pixel, stays within the
// limits above. Empty or negative sizes never fit.
bool pictureSizeFits(QSize size);

// Bits per pixel the picture stands for: 1, 8, 24 or 32. A 32-bit image
// without an alpha channel is a 24-bit picture held in 32-bit words.
int pictureBits(const QImage& picture);

// The picture as 32-bit pixels that QPainter and our own code work on:
// Format_ARGB32 when it carries alpha, otherwise Format_RGB32. A null picture
// stays null.
QImage toWorkingFormat(const QImage& picture);

// Asks the C library, once per process, to keep memory of freed pictures for
// the next one instead of handing it back to the system at once. Loading and
// saving allocate and free tens of megabytes per picture (ImageMagick keeps
// 8 bytes a pixel); fresh pages cost a fault each, which on some machines
// costs more than the encoding itself. Called by the picture file functions.
void keepPictureMemory();

} // namespace marlo::platform
