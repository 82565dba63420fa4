/*
 * Maps settings keys to typed AppState members and converts between stored text and those members.
 * A SettingField variant holds a pointer to a member of one of five types, and assignSetting and
 * settingText dispatch on it with the Overloaded visitor. reloadSetting and reloadUnlessToggled
 * read one key from the store and pass it through assignSetting. The start-up table lists the
 * values LoadSettings reads, with defaults that may be relative to the program folder.
 */
#include "shell/settingsvalues.h"

#include "platform/programfolder.h"
#include "platform/textconv.h"

#include <array>
#include <cmath>

namespace marlo::shell {

namespace {

using S = AppState;

constexpr const char* kProgramPrefix = "<program>/";

// Read in this order at start-up. A default beginning with the program prefix becomes a path under
// ProgramFolder, and OpThumb shares kOpThumbDefault with the quick-toggle panel.
const std::array<SettingValue, 42> kStartupSettings = {{
    {"FadeOuts", &S::FadeOuts, "True"},
    {"VidWinOnly", &S::VidWinOnly, "False"},
    {"SpecialFolder", &S::SpecialFolder, "False"},
    {"AutoSave", &S::AutoSave, "False"},
    {"OldFolder", &S::OldFolder, "<program>/AutoSave"},
    {"AutoFrame", &S::AutoFrame, "False"},
    {"CaptureTime", &S::CaptureTime, "False"},
    {"AutoCapture", &S::AutoCapture, "False"},
    {"Ext", &S::Ext, ".bmp"},
    {"SetFocusYES", &S::SetFocusYES, "False"},
    {"NoCap", &S::NoCap, "False"},
    {"VidSave", &S::VidSave, "False"},
    {"AutoDir", &S::AutoDir, "False"},
    {"NoWin", &S::NoWin, "False"},
    {"LoadVid", &S::LoadVid, "False"},
    {"HighQ", &S::HighQ, "True"},
    {"BW", &S::BW, "False"},
    {"NameFull", &S::NameFull, "False"},
    {"AutoNumber", &S::AutoNumber, "10"},
    {"PPosition", &S::PPosition, "4"},
    {"OpThumb", &S::OpThumb, kOpThumbDefault},
    {"OpPic", &S::OpPic, "0"},
    {"OpenVidList", &S::OpenVidList, "True"},
    {"PositionX", &S::PositionX, "40"},
    {"PositionY", &S::PositionY, "40"},
    {"SFontSize", &S::SFontSize, "10"},
    {"SFontBold", &S::SFontBold, "False"},
    {"SFontName", &S::SFontName, "Arial"},
    {"SFontItalic", &S::SFontItalic, "False"},
    {"sFontColor", &S::sFontColor, "0"},
    {"sFontText", &S::sFontText, "This text is using the Arial font."},
    {"UseWatermark", &S::UseWatermark, "False"},
    {"WatermarkBATCH", &S::WatermarkBATCH, "False"},
    {"TextShadowPosX", &S::TextShadowPosX, "2"},
    {"TextShadowPosY", &S::TextShadowPosY, "3"},
    {"WatermarkTextStyle", &S::WatermarkTextStyle, "0"},
    {"sFontWatermarkTextAngle", &S::sFontWatermarkTextAngle, "0"},
    {"sFontShadowColor", &S::sFontShadowColor, "0"},
    {"sFontBorderColor", &S::sFontBorderColor, "0"},
    {"UseShadows", &S::UseShadows, "False"},
    {"WordWrap", &S::WordWrap, "False"},
    {"ToolTip", &S::ToolTip, "True"},
}};

// Combines several lambdas into one callable for std::visit; the deduction guide lets
// Overloaded{...} be written without template arguments.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

std::span<const SettingValue> startupSettings()
{
    return kStartupSettings;
}

QString startupDefault(const AppState& state, const SettingValue& value)
{
    const QString text = QString::fromUtf8(value.StartupDefault);
    const QString prefix = QString::fromLatin1(kProgramPrefix);
    // Example: "<program>/AutoSave" drops its 10-character prefix and becomes ProgramFolder joined
    // with "AutoSave"; every other default is returned unchanged.
    if (text.startsWith(prefix))
        return platform::joinPath(state.ProgramFolder, text.mid(prefix.size()));
    return text;
}

std::int64_t wholeSettingInRange(const QString& text, std::int64_t minimum, std::int64_t maximum)
{
    // Rounding is half up: 2.5 gives 3 and -2.5 gives -2.
    const double v = std::floor(platform::Val(text) + 0.5);
    // The comparison is negated so that a NaN also yields minimum. With the range [1, 10], "0.4"
    // rounds to 0 and gives 1, and "12" gives 10.
    if (!(v > static_cast<double>(minimum)))
        return minimum;
    // Values at or past maximum return before the cast, so a result too large for int64 is never
    // converted.
    if (v >= static_cast<double>(maximum))
        return maximum;
    return static_cast<std::int64_t>(v);
}

bool assignSetting(AppState& state, const SettingField& field, const QString& text)
{
    return std::visit(
        Overloaded{
            [&](bool S::*m) {
                const auto v = platform::textToBoolean(text);
                if (v)
                    state.*m = *v;
                return v.has_value();
            },
            [&](std::int16_t S::*m) {
                const auto v = platform::textToInteger(text);
                if (v)
                    state.*m = *v;
                return v.has_value();
            },
            [&](std::int32_t S::*m) {
                const auto v = platform::textToLong(text);
                if (v)
                    state.*m = *v;
                return v.has_value();
            },
            [&](float S::*m) {
                const auto v = platform::textToSingle(text);
                if (v)
                    state.*m = *v;
                return v.has_value();
            },
            [&](QString S::*m) {
                // A string member takes any text, so QString fields always report true.
                state.*m = text;
                return true;
            },
        },
        field);
}

QString settingText(const AppState& state, const SettingField& field)
{
    // Both integer widths are printed through int, and floats through their own overload.
    return std::visit(
        Overloaded{
            [&](bool S::*m) { return platform::booleanToText(state.*m); },
            [&](std::int16_t S::*m) { return platform::numberToText(static_cast<int>(state.*m)); },
            [&](std::int32_t S::*m) { return platform::numberToText(static_cast<int>(state.*m)); },
            [&](float S::*m) { return platform::numberToText(state.*m); },
            [&](QString S::*m) { return state.*m; },
        },
        field);
}

bool reloadSetting(AppState& state, const char* key, const SettingField& field, const QString& defaultText)
{
    // With no store yet (before InitSettingsStore) nothing is read and the result is false.
    if (!state.Settings)
        return false;
    // The store hands back defaultText when the key is absent, and that text is then assigned.
    const QString text = state.Settings->GetSetting(state.SettingsSection, QString::fromUtf8(key), defaultText);
    return assignSetting(state, field, text);
}

bool reloadUnlessToggled(AppState& state, const char* key, const SettingField& field, const QString& defaultText)
{
    // A key switched on the panel counts as loaded and keeps its run value until LoadToggles
    // clears the list.
    if (state.QuickToggled.contains(QString::fromUtf8(key)))
        return true;
    return reloadSetting(state, key, field, defaultText);
}

} // namespace marlo::shell
