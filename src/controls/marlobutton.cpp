/*
 * Marlobutton is a fixed-size skinned button that paints one cell of a picture strip and centres a
 * bold caption QLabel over it. onPress, onMove, onRelease and onPointerLeft change the cell and
 * caption colour as the mouse acts, and emit the matching mouse events. Click is emitted by
 * onClick, which Alt access keys reach, and by key releases. accessKeyTarget resolves an access
 * key across every enabled, visible Marlobutton in the window. Caption and font changes funnel
 * into fontChanged and layout, which re-centre the label.
 */
#include "controls/marlobutton.h"

#include "skinart.h"
#include "platform/twips.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

#include <string_view>

namespace marlo::controls {

using platform::OleColor;
using platform::twipsToPixels;

namespace {

// The size in twips, converted to pixels wherever it is needed.
constexpr QSize kSizeTwips(1440, 420);
constexpr qreal kCaptionPointSize = 8.25;

} // namespace

// Candidates are the captions whose first non-blank character matches the key, ignoring case, or
// every caption when none match. Among the candidates the focused one wins, otherwise the first.
// For example, with captions {"Ok","Open","Cancel"} and key 'o', focus on 1 gives 1 and focus on 2
// gives 0; key 'z' with focus on 2 gives 2. Only an empty list gives -1.
int accessKeyTarget(const QStringList& captions, QChar key, int focusedIndex)
{
    QList<int> candidates;
    for (int i = 0; i < captions.size(); ++i) {
        const QString caption = captions.at(i).trimmed();
        if (!caption.isEmpty() && caption.at(0).toLower() == key.toLower())
            candidates.append(i);
    }
    if (candidates.isEmpty()) {
        for (int i = 0; i < captions.size(); ++i)
            candidates.append(i);
    }
    if (candidates.isEmpty())
        return -1;
    return candidates.contains(focusedIndex) ? focusedIndex : candidates.first();
}

Marlobutton::Marlobutton(QWidget* parent)
    : KeyedSkinnedControl(parent), font_(QWidget::font()), lbl_(new QLabel(this)),
      strip_(skin::captionButtonStrip(devicePixelRatioF()), 1, 4)
{
    setFixedSize(twipsToPixels(kSizeTwips));
    lbl_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_->setAutoFillBackground(false);
    lbl_->setAlignment(Qt::AlignCenter);
    drawState();

    // The access keys: one press gives one click, on the button it is routed to.
    for (const char ch : std::string_view(kMarlobuttonAccessKeys)) {
        const QChar key = QChar::fromLatin1(ch);
        // Key_A to Key_Z are consecutive, so a letter's offset from 'a' gives its key. An
        // uppercase entry becomes Alt+Shift with the same key.
        const auto qtKey = static_cast<Qt::Key>(Qt::Key_A + (key.toLower().unicode() - 'a'));
        const Qt::KeyboardModifiers modifiers = key.isUpper() ? (Qt::AltModifier | Qt::ShiftModifier)
                                                              : Qt::AltModifier;
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(modifiers, qtKey)), this);
        // Holding the key down gives one activation, not a stream of them.
        shortcut->setAutoRepeat(false);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { accessKey(key); });
        // Several buttons in one window register the same sequence, which Qt reports through
        // activatedAmbiguously, so that signal also leads to accessKey, which picks the target
        // itself.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, key] { accessKey(key); });
    }

    // A control newly placed on a window.
    setEnabled(true);
    // The caption is the object name until a stored one is loaded.
    setCaption(objectName());
    fontChanged();
    setCaptionColor(kCaptionRest);
}

QSize Marlobutton::sizeHint() const
{
    return twipsToPixels(kSizeTwips);
}

QSize Marlobutton::pollSize() const
{
    return twipsToPixels(kSizeTwips);
}

bool Marlobutton::Enabled()
{
    // Reading Enabled also resets the caption colour from the widget's actual state.
    const bool enabled = isEnabled();
    setCaptionColor(enabled ? kCaptionRest : kCaptionDisabled);
    return enabled;
}

void Marlobutton::setEnabled(bool enabled)
{
    // When the state actually changes, Qt also sends EnabledChange, and changeEvent repeats this
    // redraw.
    QWidget::setEnabled(enabled);
    drawState();
    setCaptionColor(enabled ? kCaptionRest : kCaptionDisabled);
}

void Marlobutton::setState(int state)
{
    state_ = state;
    drawState();
}

QString Marlobutton::Caption() const
{
    return lbl_->text();
}

void Marlobutton::setCaption(const QString& caption)
{
    lbl_->setText(caption);
    setAccessibleName(caption);
    layout();
    // Reapplies the control's ForeColor, replacing any hover or disabled colour the caption had.
    setCaptionColor(controlForeColor_);
    update();
}

void Marlobutton::setFont(const QFont& font)
{
    font_.setFamily(font.family());
    // A font with no point size, where pointSizeF is -1 (a pixel-sized font, say), keeps the
    // current size.
    font_.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : font_.pointSizeF());
    font_.setBold(font.bold());
    font_.setItalic(font.italic());
    font_.setUnderline(font.underline());
    font_.setStrikeOut(font.strikeOut());
    fontChanged();
}

void Marlobutton::setForeColor(OleColor color)
{
    foreColor_ = color;
    controlForeColor_ = color;
    setCaptionColor(color);
    update();
}

