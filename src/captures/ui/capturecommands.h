#pragma once

#include "captures/ui/capturedesk.h"
#include "captures/wallpaper.h"
#include "shell/appstate.h"
#include "shell/capture.h"
#include "shell/capturehost.h"
#include "shell/savecapture.h"

#include <QObject>
#include <QPointer>

class QMdiArea;
class QWidget;

namespace marlo::platform {
class VideoPlayer;
}
namespace marlo::controls {
class SkinnedControl;
}

namespace marlo::captures {

// The main window's capture commands with everything they reach: "Capture",
// "Save Capture" and "Print Frame", the capture windows and the gallery in
// its client area, and the frame of the video window's player.
class CaptureCommands : public QObject {
    Q_OBJECT
public:
    CaptureCommands(shell::AppState& state, QMdiArea* area, QObject* parent = nullptr);
    ~CaptureCommands() override;

    // Connects the toolbar's "Capture", "Save Capture" and "Print Frame"
    // (they act on mouse-down, any button), and the "Bring video to front"
    // button and hint label that the capture windows show and hide.
    void attach(controls::SkinnedControl* capture, controls::SkinnedControl* saveCapture,
                controls::SkinnedControl* printFrame, QWidget* front, QWidget* hint);

    // The video window's player, whose frame on screen "Capture" takes: a
    // lookup asked at every capture (null while no video window is loaded),
    // or one fixed player.
    void setPlayerLookup(shell::PlayerFrameSource::Lookup lookup) { frames_.setLookup(std::move(lookup)); }
    void setPlayer(platform::VideoPlayer* player) { frames_.setPlayer(player); }

    void CaptureStill() { capture_.CaptureStill(); }
    void SaveCapture() { saver_.SaveCapture(); }
    void PrintFrame() { shell::PrintFrame(services_); }

    shell::CaptureServices& services() { return services_; }
    CaptureDesk& desk() { return desk_; }
    shell::ManualCapture& capture() { return capture_; }
    shell::CaptureSaver& saver() { return saver_; }
    // The program background and desktop wallpaper commands.
    WallpaperCommands& wallpaper() { return wallpaper_; }

private:
    shell::AppState& state_;
    shell::PlayerFrameSource frames_;
    shell::CaptureServices services_;
    CaptureDesk desk_;
    shell::ManualCapture capture_;
    shell::CaptureSaver saver_;
    WallpaperCommands wallpaper_;
    QPointer<QWidget> front_;
    QPointer<QWidget> hint_;
};

} // namespace marlo::captures
