#pragma once

// The popup menu's row commands as this application carries them out: the
// video list, the player and its full-screen view through the video windows,
// "Close All Windows", saving and the graphic tools through the capture
// commands, help through the main window's help button.

#include "shell/menus.h"

namespace marlo::captures {
class CaptureCommands;
}
namespace marlo::video {
class VideoUi;
}

namespace marlo::shell {
class Main;
class PopupPanels;
} // namespace marlo::shell

namespace marlo {

class AppMenuActions final : public shell::MenuActions {
public:
    AppMenuActions(shell::AppState& state, shell::Main& main, video::VideoUi& video,
                   captures::CaptureCommands& captures);

    // The panels, made after these actions; the Control Panel row opens theirs.
    void setPanels(shell::PopupPanels* panels) { panels_ = panels; }

    void showVideoList() override;
    void viewFullScreen() override;
    void closeAllWindows() override;
    void openControlPanel() override;
    void setPlayerSizeMode(int mode) override;
    void toggleClosedCaptions() override;
    bool closedCaptionsOn() override;
    int playerSizeMode() override;
    void saveCapture(QWidget* target) override;
    void editTools(QWidget* target) override;
    void help() override;
    void exitViewer(QWidget* target) override;

private:
    shell::AppState& state_;
    shell::Main& main_;
    video::VideoUi& video_;
    captures::CaptureCommands& captures_;
    shell::PopupPanels* panels_ = nullptr;
};

} // namespace marlo
