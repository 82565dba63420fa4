/*
 * Implements a skinned push button that draws its whole look into an off-screen image, `face_`,
 * which `paintEvent` only copies to the screen. Each property setter stores its value, passes the
 * property name to `markChanged` and usually calls `Refresh`. `Refresh` rebuilds the face in a
 * fixed order: background, frame, content layout, picture, focus rectangle, then caption. Mouse,
 * key, access-key and focus handlers set the shared `isPressed_`, `isHover_` and `hasFocus_`
 * flags, repaint, and raise the button's signals. After every signal they check a `QPointer`
 * guard, because a handler may delete the button. `load` and `save` map the properties to
 * `Button_XPStored`, and `save` leaves out any value equal to its default.
 */
#include "controls/buttonxp.h"

#include "controls/buttonxpdraw.h"
#include "platform/inputcodes.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QShortcut>

#include <algorithm>

namespace marlo::controls {

using platform::buttonCode;
using platform::keyCode;
using platform::shiftCode;
using platform::twipsToPixels;

namespace {

// While the pointer is over the button, `pollPointer` runs at this interval to find out whether
// the pointer has left.
constexpr int kPollIntervalMs = 10;
// Below this many pixels a side the button takes kMinimumSideTwips.
constexpr int kMinimumInnerPixels = 10;
// This minimum is in twips; `twipsToPixels` converts it both for the constructor's minimum size
// and for the enlargement in `resizeHandling`.
constexpr int kMinimumSideTwips = 150;
// `sizeHint` returns this size converted to pixels, and the constructor resizes the new button to
// it.
constexpr QSize kDefaultSizeTwips(1215, 375);
// Presses and releases with this button code never show the pressed face or raise `Click`, but
// they still raise `MouseDown` and `MouseUp`.
constexpr int kRightButton = 2;

// The button's sounds are kept but never played.
bool PlayButtonSound(const QString& sound)
{
    (void)sound;
    return false;
}

// Returns empty when the value equals the default, so `save` writes only values that differ. For
// example, a PicturePosition of 1 is left out, while 3 is stored as 3. T must support `==`.
template <typename T>
std::optional<T> unlessDefault(const T& value, const T& writeDefault)
{
    if (value == writeDefault)
        return std::nullopt;
    return value;
}

// Maps a MousePointer code to a Qt cursor shape, and any code not listed falls to the arrow.
// `applyPointer` deals with 0 and the custom-icon code before it calls this.
Qt::CursorShape cursorShape(int pointer)
{
    switch (pointer) {
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5:
    case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

// The caption's text flags: centred lines, wrapped at words, "&" marks.
constexpr int kCaptionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

// `setPointerSource` and `setUrlOpener` can replace both functions. These defaults read the real
// cursor position and open links through the desktop services.
Button_XP::Button_XP(QWidget* parent)
    : QWidget(parent), pointer_([] { return QCursor::pos(); }),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    // Mouse tracking delivers move events with no button held, and that is how `mouseMoveEvent`
    // first notices hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // `paintEvent` covers the whole widget with `face_`, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const int minSide = twipsToPixels(kMinimumSideTwips);
    setMinimumSize(minSide, minSide);
    overTimer_.setInterval(kPollIntervalMs);
    connect(&overTimer_, &QTimer::timeout, this, &Button_XP::pollPointer);

    // `initNew` gives every property its new-control value before the first resize.
    // `resizeHandling` is then called directly, not left to a resize event, so the mask and the
    // face match the new size at once.
    initNew();
    resize(sizeHint());
    resizeHandling();
}

Button_XP::~Button_XP() = default;

// Assigns defaults straight to the fields, with no `markChanged` or `Refresh` per property. `load`
// follows the same pattern with stored values.
void Button_XP::initNew()
{
    backColor_ = 0x8000000F;
    foreColor_ = 0x80000012;
    showFocusRect_ = true;
    // `surfaceBackColor_` is the colour actually filled into `face_`. It starts equal to
    // `backColor_`, but `DrawBackground` changes it for the flat style's hover and pressed tints.
    surfaceBackColor_ = backColor_;
    // A new button takes its parent's font, or the application font when it has no parent. `save`
    // compares against this same ambient font.
    gFont_ = parentWidget() != nullptr ? parentWidget()->font() : QApplication::font();
    QWidget::setFont(gFont_);
    // The caption defaults to the object name, the same value that `save` leaves out.
    caption_ = objectName();
    SetAccessKeysFromCaption();
    picturePosition_ = 1;
    buttonStyle_ = 2;
    pictureWidth_ = 32;
    pictureHeight_ = 32;
    pictureSize_ = 1;
    pictureHover_ = {};
    normalPicture_ = {};
    url_.clear();
    soundOver_.clear();
    soundClick_.clear();
    xpColorPressed_ = 0x80000014;
    xpColorHover_ = 0x80000016;
    xpDefaultColors_ = true;
    xpShowBorderAlways_ = false;
    defCurHand_ = false;
    maskColor_ = 0;
    transparentBG_ = false;
    bevel_ = 1;
    bevelDepth_ = 8;
}

QSize Button_XP::sizeHint() const
{
    return twipsToPixels(kDefaultSizeTwips);
}

// ---------------------------------------------------------------- properties

void Button_XP::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    markChanged("Enabled");
    Refresh();
}

// Copies only the family, the size and four style flags into a copy of the current font, so other
// attributes of `gFont_` stay. A point size wins over a pixel size, and a font with neither keeps
// the old size. `applyFont` runs only when the result differs, but `markChanged` is called in
// every case.
void Button_XP::setFont(const QFont& font)
{
    QFont next = gFont_;
    next.setFamily(font.family());
    if (font.pointSizeF() > 0)
        next.setPointSizeF(font.pointSizeF());
    else if (font.pixelSize() > 0)
        next.setPixelSize(font.pixelSize());
    next.setBold(font.bold());
    next.setItalic(font.italic());
    next.setUnderline(font.underline());
    next.setStrikeOut(font.strikeOut());
    if (!(next == gFont_)) {
        gFont_ = next;
        applyFont();
    }
    markChanged("Font");
}

void Button_XP::applyFont()
{
    QWidget::setFont(gFont_);
    Refresh();
}

void Button_XP::setMousePointer(int pointer)
{
    // The code is kept as a 16-bit value; `save` compares it with 0 and `applyPointer` reads it.
    mousePointer_ = static_cast<qint16>(pointer);
    applyPointer();
    markChanged("MousePointer");
}

void Button_XP::setMouseIcon(const ButtonPicture& icon)
{
    mouseIcon_ = icon;
    applyPointer();
    markChanged("MouseIcon");
}

void Button_XP::applyPointer()
{
    // 0 removes the widget's own cursor so the parent's cursor shows. The custom code shows the
    // icon image only when an icon is loaded; without one it goes through `cursorShape` and so
    // shows the arrow.
    constexpr int kCustomPointer = 99;
    if (mousePointer_ == 0)
        unsetCursor();
    else if (mousePointer_ == kCustomPointer && !mouseIcon_.isNone())
        setCursor(QCursor(QPixmap::fromImage(mouseIcon_.image)));
    else
        setCursor(cursorShape(mousePointer_));
}

void Button_XP::setShowFocusRect(bool show)
{
    showFocusRect_ = show;
    markChanged("ShowFocusRect");
    Refresh();
}

void Button_XP::setURL(const QString& url)
{
    url_ = url;
    markChanged("URL");
}

// The access keys are rebuilt from the new caption before the repaint, so the Alt shortcut always
// follows the caption.
void Button_XP::setCaption(const QString& caption)
{
    caption_ = caption;
    markChanged("Caption");
    SetAccessKeysFromCaption();
    Refresh();
}

// The XP style forces TransparentBG off. `resizeHandling` runs instead of a plain `Refresh`
// because the XP style needs the cut-away mask and the other styles need it cleared.
void Button_XP::setButtonStyle(int style)
{
    buttonStyle_ = style;
    markChanged("ButtonStyle");
    if (style == static_cast<int>(ButtonStyleKind::XP))
        setTransparentBG(false);
    resizeHandling();
}

void Button_XP::setPicturePosition(int position)
{
    picturePosition_ = position;
    markChanged("PicturePosition");
    Refresh();
}

// Replaces both the shown picture and `normalPicture_`, which `pollPointer` restores when the
// pointer leaves. The natural size comes from the picture, or is 32x32 when there is none. Under
// Original sizing the drawn size follows it; for example, a 48x24 image gives PictureWidth 48 and
// PictureHeight 24.
void Button_XP::setPicture(const ButtonPicture& picture)
{
    picture_ = picture;
    normalPicture_ = picture;
    const QSize natural = picture.isNone() ? QSize(32, 32) : picture.naturalSize();
    originalPicW_ = natural.width();
    originalPicH_ = natural.height();
    markChanged("Picture");
    if (pictureSize_ == static_cast<int>(PictureSizeKind::Original)) {
        pictureWidth_ = originalPicW_;
        pictureHeight_ = originalPicH_;
    }
    Refresh();
}

void Button_XP::setPictureWidth(int width)
{
    pictureWidth_ = width;
    markChanged("PictureWidth");
    Refresh();
}

void Button_XP::setPictureHeight(int height)
{
    pictureHeight_ = height;
    markChanged("PictureHeight");
    Refresh();
}

// Small forces 16x16, Large forces 32x32, and Original uses the picture's natural size (32x32 with
// no picture). Any other value keeps the current width and height, so explicitly set PictureWidth
// and PictureHeight stay.
void Button_XP::setPictureSize(int size)
{
    pictureSize_ = size;
    markChanged("PictureSize");
    switch (size) {
    case static_cast<int>(PictureSizeKind::Small):
        pictureWidth_ = pictureHeight_ = 16;
        break;
    case static_cast<int>(PictureSizeKind::Large):
        pictureWidth_ = pictureHeight_ = 32;
        break;
    case static_cast<int>(PictureSizeKind::Original):
        pictureWidth_ = picture_.isNone() ? 32 : originalPicW_;
        pictureHeight_ = picture_.isNone() ? 32 : originalPicH_;
        break;
    default:
        break;
    }
    Refresh();
}

// The hover picture takes effect at the next hover entry in `mouseMoveEvent`; there is no repaint
// here.
void Button_XP::setPictureHover(const ButtonPicture& picture)
{
    pictureHover_ = picture;
    markChanged("PictureHover");
}

// These two colours are read only while XPDefaultColors is false. None of these colour and flag
// setters repaints, so a change shows at the next `Refresh`.
void Button_XP::setXPColor_Pressed(OleColor color)
{
    xpColorPressed_ = color;
    markChanged("XPColor_Pressed");
}

void Button_XP::setXPColor_Hover(OleColor color)
{
    xpColorHover_ = color;
    markChanged("XPColor_Hover");
}

void Button_XP::setXPDefaultColors(bool use)
{
    xpDefaultColors_ = use;
    markChanged("XPDefaultColors");
}

// `setSurfaceBackColor` fills the face at once, and `Refresh` then redraws everything over that
// fill.
void Button_XP::setBackColor(OleColor color)
{
    backColor_ = color;
    markChanged("BackColor");
    setSurfaceBackColor(color);
    Refresh();
}

void Button_XP::setForeColor(OleColor color)
{
    foreColor_ = color;
    markChanged("ForeColor");
    Refresh();
}

void Button_XP::setSoundOver(const QString& sound)
{
    soundOver_ = sound;
    markChanged("SoundOver");
}

void Button_XP::setSoundClick(const QString& sound)
{
    soundClick_ = sound;
    markChanged("SoundClick");
}

void Button_XP::setDefCurHand(bool use)
{
    defCurHand_ = use;
    markChanged("DefCurHand");
}

void Button_XP::setXPShowBorderAlways(bool show)
{
    xpShowBorderAlways_ = show;
    markChanged("XPShowBorderAlways");
}

void Button_XP::setMaskColor(OleColor color)
{
    maskColor_ = color;
    markChanged("MaskColor");
    Refresh();
}

void Button_XP::setTransparentBG(bool transparent)
{
    transparentBG_ = transparent;
    markChanged("TransparentBG");
    Refresh();
}

void Button_XP::setBEVEL(int width)
{
    bevel_ = width;
    markChanged("BEVEL");
    Refresh();
}

void Button_XP::setBEVELDEPTH(int depth)
{
    bevelDepth_ = depth;
    markChanged("BEVELDEPTH");
    Refresh();
}

// `save` does not store Default or UserMode. UserMode decides whether `DrawFrame` draws faces that
// depend on hover and press state.
void Button_XP::setDefault(bool isDefault)
{
    default_ = isDefault;
    Refresh();
}

void Button_XP::setUserMode(bool userMode)
{
    userMode_ = userMode;
    Refresh();
}

// An empty opener makes `GoToURL` do nothing; an empty pointer source must not be set, since
// `pollPointer` calls it unguarded.
void Button_XP::setPointerSource(std::function<QPoint()> source)
{
    pointer_ = std::move(source);
}

void Button_XP::setUrlOpener(std::function<void(const QUrl&)> opener)
{
    openUrl_ = std::move(opener);
}

// ---------------------------------------------------------------- stored values

void Button_XP::load(const Button_XPStored& s)
{
    // Any missing value takes the same default as in `initNew`. No property here calls `Refresh`
    // on its own; the single `resizeHandling` at the end applies the size rules and the mask and
    // repaints once.
    backColor_ = s.BackColor.value_or(0x8000000F);
    surfaceBackColor_ = backColor_;
    foreColor_ = s.ForeColor.value_or(0x80000012);
    showFocusRect_ = s.ShowFocusRect.value_or(true);
    caption_ = s.Caption.value_or(objectName());
    picturePosition_ = s.PicturePosition.value_or(1);
    buttonStyle_ = s.ButtonStyle.value_or(2);

    // Picture and PictureHover are taken as stored. `normalPicture_` gets the same picture so that
    // a hover exit restores it.
    picture_ = s.Picture;
    pictureWidth_ = s.PictureWidth.value_or(32);
    pictureHeight_ = s.PictureHeight.value_or(32);
    pictureSize_ = s.PictureSize.value_or(1);
    // The natural size is read from the store, not measured from the picture.
    originalPicW_ = s.OriginalPicSizeW.value_or(32);
    originalPicH_ = s.OriginalPicSizeH.value_or(32);

    const QFont ambient = parentWidget() != nullptr ? parentWidget()->font() : QApplication::font();
    gFont_ = s.Font.value_or(ambient);
    QWidget::setFont(gFont_);

    pictureHover_ = s.PictureHover;
    normalPicture_ = s.Picture;

    // This goes through the setter, so it also calls `markChanged` and runs `applyPointer` with
    // the old pointer code. The `applyPointer` below then runs again with the stored code.
    setMouseIcon(s.MouseIcon);
    QWidget::setEnabled(s.Enabled.value_or(true));
    mousePointer_ = static_cast<qint16>(s.MousePointer.value_or(0));
    applyPointer();

    url_ = s.URL.value_or(QString());
    xpColorPressed_ = s.XPColor_Pressed.value_or(0x80000014);
    xpColorHover_ = s.XPColor_Hover.value_or(0x80000016);
    xpDefaultColors_ = s.XPDefaultColors.value_or(true);
    soundOver_ = s.SoundOver.value_or(QString::fromLatin1(kSoundOverDefault));
    soundClick_ = s.SoundClick.value_or(QString::fromLatin1(kSoundClickDefault));
    defCurHand_ = s.DefCurHand.value_or(false);
    xpShowBorderAlways_ = s.XPShowBorderAlways.value_or(false);
    maskColor_ = s.MaskColor.value_or(0);
    transparentBG_ = s.TransparentBG.value_or(false);
    bevel_ = s.BEVEL.value_or(1);
    bevelDepth_ = s.BEVELDEPTH.value_or(8);

    // The caption is final by this point, so the shortcut and accessible name built here match it.
    SetAccessKeysFromCaption();
    resizeHandling();
}

Button_XPStored Button_XP::save() const
{
    // This is the same ambient font that `load` falls back to. A font equal to the parent's is
    // therefore not stored, and after reloading it follows the parent again.
    const QFont ambient = parentWidget() != nullptr ? parentWidget()->font() : QApplication::font();
    Button_XPStored s;
    s.Caption = unlessDefault(caption_, objectName());
    s.PicturePosition = unlessDefault(picturePosition_, 1);
    s.ButtonStyle = unlessDefault(buttonStyle_, 2);
    s.Picture = picture_;
    s.PictureWidth = unlessDefault(pictureWidth_, 32);
    s.PictureHeight = unlessDefault(pictureHeight_, 32);
    s.PictureSize = unlessDefault(pictureSize_, 1);
    s.OriginalPicSizeW = unlessDefault(originalPicW_, 32);
    s.OriginalPicSizeH = unlessDefault(originalPicH_, 32);
    s.PictureHover = pictureHover_;
    s.Enabled = unlessDefault(isEnabled(), true);
    s.Font = unlessDefault(QWidget::font(), ambient);
    s.MouseIcon = mouseIcon_;
    s.MousePointer = unlessDefault(mousePointer_, 0);
    s.ShowFocusRect = unlessDefault(showFocusRect_, true);
    s.URL = unlessDefault(url_, QString());
    s.XPColor_Pressed = unlessDefault(xpColorPressed_, OleColor{0x80000014});
    s.XPColor_Hover = unlessDefault(xpColorHover_, OleColor{0x80000016});
    s.XPDefaultColors = unlessDefault(xpDefaultColors_, true);
    s.BackColor = unlessDefault(backColor_, OleColor{0x8000000F});
    s.ForeColor = unlessDefault(foreColor_, OleColor{0x80000012});
    s.SoundOver = unlessDefault(soundOver_, QString());
    s.SoundClick = unlessDefault(soundClick_, QString());
    s.DefCurHand = unlessDefault(defCurHand_, false);
    s.XPShowBorderAlways = unlessDefault(xpShowBorderAlways_, false);
    s.MaskColor = unlessDefault(maskColor_, OleColor{0});
    s.TransparentBG = unlessDefault(transparentBG_, false);
    s.BEVEL = unlessDefault(bevel_, 1);
    s.BEVELDEPTH = unlessDefault(bevelDepth_, 8);
    return s;
}

// ---------------------------------------------------------------- access keys and links

void Button_XP::SetAccessKeysFromCaption()
{
    // Builds the accessible name from the caption: "&&" becomes a literal "&" and single "&"
    // markers are dropped. For example, "Save && &Quit" becomes "Save \x01 &Quit", then "Save \x01
    // Quit", then "Save & Quit".
    accessKeys_ = accessKeyFromCaption(caption_);
    QString plain = caption_;
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    setAccessibleName(plain.replace(QLatin1Char('\x01'), QLatin1Char('&')));

    // The caption may change inside a click that this shortcut raised.
    if (shortcut_ != nullptr) {
        // `deleteLater` removes the object only once control returns to the event loop, so it is
        // disabled at once to stop it firing in between.
        shortcut_->setEnabled(false);
        shortcut_->deleteLater();
        shortcut_ = nullptr;
    }
    if (accessKeys_.isEmpty())
        return;
    // Only the first access key becomes a shortcut, as Alt plus its upper-case character, and it
    // works anywhere in the window. Auto-repeat is off, so holding the keys raises one `Click`.
    // `activatedAmbiguously` is connected as well, so a key shared with another control still
    // clicks this one.
    const auto key = static_cast<Qt::Key>(accessKeys_.at(0).toUpper().unicode());
    shortcut_ = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, key)), this);
    shortcut_->setContext(Qt::WindowShortcut);
    shortcut_->setAutoRepeat(false);
    connect(shortcut_, &QShortcut::activated, this, &Button_XP::accessKey);
    connect(shortcut_, &QShortcut::activatedAmbiguously, this, &Button_XP::accessKey);
}

