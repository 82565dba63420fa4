#pragma once

#include "captures/quickshots.h"
#include "shell/capturehost.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QScrollBar;

namespace marlo::platform {
class ImagingControl;
}
namespace marlo::controls {
class smallXPbuttons;
}

namespace marlo::captures {

class TitlePanel;

// The thumbnail gallery "Captured Thumbnails": a child window of the main
// window with one thumbnail per capture, in rows inside a scrolled panel.
class QuickShots : public QWidget {
    Q_OBJECT
public:
    QuickShots(shell::AppState& state, QWidget* parent = nullptr);

    // Load (`InitThumbsWindow`).
    void Load();
    // Adds a thumbnail holding the picture (`mnuControlsAdd2`).
    void mnuControlsAdd2(const QImage& picture);

    QuickShotsLogic& logic() { return logic_; }
    // True once the gallery has closed (it is deleted a moment later).
    bool isClosed() const { return closed_; }
    platform::ImagingControl* thumb(int index) const;
    QScrollBar* scrollBar() const { return Vbar; }
    QWidget* innerPanel() const { return PicInner; }
    controls::smallXPbuttons* button(int index) const { return Cmds[static_cast<std::size_t>(index)]; }

    // What the title buttons and the thumbnails start elsewhere.
    std::function<void()> openCapture; // "Open Highlighted Capture"
    // A press on a thumbnail shows its picture full screen; `closed` runs
    // when the view has closed.
    std::function<void(const QImage&, std::function<void()> closed)> showFullScreen;
    // The highlighted thumbnail as the program background or the desktop
    // wallpaper, and every thumbnail saved.
    std::function<void(const QImage&)> saveAsBackground;
    std::function<void(const QImage&)> setAsSystemWallpaper;
    std::function<void(std::vector<QImage>)> saveAll;

signals:
    // The gallery wants to be sent behind the other child windows.
    void sendToBack();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void buttonPressed(int index);
    void thumbPressed(int index);
    void highlightThumb(int index);
    void showThumb(int index);
    void Resize();

    shell::AppState& state_;
    QuickShotsLogic logic_;
    TitlePanel* Picture1 = nullptr;
    QLabel* LblTitle = nullptr;
    QLabel* Image1 = nullptr;
    std::array<controls::smallXPbuttons*, 6> Cmds{};
    QWidget* PicOuter = nullptr;
    QWidget* PicInner = nullptr;
    QLabel* Image2 = nullptr;
    std::vector<platform::ImagingControl*> Lead3;
    QScrollBar* Vbar = nullptr;
    bool closed_ = false;
};

} // namespace marlo::captures
