#pragma once

#include "shell/appstate.h"

#include "platform/imaging/textdraw.h"

#include <QImage>
#include <QSizeF>

namespace marlo::shell {

// The watermark settings of the state as one look.
platform::WatermarkLook watermarkLook(const AppState& state);

// Draws the watermark text (sFontText) into the picture's pixels with the
// watermark settings, when UseWatermark is on. `destinationSize` is the size
// the picture is shown at, in pixels: the text box is that wide and 220 units
// taller, from (PositionX, PositionY). Returns whether anything was drawn.
bool DrawWatermark(const AppState& state, QImage& picture, QSizeF destinationSize);

// The same with the look and the text given, for work that runs away from
// the shared state (always drawn; an empty text draws nothing).
bool DrawWatermark(const platform::WatermarkLook& look, const QString& text, QImage& picture,
                   QSizeF destinationSize);

} // namespace marlo::shell