// An access key raises `Click` without showing the pressed face and without `MouseDown` or
// `MouseUp`. `GoToURL` is skipped if a `Click` handler destroyed the button.
void Button_XP::accessKey()
{
    if (!isEnabled())
        return;
    const QPointer<Button_XP> self(this);
    emit Click();
    if (self)
        GoToURL();
}

// `linkToOpen` turns the URL property into a link, and an empty result opens nothing.
void Button_XP::GoToURL()
{
    const QUrl link = linkToOpen(url_);
    if (!link.isEmpty() && openUrl_)
        openUrl_(link);
}

// ---------------------------------------------------------------- size

void Button_XP::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    resizeHandling();
}

// A side under 10 pixels grows to the minimum, and only that side does; for example, 5x40 becomes
// minSide x 40. The `width()` and `height()` reads below come after the resize, so they see the
// enlarged size.
void Button_XP::resizeHandling()
{
    const int minSide = twipsToPixels(kMinimumSideTwips);
    if (width() < kMinimumInnerPixels || height() < kMinimumInnerPixels)
        resize(width() < kMinimumInnerPixels ? minSide : width(), height() < kMinimumInnerPixels ? minSide : height());
    buttonWidth_ = width();
    buttonHeight_ = height();
    focusRect_ = {4, 4, width() - 4, height() - 4};
    // The XP style clips the widget to `xpRegion`, cutting its corners away. `hasRegion_` records
    // that a mask is set, and `pointerOutside` also reads it.
    if (buttonStyle_ == static_cast<int>(ButtonStyleKind::XP)) {
        setMask(xpRegion(size()));
        hasRegion_ = true;
    } else if (hasRegion_) {
        // Another style takes the whole rectangle back.
        clearMask();
        hasRegion_ = false;
    }
    Refresh();
}

