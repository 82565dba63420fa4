#pragma once

#include "controls/windoweffects.h"
#include "video/urldialoglogic.h"

#include <QDialog>
#include <QPoint>

class QLabel;
class QLineEdit;

namespace marlo::controls {
class Marlobutton;
class smallXPbuttons;
}

namespace marlo::video {

// The address dialog: a borderless dialog with the address box and the
// Download button; it fades out however it closes.
class URLfrm : public controls::FadingDialog {
    Q_OBJECT
public:
    URLfrm(shell::AppState& state, PlayerCommands& commands, QWidget* parent = nullptr);

    QLineEdit* edtURL() const { return edtURL_; }
    controls::Marlobutton* CmdOK() const { return CmdOK_; }
    QLabel* titleLabel() const { return LblTitle_; }

    // Places the dialog under the video window, against the left edge of the
    // main window's client area.
    void place(QWidget* clientArea, QWidget* videoWindowFrame);

    // The Download button's command.
    void download();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void addressChanged(const QString& text);

    URLDialogLogic logic_;
    QLabel* LblTitle_;
    QLineEdit* edtURL_;
    controls::Marlobutton* CmdOK_;
    controls::smallXPbuttons* Cmds0_;
};

} // namespace marlo::video
