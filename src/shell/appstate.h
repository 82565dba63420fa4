#pragma once

#include "platform/settingsstore.h"
#include "shell/services.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace marlo::captures {
class cSetDfltPrinter;
}

namespace marlo::shell {

// Identity of an open capture window in the registry; 0 marks a free slot.
using KidHandle = std::uintptr_t;

// The program's shared state: the settings variables under their own names and
// the run-time variables the windows share. The application owns one and hands
// it to its windows; a test makes its own.
struct AppState {
    // Where the program keeps its per-user files, and the settings file.
    QString ProgramFolder;
    QString SettingsFile;

    // The settings store, made by InitSettingsStore.
    std::unique_ptr<platform::CRegSettings> Settings;
    QString SettingsSection;

    // Settings values loaded at start-up, in the order they are read.
    bool FadeOuts = false;
    bool VidWinOnly = false;
    bool SpecialFolder = false;
    bool AutoSave = false;
    QString OldFolder;
    bool AutoFrame = false;
    bool CaptureTime = false;
    bool AutoCapture = false;
    QString Ext;
    bool SetFocusYES = false;
    bool NoCap = false;
    bool VidSave = false;
    bool AutoDir = false;
    bool NoWin = false;
    bool LoadVid = false;
    bool HighQ = false;
    bool BW = false;
    bool NameFull = false;
    std::int16_t AutoNumber = 0;
    std::int16_t PPosition = 0;
    std::int16_t OpThumb = 0;
    std::int16_t OpPic = 0;
    bool OpenVidList = false;
    float PositionX = 0;
    float PositionY = 0;
    float SFontSize = 0;
    bool SFontBold = false;
    QString SFontName;
    bool SFontItalic = false;
    std::int32_t sFontColor = 0;
    QString sFontText;
    bool UseWatermark = false;
    bool WatermarkBATCH = false;
    std::int16_t TextShadowPosX = 0;
    std::int16_t TextShadowPosY = 0;
    std::int16_t WatermarkTextStyle = 0;
    std::int16_t sFontWatermarkTextAngle = 0;
    std::int32_t sFontShadowColor = 0;
    std::int32_t sFontBorderColor = 0;
    bool UseShadows = false;
    bool WordWrap = false;
    bool ToolTip = false;

    // Settings values filled by their only readers when those run.
    QString PicFolder;
    bool BackgroundAtLowerRight = false;
    std::int16_t UsersCaptureTime = 0;
    QString OldDir;

    // Run-time state.
    std::int16_t KidCount = 0;
    std::vector<KidHandle> Kids;
    bool ShowMessageAgain = false;
    QString MessageText;
    bool MessageHasCheckBox = false;
    QString HelpFilePath;
    bool SelectionMarked = false;
    bool SelectionCleared = false;
    std::int32_t VideoIndex = 0;
    bool QuitPending = false;

    // Scratch and results of the shared helpers.
    std::int64_t ApiResult = 0;
    bool NotAVideo = false;
    QString CurrentVideoName;
    QString ScratchPath;

    // The program's own current folder (the process's working folder is never
    // changed): where the open-videos dialog left the user, and where relative
    // names are made full.
    QString CurrentFolder;

    // Open-videos dialog.
    QString SelectedFolder;
    bool OpenCancelled = false;

    // Video list.
    QStringList SelectedFiles;
    std::int32_t SelectedFileCount = 0;
    QStringList AcceptedVideos;
    QString CurrentVideo;
    bool OpenFromList = false;
    bool VideoOpen = false;
    // The player's byte-array source; only ever emptied (to one element) by
    // ReleasePlayerSource.
    QByteArray PlayerBytes;
    // AcceptedVideos(i) of the list, 1-based, is AcceptedVideos[i - 1]; entries
    // 1 .. AcceptedVideoCount are in use.
    std::int32_t AcceptedVideoCount = 0;
    bool OpeningVideo = false;
    QString VideoExt;
    bool FirstListMove = false;

    // Picture hand-off between windows. ThumbBitmap is the highlighted
    // thumbnail's picture (a null image when none).
    QImage ThumbBitmap;
    bool OpenFromThumb = false;
    std::int32_t SelectedThumb = 0;
    QString CurrentFileName;

    // Window presence flags.
    bool ToolsOpen = false;
    bool VisualReady = false;
    bool ThumbsOpen = false;
    bool PrintingNow = false;
    std::int16_t FontDialogCancelled = 0;

    // Whose menu the popup panel shows (MenuModes in shell/menus.h).
    std::int16_t MenuMode = 0;
    // The settings keys the quick-toggle panel switched for this run only:
    // the commands that read a value again from the store before use keep
    // the switched value of these until the panel's Restore or reopening.
    QStringList QuickToggled;

    // The options dialog's default-printer changer: made on its first use and
    // kept to the end of the run, when releasing it gives the old default
    // printer back.
    std::shared_ptr<captures::cSetDfltPrinter> PrinterChanger;

    // The windows' services, owned by the application (not by the state).
    Services services;
};

// A state for the given program folder and settings file (the defaults are the
// per-user ones).
AppState makeAppState(const QString& programFolder, const QString& settingsFile);
AppState makeAppState();

} // namespace marlo::shell
