#pragma once

#include "shell/appstate.h"

#include <QString>
#include <cstdint>
#include <span>
#include <variant>

namespace marlo::shell {

// A settings variable of the shared state, by its type.
using SettingField = std::variant<bool AppState::*, std::int16_t AppState::*, std::int32_t AppState::*,
                                  float AppState::*, QString AppState::*>;

// One persistent settings value: its key, its variable and the default text
// that the start-up load passes. A default that starts with "<program>/" is
// relative to the program folder.
struct SettingValue {
    const char* Key;
    SettingField Field;
    const char* StartupDefault;
};

// The timed-capture interval in seconds while none is stored; it is not
// part of the start-up load, and every reader of "UsersCaptureTime" takes
// this default.
inline constexpr const char* kUsersCaptureTimeDefault = "10";

// Where a new picture goes while no "OpThumb" is stored: capture window and
// gallery, so that a first run shows what captures do. Every reader of
// "OpThumb" takes this default.
inline constexpr const char* kOpThumbDefault = "1";

// The values read at start-up, in the order they are read.
std::span<const SettingValue> startupSettings();

// The start-up default of a value for this state (program folder filled in).
QString startupDefault(const AppState& state, const SettingValue& value);

// A whole number for a stored value that is used within a range: the text's
// leading number (platform::Val; one too large for any type saturates at the
// largest of its sign), rounded half up, then brought into [minimum, maximum].
std::int64_t wholeSettingInRange(const QString& text, std::int64_t minimum, std::int64_t maximum);

// Converts stored text by the variable's type and assigns it; a text the
// conversion rejects leaves the variable as it was and gives false.
bool assignSetting(AppState& state, const SettingField& field, const QString& text);

// The variable's value as stored text ("True"/"False", decimal numbers).
QString settingText(const AppState& state, const SettingField& field);

// Reads one value again from the store into its variable, with the given
// default; true when the variable took the stored (or default) value.
bool reloadSetting(AppState& state, const char* key, const SettingField& field, const QString& defaultText);

// As reloadSetting, except that a value the quick-toggle panel switched for
// this run (AppState::QuickToggled) keeps its switched value; true then.
bool reloadUnlessToggled(AppState& state, const char* key, const SettingField& field, const QString& defaultText);

} // namespace marlo::shell
