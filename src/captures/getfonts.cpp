/*
 * Holds the watermark font dialog's state as plain values in `GetFontsControls`, so a window or a
 * test can drive it. `load` fills the controls from the settings store and `AppState`, and
 * remembers the three colours it found. The choose, click and box handlers change only the
 * controls. The pick handlers write the chosen colour straight into `AppState`, which is why
 * `cancel` puts back the colours `load` remembered. `save` copies the shadow values into
 * `AppState` and writes them to the store; `load` has to run first for `cancel` to restore the
 * colours the dialog opened with.
 */
#include "captures/getfonts.h"

#include "platform/cursors.h"
#include "platform/textconv.h"
#include "shell/filedialogs.h"
#include "shell/settingsvalues.h"

#include <cmath>
#include <utility>

namespace marlo::captures {

namespace getfonts {

// `chooseSize` parses a row's text as the preview size, so each entry's text is its size.
QStringList sizeEntries()
{
    return {QStringLiteral("6"),  QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("10"),
            QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
            QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
            QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
}

QStringList styleEntries()
{
    return {QStringLiteral("Regular"), QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Italic Bold")};
}

QStringList shadowStyleEntries()
{
    return {QStringLiteral("Normal"),       QStringLiteral("Inset Light"),  QStringLiteral("Inset Heavy"),
            QStringLiteral("Raised Light"), QStringLiteral("Raised Heavy"), QStringLiteral("DropShadow"),
            QStringLiteral("BlockShadow"),  QStringLiteral("Outline Block")};
}

// The first range that holds the size wins. A size in a gap between ranges, or outside 6..190,
// gives -1. Examples: 10.0 lies in 9.1..11.9, so row 3 ("10"); 6.2 and 9.05 fall in gaps and give
// -1.
int sizeRow(float size)
{
    struct Range {
        float low;
        float high;
    };
    // Inclusive ranges, single precision, first match counts.
    static constexpr Range kRanges[] = {
        {6.0f, 6.0f},   {6.5f, 7.9f},   {8.0f, 9.0f},   {9.1f, 11.9f},  {12.0f, 13.0f}, {13.1f, 14.0f},
        {14.1f, 16.0f}, {16.1f, 19.9f}, {20.0f, 21.0f}, {21.1f, 23.9f}, {24.0f, 25.9f}, {26.0f, 27.0f},
        {27.1f, 35.9f}, {36.0f, 47.9f}, {48.0f, 71.9f}, {72.0f, 190.0f},
    };
    for (int row = 0; row < static_cast<int>(std::size(kRanges)); ++row) {
        if (size >= kRanges[row].low && size <= kRanges[row].high)
            return row;
    }
    return -1;
}

int boxMaximum(Box box)
{
    // The angle box allows 0..360; the shadow offset boxes allow 0..60.
    return box == Box::Angle ? 360 : 60;
}

} // namespace getfonts

namespace {
// Maps a Boolean to the check-box value held in `UseShadowYesNo`: 2 when ticked, 0 when clear.
int ticked(bool value)
{
    return value ? 2 : 0;
}
} // namespace

GetFontsForm::GetFontsForm(shell::AppState& state, QStringList fontFamilies, std::function<void()> beep)
    : state_(state)
    , beep_(std::move(beep))
{
    // The families are sorted before they are stored, so the row numbers `chooseFont` gets refer
    // to this sorted order.
    fontFamilies.sort(Qt::CaseInsensitive);
    c_.List1 = std::move(fontFamilies);
}

void GetFontsForm::load()
{
    shell::AppState& s = state_;
    platform::HourglassCursor();
    // Each `reloadSetting` reads the key from the store again, with its default, into the
    // `AppState` field. The control is then set from that field, so the order matters.
    shell::reloadSetting(s, "UseShadows", &shell::AppState::UseShadows, QStringLiteral("False"));
    // Yes is ticked when shadows are on, No when they are off.
    c_.UseShadowYesNo = {ticked(s.UseShadows), ticked(!s.UseShadows)};
    shell::reloadSetting(s, "TextShadowPosX", &shell::AppState::TextShadowPosX, QStringLiteral("2"));
    c_.boxes[0] = platform::numberToText(static_cast<int>(s.TextShadowPosX));
    shell::reloadSetting(s, "TextShadowPosY", &shell::AppState::TextShadowPosY, QStringLiteral("3"));
    c_.boxes[1] = platform::numberToText(static_cast<int>(s.TextShadowPosY));
    shell::reloadSetting(s, "WatermarkTextStyle", &shell::AppState::WatermarkTextStyle, QStringLiteral("0"));
    c_.TextStyleCB = s.WatermarkTextStyle;
    shell::reloadSetting(s, "sFontWatermarkTextAngle", &shell::AppState::sFontWatermarkTextAngle, QStringLiteral("0"));
    c_.boxes[2] = platform::numberToText(static_cast<int>(s.sFontWatermarkTextAngle));
    shell::reloadSetting(s, "sFontShadowColor", &shell::AppState::sFontShadowColor, QStringLiteral("0"));
    c_.PicBackColor = static_cast<platform::OleColor>(s.sFontShadowColor);
    shell::reloadSetting(s, "sFontBorderColor", &shell::AppState::sFontBorderColor, QStringLiteral("0"));
    c_.BorderBackColor = static_cast<platform::OleColor>(s.sFontBorderColor);
    // These are taken after the reloads, so `cancel` restores what the dialog opened with.
    // `sFontColor` is not reloaded here; it keeps its current `AppState` value.
    openedFontColor_ = s.sFontColor;
    openedShadowColor_ = s.sFontShadowColor;
    openedBorderColor_ = s.sFontBorderColor;
    platform::DefaultCursor();

    // The stored font stays the font, also when it is not installed: the
    // preview then shows it through the nearest installed one.
    c_.preview.name = s.SFontName;
    c_.preview.size = s.SFontSize;
    c_.preview.bold = s.SFontBold;
    c_.preview.italic = s.SFontItalic;
    c_.preview.color = s.sFontColor;
    c_.Label5 = s.SFontName;
    c_.List1Index = -1;
    // Font names are matched without regard to case. On a match, the list's spelling replaces the
    // stored one in the preview and in `Label5`. With no match, `List1Index` stays -1 and the
    // stored name is still shown.
    for (int i = 0; i < c_.List1.size(); ++i) {
        if (c_.List1.at(i).compare(s.SFontName, Qt::CaseInsensitive) == 0) {
            c_.List1Index = i;
            c_.preview.name = c_.List1.at(i);
            c_.Label5 = c_.preview.name;
            break;
        }
    }
    // The size list shows the row nearest the stored size; the size itself is kept.
    c_.List2Index = getfonts::sizeRow(s.SFontSize);
    c_.Label9 = platform::numberToText(s.SFontSize);
    // Bold and italic give 3, italic alone 2, bold alone 1, neither 0, matching the order of
    // `styleEntries`.
    c_.List3Index = (s.SFontBold && s.SFontItalic) ? 3 : s.SFontItalic ? 2 : s.SFontBold ? 1 : 0;
    c_.Label6 = getfonts::styleEntries().at(c_.List3Index);
    c_.previewBack = getfonts::kPreviewWhite;
}

void GetFontsForm::chooseFont(int row)
{
    // Rows outside the list are ignored and the selection is kept.
    if (row < 0 || row >= c_.List1.size())
        return;
    c_.List1Index = row;
    c_.preview.name = c_.List1.at(row);
    c_.Label5 = c_.preview.name;
    // Each new font choice resets the preview to the shared text colour.
    c_.preview.color = state_.sFontColor;
}

void GetFontsForm::chooseSize(int row)
{
    const QStringList sizes = getfonts::sizeEntries();
    if (row < 0 || row >= sizes.size())
        return;
    c_.List2Index = row;
    // The size comes from the entry's text. Example: row 13 is "36", so the size becomes 36.0.
    c_.preview.size = sizes.at(row).toFloat();
    c_.Label9 = sizes.at(row);
}

void GetFontsForm::chooseStyle(int row)
{
    if (row < 0 || row > 3)
        return;
    c_.List3Index = row;
    // Rows 1 and 3 are bold; rows 2 and 3 are italic.
    c_.preview.bold = row == 1 || row == 3;
    c_.preview.italic = row == 2 || row == 3;
    c_.Label6 = getfonts::styleEntries().at(row);
}

void GetFontsForm::boxChanged(getfonts::Box box, const QString& text)
{
    auto& shown = c_.boxes[static_cast<std::size_t>(box)];
    shown = text;
    // Text within 0..maximum is kept as typed. A value above the maximum beeps and shows the
    // maximum, for example "75" in a shadow box becomes "60". A negative value beeps and shows
    // "0".
    const double value = platform::Val(text);
    const int maximum = getfonts::boxMaximum(box);
    if (value > maximum) {
        if (beep_)
            beep_();
        shown = platform::numberToText(maximum);
    } else if (value < 0) {
        if (beep_)
            beep_();
        shown = QStringLiteral("0");
    }
}

void GetFontsForm::clickUseShadow(int index)
{
    if (index < 0 || index > 1)
        return;
    const auto i = static_cast<std::size_t>(index);
    // The pair clears the other box and toggles the clicked one, so both can end up clear.
    // Example: {2, 0} clicked at 0 becomes {0, 0}, and `save` then turns shadows off.
    c_.UseShadowYesNo[1 - i] = 0;
    c_.UseShadowYesNo[i] = c_.UseShadowYesNo[i] == 0 ? 2 : 0;
}

void GetFontsForm::pickTextColor(QWidget* owner)
{
    state_.sFontColor = shell::PickColor(state_, owner, state_.sFontColor);
    c_.preview.color = state_.sFontColor;
    // White text (0xFFFFFF) switches the preview background to 0 so the text stays visible; any
    // other colour gives a white background.
    c_.previewBack = c_.preview.color == 0xFFFFFF ? 0 : getfonts::kPreviewWhite;
}

void GetFontsForm::pickShadowColor(QWidget* owner)
{
    state_.sFontShadowColor = shell::PickColor(state_, owner, state_.sFontShadowColor);
    c_.PicBackColor = static_cast<platform::OleColor>(state_.sFontShadowColor);
}

void GetFontsForm::pickBorderColor(QWidget* owner)
{
    state_.sFontBorderColor = shell::PickColor(state_, owner, state_.sFontBorderColor);
    c_.BorderBackColor = static_cast<platform::OleColor>(state_.sFontBorderColor);
}

void GetFontsForm::switchBackground()
{
    // A background of 0 becomes `kSystemWindowColor`; any other background becomes 0. So after
    // `load`, white goes to 0 first.
    c_.previewBack = c_.previewBack == 0 ? getfonts::kSystemWindowColor : 0;
}

void GetFontsForm::save()
{
    shell::AppState& s = state_;
    // `Val` followed by `lround`, narrowed to 16 bits. Example: "2.6" becomes 3.
    auto rounded = [](const QString& text) { return static_cast<std::int16_t>(std::lround(platform::Val(text))); };
    // Shadows are on only when the Yes box holds 2.
    s.UseShadows = c_.UseShadowYesNo[0] == 2;
    s.TextShadowPosX = rounded(c_.boxes[0]);
    s.TextShadowPosY = rounded(c_.boxes[1]);
    s.WatermarkTextStyle = static_cast<std::int16_t>(c_.TextStyleCB);
    s.sFontWatermarkTextAngle = rounded(c_.boxes[2]);
    s.sFontShadowColor = static_cast<std::int32_t>(c_.PicBackColor);
    s.sFontBorderColor = static_cast<std::int32_t>(c_.BorderBackColor);
    // Without a store, `AppState` is still updated and nothing is written.
    if (s.Settings) {
        auto n = [](int v) { return platform::numberToText(v); };
        s.Settings->SaveSettings(s.SettingsSection, {
                                                        {QStringLiteral("UseShadows"), platform::booleanToText(s.UseShadows)},
                                                        {QStringLiteral("TextShadowPosX"), n(s.TextShadowPosX)},
                                                        {QStringLiteral("TextShadowPosY"), n(s.TextShadowPosY)},
                                                        {QStringLiteral("WatermarkTextStyle"), n(s.WatermarkTextStyle)},
                                                        {QStringLiteral("sFontWatermarkTextAngle"), n(s.sFontWatermarkTextAngle)},
                                                        {QStringLiteral("sFontShadowColor"), n(s.sFontShadowColor)},
                                                        {QStringLiteral("sFontBorderColor"), n(s.sFontBorderColor)},
                                                    });
    }
    // The preview takes back the shared text colour, which `pickTextColor` may have changed.
    c_.preview.color = s.sFontColor;
}

void GetFontsForm::cancel()
{
    // `OptionsForm::fontDialogDone` reads this flag, resets it and skips saving. The colours are
    // restored here because the pick handlers had already written them into `AppState`.
    state_.FontDialogCancelled = 1;
    state_.sFontColor = openedFontColor_;
    state_.sFontShadowColor = openedShadowColor_;
    state_.sFontBorderColor = openedBorderColor_;
}

} // namespace marlo::captures
