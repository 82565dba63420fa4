#pragma once

#include "captures/watermarktext.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace marlo::controls {
class Marlobutton;
class smallXPbuttons;
}

namespace marlo::captures {

class TitlePanel;

// The watermark text dialog (`frmWatermark`): asks for the text drawn on the
// captures before a save. It closes itself after "Save" or its close button.
class frmWatermark : public QWidget {
    Q_OBJECT
public:
    explicit frmWatermark(shell::AppState& state, QWidget* parent = nullptr);

    WatermarkTextLogic& logic() { return logic_; }
    QLineEdit* edit() const { return edtURL; }
    controls::Marlobutton* saveButton() const { return CmdOK; }
    controls::smallXPbuttons* closeButton() const { return Cmds0; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    shell::AppState& state_;
    WatermarkTextLogic logic_;
    TitlePanel* Picture1 = nullptr;
    QLabel* LblTitle = nullptr;
    QLabel* Image1 = nullptr;
    controls::smallXPbuttons* Cmds0 = nullptr;
    QWidget* Picture2 = nullptr;
    QLineEdit* edtURL = nullptr;
    controls::Marlobutton* CmdOK = nullptr;
};

} // namespace marlo::captures
