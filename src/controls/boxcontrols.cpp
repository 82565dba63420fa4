/*
 * Draws and drives skinned check boxes and option buttons. BoxControl lays out a square picture at
 * the left and a caption to its right, both centred vertically in twips, and turns mouse input
 * into signals. The subclasses choose the picture's cell from a skin strip by their value and
 * enabled state. Clicks change the value after Click is emitted. OptionButtonGroup holds buttons
 * through QPointer, so destroyed buttons drop out; clicking one button clears every button in its
 * group before setting itself.
 */
#include "controls/boxcontrols.h"

#include "skinart.h"
#include "platform/twips.h"

#include <QLabel>
#include <QEvent>
#include <QPainter>

namespace marlo::controls {

using platform::OleColor;
using platform::oleToColor;
using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

// Hosts place both controls 255 twips square unless they say otherwise.
constexpr int kDefaultSideTwips = 255;

QFont designFont(bool bold)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(9);
    font.setBold(bold);
    return font;
}

} // namespace

// ---------------------------------------------------------------- BoxControl

BoxControl::BoxControl(QWidget* parent, int pictureTwips, int labelLeftTwips, int labelRaiseTwips)
    : KeyedSkinnedControl(parent), lbl_(new QLabel(this)), pictureTwips_(pictureTwips),
      labelLeftTwips_(labelLeftTwips), labelRaiseTwips_(labelRaiseTwips)
{
    // The caption lets mouse input through so the control itself receives every press and move.
    lbl_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_->setAutoFillBackground(false);
    lbl_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The widget fills its background from the palette's Window colour, which setBackColor sets;
    // paintEvent draws only the picture.
    setAutoFillBackground(true);
    const int side = twipsToPixels(kDefaultSideTwips);
    resize(side, side);
}

QString BoxControl::Caption() const
{
    return lbl_->text();
}

// Changing the text changes the label's size, so the layout is redone.
void BoxControl::setCaption(const QString& caption)
{
    lbl_->setText(caption);
    setAccessibleName(caption);
    layout();
}

void BoxControl::setBackColor(OleColor color)
{
    backColor_ = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, oleToColor(color));
    setPalette(palette);
}

void BoxControl::setCaptionColor(const QColor& color)
{
    QPalette palette = lbl_->palette();
    palette.setColor(QPalette::WindowText, color);
    lbl_->setPalette(palette);
}

// Only the picture's area is repainted.
void BoxControl::showPicture(const QPixmap& picture)
{
    picture_ = picture;
    update(pictureRect_);
}

// The picture sits at x 0, centred in the height. The caption starts labelLeftTwips in and is
// centred, then raised by labelRaiseTwips; option buttons use 195, 280 and 40.
void BoxControl::layout()
{
    const int heightTwips = pixelsToTwips(height());
    const int side = twipsToPixels(pictureTwips_);
    pictureRect_ = QRect(0, twipsToPixels(centredTopTwips(heightTwips, pictureTwips_)), side, side);
    lbl_->adjustSize();
    const int labelTop = centredTopTwips(heightTwips, pixelsToTwips(lbl_->height())) - labelRaiseTwips_;
    lbl_->move(twipsToPixels(labelLeftTwips_), twipsToPixels(labelTop));
    update();
}

// The caption is tested first, so it wins where it overlaps the picture.
QPoint BoxControl::eventPoint(QPoint local, bool move) const
{
    (void)move;
    // The caption and the picture report positions of their own.
    if (lbl_->geometry().contains(local))
        return local - lbl_->pos();
    if (pictureRect_.contains(local))
        return local - pictureRect_.topLeft();
    return local;
}

void BoxControl::onPress(int button, int shift, QPoint point)
{
    showState(PictureButtonCell::Pressed);
    emit MouseDown(button, shift, point.x(), point.y());
}

void BoxControl::onMove(int buttons, int shift, QPoint point)
{
    startPolling();
    // The size test is inclusive, so a point on the right or bottom edge still counts as inside.
    if (!insideInclusive(point, size()))
        return; // a captured move outside changes nothing
    emit MouseMove(buttons, shift, point.x(), point.y());
    if (isEnabled())
        showState(moveFace(buttons));
}

void BoxControl::onRelease(int button, int shift, QPoint point)
{
    // The picture keeps its face until the click, the next move or the exit.
    emit MouseUp(button, shift, point.x(), point.y());
}

void BoxControl::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.drawPixmap(pictureRect_.topLeft(), picture_);
}

void BoxControl::resizeEvent(QResizeEvent* event)
{
    // The layout is redone before the base class sees the resize.
    layout();
    KeyedSkinnedControl::resizeEvent(event);
}

// ---------------------------------------------------------------- xpcheckbox

xpcheckbox::xpcheckbox(QWidget* parent)
    : BoxControl(parent, 240, 380, 0), strip_(skin::checkBoxStrip(devicePixelRatioF()), 12, 1)
{
    lbl_->setFont(designFont(true));
    setCaptionColor(Qt::black);
    // The face is drawn before the defaults below set the value and enabled state, which redraw
    // it.
    drawState();
    layout();
    // The values of a control without stored ones.
    setCaption(objectName());
    setEnabled(true);
    setValue(0);
    setBackColor(0x8000000F);
    startPolling();
}

void xpcheckbox::setValue(int value)
{
    value_ = value;
    drawState();
}

void xpcheckbox::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    drawState();
    if (enabled)
        setCaptionColor(Qt::black);
}

