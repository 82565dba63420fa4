#pragma once

#include "shell/appstate.h"

#include <QRect>
#include <QSize>
#include <QString>

namespace marlo::captures {

// Places and sizes of the watermark text dialog, in twips.
namespace watermarkdialog {
inline constexpr QSize kClientSize{6165, 1110};
inline constexpr QRect kTitlePanel{0, 0, 6165, 330};
inline constexpr QRect kTitle{480, 60, 5205, 195};
inline constexpr QRect kIcon{60, 30, 255, 255};
inline constexpr QRect kClose{5880, 120, 165, 165};
inline constexpr QRect kEditPanel{75, 405, 6015, 615};
inline constexpr QRect kEdit{120, 120, 4175, 360};   // inside the edit panel
inline constexpr QRect kSave{4440, 90, 1440, 420};   // inside the edit panel
} // namespace watermarkdialog

// The title of the watermark text dialog.
QString watermarkDialogTitle();

// The watermark text dialog's work (`frmWatermark`): "Save" is enabled while
// the box holds any text, and saving puts the text as typed into sFontText
// for the rest of the run.
class WatermarkTextLogic {
public:
    explicit WatermarkTextLogic(shell::AppState& state);

    // The box's text changed.
    void textChanged(const QString& text);
    bool saveEnabled() const { return saveEnabled_; }
    // "Save": a text of blanks only is reported as cancelled and changes
    // nothing; any other is kept as typed. The dialog closes either way.
    void save(const QString& text);

private:
    shell::AppState& state_;
    bool saveEnabled_ = false;
};

} // namespace marlo::captures
