#pragma once

#include <QString>

namespace marlo::platform {

// The organisation and application names under which the program keeps its
// per-user files and settings.
inline constexpr const char* kCompanyName = "Fenwright Software";
inline constexpr const char* kApplicationName = "Marlo v2.1";

// The program folder: the per-user data folder that holds AutoSave, AutoFrame,
// WallPaper, Help and Settings.Ini. Returned without a final "/".
QString programFolder();

// The file that stands in for the per-user registry.
QString defaultSettingsFile();

// Joins a folder and a name with exactly one "/" between them.
QString joinPath(const QString& folder, const QString& name);

} // namespace marlo::platform