// ---------------------------------------------------------------- input

bool Button_XP::inside(QPointF at) const
{
    // The bounds are half-open: x runs from 0 to width()-1. `release` uses this to decide whether
    // to raise `Click`, and `mouseMoveEvent` uses it to detect hover entry.
    return at.x() >= 0 && at.y() >= 0 && at.x() < width() && at.y() < height();
}

// Keeps the button, shift state and position so `mouseDoubleClickEvent` can replay them, and so
// `pollPointer` can report the shift state.
void Button_XP::press(int button, int shift, QPointF at)
{
    lastButton_ = button;
    lastShift_ = shift;
    lastX_ = static_cast<float>(at.x());
    lastY_ = static_cast<float>(at.y());
    if (button != kRightButton) {
        isPressed_ = true;
        Refresh();
    }
    emit MouseDown(button, shift, static_cast<float>(at.x()), static_cast<float>(at.y()));
}

// `isPressed_` is cleared for every button, the right one included. A non-right button released
// inside raises `Click` and then follows the URL. If a `Click` handler destroyed the button,
// `MouseUp` is not raised.
void Button_XP::release(int button, int shift, QPointF at)
{
    const QPointer<Button_XP> self(this);
    isPressed_ = false;
    if (button != kRightButton) {
        Refresh();
        if (inside(at)) {
            PlayButtonSound(soundClick_);
            emit Click();
            if (!self)
                return;
            GoToURL();
        }
    }
    emit MouseUp(button, shift, static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void Button_XP::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    pressSinceRelease_ = true;
    press(buttonCode(event->button()), shiftCode(event->modifiers()), event->position());
}

// Qt usually sends press, release, double click, release. In that sequence the flag is false here,
// so the replay gives the second click its own press, and the release that follows raises a second
// `Click`.
void Button_XP::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (pressSinceRelease_)
        return; // the second press has come as a press of its own
    // The double click stands in for the second press: it presses again
    // with what the last press had.
    pressSinceRelease_ = true;
    press(lastButton_, lastShift_, QPointF(lastX_, lastY_));
}

