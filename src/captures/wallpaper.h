#pragma once

#include "platform/desktopwallpaper.h"
#include "shell/appstate.h"

#include <QImage>
#include <QString>

#include <functional>

namespace marlo::captures {

// The file names of the two kinds of wallpaper.
namespace wallpaper {
// Program backgrounds: WallPaper/wpaper<N>.jpg, N the first free number.
inline constexpr const char* kBackgroundStem = "wpaper";
// Desktop wallpapers: "Marlo Wallpaper <stamp>.bmp" in the program folder, a
// fresh name every time (desktops keep pictures by their address).
inline constexpr const char* kDesktopPrefix = "Marlo Wallpaper ";
inline constexpr const char* kDesktopSuffix = ".bmp";
} // namespace wallpaper

// Turning a picture into the program background or the desktop wallpaper:
// the capture window's buttons 4 and 5 with that window's own picture, and
// the gallery's buttons 3 and 4 with the highlighted thumbnail.
class WallpaperCommands {
public:
    WallpaperCommands(shell::AppState& state, platform::ProgramRunner& runner);

    // `SaveViewerAsBackground` / `SaveThumbAsBackground`: writes the next
    // wpaper<N>.jpg; only once it is written does it become PicFolder and
    // CurrentFileName, the status line say "Wallpaper Saved" and the main
    // window show it. A failed save says which file and why. Returns whether
    // it was saved.
    bool SaveAsBackground(const QImage& picture);

    // `SetViewerAsSystemWallpaper` / `SetThumbAsSystemWallpaper`: writes a
    // fresh desktop wallpaper file and tells the desktop (XDG_CURRENT_DESKTOP)
    // to show it; the previous file goes once the desktop has switched. Any
    // failure shows the message window with the reason.
    bool SetAsSystemWallpaper(const QImage& picture);

    // Repaints the main window's background (set by the main window).
    std::function<void()> showBackground;
    // The desktop as named by XDG_CURRENT_DESKTOP; read at every command
    // when empty.
    QString desktopName;

private:
    void report(const QString& text);

    shell::AppState& state_;
    platform::ProgramRunner& runner_;
};

} // namespace marlo::captures
