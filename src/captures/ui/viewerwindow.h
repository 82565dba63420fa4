#pragma once

#include "captures/viewer.h"
#include "shell/capturehost.h"

#include <QWidget>

#include <array>

class QLabel;

namespace marlo::platform {
class ImagingControl;
}
namespace marlo::controls {
class smallXPbuttons;
}

namespace marlo::captures {

class TitlePanel;
class SizeGrip;

// The capture window: a borderless child window of the main window showing
// one captured still.
class Viewer : public QWidget, public shell::CaptureView {
    Q_OBJECT
public:
    Viewer(shell::AppState& state, shell::CaptureServices& services, shell::KidHandle handle,
           QWidget* parent = nullptr);

    // Registers the window and takes its picture (see ViewerLogic::Load), then
    // sizes the window to it.
    void Load(shell::CaptureOrigin origin, const QImage& handed = {});

    ViewerLogic& logic() { return logic_; }
    // True once the window has closed (it is deleted a moment later).
    bool isClosed() const { return closed_; }
    platform::ImagingControl* lead1() const { return Lead1; }
    // Writes both copies of the picture and shows it.
    void setPicture(const QImage& picture) override;

    // shell::CaptureView
    shell::KidHandle handle() const override { return logic_.handle(); }
    QImage picture() const override;
    QImage clipPicture() const override { return logic_.clipPic(); }
    QSizeF destinationSize() const override;
    void PrintMe() override;
    void closeWindow() override;

    // The title as shown: shortened to the room left of the buttons.
    QLabel* titleLabel() const { return LblTitle; }
    QLabel* menuIcon() const { return Image1; }
    // The title-bar buttons, by their index.
    controls::smallXPbuttons* button(int index) const { return Cmds[static_cast<std::size_t>(index)]; }

signals:
    void closed(shell::KidHandle handle);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buttonClicked(int index);
    void showMenu();
    void zoom(int button);
    void layoutControls();

    shell::AppState& state_;
    shell::CaptureServices& services_;
    ViewerLogic logic_;
    TitlePanel* TopPic = nullptr;
    QLabel* LblTitle = nullptr;
    QLabel* Image1 = nullptr;
    std::array<controls::smallXPbuttons*, 7> Cmds{};
    QWidget* Picture1 = nullptr;
    platform::ImagingControl* Lead1 = nullptr;
    SizeGrip* Image2 = nullptr;
    bool closed_ = false;
};

} // namespace marlo::captures