// Hover starts on the first move inside the button: polling starts, the hover picture is swapped
// in, `MouseIn` is raised and the face is repainted. `MouseMove` is raised for every move,
// including the first, unless the `MouseIn` handler destroyed the button.
void Button_XP::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF at = event->position();
    const int shift = shiftCode(event->modifiers());
    if (inside(at) && !isHover_) {
        overTimer_.start();
        isHover_ = true;
        if (!pictureHover_.isNone())
            picture_ = pictureHover_;
        const QPointer<Button_XP> self(this);
        emit MouseIn(shift);
        if (!self)
            return;
        Refresh();
    }
    emit MouseMove(buttonCode(event->buttons()), shift, static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void Button_XP::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    pressSinceRelease_ = false;
    release(buttonCode(event->button()), shiftCode(event->modifiers()), event->position());
}

// When `widgetAt` finds no window of this application under the pointer, the pointer counts as
// inside. A child widget of the button lying under it counts as outside.
bool Button_XP::pointerOutside(QPoint global) const
{
    const QPoint local = mapFromGlobal(global);
    if (!rect().contains(local))
        return true;
    if (hasRegion_ && !mask().contains(local))
        return true; // a cut-away corner
    // Another window of ours lying over the button.
    const QWidget* under = QApplication::widgetAt(global);
    return under != nullptr && under != this;
}

