/*
 * Picks the strip cell a skinned control shows from plain state values. A table of per-family
 * facts, in the family enum's order, backs familyTraits. restFace sends each moment either to the
 * shared refresh rule or to a family's own shortcut. The other functions are separate small
 * formulas for hit tests, title-button cells, check-box and option pictures, and centring in
 * twips.
 */
#include "controls/cells.h"

#include <array>

namespace marlo::controls {

namespace {

// Rows follow PictureButtonFamily's order, which familyTraits indexes by; each fixed size is the
// cell size times 15, e.g. 21 x 15 = 315.
constexpr std::array<FamilyTraits, 5> kTraits = {{
    {5, {21, 21}, 4, {315, 315}, true, false},   // xptopbuttons
    {11, {11, 11}, 4, {165, 165}, true, false},  // smallXPbuttons
    {4, {37, 26}, 5, {560, 390}, true, true},    // Videobuttons
    {7, {30, 26}, 5, {450, 390}, false, true},   // VideoEditButtons
    {7, {30, 26}, 5, {450, 390}, true, true},    // ToolButtons
}};

// Disabled wins over toggled, and toggled counts only where the traits have hasToggle, so a
// toggled title-bar button shows Normal.
PictureButtonCell refreshFace(PictureButtonFamily family, bool enabled, bool toggle)
{
    if (!enabled)
        return PictureButtonCell::Disabled;
    if (toggle && familyTraits(family).hasToggle)
        return PictureButtonCell::Toggled;
    return PictureButtonCell::Normal;
}

bool isTitleBarMember(PictureButtonFamily family)
{
    return family == PictureButtonFamily::TopButtons || family == PictureButtonFamily::SmallButtons;
}

} // namespace

const FamilyTraits& familyTraits(PictureButtonFamily family)
{
    // at() throws std::out_of_range for a value past the five rows.
    return kTraits.at(static_cast<std::size_t>(family));
}

std::optional<PictureButtonCell> restFace(PictureButtonFamily family, RestMoment moment, bool enabled,
                                          bool toggle)
{
    switch (moment) {
    case RestMoment::Refresh:
        return refreshFace(family, enabled, toggle);
    case RestMoment::PointerExit:
        // The title-bar members leave a disabled face alone at pointer exit.
        if (isTitleBarMember(family) && !enabled)
            return std::nullopt;
        return refreshFace(family, enabled, toggle);
    case RestMoment::EnabledSet:
        // Only the edit buttons look at `Toggle` when `Enabled` is set.
        if (family == PictureButtonFamily::VideoEditButtons)
            return refreshFace(family, enabled, toggle);
        return enabled ? PictureButtonCell::Normal : PictureButtonCell::Disabled;
    case RestMoment::ToggleSet:
        // Transport and tool buttons do not look at `Enabled` when `Toggle` is set.
        if (family == PictureButtonFamily::VideoButtons || family == PictureButtonFamily::ToolButtons)
            return toggle ? PictureButtonCell::Toggled : PictureButtonCell::Normal;
        return refreshFace(family, enabled, toggle);
    }
    return std::nullopt;
}

PictureButtonCell moveFace(int buttons)
{
    return buttons == 1 ? PictureButtonCell::Pressed : PictureButtonCell::Hover;
}

int stripForKind(int value, int kinds, int currentStrip)
{
    return value >= 0 && value < kinds ? value : currentStrip;
}

bool insideInclusive(QPointF point, QSize inner)
{
    return point.x() >= 0 && point.y() >= 0 && point.x() <= inner.width() && point.y() <= inner.height();
}

bool insideTitleButton(QPointF point, QSize inner)
{
    // Strict at left and top, one past the size at right and bottom: for a 16 x 16 inner size, x
    // must be above 0 and below 17.
    return point.x() > 0 && point.y() > 0 && point.x() < inner.width() + 1 && point.y() < inner.height() + 1;
}

int titleButtonCellCount(TitleButton which)
{
    return which == TitleButton::Front ? 2 : 3;
}

int titleButtonPressCell(TitleButton which)
{
    return which == TitleButton::Front ? 1 : 2;
}

int titleButtonMoveCell(TitleButton which, int buttons)
{
    if (buttons != 1)
        return 1;
    return which == TitleButton::Front ? 0 : 2;
}

std::optional<int> checkBoxCell(int value, PictureButtonCell state)
{
    if (value < 0 || value > 2 || state == PictureButtonCell::Toggled)
        return std::nullopt;
    // Four cells per value, with the state choosing within them: value 1 hovered gives 4 * 1 + 1 =
    // 5, and values 0..2 fill cells 0..11.
    return 4 * value + static_cast<int>(state);
}

int checkBoxValueAfterClick(int value)
{
    switch (value) {
    case 0:
        return 2;
    case 1:
    case 2:
        return 0;
    default:
        return value;
    }
}

int optionPicture(bool value, PictureButtonCell state)
{
    // The toggled face has no cell here and falls back to the normal one; value true while pressed
    // gives 4 + 2 = 6.
    const int s = state == PictureButtonCell::Toggled ? 0 : static_cast<int>(state);
    return 4 * (value ? 1 : 0) + s;
}

int centredTopTwips(int controlTwips, int partTwips)
{
    // 315 and 200 give 57, and a part larger than the control (200 and 315) gives -57.
    return (controlTwips - partTwips) / 2;
}

} // namespace marlo::controls
