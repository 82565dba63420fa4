/*
 * Creates the settings store, resets the run's counters and flags, and reads every start-up value
 * into AppState. It then makes the program's working folders.
 */
#include "shell/startup.h"

#include "platform/programfolder.h"
#include "shell/settingsvalues.h"

#include <QDir>

namespace marlo::shell {

void InitSettingsStore(AppState& state)
{
    // Each call replaces any earlier store held in the state.
    state.Settings = std::make_unique<platform::CRegSettings>(state.SettingsFile);
    state.Settings->setCompany(QString::fromLatin1(platform::kCompanyName));
    state.Settings->setAppName(QString::fromLatin1(platform::kApplicationName));
    state.SettingsSection = QString::fromLatin1(kSettingsSection);
}

void LoadSettings(AppState& state, const std::function<void(bool)>& toolTipPass)
{
    InitSettingsStore(state);

    state.KidCount = 0;
    state.ShowMessageAgain = true;
    state.HelpFilePath = platform::joinPath(state.ProgramFolder, QStringLiteral("Help/Marlo.HLP"));
    state.SelectionMarked = false;
    state.VideoIndex = 1;

    // A stored text that its type rejects leaves the variable as it was.
    for (const SettingValue& value : startupSettings()) {
        const QString text = state.Settings->GetSetting(state.SettingsSection, QString::fromUtf8(value.Key),
                                                        startupDefault(state, value));
        assignSetting(state, value.Field, text);
    }

    // The tool-tip flag is passed on only after the loop has read ToolTip.
    if (toolTipPass)
        toolTipPass(state.ToolTip);

    // mkpath creates missing parent folders and returns success for folders that already exist, so
    // repeating this at each start leaves existing folders as they are.
    for (const char* folder : {"AutoSave", "AutoFrame", "WallPaper", "Help"})
        QDir().mkpath(platform::joinPath(state.ProgramFolder, QString::fromLatin1(folder)));
}

} // namespace marlo::shell
