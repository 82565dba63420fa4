#pragma once

// The program background: a picture of the user's choice behind the windows
// of the main window's client area, in its lower-right corner or centred.

#include "shell/appstate.h"

#include <QColor>
#include <QImage>
#include <QSize>

namespace marlo::shell {

// The largest block of a centred picture that is shown, from its top-left.
inline constexpr QSize kCentredBlock(1024, 768);

// The colour of the client area around the picture.
inline const QColor kClientAreaColor(0x2a, 0x2c, 0x30);

// The composed background's size: the client area plus 5 pixels each way.
QSize backgroundSize(QSize clientPixels);

// Where the picture's top-left corner lands in the background, in pixels.
// Centred: the halves of the sizes, whole pixels truncated (0 on a side where
// the picture is not smaller). Lower right: the picture's lower-right corner
// on the client area's lower-right corner, whatever the picture's size.
QPoint backgroundOrigin(QSize background, QSize clientPixels, QSize picture, bool atLowerRight);

// The composed background: the client colour with the picture at its origin,
// a centred picture cut to its top-left 1024 x 768 block.
QImage composeBackground(QSize clientPixels, const QImage& picture, bool atLowerRight);

// The program's own default background picture, drawn here.
QImage makeDefaultWallpaper();

// Writes the default picture as WallPaper/wpaper.jpg in the program folder
// when that file is missing, so that a first start shows a background.
void ensureDefaultWallpaper(const AppState& state);

// The default background file: program folder/WallPaper/wpaper.jpg.
QString defaultWallpaperPath(const AppState& state);

} // namespace marlo::shell
