#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The desktop wallpaper: telling the user's desktop to show a picture file.
// Which desktop it is comes from XDG_CURRENT_DESKTOP. GNOME, Cinnamon and
// MATE keep the wallpaper in their GSettings schemas, set here through GIO
// in the process; Xfce and KDE are told through their own programs, started
// with argument lists (never through a shell) and a time-out. Every setting
// is read back before it counts as made.

namespace marlo::platform {

// One run of an outside program.
struct ProgramResult {
    bool started = false;
    bool finished = false; // false when it was stopped at the time-out
    int exitCode = -1;
    QByteArray output;
    QByteArray errorOutput;
};

// Runs programs for the desktop commands. The real one starts the program
// itself; a test answers with its own.
class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    virtual ProgramResult run(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
};

// Starts the program directly (QProcess) and waits for it at most timeoutMs.
ProgramRunner& systemProgramRunner();

inline constexpr int kDesktopProgramTimeoutMs = 10000;

enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Kde, Unsupported };

// The desktop named by an XDG_CURRENT_DESKTOP value (a ":"-separated list,
// the first known name wins, letter case ignored).
DesktopKind desktopKind(const QString& xdgCurrentDesktop);

// Sets text keys of a GSettings schema through GIO and reads them back.
// `keys` are set when the schema has them; the first one must exist. A
// schema that is not installed is reported, never opened (opening one
// aborts the process). Empty on success, otherwise the reason.
QString setSettingsText(const QString& schema, const QStringList& keys, const QString& value);

// Reads a text key of an installed schema ("" when the schema or the key is
// missing).
QString settingsText(const QString& schema, const QString& key);

class DesktopWallpaper {
public:
    DesktopWallpaper(const QString& xdgCurrentDesktop, ProgramRunner& runner);

    DesktopKind kind() const { return kind_; }
    bool supported() const { return kind_ != DesktopKind::Unsupported; }
    // Makes the picture file at `path` (an absolute path) the desktop
    // wallpaper. Empty on success, otherwise the reason for the user.
    QString show(const QString& path);

private:
    QString showXfce(const QString& path);
    QString showKde(const QString& path);
    QString runChecked(const QString& program, const QStringList& arguments, ProgramResult* result = nullptr);

    DesktopKind kind_;
    ProgramRunner& runner_;
};

} // namespace marlo::platform
