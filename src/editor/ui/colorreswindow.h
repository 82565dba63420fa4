#pragma once

// The colour resolution dialog "ColorRes Bitmap": the pixel depth, the
// dithering method and the palette for the editor's working picture. It only
// collects the choice (ColorResChoice); the editor applies it. Modal over the
// editor; `finished` reports Accept or Cancel once, and the dialog then closes.

#include "editor/visuallogic.h"
#include "shell/appstate.h"

#include <QWidget>

#include <array>

namespace marlo::controls {
class Marlobutton;
class xpradiobutton;
} // namespace marlo::controls

namespace marlo::editor {

class ColorRes : public QWidget {
    Q_OBJECT

public:
    // Opens on `depth`, the bits per pixel of the working picture.
    ColorRes(shell::AppState& state, int depth, QWidget* owner);

    ColorResChoice& choice() { return choice_; }

    bool UserResult() const { return accepted_; }
    int GetBits() const { return choice_.bits(); }
    int GetPalette() const { return choice_.palette(); }
    int GetDither() const { return choice_.dither(); }

    // The option buttons by their codes (Bits 1..32, Dithering 0..7,
    // Palettes 0, 1, 2, 4, 8), and the two buttons.
    controls::xpradiobutton* Bits(int bits) const;
    controls::xpradiobutton* Dithering(int method) const { return Dithering_[method]; }
    controls::xpradiobutton* Palettes(int palette) const;
    controls::Marlobutton* Cmd1() const { return Cmd1_; }
    controls::Marlobutton* Cmd2() const { return Cmd2_; }

    void Accept();
    void Cancel();

signals:
    void finished(bool accepted);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showChoice();

    ColorResChoice choice_;
    bool accepted_ = false;
    bool finished_ = false;
    std::array<controls::xpradiobutton*, 6> Bits_{};      // by ColorResChoice::kBits
    std::array<controls::xpradiobutton*, 8> Dithering_{};
    std::array<controls::xpradiobutton*, 3> lowPalettes_{};  // 1, 2, 8
    std::array<controls::xpradiobutton*, 2> highPalettes_{}; // 4, 0
    controls::Marlobutton* Cmd1_ = nullptr;
    controls::Marlobutton* Cmd2_ = nullptr;
};

} // namespace marlo::editor
