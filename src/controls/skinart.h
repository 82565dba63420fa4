#pragma once

// The program's own skin: every picture strip of the skinned controls, drawn
// by code when a control first needs it. Strips are laid out as the controls
// expect them (cell size, rows and columns); `dpr` draws them for a screen
// with that device pixel ratio while keeping the logical size.

#include "controls/cells.h"

#include <QImage>

namespace marlo::controls::skin {

// One strip of a picture-button member: one row of the member's cells for one
// kind. A kind out of range gives kind 0.
QImage pictureButtonStrip(PictureButtonFamily family, int kind, qreal dpr = 1.0);

// The front button's two cells and the help button's three, 21 x 21 each.
QImage titleButtonStrip(TitleButton which, qreal dpr = 1.0);

// The caption button's face: one row of four 96 x 28 cells.
QImage captionButtonStrip(qreal dpr = 1.0);

// The check box: twelve 16 x 16 cells in one column.
QImage checkBoxStrip(qreal dpr = 1.0);

// The option button's eight 13 x 13 state pictures in one row.
QImage optionButtonStrip(qreal dpr = 1.0);

} // namespace marlo::controls::skin
