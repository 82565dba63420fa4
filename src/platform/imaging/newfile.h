#pragma once

#include <QImage>
#include <QString>

// Saving a picture under a name that was chosen as free: the file goes in
// only while that name is still free. A missing file or one of length 0
// counts as free (the way the automatic names are chosen); a file with
// content that appeared after the name was chosen is never replaced.

namespace marlo::platform {

// Writes the picture as savePicture does (format code, bits, quality), then
// puts it at `path` unless a file with content is there by then. Returns an
// empty string on success, otherwise "Cannot write <path>: <reason>".
QString savePictureAsNewFile(const QImage& picture, const QString& path, int formatCode, int bits = 0,
                             int quality = 0);

} // namespace marlo::platform
