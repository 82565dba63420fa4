#pragma once

#include <QByteArray>

// Quick checks on the bytes of a picture file, made before decoding. Several
// decoders hand back a half-grey or half-empty picture from a file that was cut
// short instead of failing; these checks catch that case (run-length bitmaps
// are walked to their end), and GIF frames larger than any picture we hold,
// which their data could only fill a sliver of. Each one answers true when the
// file looks whole (or when it cannot tell), false when the file surely ends
// too early or cannot be right.

namespace marlo::platform {

bool bmpLooksComplete(const QByteArray& bytes);
bool jpegLooksComplete(const QByteArray& bytes);
bool pngLooksComplete(const QByteArray& bytes);
bool gifLooksComplete(const QByteArray& bytes);
bool tgaLooksComplete(const QByteArray& bytes);
bool psdLooksComplete(const QByteArray& bytes);

// By the format name ("bmp", "jpeg", "png", "gif", "tga", "psd", ...); true
// for formats whose decoders report a short file themselves.
bool pictureLooksComplete(const QByteArray& bytes, const QByteArray& format);

} // namespace marlo::platform
