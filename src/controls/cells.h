#pragma once

// Which cell of a picture strip a skinned control shows. Everything here is a
// pure function of the control's state so that it can be checked without a
// screen.

#include <QPointF>
#include <QSize>

#include <optional>

namespace marlo::controls {

// Cell numbers of a picture strip. The caption button uses the first three,
// the check box and the option button the first four.
enum class PictureButtonCell { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3, Toggled = 4 };

// The five picture-button members.
enum class PictureButtonFamily { TopButtons, SmallButtons, VideoButtons, VideoEditButtons, ToolButtons };

namespace TopButtonKind {
enum Kind { Close = 0, Maximize = 1, Minimize = 2, Restore = 3, Windows = 4 };
}

namespace SmallButtonKind {
enum Kind {
    Close = 0,
    Maximize = 1,
    Minimize = 2,
    Restore = 3,
    Open = 4,
    GraphicTools = 5,
    ProgramWallpaper = 6,
    IncreaseRate = 7,
    DecreaseRate = 8,
    Save = 9,
    SystemWallpaper = 10,
};
}

namespace VideoButtonKind {
enum Kind { Play = 0, Pause = 1, Back = 2, Forward = 3 };
}

namespace VideoEditButtonKind {
enum Kind { SeekStart = 0, SeekEnd = 1, MarkStart = 2, MarkEnd = 3, AutoRewind = 4, Loop = 5, Sound = 6 };
}

namespace ToolButtonKind {
enum Kind { Resize = 0, Flip = 1, Rotate = 2, Reverse = 3, Grayscale = 4, Undo = 5, Edit = 6 };
}

// Fixed facts of a picture-button member.
struct FamilyTraits {
    int kinds;            // kinds 0 .. kinds-1, one strip each
    QSize cell;           // cell size in pixels
    int cells;            // cells per strip (one row)
    QSize fixedTwips;     // the control's fixed size
    bool enabledDefault;  // `Enabled` of a control placed without stored state
    bool hasToggle;       // the member has `Toggle` and the toggled cell
};

const FamilyTraits& familyTraits(PictureButtonFamily family);

// The moments at which a picture button shows its rest face; each member has
// its own rule per moment.
enum class RestMoment { Refresh, PointerExit, EnabledSet, ToggleSet };

// The rest face for a moment; nothing when the face stays as it is.
std::optional<PictureButtonCell> restFace(PictureButtonFamily family, RestMoment moment, bool enabled,
                                          bool toggle);

// Face while the pointer moves over a control: pressed while the left button
// alone is held, hover for any other combination (none included).
PictureButtonCell moveFace(int buttons);

// The strip a kind selects: a kind out of range keeps the strip shown so far.
int stripForKind(int value, int kinds, int currentStrip);

// Move test of the picture buttons, the caption button, the check box and the
// option button: both edges inclusive, so the right and bottom edge lines
// count as inside.
bool insideInclusive(QPointF point, QSize inner);

// The pointer poll's exit test (the same edges as the move test).
inline bool pointerOutside(QPointF point, QSize inner) { return !insideInclusive(point, inner); }

// Move test of the front and help buttons: the left pixel column and the top
// pixel row are outside, the right and bottom edge lines inside.
bool insideTitleButton(QPointF point, QSize inner);

// Front and help buttons: cell for a press and for a move inside.
enum class TitleButton { Front, Help };
int titleButtonCellCount(TitleButton which);
int titleButtonPressCell(TitleButton which);
int titleButtonMoveCell(TitleButton which, int buttons);

// Check box: strip cell for a value and a state; nothing for a value outside
// 0..2 (the box then keeps its picture).
std::optional<int> checkBoxCell(int value, PictureButtonCell state);

// Check box: the value after a click (1 -> 0, 0 -> 2, 2 -> 0, others stay).
int checkBoxValueAfterClick(int value);

// Option button: picture index for a value and a state.
int optionPicture(bool value, PictureButtonCell state);

// Top of a part centred in a control, in twips: the difference halved with
// the remainder dropped (toward zero).
int centredTopTwips(int controlTwips, int partTwips);

} // namespace marlo::controls
