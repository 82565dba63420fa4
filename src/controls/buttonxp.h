#pragma once

// The owner-drawn push button: five faces (standard, raised on hover, flat
// tint, XP gradient, no frame), a caption with an access key, an optional
// picture with a hover picture and a mask colour, and a link opened after a
// click. It draws into an off-screen face of its own size that every state
// change redraws completely (`Refresh`).
//
// Events are signals named after them; X and Y are pixels relative to the
// button's top-left corner.

#include "controls/buttonxplogic.h"
#include "controls/input.h"
#include "platform/olecolor.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QShortcut;

namespace marlo::controls {

// A picture a button shows: a bitmap (drawn with its mask colour), an icon
// (drawn with its own transparency) or another kind that is never drawn.
struct ButtonPicture {
    enum class Type { None = 0, Bitmap = 1, Metafile = 2, Icon = 3 };
    Type type = Type::None;
    QImage image;

    static ButtonPicture bitmap(const QImage& image) { return {image.isNull() ? Type::None : Type::Bitmap, image}; }
    static ButtonPicture icon(const QImage& image) { return {image.isNull() ? Type::None : Type::Icon, image}; }

    bool isNone() const { return type == Type::None || image.isNull(); }
    // The natural size in pixels.
    QSize naturalSize() const { return isNone() ? QSize() : image.size(); }
    friend bool operator==(const ButtonPicture& a, const ButtonPicture& b)
    {
        return a.type == b.type && a.image == b.image;
    }
};

enum class ButtonStyleKind { Standard = 0, HoverRaised = 1, FlatTint = 2, XP = 3, NoFrame = 4 };
enum class PictureSizeKind { Small = 0, Large = 1, Original = 2 };

// The values a window stores for a placed button. A missing value (nullopt,
// or a picture that is none) reads as its read default; saving leaves out
// every value equal to its write default.
struct Button_XPStored {
    std::optional<QString> Caption; // default: the control's name
    std::optional<int> PicturePosition;
    std::optional<int> ButtonStyle;
    ButtonPicture Picture;
    std::optional<int> PictureWidth;
    std::optional<int> PictureHeight;
    std::optional<int> PictureSize;
    std::optional<int> OriginalPicSizeW;
    std::optional<int> OriginalPicSizeH;
    ButtonPicture PictureHover;
    std::optional<bool> Enabled;
    std::optional<QFont> Font; // default: the host's font
    ButtonPicture MouseIcon;
    std::optional<int> MousePointer;
    std::optional<bool> ShowFocusRect;
    std::optional<QString> URL;
    std::optional<OleColor> XPColor_Pressed;
    std::optional<OleColor> XPColor_Hover;
    std::optional<bool> XPDefaultColors;
    std::optional<OleColor> BackColor;
    std::optional<OleColor> ForeColor;
    std::optional<QString> SoundOver;
    std::optional<QString> SoundClick;
    std::optional<bool> DefCurHand;
    std::optional<bool> XPShowBorderAlways;
    std::optional<OleColor> MaskColor;
    std::optional<bool> TransparentBG;
    std::optional<int> BEVEL;
    std::optional<int> BEVELDEPTH;
};

// Read defaults of the values that differ from a new control's.
inline constexpr char kSoundOverDefault[] = ".\\resources\\over.wav";
inline constexpr char kSoundClickDefault[] = ".\\resources\\click.wav";

// A window that shows a picture of its own at its top left corner at natural
// size; a button with `TransparentBG` shows the part behind it.
class FormPictureHost
{
public:
    virtual ~FormPictureHost() = default;
    virtual QImage FormPicture() const = 0;
};

class Button_XP : public QWidget
{
    Q_OBJECT

public:
    explicit Button_XP(QWidget* parent = nullptr);
    ~Button_XP() override;

    // ----- properties, in the order of the public interface
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool enabled);

    QFont Font() const { return gFont_; }
    void setFont(const QFont& font);