// Runs on each timer tick while hovering. When the pointer is found outside, it stops the timer,
// restores the normal picture and raises `MouseOut` with the shift state of the last press.
void Button_XP::pollPointer()
{
    if (!pointerOutside(pointer_()))
        return;
    overTimer_.stop();
    isHover_ = false;
    picture_ = normalPicture_;
    const QPointer<Button_XP> self(this);
    emit MouseOut(lastShift_);
    if (!self)
        return;
    Refresh();
    // The first `Refresh` draws the face with the button still pressed. Clearing the flag for a
    // second `Refresh` leaves the released face showing, and the flag is then set again without
    // repainting, so the held button keeps its pressed state.
    if (isPressed_) {
        // Shown released while the pointer is away; still held.
        isPressed_ = false;
        Refresh();
        isPressed_ = true;
    }
}

// Each press goes to `keyReleases_` with its key, timestamp and auto-repeat flag, and a guard
// follows. `keyIsDown_` lets only the first press of a held key change the face, and only Space
// does so. `KeyDown` is raised for every press, including auto-repeats, and `KeyPress` carries the
// first character of the text.
void Button_XP::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    const QPointer<Button_XP> self(this);
    keyReleases_.press(event->key(), event->timestamp(), event->isAutoRepeat());
    if (!self)
        return;
    if (!keyIsDown_) {
        if (event->key() == Qt::Key_Space) {
            isPressed_ = true;
            isHover_ = true;
            Refresh();
        }
        keyIsDown_ = true;
    }
    emit KeyDown(keyCode(event->key()), shiftCode(event->modifiers()));
    if (!self)
        return;
    const QString text = event->text();
    if (!text.isEmpty())
        emit KeyPress(text.at(0).unicode());
    // The window may use Enter and Escape for its own buttons.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->ignore();
}

