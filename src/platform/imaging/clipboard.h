#pragma once

#include <QImage>

// Pictures on the system clipboard. Safe without a GUI application and while
// the clipboard is empty (then there is simply no picture).

namespace marlo::platform {

// Puts the picture on the clipboard, replacing what was there; false when
// there is no picture or no clipboard.
bool putPictureOnClipboard(const QImage& picture);

// True when the clipboard holds a picture.
bool clipboardHasPicture();

// The clipboard's picture; a null image when it holds none.
QImage pictureFromClipboard();

} // namespace marlo::platform
