#pragma once

// The quick-toggle panel's logic: eight boxes that switch settings values on
// and off for this run only. A switch changes the shared variable and takes
// effect at once, also for the commands that read a value again from the
// store before use; the settings file is never written. Opening the panel
// and its Restore button put the stored values back.

#include "shell/appstate.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

namespace marlo::shell {

inline constexpr int kToggleCount = 8;

// What the logic needs of the panel's boxes: `xpcheckbox` values, 2 checked
// and 0 unchecked.
class PowerView {
public:
    virtual ~PowerView() = default;
    virtual int controlValue(int index) const = 0;
    // Sets a box without raising its click.
    virtual void setControlValue(int index, int value) = 0;
};

// Where the panel of `size` goes, in pixels on the screen: against the main
// window's left edge (`mainFrame`), 500 twips below its top. When the screen
// has no room left of the main window (a maximised main window), it goes
// just right of the main window's toolbar (`toolbar`, on the screen) instead
// of over it. Kept within `screen`, the available area.
QPoint powerPlace(const QRect& mainFrame, const QRect& toolbar, QSize size, const QRect& screen);

class PowerLogic {
public:
    PowerLogic(AppState& state, PowerView& view);

    // The caption of box `index` ("Timed", ..., "Video List").
    static QString caption(int index);
    // The settings key of box `index`.
    static const char* key(int index);

    // Load: the stored values into the variables and the boxes.
    void Form_Load() { LoadToggles(); }
    void LoadToggles();
    // A click on box `index`, raised before the box changes its own value.
    void Control_Click(int index);
    // "Restore".
    void Restore_Click() { LoadToggles(); }

private:
    bool checked(int index) const;

    AppState& state_;
    PowerView& view_;
};

} // namespace marlo::shell