// Auto-repeat releases are dropped. A real release goes to `keyReleases_`, which decides when to
// call `keyReleased` with the captured key and shift state.
void Button_XP::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (event->isAutoRepeat())
        return; // the key is still held
    const int key = event->key();
    const int shift = shiftCode(event->modifiers());
    keyReleases_.release(key, event->timestamp(), [this, key, shift] { keyReleased(key, shift); });
}

// Releasing Space clears the faces and calls `release` with button 1 at (0,0). That point lies
// inside the button, so it raises `Click`, follows the URL and raises `MouseUp`, unless a handler
// destroyed the button. Any key resets `keyIsDown_`.
void Button_XP::keyReleased(int key, int shift)
{
    const QPointer<Button_XP> self(this);
    if (key == Qt::Key_Space) {
        isPressed_ = false;
        isHover_ = false;
        Refresh();
        release(1, shift, QPointF(0, 0));
        if (!self)
            return;
    }
    keyIsDown_ = false;
    emit KeyUp(keyCode(key), shift);
}

void Button_XP::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    hasFocus_ = true;
    Refresh();
}

// When `focusLost()` returns false, the whole handler is skipped, including the base class call,
// and `hasFocus_` stays set.
void Button_XP::focusOutEvent(QFocusEvent* event)
{
    const QPointer<Button_XP> self(this);
    if (!keyReleases_.focusLost() || !self)
        return;
    QWidget::focusOutEvent(event);
    hasFocus_ = false;
    isPressed_ = false;
    // A key released in another window never reaches us: forget it, or the
    // next Space would not show the pressed face.
    keyIsDown_ = false;
    Refresh();
}

// These changes can alter the enabled look, the colours or the parent whose picture a transparent
// background copies, so each one rebuilds the face.
void Button_XP::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ParentChange:
        Refresh();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- painting

void Button_XP::paintEvent(QPaintEvent* event)
{
    (void)event;
    // Painting only copies the face. A change that is not followed by `Refresh` does not appear on
    // screen.
    QPainter painter(this);
    painter.drawImage(0, 0, face_);
}

// Fills the whole face at once whenever it exists. `DrawBackground` calls this before the frame,
// picture and caption are drawn, so those land on top of the fill.
void Button_XP::setSurfaceBackColor(OleColor color)
{
    surfaceBackColor_ = color;
    if (!face_.isNull())
        face_.fill(QColor(platform::oleToColor(TranslateSysColor(color))));
}

// The face image is reallocated only when the widget size changes. The order sets the layering,
// with the caption drawn last and on top. The focus rectangle is skipped for the XP style, which
// gets `hasFocus` through `DrawXPFace` instead.
void Button_XP::Refresh()
{
    if (face_.size() != size())
        face_ = QImage(size(), QImage::Format_RGB32);
    face_.fill(platform::oleToColor(TranslateSysColor(surfaceBackColor_)));
    DrawBackground();
    if (buttonStyle_ != static_cast<int>(ButtonStyleKind::NoFrame))
        DrawFrame();
    LayoutContent();
    DrawPicture();
    if (hasFocus_ && showFocusRect_ && buttonStyle_ != static_cast<int>(ButtonStyleKind::XP)) {
        XPCanvas canvas(face_);
        canvas.drawFocusRect(focusRect_);
    }
    DrawCaption();
    update();
    emit Repainted();
}

