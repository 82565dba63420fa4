#pragma once

#include "shell/appstate.h"

#include <QString>
#include <QStringView>

#include <array>

namespace marlo::shell {

// True when the file exists and is longer than 0 bytes. The length read is
// left in ApiResult (0 when it could not be read).
bool FileExists(AppState& state, const QString& path);
bool FileExists(const QString& path);

// The last four characters, lower-cased, of the names of the videos the
// program opens.
inline constexpr std::array<const char*, 7> kVideoEndings = {"mpeg", ".mpg", ".avi", ".swf", ".mpa", ".wmv", ".asx"};

// True when the path's last four characters, lower-cased and trimmed, are one
// of kVideoEndings.
bool isVideoName(const QString& path);

// Sets NotAVideo: True unless the path is a video by its name (isVideoName).
void ClassifyVideoFile(AppState& state, const QString& path);

// The accepted videos of the open-videos choice (the first SelectedFileCount
// entries of SelectedFiles): every entry that is not blank and is a video,
// made full with the current folder.
QStringList AcceptedVideoPaths(AppState& state);

// Splits a path at its last "\" or "/" into CurrentVideoName (cut at the first
// NUL) and ScratchPath (without the separator). A path without a separator,
// and a URL ("scheme://..."), change neither.
void SplitVideoPath(AppState& state, const QString& path);

// The text before the first NUL character, or all of it.
QString StripAtNull(QStringView text);

// The path's short form; this platform has no separate short names, so a
// non-empty path is returned as it is and an empty one gives "".
QString ShortPathName(const QString& path);

// The system folder of the program's own desktop files (the desktop wallpaper
// bitmap is written there): the per-user data folder, without a final "/".
QString GetWindowsFolder();

} // namespace marlo::shell
