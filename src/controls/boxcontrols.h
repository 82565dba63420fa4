#pragma once

// The skinned check box and option button: a small state picture at the left
// with a caption label to its right (hosts place them narrow, so only the
// picture shows).

#include "controls/cells.h"
#include "controls/picturestrip.h"
#include "controls/skinnedcontrol.h"
#include "platform/olecolor.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QLabel;

namespace marlo::controls {

// Shared layout and drawing: the picture part, the label and the background.
class BoxControl : public KeyedSkinnedControl
{
    Q_OBJECT

public:
    QString Caption() const;
    void setCaption(const QString& caption);

    platform::OleColor BackColor() const { return backColor_; }
    void setBackColor(platform::OleColor color);

    QLabel* captionLabel() const { return lbl_; }
    // Where the picture part sits in the control, in pixels.
    QRect pictureRect() const { return pictureRect_; }

protected:
    BoxControl(QWidget* parent, int pictureTwips, int labelLeftTwips, int labelRaiseTwips);

    void setCaptionColor(const QColor& color);
    void showPicture(const QPixmap& picture);
    void layout();

    // Shows the picture of the current value in a state.
    virtual void showState(PictureButtonCell state) = 0;

    void onPress(int button, int shift, QPoint point) override;
    void onMove(int buttons, int shift, QPoint point) override;
    void onRelease(int button, int shift, QPoint point) override;
    QPoint eventPoint(QPoint local, bool move) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QLabel* lbl_;

private:
    int pictureTwips_;
    int labelLeftTwips_;
    int labelRaiseTwips_;
    platform::OleColor backColor_ = 0;
    QRect pictureRect_;
    QPixmap picture_;
};

// What a window stores for a placed check box; a missing value reads as its
// default.
struct xpcheckboxStored {
    int Value = 0;
    std::optional<QString> Caption; // default: the control's object name
    bool Enabled = true;
    platform::OleColor BackColor = 0x8000000F;
    platform::OleColor ForeColor = 0;
};

// Check box: `Value` 0 unchecked, 1 ticked, 2 checked. A click raises `Click`
// first and then changes `Value` (1 -> 0, 0 -> 2, 2 -> 0).
class xpcheckbox : public BoxControl
{
    Q_OBJECT

public:
    explicit xpcheckbox(QWidget* parent = nullptr);

    int Value() const { return value_; }
    void setValue(int value);

    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool enabled);

    platform::OleColor ForeColor() const { return foreColor_; }
    void setForeColor(platform::OleColor color) { foreColor_ = color; }

    void load(const xpcheckboxStored& stored);

    // The strip cell shown (0..11).
    int shownCell() const { return cell_; }

protected:
    void showState(PictureButtonCell state) override;
    void onClick() override;
    void onPointerLeft() override;
    void changeEvent(QEvent* event) override;

private:
    void drawState();

    int value_ = 0;
    platform::OleColor foreColor_ = 0;
    PictureStrip strip_;
    int cell_ = 0;
};

class xpradiobutton;

// The option buttons that clear one another when the user clicks one; the
// host window makes one group per set of choices (a control array, say).
class OptionButtonGroup : public QObject
{
    Q_OBJECT

public:
    explicit OptionButtonGroup(QObject* parent = nullptr) : QObject(parent) {}
    void add(xpradiobutton* button);
    QList<xpradiobutton*> buttons() const;

private:
    void remove(xpradiobutton* button);

    std::vector<QPointer<xpradiobutton>> buttons_;
};

// What a window stores for a placed option button; a missing value reads as
// its default.
struct xpradiobuttonStored {
    bool Value = false;
    std::optional<QString> Caption; // default: the control's object name
    bool Enabled = true;
    std::optional<QFont> Font;      // default: the window's font
    platform::OleColor BackColor = 0x8000000F;
    platform::OleColor ForeColor = 0;
};

// Caption colour of a disabled option button.
inline constexpr platform::OleColor kOptionDisabledCaption = 0x92A1A1;

// Option button: a user click raises `Click` first and then leaves this one
// the only one set in its group; setting `Value` in code changes only this
// button.
class xpradiobutton : public BoxControl
{
    Q_OBJECT

public:
    explicit xpradiobutton(QWidget* parent = nullptr);

    bool Value() const { return value_; }
    void setValue(bool value);

    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool enabled);

    QFont Font() const { return font_; }
    void setFont(const QFont& font);

    platform::OleColor ForeColor() const { return foreColor_; }
    void setForeColor(platform::OleColor color);

    OptionButtonGroup* group() const { return group_; }

    void load(const xpradiobuttonStored& stored);

    // The state picture shown (0..7) and the caption colour.
    int shownPicture() const { return picture_; }
    platform::OleColor captionColor() const { return captionColor_; }

protected:
    void showState(PictureButtonCell state) override;
    void onClick() override;
    void onPointerLeft() override;
    QPoint eventPoint(QPoint local, bool move) const override;
    void changeEvent(QEvent* event) override;

private:
    friend class OptionButtonGroup;

    void drawState();
    void applyCaptionColor();

    bool value_ = false;
    QFont font_;
    platform::OleColor foreColor_ = 0;
    platform::OleColor captionColor_ = 0;
    QPointer<OptionButtonGroup> group_;
    PictureStrip strip_;
    int picture_ = 0;
};

} // namespace marlo::controls
