/*
 * Implements the picture-button controls, whose face is one cell cut from a bitmap strip and
 * blitted in paintEvent. PictureButton keeps the kind (value_), the latch (toggle_), the strip
 * index and the cell; drawState re-picks the strip through stripForKind and then asks restFace for
 * the cell the current moment wants, while the pointer hooks from SkinnedControl set pressed,
 * moved and normal cells directly. Strips are built per kind on first use and cached in strips_.
 * TitlePictureButton builds its one strip in the constructor and picks cells through the
 * per-button helpers.
 */
#include "controls/picturebuttons.h"

#include "skinart.h"
#include "platform/twips.h"

#include <QEvent>
#include <QPainter>

namespace marlo::controls {

using platform::twipsToPixels;

// ---------------------------------------------------------------- PictureButton

PictureButton::PictureButton(PictureButtonFamily family, QWidget* parent)
    : SkinnedControl(parent), family_(family)
{
    // strips_ gets one empty slot per kind; strip() fills a slot the first time that kind is
    // shown.
    const FamilyTraits& traits = familyTraits(family);
    strips_.resize(static_cast<std::size_t>(traits.kinds));
    // The size is fixed from the family's twips, so a layout cannot stretch or squeeze the face.
    setFixedSize(twipsToPixels(traits.fixedTwips));
    // Creation: the refresh and the normal face of kind 0, then the values of
    // a control placed without stored state.
    drawState();
    // showRest only changes the cell when restFace returns one, so Normal is set explicitly to
    // make sure a face exists before the first paint.
    showCell(PictureButtonCell::Normal);
    setValue(0);
    setEnabled(traits.enabledDefault);
    // Assigned directly, so clearing the latch here does not trigger another rest-face redraw.
    toggle_ = false;
    // The first poll tick sees where the pointer is and shows the rest face.
    startPolling();
}

QSize PictureButton::sizeHint() const
{
    // The same twips as the fixed size set in the constructor, so the hint never disagrees with
    // the real size.
    return twipsToPixels(familyTraits(family_).fixedTwips);
}

void PictureButton::setValue(int value)
{
    value_ = value;
    // Redraws so that a new kind switches to its strip and its rest face right away.
    drawState();
}

void PictureButton::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    // The widget's own state is set first because showRest reads it back through isEnabled().
    showRest(RestMoment::EnabledSet);
}

void PictureButton::setToggleState(bool toggle)
{
    toggle_ = toggle;
    showRest(RestMoment::ToggleSet);
}

void PictureButton::load(const PictureButtonStored& stored)
{
    value_ = stored.Value;
    // A missing Enabled takes the family default, e.g. a VideoEditButtons stored without it stays
    // disabled.
    setEnabled(stored.Enabled.value_or(familyTraits(family_).enabledDefault));
    // Families without a toggle ignore the stored Toggle and keep toggle_ unchanged.
    if (familyTraits(family_).hasToggle)
        toggle_ = stored.Toggle;
    // A hidden button is not redrawn here; showEvent calls drawState when it appears.
    if (isVisible())
        drawState();
}

void PictureButton::drawState()
{
    // stripForKind receives the current strip so it can keep it when value_ lies outside
    // 0..kinds-1.
    strip_ = stripForKind(value_, familyTraits(family_).kinds, strip_);
    showRest(RestMoment::Refresh);
}

void PictureButton::showRest(RestMoment moment)
{
    // restFace returns no cell for some moments; then the face shown stays as it is.
    if (const auto cell = restFace(family_, moment, isEnabled(), toggle_))
        showCell(*cell);
}

void PictureButton::showCell(PictureButtonCell cell)
{
    cell_ = cell;
    // The pixmap is cut once per cell change and kept in face_, so paintEvent only draws it; the
    // enum value is the cell index in the strip.
    face_ = strip(strip_).cell(static_cast<int>(cell));
    update();
}

const PictureStrip& PictureButton::strip(int kind)
{
    // at() throws std::out_of_range for a kind outside the strips_ vector.
    PictureStrip& slot = strips_.at(static_cast<std::size_t>(kind));
    if (slot.isNull())
        slot = PictureStrip(skin::pictureButtonStrip(family_, kind, devicePixelRatioF()), 1,
                            familyTraits(family_).cells);
    return slot;
}

void PictureButton::onPress(int button, int shift, QPoint point)
{
    showCell(PictureButtonCell::Pressed);
    emit MouseDown(button, shift, point.x(), point.y());
}

