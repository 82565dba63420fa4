#pragma once

// The small skinned command buttons: title-bar buttons, the transport and edit
// buttons of the main window, the graphic tools, and the front and help
// buttons. Each face is one cell of a picture strip; `Value` chooses the strip
// (the kind), the pointer, `Enabled` and `Toggle` choose the cell.

#include "controls/cells.h"
#include "controls/picturestrip.h"
#include "controls/skinnedcontrol.h"

#include <optional>
#include <vector>

namespace marlo::controls {

// What a window stores for a placed picture button; a missing value reads as
// the member's default.
struct PictureButtonStored {
    int Value = 0;
    std::optional<bool> Enabled; // default: the member's own
    bool Toggle = false;         // only for the members with `Toggle`
};

class PictureButton : public SkinnedControl
{
    Q_OBJECT

public:
    PictureButtonFamily family() const { return family_; }

    // The kind. A kind outside the member's range is kept, but the face stays
    // on the strip shown last.
    int Value() const { return value_; }
    void setValue(int value);

    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool enabled);

    // Sets the stored values as a window does when it loads: `Value` and
    // `Toggle` without redrawing, `Enabled` through its setter.
    void load(const PictureButtonStored& stored);

    // The face shown: the strip (kind) and the cell within it.
    int stripIndex() const { return strip_; }
    PictureButtonCell shownCell() const { return cell_; }

    QSize sizeHint() const override;

protected:
    PictureButton(PictureButtonFamily family, QWidget* parent);

    bool toggleState() const { return toggle_; }
    void setToggleState(bool toggle);

    void onPress(int button, int shift, QPoint point) override;
    void onMove(int buttons, int shift, QPoint point) override;
    void onRelease(int button, int shift, QPoint point) override;
    void onClick() override;
    void onPointerLeft() override;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawState();
    void showRest(RestMoment moment);
    void showCell(PictureButtonCell cell);
    const PictureStrip& strip(int kind);

    PictureButtonFamily family_;
    int value_ = 0;
    int strip_ = 0;
    bool toggle_ = false;
    PictureButtonCell cell_ = PictureButtonCell::Normal;
    QPixmap face_;
    std::vector<PictureStrip> strips_;
};

// Title-bar picture button (kinds `TopButtonKind`).
class xptopbuttons : public PictureButton
{
    Q_OBJECT
public:
    explicit xptopbuttons(QWidget* parent = nullptr);
};

// Small title-bar picture button (kinds `SmallButtonKind`).
class smallXPbuttons : public PictureButton
{
    Q_OBJECT
public:
    explicit smallXPbuttons(QWidget* parent = nullptr);
};

// A picture button with a latched state shown by the toggled cell.
class TogglePictureButton : public PictureButton
{
    Q_OBJECT
public:
    bool Toggle() const { return toggleState(); }
    void setToggle(bool toggle) { setToggleState(toggle); }

protected:
    using PictureButton::PictureButton;
};

// Transport picture button (kinds `VideoButtonKind`).
class Videobuttons : public TogglePictureButton
{
    Q_OBJECT
public:
    explicit Videobuttons(QWidget* parent = nullptr);
};

// Edit picture button (kinds `VideoEditButtonKind`); disabled unless stored
// enabled.
class VideoEditButtons : public TogglePictureButton
{
    Q_OBJECT
public:
    explicit VideoEditButtons(QWidget* parent = nullptr);
};

// Graphic tools picture button (kinds `ToolButtonKind`).
class ToolButtons : public TogglePictureButton
{
    Q_OBJECT
public:
    explicit ToolButtons(QWidget* parent = nullptr);
};

// The front and help buttons of the main window's title bar: one fixed strip
// each and their own cell choices.
class TitlePictureButton : public SkinnedControl
{
    Q_OBJECT

public:
    // The stored enabled state (default True).
    void load(bool enabled) { QWidget::setEnabled(enabled); }

    int shownCell() const { return cell_; }
    QSize sizeHint() const override;

protected:
    TitlePictureButton(TitleButton which, QWidget* parent);

    void onPress(int button, int shift, QPoint point) override;
    void onMove(int buttons, int shift, QPoint point) override;
    void onRelease(int button, int shift, QPoint point) override;
    void onClick() override;
    void onPointerLeft() override;

    void paintEvent(QPaintEvent* event) override;

private:
    void showCell(int cell);

    TitleButton which_;
    PictureStrip strip_;
    int cell_ = 0;
};

// Brings the video window to the front (cells 0 normal, 1 highlighted).
class Front : public TitlePictureButton
{
    Q_OBJECT
public:
    explicit Front(QWidget* parent = nullptr);
};

// Opens the help (cells 0 normal, 1 hover, 2 pressed).
class xphelp : public TitlePictureButton
{
    Q_OBJECT
public:
    explicit xphelp(QWidget* parent = nullptr);
};

} // namespace marlo::controls