void Marlobutton::load(const MarlobuttonStored& stored)
{
    state_ = stored.State;
    // After load the caption shows the rest or disabled colour. The stored ForeColor is kept in
    // controlForeColor_ and appears again on the next setCaption.
    setEnabled(stored.Enabled);
    // Without a stored caption the object name is used, as in the constructor.
    setCaption(stored.Caption.value_or(objectName()));
    if (stored.Font)
        setFont(*stored.Font);
    foreColor_ = stored.ForeColor;
    controlForeColor_ = stored.ForeColor;
    setCaptionColor(stored.ForeColor);
    fontChanged();
    setCaptionColor(isEnabled() ? kCaptionRest : kCaptionDisabled);
}

void Marlobutton::fontChanged()
{
    QWidget::setFont(font_);
    // The caption keeps its own size and weight; only the face name follows.
    QFont caption(font_.family());
    caption.setPointSizeF(kCaptionPointSize);
    caption.setBold(true);
    lbl_->setFont(caption);
    layout();
    update();
}

void Marlobutton::layout()
{
    drawState();
    // adjustSize shrinks the label to its text so that the move centres it, with halves rounded
    // down. For example, a 41-pixel label on a 96-pixel button lands at x 27.
    lbl_->adjustSize();
    const QSize inner = twipsToPixels(kSizeTwips);
    lbl_->move((inner.width() - lbl_->width()) / 2, (inner.height() - lbl_->height()) / 2);
}

void Marlobutton::showCell(PictureButtonCell cell)
{
    cell_ = cell;
    update();
}

void Marlobutton::setCaptionColor(OleColor color)
{
    captionColor_ = color;
    QPalette palette = lbl_->palette();
    palette.setColor(QPalette::WindowText, platform::oleToColor(color));
    lbl_->setPalette(palette);
}

void Marlobutton::accessKey(QChar key)
{
    QWidget* host = window();
    QList<Marlobutton*> buttons;
    QStringList captions;
    int focused = -1;
    // The search covers the whole window, so buttons inside other containers compete too. Disabled
    // and hidden ones are skipped before indexing, so indexes in buttons and captions stay
    // aligned.
    for (Marlobutton* button : host->findChildren<Marlobutton*>()) {
        if (!button->isEnabled() || !button->isVisible())
            continue;
        // The index this button is about to get in buttons.
        if (button->hasFocus())
            focused = static_cast<int>(buttons.size());
        buttons.append(button);
        captions.append(button->Caption());
    }
    const int target = accessKeyTarget(captions, key, focused);
    // The click goes to the chosen button, which need not be this one.
    if (target >= 0)
        buttons.at(target)->onClick();
}

void Marlobutton::onPress(int button, int shift, QPoint point)
{
    showCell(PictureButtonCell::Pressed);
    emit MouseDown(button, shift, point.x(), point.y());
}

void Marlobutton::onMove(int buttons, int shift, QPoint point)
{
    if (insideInclusive(point, pollSize())) {
        // With buttons equal to 1 the pressed cell stays; any other value shows the hover cell and
        // hover caption colour.
        if (buttons == 1) {
            showCell(PictureButtonCell::Pressed);
        } else {
            setCaptionColor(kCaptionHover);
            showCell(PictureButtonCell::Hover);
        }
    }
    // Polling starts on every move, whether the point is inside or not.
    startPolling();
    emit MouseMove(buttons, shift, point.x(), point.y());
}

void Marlobutton::onRelease(int button, int shift, QPoint point)
{
    drawState();
    // The release always ends on the hover cell.
    showCell(PictureButtonCell::Hover);
    emit MouseUp(button, shift, point.x(), point.y());
}

void Marlobutton::onClick()
{
    emit Click();
}

void Marlobutton::onKeyReleased(int qtKey)
{
    // Every key released over the focused button clicks it, except a modifier
    // on its own (the Alt of an access key would click a second time).
    if (!isModifierKey(qtKey))
        emit Click();
}

void Marlobutton::onPointerLeft()
{
    raiseMouseOut();
    drawState();
    // A button disabled under the pointer keeps its dark caption: the face
    // is the same enabled or not, so the caption alone tells it is off.
    setCaptionColor(isEnabled() ? kCaptionRest : kCaptionDisabled);
}

QPoint Marlobutton::eventPoint(QPoint local, bool move) const
{
    (void)move;
    // Events over the caption report the caption's own coordinates.
    if (lbl_->geometry().contains(local))
        return local - lbl_->pos();
    return local;
}

void Marlobutton::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    // The enum's value is used as the cell index, so PictureButtonCell's order has to match the
    // order of the strip's cells.
    painter.drawPixmap(0, 0, strip_.cell(static_cast<int>(cell_)));
}

void Marlobutton::showEvent(QShowEvent* event)
{
    // The face is refreshed before the base class sees the show.
    drawState();
    KeyedSkinnedControl::showEvent(event);
}

void Marlobutton::changeEvent(QEvent* event)
{
    // The base class handles the change first, and the face and caption colour follow afterwards.
    KeyedSkinnedControl::changeEvent(event);
    // Enabled or disabled from outside (an ancestor, say): as if set here.
    if (event->type() == QEvent::EnabledChange) {
        drawState();
        setCaptionColor(isEnabled() ? kCaptionRest : kCaptionDisabled);
    }
}

void Marlobutton::resizeEvent(QResizeEvent* event)
{
    // Re-centres the caption before the base class handles the resize.
    layout();
    KeyedSkinnedControl::resizeEvent(event);
}

} // namespace marlo::controls