void PictureButton::onMove(int buttons, int shift, QPoint point)
{
    // Each move keeps the pointer poll running so a later tick can report the pointer leaving.
    startPolling();
    if (!insideInclusive(point, size()))
        return; // a captured move outside changes nothing
    emit MouseMove(buttons, shift, point.x(), point.y());
    // A disabled button still emits MouseMove but keeps its face.
    if (isEnabled())
        showCell(moveFace(buttons));
}

void PictureButton::onRelease(int button, int shift, QPoint point)
{
    // Release returns to Normal wherever the pointer is; the rest face comes later from the poll
    // or from showRest.
    showCell(PictureButtonCell::Normal);
    emit MouseUp(button, shift, point.x(), point.y());
}

void PictureButton::onClick()
{
    emit Click();
}

void PictureButton::onPointerLeft()
{
    raiseMouseOut();
    showRest(RestMoment::PointerExit);
}

void PictureButton::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.drawPixmap(0, 0, face_);
}

void PictureButton::showEvent(QShowEvent* event)
{
    // Redrawing on show applies any load() that happened while the button was hidden.
    drawState();
    SkinnedControl::showEvent(event);
}

void PictureButton::changeEvent(QEvent* event)
{
    // The base handler runs first so isEnabled() already reflects the new state when showRest
    // reads it.
    SkinnedControl::changeEvent(event);
    // An ancestor enabled or disabled: the face follows as if set here.
    if (event->type() == QEvent::EnabledChange)
        showRest(RestMoment::EnabledSet);
}

xptopbuttons::xptopbuttons(QWidget* parent) : PictureButton(PictureButtonFamily::TopButtons, parent) {}

smallXPbuttons::smallXPbuttons(QWidget* parent) : PictureButton(PictureButtonFamily::SmallButtons, parent)
{
}

Videobuttons::Videobuttons(QWidget* parent) : TogglePictureButton(PictureButtonFamily::VideoButtons, parent)
{
}

VideoEditButtons::VideoEditButtons(QWidget* parent)
    : TogglePictureButton(PictureButtonFamily::VideoEditButtons, parent)
{
}

ToolButtons::ToolButtons(QWidget* parent) : TogglePictureButton(PictureButtonFamily::ToolButtons, parent) {}

// ---------------------------------------------------------------- front and help

namespace {
// Side of the front and help buttons; at 96 pixels per inch and 1440 twips per inch this is 21
// pixels, the cell size titleButtonStrip draws.
constexpr int kTitleButtonTwips = 315;
}

TitlePictureButton::TitlePictureButton(TitleButton which, QWidget* parent)
    : SkinnedControl(parent), which_(which),
      strip_(skin::titleButtonStrip(which, devicePixelRatioF()), 1, titleButtonCellCount(which))
{
    const int side = twipsToPixels(kTitleButtonTwips);
    setFixedSize(side, side);
    showCell(0);
    startPolling();
}

QSize TitlePictureButton::sizeHint() const
{
    const int side = twipsToPixels(kTitleButtonTwips);
    return {side, side};
}

void TitlePictureButton::showCell(int cell)
{
    cell_ = cell;
    update();
}

void TitlePictureButton::onPress(int button, int shift, QPoint point)
{
    // Unlike PictureButton, the pressed cell comes from a per-button helper because the front
    // button has only two cells.
    showCell(titleButtonPressCell(which_));
    emit MouseDown(button, shift, point.x(), point.y());
}

void TitlePictureButton::onMove(int buttons, int shift, QPoint point)
{
    startPolling();
    if (!insideTitleButton(point, size()))
        return;
    emit MouseMove(buttons, shift, point.x(), point.y());
    showCell(titleButtonMoveCell(which_, buttons));
}

void TitlePictureButton::onRelease(int button, int shift, QPoint point)
{
    // Release leaves the cell alone; onClick returns it to cell 0.
    emit MouseUp(button, shift, point.x(), point.y());
}

void TitlePictureButton::onClick()
{
    showCell(0);
    emit Click();
}

void TitlePictureButton::onPointerLeft()
{
    raiseMouseOut();
    // A disabled button keeps whatever cell it shows when the pointer leaves.
    if (isEnabled())
        showCell(0);
}

void TitlePictureButton::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    // The cell is cut from the strip on every paint rather than cached.
    painter.drawPixmap(0, 0, strip_.cell(cell_));
}

Front::Front(QWidget* parent) : TitlePictureButton(TitleButton::Front, parent) {}

xphelp::xphelp(QWidget* parent) : TitlePictureButton(TitleButton::Help, parent) {}

} // namespace marlo::controls