// The XP style draws nothing here. The flat style fills the back colour, or paints the parent
// picture when it is transparent and not pressed. A hover or pressed tint then fills the whole
// face over that. The tint is `flatTint` of `kSelectionHighlight` while XPDefaultColors is set,
// and the user's colour otherwise. Other styles paint the parent picture only when TransparentBG
// is on.
void Button_XP::DrawBackground()
{
    const int style = buttonStyle_;
    if (style == static_cast<int>(ButtonStyleKind::XP))
        return;
    const bool flat = style == static_cast<int>(ButtonStyleKind::FlatTint);
    if (flat) {
        if (!isPressed_ && transparentBG_)
            PaintParentBackground();
        else
            setSurfaceBackColor(backColor_);
        if (isHover_ && !isPressed_)
            setSurfaceBackColor(xpDefaultColors_ ? flatTint(kSelectionHighlight, false) : xpColorHover_);
        if (isPressed_)
            setSurfaceBackColor(xpDefaultColors_ ? flatTint(kSelectionHighlight, true) : xpColorPressed_);
    } else if (transparentBG_) {
        PaintParentBackground();
    }
}

// A bevel width under 2 uses the simple raised frame; a wider bevel uses the given width and
// depth. While `userMode_` is false, only a fixed face is drawn, whatever the hover or press
// state. In that mode the flat style repeats `DrawBackground`.
void Button_XP::DrawFrame()
{
    XPCanvas canvas(face_);
    const OleColor surface = TranslateSysColor(surfaceBackColor_);
    const int style = buttonStyle_;
    XPFaceInput xp;
    xp.backColor = backColor_;
    xp.enabled = isEnabled();
    xp.hasFocus = hasFocus_;
    xp.focusRing = xpDefaultColors_ ? kXPFocusRing : xpColorPressed_;
    xp.hoverRingColor = xpDefaultColors_ ? kXPHoverRing : xpColorHover_;
    const auto raised = [&] {
        if (bevel_ < 2)
            canvas.raisedFrame();
        else
            canvas.DrawBevelRaised(surface, bevel_, bevelDepth_);
    };

    if (!userMode_) {
        if (style == static_cast<int>(ButtonStyleKind::XP))
            DrawXPFace(canvas, xp);
        else if (style == static_cast<int>(ButtonStyleKind::FlatTint))
            DrawBackground();
        else
            raised();
        return;
    }

    switch (static_cast<ButtonStyleKind>(style)) {
    case ButtonStyleKind::FlatTint:
        // The flat style's border uses ForeColor and appears on hover, or at all times when
        // XPShowBorderAlways is set.
        if (xpShowBorderAlways_ || isHover_)
            canvas.DrawRect(0, 0, width(), height(), foreColor_, false);
        break;
    case ButtonStyleKind::XP:
        xp.state = static_cast<int>(isPressed_ ? XPFaceState::Pressed : XPFaceState::Normal);
        xp.hoverRing = !isPressed_ && isHover_;
        DrawXPFace(canvas, xp);
        break;
    case ButtonStyleKind::Standard:
    case ButtonStyleKind::HoverRaised:
        if (isPressed_) {
            if (bevel_ < 2)
                canvas.sunkenFrame();
            else
                canvas.DrawBevelSunken(surface, bevel_, bevelDepth_);
        } else if (isHover_ || style == static_cast<int>(ButtonStyleKind::Standard)) {
            raised();
        }
        // The default frame appears on the Standard style when it has focus and is not pressed. On
        // both of these styles it also appears whenever Default is set.
        if ((hasFocus_ && style == static_cast<int>(ButtonStyleKind::Standard) && !isPressed_) || default_)
            canvas.DrawDefaultFrame(surface, bevel_, bevelDepth_);
        break;
    default:
        break;
    }
}

// Text wraps at the content width minus one average character width on each side, and never below
// 1. With width 81 and an average character width of 6: contentWidth is 73 and wrap is 61. A
// one-line caption 40 wide measures 52, while a wrapped caption measures 73.
QSize Button_XP::MeasureCaption() const
{
    if (caption_.isEmpty())
        return {0, 0};
    const QFontMetrics metrics(gFont_);
    const int margin = metrics.averageCharWidth();
    const int contentWidth = width() - 8;
    const int wrap = std::max(1, contentWidth - 2 * margin);
    const QRect block = metrics.boundingRect(QRect(0, 0, wrap, 1 << 20), kCaptionFlags, caption_);
    // Wrapped text keeps the whole width; a single line shrinks to its text.
    const bool wrapped = block.height() > metrics.height();
    const int w = wrapped ? contentWidth : block.width() + 2 * margin;
    return {w, block.height()};
}

