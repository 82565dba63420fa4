#pragma once

#include "shell/appstate.h"

#include <functional>

namespace marlo::shell {

// The settings section every call of the program uses.
inline constexpr const char* kSettingsSection = "Options";

// Makes the settings store on the state's settings file and names it.
void InitSettingsStore(AppState& state);

// The start-up load: makes the store, resets the run-time state, reads the
// settings values in order, runs the tooltip pass (given the ToolTip value) and
// makes the AutoSave, AutoFrame, WallPaper and Help folders. Nothing is written
// to the settings store.
void LoadSettings(AppState& state, const std::function<void(bool toolTipsOn)>& toolTipPass = {});

} // namespace marlo::shell
