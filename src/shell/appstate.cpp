/*
 * Builds a fresh AppState holding only the two given paths and a current folder at the user's
 * home; every other field keeps its declared default.
 */
#include "shell/appstate.h"

#include "platform/programfolder.h"

#include <QDir>

namespace marlo::shell {

AppState makeAppState(const QString& programFolder, const QString& settingsFile)
{
    AppState state;
    state.ProgramFolder = programFolder;
    state.SettingsFile = settingsFile;
    state.CurrentFolder = QDir::homePath();
    return state;
}

AppState makeAppState()
{
    return makeAppState(platform::programFolder(), platform::defaultSettingsFile());
}

} // namespace marlo::shell
