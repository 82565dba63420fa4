#pragma once

// The caption button: a fixed-size command button whose face is one cell of a
// picture strip with a centred caption on it.

#include "controls/cells.h"
#include "controls/picturestrip.h"
#include "controls/skinnedcontrol.h"
#include "platform/olecolor.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;

namespace marlo::controls {

// What a window stores for a placed caption button; a missing value reads as
// its default.
struct MarlobuttonStored {
    int State = 0;
    bool Enabled = true;
    std::optional<QString> Caption;         // default: the control's object name
    platform::OleColor ForeColor = 0x808080;
    std::optional<QFont> Font;              // default: the window's font
};

// Caption colours.
inline constexpr platform::OleColor kCaptionRest = 0x808080;
inline constexpr platform::OleColor kCaptionDisabled = 0x404040;
inline constexpr platform::OleColor kCaptionHover = 0xC0C0C0;

// The characters whose Alt combination clicks a caption button.
inline constexpr char kMarlobuttonAccessKeys[] = "oOcCsSaAdD";

// The caption button an access key goes to among a window's enabled and
// visible caption buttons (their captions in window order): those whose
// caption begins with the key's letter, or all of them when none does; of
// these the focused one, else the first. -1 when there is none.
int accessKeyTarget(const QStringList& captions, QChar key, int focusedIndex);

class Marlobutton : public KeyedSkinnedControl
{
    Q_OBJECT

public:
    explicit Marlobutton(QWidget* parent = nullptr);

    // Reading `Enabled` also resets the caption colour (rest or disabled).
    bool Enabled();
    void setEnabled(bool enabled);

    int State() const { return state_; }
    void setState(int state);

    QString Caption() const;
    void setCaption(const QString& caption);

    QFont Font() const { return font_; }
    void setFont(const QFont& font);

    platform::OleColor ForeColor() const { return foreColor_; }
    void setForeColor(platform::OleColor color);

    // Sets the stored values as a window does when it loads.
    void load(const MarlobuttonStored& stored);

    // What is shown: the face cell and the caption colour.
    PictureButtonCell shownCell() const { return cell_; }
    platform::OleColor captionColor() const { return captionColor_; }
    QLabel* captionLabel() const { return lbl_; }

    QSize sizeHint() const override;

protected:
    void onPress(int button, int shift, QPoint point) override;
    void onMove(int buttons, int shift, QPoint point) override;
    void onRelease(int button, int shift, QPoint point) override;
    void onClick() override;
    void onPointerLeft() override;
    void onKeyReleased(int qtKey) override;
    QPoint eventPoint(QPoint local, bool move) const override;
    QSize pollSize() const override;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawState() { showCell(PictureButtonCell::Normal); }
    void showCell(PictureButtonCell cell);
    void setCaptionColor(platform::OleColor color);
    void fontChanged();
    void layout();
    void accessKey(QChar key);

    int state_ = 0;
    platform::OleColor foreColor_ = 0;
    platform::OleColor controlForeColor_ = 0xC0C0C0;
    platform::OleColor captionColor_ = kCaptionRest;
    QFont font_;
    QLabel* lbl_;
    PictureStrip strip_;
    PictureButtonCell cell_ = PictureButtonCell::Normal;
};

} // namespace marlo::controls
