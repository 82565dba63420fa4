#pragma once

#include <QByteArray>
#include <QImage>

// Our own JPEG decoding, through libjpeg as Qt's reader does, giving the
// same picture. Qt's reader takes libjpeg's word that data ran out or is
// corrupt as a warning and hands back a picture filled with grey where the
// data ended; here those warnings refuse the file. Only picturefile.cpp uses it.

namespace marlo::platform {

enum class JpegDecodeResult { Decoded, Damaged, Unreadable };

// Decodes a whole JPEG file held in memory: 8-bit grey for one component,
// 32-bit RGB otherwise, with the file's resolution and ICC colour space. The
// caller has checked the size the header states against our limits.
JpegDecodeResult decodeJpeg(const QByteArray& bytes, QImage* picture);

} // namespace marlo::platform