// The previous `layout_` is passed in along with the new inputs, and the result replaces it.
void Button_XP::LayoutContent()
{
    ContentInput in;
    in.button = size();
    in.hasPicture = !picture_.isNone();
    in.hasCaption = !caption_.isEmpty();
    in.picturePosition = picturePosition_;
    in.picture = QSize(pictureWidth_, pictureHeight_);
    in.measured = MeasureCaption();
    layout_ = layoutContent(in, layout_);
}

void Button_XP::DrawPicture()
{
    if (picture_.isNone())
        return;
    const XPRect saved = layout_.picture;
    const bool flat = buttonStyle_ == static_cast<int>(ButtonStyleKind::FlatTint);
    const bool enabled = isEnabled();
    // Only the flat style lifts the picture on hover, by -3. Only the other styles sink it by 1
    // when pressed. A disabled picture never moves.
    const bool lifted = enabled && isHover_ && !isPressed_ && flat;
    int d = 0;
    if (lifted)
        d = -3;
    else if (enabled && isPressed_ && !flat)
        d = 1;
    const XPRect shown = saved.shifted(d);
    if (!enabled) {
        drawPictureAt(false, shown, false);
    } else if (lifted) {
        // The lifted case draws a silhouette at the unshifted place first, then the picture at the
        // lifted place on top of it.
        drawPictureAt(false, saved, true);
        drawPictureAt(true, shown, false);
    } else {
        drawPictureAt(true, shown, false);
    }
}

// An enabled false call draws the picture as a shape: a silhouette when `shadow` is set, the
// disabled rendering otherwise. Bitmaps are stretched from the natural size to the drawn size.
// Icons are drawn smoothly into the rectangle's own size. An empty natural or drawn size draws
// nothing.
void Button_XP::drawPictureAt(bool enabled, const XPRect& rect, bool shadow)
{
    const QSize natural(originalPicW_, originalPicH_);
    const QSize drawn(pictureWidth_, pictureHeight_);
    if (natural.isEmpty() || drawn.isEmpty())
        return;
    const QPoint at(rect.left, rect.top);
    const ShapeRendering rendering = shadow ? ShapeRendering::Silhouette : ShapeRendering::Disabled;
    switch (picture_.type) {
    case ButtonPicture::Type::Bitmap:
        if (enabled)
            transparentCopy(face_, stretchedBitmap(picture_.image, natural, drawn), at, maskColor_);
        else
            drawShape(face_, bitmapShape(picture_.image, natural, maskColor_).scaled(drawn), at, rendering);
        break;
    case ButtonPicture::Type::Icon:
        if (enabled) {
            QPainter painter(&face_);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(at, QSize(rect.width(), rect.height())), picture_.image,
                              QRect(QPoint(0, 0), natural));
        } else {
            drawShape(face_, iconShape(picture_.image, natural).scaled(drawn), at, rendering);
        }
        break;
    default:
        break; // other kinds are not drawn
    }
}

// The text box is centred on the caption rectangle and uses the same wrap width as
// `MeasureCaption`, so lines break at the same words. For example, a caption rectangle from 10 to
// 70 with wrap 61 gives a box from 9.5 to 70.5. Its height is at least one line plus one pixel. A
// pressed face on any style other than flat shifts the caption by 1.
void Button_XP::DrawCaption()
{
    if (caption_.isEmpty())
        return;
    XPRect r = layout_.caption;
    if (isPressed_ && buttonStyle_ != static_cast<int>(ButtonStyleKind::FlatTint))
        r = r.shifted(1);
    const QFontMetrics metrics(gFont_);
    const int margin = metrics.averageCharWidth();
    const qreal wrap = std::max(1, width() - 8 - 2 * margin);
    const qreal centre = (r.left + r.right) / 2.0;
    const QRectF box(centre - wrap / 2.0, r.top, wrap, std::max(r.height(), metrics.height()) + 1.0);

    QPainter painter(&face_);
    painter.setFont(gFont_);
    if (isEnabled()) {
        painter.setPen(platform::oleToColor(TranslateSysColor(foreColor_)));
        painter.drawText(box, kCaptionFlags, caption_);
        return;
    }
    // Disabled: an etched caption, highlight under the shadow.
    painter.setPen(platform::oleToColor(kButtonHighlight));
    // The highlight copy sits one pixel right and down, and the shadow copy is drawn over it at
    // the box itself.
    painter.drawText(box.translated(1, 1), kCaptionFlags, caption_);
    painter.setPen(platform::oleToColor(kButtonShadow));
    painter.drawText(box, kCaptionFlags, caption_);
}

// Works only when the parent implements `FormPictureHost` and has a picture. It copies the part of
// that picture lying under the button, at `pos()` with the button's size, so the button looks
// see-through.
void Button_XP::PaintParentBackground()
{
    const auto* host = dynamic_cast<const FormPictureHost*>(parentWidget());
    if (host == nullptr)
        return;
    const QImage picture = host->FormPicture();
    if (picture.isNull())
        return;
    QPainter painter(&face_);
    painter.drawImage(QPoint(0, 0), picture, QRect(pos(), size()));
}

} // namespace marlo::controls