void xpcheckbox::load(const xpcheckboxStored& stored)
{
    setValue(stored.Value);
    // Without a stored caption the control's object name is shown.
    setCaption(stored.Caption.value_or(objectName()));
    setEnabled(stored.Enabled);
    setBackColor(stored.BackColor);
    foreColor_ = stored.ForeColor;
}

void xpcheckbox::drawState()
{
    showState(isEnabled() ? PictureButtonCell::Normal : PictureButtonCell::Disabled);
}

void xpcheckbox::showState(PictureButtonCell state)
{
    // A value outside 0..2 leaves the box as it is.
    if (const auto cell = checkBoxCell(value_, state)) {
        cell_ = *cell;
        showPicture(strip_.cell(cell_));
    }
}

void xpcheckbox::onClick()
{
    emit Click(); // the host sees the value from before the click
    setValue(checkBoxValueAfterClick(value_));
    drawState();
}

// The face is restored before MouseOut is raised; option buttons raise MouseOut first.
void xpcheckbox::onPointerLeft()
{
    drawState();
    raiseMouseOut();
}

void xpcheckbox::changeEvent(QEvent* event)
{
    BoxControl::changeEvent(event);
    // Enabling through QWidget itself also redraws the face and restores the black caption, not
    // only setEnabled.
    if (event->type() == QEvent::EnabledChange) {
        drawState();
        if (isEnabled())
            setCaptionColor(Qt::black);
    }
}

// ---------------------------------------------------------------- option buttons

void OptionButtonGroup::add(xpradiobutton* button)
{
    // A null button or one already in this group is ignored, so a button is never listed twice.
    if (button == nullptr || button->group_ == this)
        return;
    // A button belongs to one group at a time; joining this group removes it from the previous
    // one.
    if (OptionButtonGroup* previous = button->group_.data())
        previous->remove(button);
    button->group_ = this;
    buttons_.emplace_back(button);
}

void OptionButtonGroup::remove(xpradiobutton* button)
{
    // Only the first match is erased; add keeps entries unique.
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it) {
        if (it->data() == button) {
            buttons_.erase(it);
            return;
        }
    }
}

QList<xpradiobutton*> OptionButtonGroup::buttons() const
{
    QList<xpradiobutton*> alive;
    for (const QPointer<xpradiobutton>& button : buttons_) {
        // Destroyed buttons are skipped, so callers get only live pointers.
        if (button)
            alive.append(button.data());
    }
    return alive;
}

xpradiobutton::xpradiobutton(QWidget* parent)
    : BoxControl(parent, 195, 280, 40), strip_(skin::optionButtonStrip(devicePixelRatioF()), 1, 8)
{
    lbl_->setFont(designFont(false));
    layout();
    drawState();
    // The values of a control without stored ones.
    setCaption(objectName());
    setEnabled(true);
    setValue(false);
    // Stores the widget's current font as the option's font and gives it to the caption.
    setFont(QWidget::font());
    setBackColor(0x8000000F);
    setForeColor(0);
    startPolling();
}

void xpradiobutton::setValue(bool value)
{
    value_ = value;
    drawState();
}

void xpradiobutton::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    drawState();
    applyCaptionColor();
}

void xpradiobutton::setFont(const QFont& font)
{
    font_ = font;
    QWidget::setFont(font);
    lbl_->setFont(font);
    layout();
}

void xpradiobutton::setForeColor(OleColor color)
{
    foreColor_ = color;
    applyCaptionColor();
}

void xpradiobutton::applyCaptionColor()
{
    // A disabled button shows kOptionDisabledCaption whatever its ForeColor; enabling restores
    // foreColor_.
    captionColor_ = isEnabled() ? foreColor_ : kOptionDisabledCaption;
    setCaptionColor(oleToColor(captionColor_));
}

void xpradiobutton::load(const xpradiobuttonStored& stored)
{
    setValue(stored.Value);
    setCaption(stored.Caption.value_or(objectName()));
    setEnabled(stored.Enabled);
    if (stored.Font)
        setFont(*stored.Font);
    setBackColor(stored.BackColor);
    setForeColor(stored.ForeColor);
}

void xpradiobutton::drawState()
{
    showState(isEnabled() ? PictureButtonCell::Normal : PictureButtonCell::Disabled);
}

void xpradiobutton::showState(PictureButtonCell state)
{
    picture_ = optionPicture(value_, state);
    showPicture(strip_.cell(picture_));
}

void xpradiobutton::onClick()
{
    emit Click(); // the host sees the values from before the click
    // Every button in the group, this one included, is cleared first; a button without a group
    // only sets itself.
    if (group_ != nullptr) {
        for (xpradiobutton* button : group_->buttons())
            button->setValue(false);
    }
    setValue(true);
    drawState();
}

void xpradiobutton::onPointerLeft()
{
    raiseMouseOut();
    drawState();
}

QPoint xpradiobutton::eventPoint(QPoint local, bool move) const
{
    // A move over the picture reports the picture's own position.
    if (move && pictureRect().contains(local))
        return pictureRect().topLeft();
    return BoxControl::eventPoint(local, move);
}

void xpradiobutton::changeEvent(QEvent* event)
{
    BoxControl::changeEvent(event);
    // Any enabled-state change redraws the face and picks the caption colour again.
    if (event->type() == QEvent::EnabledChange) {
        drawState();
        applyCaptionColor();
    }
}

} // namespace marlo::controls
