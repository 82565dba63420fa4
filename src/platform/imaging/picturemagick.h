#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The ImageMagick side of picture files: only picturefile.cpp uses it.

namespace marlo::platform {

// Encodes the picture into `file` as "GIF" or "PSD" (ImageMagick's format
// names) at the given bits per pixel. Returns an empty string on success,
// else what went wrong.
QString magickEncode(const QImage& picture, const char* magickFormat, int bits, QByteArray* file);

// Decodes the first picture of a file held in memory, "TGA" or "PSD". The size
// is checked against our limits before any pixel is decoded. The picture
// comes out the right way up whatever corner the file stores first.
QImage magickDecode(const QByteArray& bytes, const char* magickFormat, QString* error);

} // namespace marlo::platform
