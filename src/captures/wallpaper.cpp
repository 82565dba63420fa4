/*
 * Turns a picture into the program's background or the desktop's wallpaper. A background is saved
 * as a JPEG under the next free automatic name in the WallPaper folder. Only after that save
 * succeeds is the path recorded in AppState, stored in Settings and shown. A desktop wallpaper is
 * encoded into a new, time-stamped file, written without overwriting, and handed to the desktop.
 * Older wallpaper files matching the same pattern are removed after that. Every failure goes
 * through report as a "Wallpaper Error!" message owned by the main window.
 */
#include "captures/wallpaper.h"

#include "platform/imaging/filecommit.h"
#include "platform/imaging/picturefile.h"
#include "platform/programfolder.h"
#include "shell/captureformats.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace marlo::captures {

namespace {

// Bit depths and quality levels handed to the encoders for the two kinds of file.
constexpr int kBackgroundBits = 24;
constexpr int kBackgroundQuality = 2;
constexpr int kDesktopBits = 24;
constexpr int kDesktopQuality = 1;

} // namespace

WallpaperCommands::WallpaperCommands(shell::AppState& state, platform::ProgramRunner& runner)
    : state_(state)
    , runner_(runner)
{
}

bool WallpaperCommands::SaveAsBackground(const QImage& picture)
{
    if (picture.isNull())
        return false;
    // The braced fields are, in order, folder, stem, extension and format.
    const shell::AutoSaved saved =
        shell::saveUnderAutoName(picture, {platform::joinPath(state_.ProgramFolder, QStringLiteral("WallPaper")),
                                           QString::fromLatin1(wallpaper::kBackgroundStem), QStringLiteral(".jpg"),
                                           {platform::format::kJpeg, kBackgroundQuality, kBackgroundBits}});
    if (!saved.ok()) {
        report(saved.error);
        return false;
    }
    const QString& path = saved.path;
    state_.CurrentFileName = path;
    state_.PicFolder = path;
    // AppState takes the new path even when no settings store is present; only the stored copy is
    // skipped.
    if (state_.Settings)
        state_.Settings->SaveSetting(state_.SettingsSection, QStringLiteral("PicFolder"), path);
    if (shell::MainHost* main = state_.services.main)
        main->setStatus(0, QStringLiteral("Wallpaper Saved"));
    if (showBackground)
        showBackground();
    return true;
}

bool WallpaperCommands::SetAsSystemWallpaper(const QImage& picture)
{
    if (picture.isNull())
        return false;
    // A set desktopName overrides the environment variable, which is otherwise read at every call.
    const QString named = desktopName.isEmpty() ? qEnvironmentVariable("XDG_CURRENT_DESKTOP") : desktopName;
    platform::DesktopWallpaper desktop(named, runner_);
    if (!desktop.supported()) {
        report(QStringLiteral("Setting the desktop wallpaper is not supported on this desktop (%1).")
                   .arg(named.isEmpty() ? QStringLiteral("none named") : named));
        return false;
    }

    // The folder of the program's desktop files, made absolute: the desktop
    // is told the whole path.
    const QString folder = QFileInfo(state_.ProgramFolder).absoluteFilePath();
    // Millisecond resolution makes clashes rare; the loop below handles the rest.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QString name = QString::fromLatin1(wallpaper::kDesktopPrefix) + stamp;
    QString path = platform::joinPath(folder, name + QString::fromLatin1(wallpaper::kDesktopSuffix));
    // An existing name gets "-2", "-3" and so on until a free path is found.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = platform::joinPath(folder, name + QLatin1Char('-') + QString::number(n) +
                                              QString::fromLatin1(wallpaper::kDesktopSuffix));
    QByteArray file;
    QString error = platform::encodePicture(picture, platform::format::kWallpaper, kDesktopBits, kDesktopQuality, &file);
    bool taken = false;
    if (error.isEmpty())
        error = platform::commitNewFile(path, file, &taken);
    else
        error = platform::cannotWrite(path, error);
    // `taken` means the path turned up between the check above and the write; it is reported as
    // "file exists".
    if (!error.isEmpty() || taken) {
        report(taken ? platform::cannotWrite(path, qt_error_string(EEXIST)) : error);
        return false;
    }
    if (const QString refused = desktop.show(path); !refused.isEmpty()) {
        // The desktop refused the file, so the file just written is deleted and no unused
        // wallpaper stays behind.
        QFile::remove(path);
        report(QStringLiteral("The desktop wallpaper was not changed: ") + refused);
        return false;
    }
    // The desktop shows the new file now; the earlier ones can go.
    const QString pattern = QString::fromLatin1(wallpaper::kDesktopPrefix) + QLatin1Char('*') +
                            QString::fromLatin1(wallpaper::kDesktopSuffix);
    const QString kept = QFileInfo(path).fileName();
    // Hidden files are listed too; every match but the new file is removed.
    for (const QString& old : QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden)) {
        if (old != kept)
            QFile::remove(platform::joinPath(folder, old));
    }
    return true;
}

void WallpaperCommands::report(const QString& text)
{
    shell::Messages* messages = state_.services.messages;
    if (messages == nullptr)
        return;
    shell::Message message;
    message.title = QStringLiteral("Wallpaper Error!");
    message.text = text;
    message.owner = state_.services.main != nullptr ? state_.services.main->window() : nullptr;
    messages->show(message);
}

} // namespace marlo::captures
