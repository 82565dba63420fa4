/*
 * Backs the quick-toggle panel with a table of eight boxes, each giving a caption, a settings key,
 * an AppState flag and a default text. LoadToggles reads every key from the store and then sets
 * each box from its variable. Control_Click runs before the box changes its own value; it writes
 * the new value straight into the variable and records the key in QuickToggled. The Thumbnail box
 * has no flag and works on the integer OpThumb instead.
 */
#include "shell/power.h"

#include "platform/twips.h"
#include "shell/menus.h"
#include "shell/settingsvalues.h"

namespace marlo::shell {

namespace {

constexpr int kChecked = 2;
constexpr int kUnchecked = 0;
constexpr int kThumbnail = 6;

struct Toggle {
    const char* caption;
    const char* key;
    bool AppState::*flag;  // null for "Thumbnail", an integer
    const char* defaultText;
};

const std::array<Toggle, kToggleCount> kToggles = {{
    {"Timed", "AutoCapture", &AppState::AutoCapture, "False"},
    {"Watermark", "UseWatermark", &AppState::UseWatermark, "False"},
    {"Shadow", "UseShadows", &AppState::UseShadows, "False"},
    {"Bold", "SFontBold", &AppState::SFontBold, "False"},
    {"Manual", "WatermarkBATCH", &AppState::WatermarkBATCH, "False"},
    {"Wordwrap", "WordWrap", &AppState::WordWrap, "False"},
    {"Thumbnail", "OpThumb", nullptr, kOpThumbDefault},
    {"Video List", "OpenVidList", &AppState::OpenVidList, "True"},
}};

// The order in which the values are read from the store.
constexpr std::array<int, kToggleCount> kReadOrder = {3, 2, 5, 4, 7, 6, 0, 1};

bool inRange(int index) { return index >= 0 && index < kToggleCount; }

} // namespace

PowerLogic::PowerLogic(AppState& state, PowerView& view)
    : state_(state)
    , view_(view)
{
}

QString PowerLogic::caption(int index)
{
    return inRange(index) ? QString::fromLatin1(kToggles[static_cast<std::size_t>(index)].caption) : QString();
}

const char* PowerLogic::key(int index)
{
    return inRange(index) ? kToggles[static_cast<std::size_t>(index)].key : "";
}

bool PowerLogic::checked(int index) const
{
    // OpThumb 0 or 1 shows the box checked and any other value shows it unchecked; Control_Click
    // writes 2 when unchecking and 1 when checking, so two clicks go 1 → 2 → 1.
    if (index == kThumbnail)
        return state_.OpThumb == 0 || state_.OpThumb == 1;
    return state_.*(kToggles[static_cast<std::size_t>(index)].flag);
}

void PowerLogic::LoadToggles()
{
    // The stored values are back: nothing stays switched for the run.
    state_.QuickToggled.clear();
    // Each index from 0 to 7 appears once in kReadOrder, so every toggle is reloaded.
    // reloadSetting ignores QuickToggled, so clearing the list first affects only later
    // reloadUnlessToggled reads.
    for (const int index : kReadOrder) {
        const Toggle& toggle = kToggles[static_cast<std::size_t>(index)];
        if (toggle.flag != nullptr)
            reloadSetting(state_, toggle.key, toggle.flag, QString::fromLatin1(toggle.defaultText));
        else
            reloadSetting(state_, toggle.key, &AppState::OpThumb, QString::fromLatin1(toggle.defaultText));
    }
    // The boxes are set only after all the reads, so each one shows the final variable.
    // setControlValue raises no click, so Control_Click does not run here.
    for (int index = 0; index < kToggleCount; ++index)
        view_.setControlValue(index, checked(index) ? kChecked : kUnchecked);
}

void PowerLogic::Control_Click(int index)
{
    if (!inRange(index))
        return;
    const Toggle& toggle = kToggles[static_cast<std::size_t>(index)];
    const bool wasChecked = view_.controlValue(index) == kChecked;
    if (toggle.flag != nullptr) {
        // Checked after this click when it was unchecked before it.
        state_.*(toggle.flag) = view_.controlValue(index) == kUnchecked;
    } else {
        // Unchecking keeps the capture window only; checking brings the
        // thumbnail back along with it.
        state_.OpThumb = wasChecked ? 2 : 1;
    }
    const QString key = QString::fromLatin1(toggle.key);
    if (!state_.QuickToggled.contains(key))
        state_.QuickToggled << key;
}

QPoint powerPlace(const QRect& mainFrame, const QRect& toolbar, QSize size, const QRect& screen)
{
    // Example: a main-window left edge of 250 and a panel 300 wide give x = -50; with a screen
    // starting at 0 and a toolbar rect given, x moves to the pixel just past the toolbar's right
    // edge.
    QPoint wanted(mainFrame.left() - size.width(), mainFrame.top() + platform::twipsToPixels(500));
    if (!screen.isEmpty() && wanted.x() < screen.left() && !toolbar.isEmpty())
        wanted.setX(toolbar.right() + 1);
    return keepOnScreen(wanted, size, screen);
}

} // namespace marlo::shell