    QWidget* hWnd() { return this; }

    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);
    ButtonPicture MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const ButtonPicture& icon);

    bool ShowFocusRect() const { return showFocusRect_; }
    void setShowFocusRect(bool show);

    void Refresh();

    QString URL() const { return url_; }
    void setURL(const QString& url);

    void GoToURL();

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);

    int ButtonStyle() const { return buttonStyle_; }
    void setButtonStyle(int style);

    int PicturePosition() const { return picturePosition_; }
    void setPicturePosition(int position);

    // The picture shown now (the hover picture while hovered, when set).
    ButtonPicture Picture() const { return picture_; }
    void setPicture(const ButtonPicture& picture);

    int PictureWidth() const { return pictureWidth_; }
    void setPictureWidth(int width);
    int PictureHeight() const { return pictureHeight_; }
    void setPictureHeight(int height);

    int PictureSize() const { return pictureSize_; }
    void setPictureSize(int size);

    ButtonPicture PictureHover() const { return pictureHover_; }
    void setPictureHover(const ButtonPicture& picture);

    OleColor XPColor_Pressed() const { return xpColorPressed_; }
    void setXPColor_Pressed(OleColor color);
    OleColor XPColor_Hover() const { return xpColorHover_; }
    void setXPColor_Hover(OleColor color);
    bool XPDefaultColors() const { return xpDefaultColors_; }
    void setXPDefaultColors(bool use);

    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor color);
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor color);

    // Kept and stored; no sound is ever played.
    QString SoundOver() const { return soundOver_; }
    void setSoundOver(const QString& sound);
    QString SoundClick() const { return soundClick_; }
    void setSoundClick(const QString& sound);

    QString version() const { return QStringLiteral("030102-15"); }
    void setVersion(const QString& text) { (void)text; }

    bool DefCurHand() const { return defCurHand_; }
    void setDefCurHand(bool use);
    bool XPShowBorderAlways() const { return xpShowBorderAlways_; }
    void setXPShowBorderAlways(bool show);

    OleColor MaskColor() const { return maskColor_; }
    void setMaskColor(OleColor color);
    bool TransparentBG() const { return transparentBG_; }
    void setTransparentBG(bool transparent);

    int BEVEL() const { return bevel_; }
    void setBEVEL(int width);
    int BEVELDEPTH() const { return bevelDepth_; }
    void setBEVELDEPTH(int depth);

    // ----- the host's side
    // The container's default-button flag (draws the default frame).
    bool Default() const { return default_; }
    void setDefault(bool isDefault);
    // False while the host is a designer: faces are drawn at rest.
    void setUserMode(bool userMode);

    // Sets the stored values as a window does when it loads, and gives them
    // back for saving.
    void load(const Button_XPStored& stored);
    Button_XPStored save() const;

    // ----- what is shown, for hosts and tests
    const QImage& face() const { return face_; }
    bool HasFocus() const { return hasFocus_; }
    bool IsPressed() const { return isPressed_; }
    bool IsHover() const { return isHover_; }
    QString accessKeys() const { return accessKeys_; }
    const ContentLayout& contentLayout() const { return layout_; }
    XPRect FocusRect() const { return focusRect_; }
    int OriginalPicSizeW() const { return originalPicW_; }
    int OriginalPicSizeH() const { return originalPicH_; }

    // Where the pointer poll reads the pointer (QCursor::pos() unless
    // replaced), one poll tick run at once, and whether the poll is on.
    void setPointerSource(std::function<QPoint()> source);
    void pollPointer();
    bool isPolling() const { return overTimer_.isActive(); }
    // A key's release waits to be told from an auto-repeat (input.h).
    bool keyReleaseHeld() const { return keyReleases_.holding(); }

    // Where links go (the desktop's default program unless replaced).
    void setUrlOpener(std::function<void(const QUrl&)> opener);

    QSize sizeHint() const override;

signals:
    void Click();
    void KeyDown(int KeyCode, int Shift);
    void KeyPress(int KeyAscii);
    void KeyUp(int KeyCode, int Shift);
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    void MouseIn(int Shift);
    void MouseOut(int Shift);
    // A stored property changed (by its own name).
    void PropertyChanged(const QString& name);
    // `Refresh` has drawn the face anew.
    void Repainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void markChanged(const char* name) { emit PropertyChanged(QString::fromLatin1(name)); }
    void initNew();
    void resizeHandling();
    void SetAccessKeysFromCaption();
    void accessKey();
    void applyFont();
    void applyPointer();

    // The input handling (shared by mouse, Space and double click).
    void press(int button, int shift, QPointF at);
    void release(int button, int shift, QPointF at);
    // A key's release once it is known to be no auto-repeat.
    void keyReleased(int key, int shift);
    bool inside(QPointF at) const;
    bool pointerOutside(QPoint global) const;

    // The paint sequence.
    void setSurfaceBackColor(OleColor color);
    void DrawBackground();
    void DrawFrame();
    void LayoutContent();
    QSize MeasureCaption() const;
    void DrawPicture();
    void DrawCaption();
    void PaintParentBackground();
    void drawPictureAt(bool enabled, const XPRect& rect, bool shadow);

    // Stored properties.
    QFont gFont_;
    int mousePointer_ = 0;
    ButtonPicture mouseIcon_;
    bool showFocusRect_ = true;
    QString url_;
    QString caption_;
    int buttonStyle_ = 2;
    int picturePosition_ = 1;
    ButtonPicture picture_;
    ButtonPicture normalPicture_;
    int pictureWidth_ = 32;
    int pictureHeight_ = 32;
    int pictureSize_ = 1;
    ButtonPicture pictureHover_;
    OleColor xpColorPressed_ = 0x80000014;
    OleColor xpColorHover_ = 0x80000016;
    bool xpDefaultColors_ = true;
    OleColor backColor_ = 0x8000000F;
    OleColor foreColor_ = 0x80000012;
    QString soundOver_;
    QString soundClick_;
    bool defCurHand_ = false;
    bool xpShowBorderAlways_ = false;
    OleColor maskColor_ = 0;
    bool transparentBG_ = false;
    int bevel_ = 1;
    int bevelDepth_ = 8;
    int originalPicW_ = 0;
    int originalPicH_ = 0;

    // Host ambient and extender values.
    bool default_ = false;
    bool userMode_ = true;

    // State.
    bool hasFocus_ = false;
    bool isPressed_ = false;
    bool isHover_ = false;
    bool keyIsDown_ = false;
    bool pressSinceRelease_ = false;
    bool hasRegion_ = false;
    int lastButton_ = 0;
    int lastShift_ = 0;
    float lastX_ = 0;
    float lastY_ = 0;
    int buttonWidth_ = 0;
    int buttonHeight_ = 0;
    XPRect focusRect_;
    ContentLayout layout_;
    QString accessKeys_;

    OleColor surfaceBackColor_ = 0x8000000F;
    QImage face_;
    QTimer overTimer_;
    QShortcut* shortcut_ = nullptr;
    KeyReleaseGate keyReleases_;
    std::function<QPoint()> pointer_;
    std::function<void(const QUrl&)> openUrl_;
};

} // namespace marlo::controls
