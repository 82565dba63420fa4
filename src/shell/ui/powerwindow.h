#pragma once

#include "shell/power.h"

#include <QWidget>

#include <array>

class QLabel;

namespace marlo::controls {
class smallXPbuttons;
class xpcheckbox;
} // namespace marlo::controls

namespace marlo::shell {

// The quick-toggle panel "Control": a narrow tool window against the main
// window's left edge with eight boxes and a Restore button. Its behaviour is
// PowerLogic; loading it shows it.
class Power : public QWidget, public PowerView {
    Q_OBJECT
public:
    // `toolbar` is the main window's toolbar, which the panel never covers.
    Power(AppState& state, QWidget* mainWindow, QWidget* toolbar = nullptr);

    PowerLogic& logic() { return logic_; }
    controls::xpcheckbox* control(int index) const { return Control[static_cast<std::size_t>(index)]; }
    controls::smallXPbuttons* restoreButton() const { return smallXPbuttons1; }
    controls::smallXPbuttons* closeButton() const { return Cmds0; }

    // Against the main window's left edge, 500 twips below its top, or right
    // of its toolbar when the screen has no room left of it; kept on the
    // screen (powerPlace).
    void placeBesideMain();

    // PowerView
    int controlValue(int index) const override;
    void setControlValue(int index, int value) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AppState& state_;
    QWidget* main_;
    QWidget* toolbar_;
    PowerLogic logic_;
    QWidget* VideoSoftElastic221 = nullptr;
    QLabel* LblTitle = nullptr;
    controls::smallXPbuttons* Cmds0 = nullptr;
    QWidget* Picture1 = nullptr;
    std::array<controls::xpcheckbox*, kToggleCount> Control{};
    std::array<QLabel*, kToggleCount> Label1{};
    controls::smallXPbuttons* smallXPbuttons1 = nullptr;
};

} // namespace marlo::shell
