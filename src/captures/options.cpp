/*
 * Holds the capture options dialog's state as plain values in `OptionControls`, changed by the
 * window through the click, choose and box handlers. `LoadOptionControls` reads every setting from
 * the store again, in a fixed order, and sets the controls from the shared `AppState` variables.
 * Some handlers write their setting at once through `writeNow`: the special folder, shadows,
 * `AutoDir`, `OpThumb`, format, folder and background picture. `SaveOptions` copies the remaining
 * controls into `AppState` and writes them in one batch. An owned `AAPrintPicture` builds the
 * print preview and signals when the printer margins arrive. Printer listing, the font dialog, the
 * beep and change notices come through `OptionsEnvironment` callbacks, and their late answers are
 * dropped once `alive_` is gone.
 */
#include "captures/options.h"

#include "captures/defaultprinter.h"
#include "captures/printpicture.h"
#include "platform/cursors.h"
#include "platform/imaging/picturefile.h"
#include "platform/programfolder.h"
#include "platform/textconv.h"
#include "shell/filedialogs.h"
#include "shell/settingsvalues.h"
#include "shell/timeformat.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace marlo::captures {

namespace {

using shell::AppState;
using Writes = std::vector<std::pair<QString, QString>>;

int shows(bool value)
{
    // A Boolean shown as a check box: `kChecked` or `kUnchecked`.
    return value ? options::kChecked : options::kUnchecked;
}

bool isChecked(int value)
{
    return value == options::kChecked;
}

// The check box's own change after a click: 0 -> 2, 2 -> 0, 1 -> 0.
int flipped(int value)
{
    return value == options::kUnchecked ? options::kChecked : options::kUnchecked;
}

QString text(bool value)
{
    return platform::booleanToText(value);
}

QString text(int value)
{
    return platform::numberToText(value);
}

// A check-box pair (ON/OFF, Yes/No, Auto/Manual) showing a Boolean.
std::array<int, 2> showsPair(bool value)
{
    // The first box shows the value and the second its opposite. Example: true gives {kChecked,
    // kUnchecked}.
    return {shows(value), shows(!value)};
}

// An option group with the button `index` selected; an index outside the
// group selects none.
template <std::size_t N>
std::array<bool, N> oneOf(int index)
{
    // Example: `oneOf<3>(1)` gives {false, true, false}, and `oneOf<3>(5)` gives all false.
    std::array<bool, N> group{};
    if (index >= 0 && index < static_cast<int>(N))
        group[static_cast<std::size_t>(index)] = true;
    return group;
}

// The values the dialog reads: those of the start-up load, with their keys,
// variables and defaults, and the capture interval, which the start-up load
// leaves out.
const shell::SettingValue& dialogSetting(const char* key)
{
    // The capture interval is not among the start-up settings, so this entry supplies its key,
    // field and default.
    static const shell::SettingValue kUsersCaptureTime{"UsersCaptureTime", &AppState::UsersCaptureTime,
                                                       shell::kUsersCaptureTimeDefault};
    // A linear search by key. The assertion expects only the capture interval to get past this
    // loop.
    for (const shell::SettingValue& value : shell::startupSettings()) {
        if (std::strcmp(value.Key, key) == 0)
            return value;
    }
    Q_ASSERT(std::strcmp(key, kUsersCaptureTime.Key) == 0);
    return kUsersCaptureTime;
}

// Reads one value again from the store into its variable.
void reload(AppState& state, const char* key)
{
    const shell::SettingValue& value = dialogSetting(key);
    // The key, field and default are those of the start-up load, so the dialog shows what a fresh
    // start would read.
    shell::reloadSetting(state, value.Key, value.Field, shell::startupDefault(state, value));
}

} // namespace

namespace options {

QStringList alignmentEntries()
{
    return {
        QStringLiteral("Top        ~  Left"),   QStringLiteral("Top        ~  Center"),
        QStringLiteral("Top        ~  Right"),  QStringLiteral("Middle   ~  Left"),
        QStringLiteral("Middle   ~  Center"),   QStringLiteral("Middle   ~  Right"),
        QStringLiteral("Bottom  ~  Left"),      QStringLiteral("Bottom  ~  Center"),
        QStringLiteral("Bottom  ~  Right"),
    };
}

SliderRange sliderRange(Pair pair)
{
    switch (pair) {
    case Pair::Frames: return {0, 1000};
    case Pair::Seconds: return {1, 7200};
    case Pair::Left: return {1, 1000};
    case Pair::Top: return {1, 500};
    }
    return {0, 0};
}

} // namespace options

OptionsForm::OptionsForm(shell::AppState& state, OptionsEnvironment environment, const QImage& samplePicture)
    : state_(state)
    , env_(std::move(environment))
    , AAPrintPicture1_(std::make_unique<AAPrintPicture>(state))
{
    // The sample picture is placed without stretching, at the stored alignment once `alignChosen`
    // runs.
    AAPrintPicture1_->setStretch(false);
    AAPrintPicture1_->setPicture(samplePicture);
    // The page is laid out again once the printer's margins have come.
    QObject::connect(AAPrintPicture1_.get(), &AAPrintPicture::MarginReaded, AAPrintPicture1_.get(), [this] {
        c_.preview = AAPrintPicture1_->GetPreview();
        showChanges();
    });
}

OptionsForm::~OptionsForm() = default;

void OptionsForm::LoadOptionControls()
{
    // The load, step by step in its order: each value goes from the store into
    // its shared variable (with its default; a text that does not convert
    // leaves the variable as it was), then the controls follow the variable.
    // `box` is a check box that shows a Boolean; `show` does the rest. A step
    // without a key only sets controls.
    using F = OptionsForm;
    using C = OptionControls;
    // A null key means the step only runs `show`. A non-null `box` is set from the Boolean field
    // of the key's setting, before `show` runs.
    struct Step {
        const char* key;
        int C::* box;
        void (*show)(F&);
    };
    // The order matters: `AutoSave`'s box is set before its `show` reads `Check1`. `AutoFrame`
    // sets `AutoCap2` before `CaptureTime` can clear it. The font keys are reloaded before the
    // preview step uses them. `PPosition`'s `alignChosen` starts the margin measurement.
    static const Step kSteps[] = {
        {"OpThumb", nullptr, [](F& f) { f.c_.OpThumb = oneOf<3>(f.state_.OpThumb); }},
        {"SpecialFolder", &C::check6, [](F& f) { f.applyFolderRule(); }},
        {"Ext", nullptr, [](F& f) { f.selectFormat(f.state_.Ext); }},
        {"PositionX", nullptr, [](F& f) { f.sliderChanged(options::Pair::Left, static_cast<int>(f.state_.PositionX)); }},
        {"PositionY", nullptr, [](F& f) { f.sliderChanged(options::Pair::Top, static_cast<int>(f.state_.PositionY)); }},
        {"OpPic", nullptr, [](F& f) { f.c_.OpPic = oneOf<3>(f.state_.OpPic); }},
        {"SetFocusYES", &C::xpcheckbox1, nullptr},
        {"WordWrap", &C::WordWrapCheck, nullptr},
        {"UseWatermark", nullptr, [](F& f) { f.c_.xpcheckbox3 = showsPair(f.state_.UseWatermark); }},
        {"UseShadows", nullptr, [](F& f) { f.applyShadowLook(); }},
        {"WatermarkBATCH", nullptr, [](F& f) { f.c_.xpcheckbox4 = showsPair(f.state_.WatermarkBATCH); }},
        {"OpenVidList", &C::xpcheckbox2, nullptr},
        {"FadeOuts", &C::check13, nullptr},
        {"VidWinOnly", &C::check15, nullptr},
        {"OldFolder", nullptr,
         [](F& f) {
             // An empty stored folder shows the program folder's AutoSave subfolder, with a
             // trailing slash.
             f.c_.LblFolder = f.state_.OldFolder.trimmed();
             if (f.c_.LblFolder.isEmpty())
                 f.c_.LblFolder = platform::joinPath(f.state_.ProgramFolder, QStringLiteral("AutoSave")) + QLatin1Char('/');
         }},
        // The background picture is the dialog's own copy; the shared
        // PicFolder is left to the main window.
        {nullptr, nullptr,
         [](F& f) {
             // Uses the stored path, or the WallPaper default when the key is missing; there is no
             // path at all without a store.
             f.PicturePath_ = f.storedPicturePath();
             f.c_.lblPic = f.PicturePath_.trimmed();
         }},
        {"VidSave", &C::check2, nullptr},
        {"NoCap", &C::check3, nullptr},
        {"ToolTip", &C::check10, nullptr},
        {"AutoDir", nullptr,
         [](F& f) {
             // `Option2` means automatic folders and `Option1` the opposite, so exactly one is
             // selected.
             f.c_.Option2 = f.state_.AutoDir;
             f.c_.Option1 = !f.state_.AutoDir;
         }},
        {"NoWin", &C::check4, nullptr},
        {"LoadVid", &C::check5, nullptr},
        {"HighQ", &C::check8, nullptr},
        {"BW", &C::check9, nullptr},
        {"NameFull", &C::check12, nullptr},
        {"AutoCapture", nullptr, [](F& f) { f.c_.AutoCaptureOnOff = showsPair(f.state_.AutoCapture); }},
        {"AutoSave", &C::Check1, [](F& f) { f.c_.check3Enabled = isChecked(f.c_.Check1); }},
        {"AutoFrame", nullptr, [](F& f) { f.c_.AutoCap2 = f.state_.AutoFrame; }},
        {"AutoNumber", nullptr, [](F& f) { f.sliderChanged(options::Pair::Frames, f.state_.AutoNumber); }},
        // The two capture modes are one group with one choice. A file that
        // holds both on shows the time mode, the one loaded last and the one
        // a video opened with either on runs.
        {"CaptureTime", nullptr,
         [](F& f) {
             // Loaded after `AutoFrame`, so when both are on, the time mode wins.
             f.c_.AutoCap1 = f.state_.CaptureTime;
             if (f.c_.AutoCap1)
                 f.c_.AutoCap2 = false;
         }},
        {"UsersCaptureTime", nullptr,
         [](F& f) { f.sliderChanged(options::Pair::Seconds, f.state_.UsersCaptureTime); }},
        {"SFontSize", nullptr, nullptr},
        {"SFontBold", nullptr, nullptr},
        {"SFontName", nullptr, nullptr},
        {"SFontItalic", nullptr, nullptr},
        {"sFontColor", nullptr, nullptr},
        {"sFontText", nullptr, nullptr},
        {nullptr, nullptr,
         [](F& f) {
             f.applyWatermarkPreview();
             f.c_.Text1 = f.state_.sFontText;
         }},
        {"PPosition", nullptr, [](F& f) { f.alignChosen(f.state_.PPosition); }},
        {nullptr, nullptr, [](F& f) { f.fillPrinters(); }},
    };

    for (const Step& step : kSteps) {
        if (step.key != nullptr) {
            reload(state_, step.key);
            // `std::get` throws `std::bad_variant_access` unless the setting's field is a `bool`
            // member. A step with a box must therefore name a Boolean setting.
            if (step.box != nullptr)
                c_.*step.box = shows(state_.*std::get<bool AppState::*>(dialogSetting(step.key).Field));
        }
        if (step.show != nullptr)
            step.show(*this);
    }
    // Restores the normal cursor once every step has run.
    platform::DefaultCursor();
}

void OptionsForm::writeNow(const char* key, const QString& value)
{
    // Without a store nothing is written; callers have already changed `AppState` themselves.
    if (state_.Settings)
        state_.Settings->SaveSetting(state_.SettingsSection, QString::fromLatin1(key), value);
}

QString OptionsForm::storedPicturePath() const
{
    const QString start = platform::joinPath(state_.ProgramFolder, QStringLiteral("WallPaper/wpaper.jpg"));
    // The WallPaper default answers when the store holds no `PicFolder`.
    return state_.Settings ? state_.Settings->GetSetting(state_.SettingsSection, QStringLiteral("PicFolder"), start)
                           : QString{};
}

void OptionsForm::applyFolderRule()
{
    // With the special folder on, the folder label is enabled and the folder option disabled; with
    // it off, the reverse.
    c_.OptionFolderEnabled = !state_.SpecialFolder;
    c_.LblFolderEnabled = state_.SpecialFolder;
}

void OptionsForm::applyShadowLook()
{
    const bool on = state_.UseShadows;
    c_.LabelShadow = on ? QStringLiteral("Shadow On") : QStringLiteral("Shadow Off");
    c_.LabelShadowColor = on ? options::kShadowOnColor : options::kShadowOffColor;
    c_.xpcheckbox5 = shows(on);
}

void OptionsForm::applyItalicRule()
{
    // Bold alone shows "Regular" here, because `Label14` already shows the weight.
    if (state_.SFontItalic && state_.SFontBold) {
        c_.Label15 = QStringLiteral("Italic Bold");
        c_.Label15Bold = true;
    } else if (state_.SFontItalic) {
        c_.Label15 = QStringLiteral("Italic");
        c_.Label15Bold = false;
    } else {
        c_.Label15 = QStringLiteral("Regular");
        c_.Label15Bold = false;
    }
}

void OptionsForm::applyWatermarkPreview()
{
    c_.ColorBox = static_cast<platform::OleColor>(state_.sFontColor);
    c_.Label14 = state_.SFontBold ? QStringLiteral("Bold") : QStringLiteral("Regular");
    c_.Label14Bold = state_.SFontBold;
    applyItalicRule();
    // Example: "Font: " + name + "   Size: 12".
    c_.FontLabel = QStringLiteral("Font: ") + state_.SFontName + QStringLiteral("   Size: ")
                   + platform::numberToText(state_.SFontSize);
}

void OptionsForm::selectFormat(const QString& ext)
{
    c_.Format = {};
    // Only the last three characters are compared, with no regard to case, against each table
    // entry with its first character skipped. A four-letter extension is matched by its last three
    // letters, and every matching entry is selected.
    const QString last = ext.right(3);
    for (std::size_t i = 0; i < options::kFormatExt.size(); ++i) {
        if (last.compare(QLatin1String(options::kFormatExt[i] + 1), Qt::CaseInsensitive) == 0)
            c_.Format[i] = true;
    }
}

int* OptionsForm::checkByName(const QString& name)
{
    struct Entry {
        const char* name;
        int OptionControls::* box;
    };
    // These are the names the window passes. An unknown name gives null, which `clickCheck`
    // ignores.
    static const Entry kBoxes[] = {
        {"Check1", &OptionControls::Check1},       {"check2", &OptionControls::check2},
        {"check3", &OptionControls::check3},       {"check4", &OptionControls::check4},
        {"check5", &OptionControls::check5},       {"check6", &OptionControls::check6},
        {"check8", &OptionControls::check8},       {"check9", &OptionControls::check9},
        {"check10", &OptionControls::check10},     {"check12", &OptionControls::check12},
        {"check13", &OptionControls::check13},     {"check15", &OptionControls::check15},
        {"xpcheckbox1", &OptionControls::xpcheckbox1}, {"xpcheckbox2", &OptionControls::xpcheckbox2},
        {"xpcheckbox5", &OptionControls::xpcheckbox5}, {"WordWrapCheck", &OptionControls::WordWrapCheck},
    };
    for (const Entry& e : kBoxes) {
        if (name == QLatin1String(e.name))
            return &(c_.*e.box);
    }
    return nullptr;
}

void OptionsForm::clickCheck(const QString& name)
{
    int* box = checkByName(name);
    if (box == nullptr)
        return;
    // `before` is the value before the click; the box is flipped at the end unless a branch
    // returns.
    const int before = *box;
    if (name == QLatin1String("Check1")) {
        // `check3` becomes enabled when `Check1` ends up ticked, that is, when it was not ticked
        // before the click.
        c_.check3Enabled = !isChecked(before);
    } else if (name == QLatin1String("check6")) {
        // The special folder turns on only when the box was clear. A box holding 1 turns it off,
        // matching `flipped(1) = 0`.
        state_.SpecialFolder = before == options::kUnchecked;
        applyFolderRule();
        writeNow("SpecialFolder", text(state_.SpecialFolder));
    } else if (name == QLatin1String("xpcheckbox5")) {
        // Toggles the shared value rather than the box; `applyShadowLook` then sets the box from
        // it, so the usual flip would undo that.
        state_.UseShadows = !state_.UseShadows;
        applyShadowLook();
        writeNow("UseShadows", text(state_.UseShadows));
        return; // the box now matches the switch
    }
    *box = flipped(before);
}

namespace {
void clickPair(std::array<int, 2>& pair, int index)
{
    if (index < 0 || index > 1)
        return;
    const auto i = static_cast<std::size_t>(index);
    // Clicking clears the partner box and toggles the clicked one, so both may end up clear.
    // `SaveOptions` reads only the first box.
    pair[1 - i] = options::kUnchecked;
    pair[i] = flipped(pair[i]);
}
} // namespace

void OptionsForm::clickAutoCaptureOnOff(int index) { clickPair(c_.AutoCaptureOnOff, index); }
void OptionsForm::clickUseWatermark(int index) { clickPair(c_.xpcheckbox3, index); }
void OptionsForm::clickWatermarkBatch(int index) { clickPair(c_.xpcheckbox4, index); }

void OptionsForm::clickOption1() { chooseAutoDir(false); }
void OptionsForm::clickOption2() { chooseAutoDir(true); }

void OptionsForm::chooseAutoDir(bool autoDir)
{
    // Takes effect in `AppState` and in the store at once, without waiting for `SaveOptions`.
    state_.AutoDir = autoDir;
    c_.Option1 = !autoDir;
    c_.Option2 = autoDir;
    writeNow("AutoDir", text(autoDir));
}

void OptionsForm::clickOpThumb(int index)
{
    if (index < 0 || index > 2)
        return;
    // Written at once. `clickOpPic`, by contrast, only changes the controls until `SaveOptions`.
    state_.OpThumb = static_cast<std::int16_t>(index);
    c_.OpThumb = {};
    c_.OpThumb[static_cast<std::size_t>(index)] = true;
    writeNow("OpThumb", text(index));
}

void OptionsForm::clickOpPic(int index)
{
    if (index < 0 || index > 2)
        return;
    c_.OpPic = {};
    c_.OpPic[static_cast<std::size_t>(index)] = true;
}

void OptionsForm::clickFormat(int index)
{
    if (index < 0 || index >= static_cast<int>(options::kFormatExt.size()))
        return;
    // `Ext` takes the whole table entry, including its first character, which `selectFormat` skips
    // when it compares.
    state_.Ext = QString::fromLatin1(options::kFormatExt[static_cast<std::size_t>(index)]);
    c_.Format = {};
    c_.Format[static_cast<std::size_t>(index)] = true;
    writeNow("Ext", state_.Ext);
}

void OptionsForm::clickAutoCap(int index)
{
    // Index 1 is time mode and 2 is frame mode; any other index clears both.
    c_.AutoCap1 = index == 1;
    c_.AutoCap2 = index == 2;
}

void OptionsForm::sliderChanged(options::Pair pair, int value)
{
    const auto i = static_cast<std::size_t>(pair);
    // The slider and its box follow together; the seconds pair also refreshes the time label.
    c_.HSlider[i] = value;
    c_.Box[i] = platform::numberToText(value);
    if (pair == options::Pair::Seconds)
        c_.LblTime = shell::SecondsToTime(value);
}

void OptionsForm::boxChanged(options::Pair pair, const QString& boxText)
{
    const auto i = static_cast<std::size_t>(pair);
    c_.Box[i] = boxText;
    // An empty box leaves the slider where it was.
    if (boxText.trimmed().isEmpty())
        return; // nothing to follow yet; saving skips an empty box
    const options::SliderRange range = options::sliderRange(pair);
    const double typed = platform::Val(boxText);
    // An out-of-range value beeps and moves both the slider and the box to the nearest limit,
    // replacing the typed text. Example: "9000" seconds becomes 7200.
    if (typed > range.max || typed < range.min) {
        if (env_.beep)
            env_.beep();
        sliderChanged(pair, typed > range.max ? range.max : range.min);
        return;
    }
    // The slider takes the value truncated toward zero, for example "12.7" gives 12, while the box
    // keeps "12.7". `SaveOptions` reads the box, not this slider.
    c_.HSlider[i] = static_cast<int>(typed);
    if (pair == options::Pair::Seconds)
        c_.LblTime = shell::SecondsToTime(c_.HSlider[i]);
}

void OptionsForm::alignChosen(int index)
{
    // Only indexes 0..8, the nine rows of `alignmentEntries`, are accepted.
    if (index < 0 || index > 8)
        return;
    c_.cmbAlign = index;
    AAPrintPicture1_->setAlign(index);
    UpdatePrintPreview();
}

void OptionsForm::UpdatePrintPreview()
{
    // The page is measured once an opening, off the user-interface thread;
    // until its margins come the page is laid out without them. A new
    // alignment only lays it out.
    if (!pageMeasured_) {
        // The flag is set before asking, so later alignments do not ask again. The `MarginReaded`
        // connection delivers the preview with margins.
        pageMeasured_ = true;
        AAPrintPicture1_->GetPrinterMargin();
    }
    c_.preview = AAPrintPicture1_->GetPreview();
}

void OptionsForm::fillPrinters()
{
    if (!env_.askPrinters)
        return;
    // The answer may arrive after the form is gone; the `QPointer` to `alive_` is then null and
    // the answer is dropped.
    env_.askPrinters([this, alive = QPointer<QObject>(&alive_)](const platform::PrinterList& printers) {
        if (alive.isNull())
            return;
        c_.List1 = printers.names;
        // `indexOf` gives -1 when the current printer is not in the list, leaving no row selected.
        c_.List1Index = static_cast<int>(c_.List1.indexOf(printers.current));
        // A print service that could not be asked leaves the current
        // printer's name as it was and says why in the empty list.
        c_.List1Note = printers.error;
        if (printers.error.isEmpty())
            c_.Label9 = printers.current;
        showChanges();
    });
}

void OptionsForm::showChanges()
{
    if (env_.changed)
        env_.changed();
}

void OptionsForm::printerSelected(int index)
{
    // An index outside the list becomes -1, which `SetDefaultPrinter` answers with a request to
    // choose a printer.
    c_.List1Index = index >= 0 && index < c_.List1.size() ? index : -1;
}

void OptionsForm::SaveOptions()
{
    AppState& s = state_;
    Writes w;
    auto put = [&](const char* key, const QString& value) { w.emplace_back(QString::fromLatin1(key), value); };
    // Sets the shared variable and queues its text in the same step.
    auto putBool = [&](const char* key, bool AppState::* field, bool value) {
        s.*field = value;
        put(key, text(value));
    };
    // Gives the index of the first selected button, or -1 when none is selected.
    auto firstSelected = [](const auto& group) {
        const auto it = std::find(group.begin(), group.end(), true);
        return it == group.end() ? -1 : static_cast<int>(it - group.begin());
    };

    // The positions come from the sliders, which `boxChanged` has already clamped, not from the
    // boxes.
    s.PositionX = static_cast<float>(c_.HSlider[static_cast<std::size_t>(options::Pair::Left)]);
    put("PositionX", platform::numberToText(static_cast<int>(s.PositionX)));
    s.PositionY = static_cast<float>(c_.HSlider[static_cast<std::size_t>(options::Pair::Top)]);
    put("PositionY", platform::numberToText(static_cast<int>(s.PositionY)));
    putBool("WordWrap", &AppState::WordWrap, isChecked(c_.WordWrapCheck));
    // `AutoDir` is true whenever `Option1` is not selected.
    putBool("AutoDir", &AppState::AutoDir, !c_.Option1);
    s.sFontText = c_.Text1.trimmed();
    put("sFontText", s.sFontText);
    // With no button selected, the stored value stays and is written again.
    if (const int i = firstSelected(c_.OpPic); i >= 0)
        s.OpPic = static_cast<std::int16_t>(i);
    put("OpPic", text(static_cast<int>(s.OpPic)));
    if (const int i = firstSelected(c_.OpThumb); i >= 0)
        s.OpThumb = static_cast<std::int16_t>(i);
    put("OpThumb", text(static_cast<int>(s.OpThumb)));
    putBool("SetFocusYES", &AppState::SetFocusYES, isChecked(c_.xpcheckbox1));
    putBool("OpenVidList", &AppState::OpenVidList, isChecked(c_.xpcheckbox2));
    putBool("UseWatermark", &AppState::UseWatermark, isChecked(c_.xpcheckbox3[0]));
    putBool("WatermarkBATCH", &AppState::WatermarkBATCH, isChecked(c_.xpcheckbox4[0]));
    putBool("AutoSave", &AppState::AutoSave, isChecked(c_.Check1));
    putBool("VidSave", &AppState::VidSave, isChecked(c_.check2));
    putBool("NoCap", &AppState::NoCap, isChecked(c_.check3));
    putBool("NoWin", &AppState::NoWin, isChecked(c_.check4));
    putBool("LoadVid", &AppState::LoadVid, isChecked(c_.check5));
    putBool("FadeOuts", &AppState::FadeOuts, isChecked(c_.check13));
    putBool("VidWinOnly", &AppState::VidWinOnly, isChecked(c_.check15));
    putBool("SpecialFolder", &AppState::SpecialFolder, isChecked(c_.check6));
    s.OldFolder = c_.LblFolder.trimmed();
    put("OldFolder", s.OldFolder);
    if (const int i = firstSelected(c_.Format); i >= 0)
        s.Ext = QString::fromLatin1(options::kFormatExt[static_cast<std::size_t>(i)]);
    put("Ext", s.Ext);
    putBool("HighQ", &AppState::HighQ, isChecked(c_.check8));
    putBool("BW", &AppState::BW, isChecked(c_.check9));
    putBool("ToolTip", &AppState::ToolTip, isChecked(c_.check10));
    if (c_.cmbAlign >= 0)
        s.PPosition = static_cast<std::int16_t>(c_.cmbAlign);
    put("PPosition", text(static_cast<int>(s.PPosition)));
    putBool("AutoCapture", &AppState::AutoCapture, isChecked(c_.AutoCaptureOnOff[0]));
    // The frame-step choice is its own button, not whatever the time choice is not.
    s.AutoFrame = c_.AutoCap2;
    // The time mode is written after `AutoFrame` is set but before `AutoFrame` is queued, so both
    // are written and read back independently.
    putBool("CaptureTime", &AppState::CaptureTime, c_.AutoCap1);
    // A box that does not hold a 16-bit number keeps the stored value.
    if (const auto seconds = platform::textToInteger(c_.Box[static_cast<std::size_t>(options::Pair::Seconds)])) {
        // Example: a box holding "90" stores 90. A box that does not convert falls through to the
        // reload below.
        s.UsersCaptureTime = *seconds;
        put("UsersCaptureTime", text(static_cast<int>(*seconds)));
    } else {
        // The reload puts the stored value back into `AppState`; nothing is queued for this key.
        reload(s, "UsersCaptureTime");
    }
    put("AutoFrame", text(s.AutoFrame));
    if (const auto frames = platform::textToInteger(c_.Box[static_cast<std::size_t>(options::Pair::Frames)])) {
        s.AutoNumber = *frames;
        put("AutoNumber", text(static_cast<int>(*frames)));
    } else {
        reload(s, "AutoNumber");
    }
    putBool("NameFull", &AppState::NameFull, isChecked(c_.check12));

    // Every queued value is written in one call. Without a store, only `AppState` has changed.
    if (s.Settings)
        s.Settings->SaveSettings(s.SettingsSection, w);
}

void OptionsForm::message(QWidget* owner, const QString& title, const QString& body, std::function<void()> closed)
{
    // Without a message service, `closed` runs at once, so the follow-up still happens.
    if (state_.services.messages == nullptr) {
        if (closed)
            closed();
        return;
    }
    shell::Message m;
    m.title = title;
    m.text = body;
    m.owner = owner;
    state_.services.messages->show(m, std::move(closed));
}

void OptionsForm::chooseFolder(QWidget* owner)
{
    platform::HourglassCursor();
    // The folder shown in the label is the starting point. The store is written only when browsing
    // returns a folder.
    state_.OldFolder = c_.LblFolder.trimmed();
    QString folder = state_.OldFolder;
    if (shell::BrowseForFolder(state_, owner, folder)) {
        state_.OldFolder = folder.trimmed();
        c_.LblFolder = state_.OldFolder;
        writeNow("OldFolder", state_.OldFolder);
    }
    platform::DefaultCursor();
}

void OptionsForm::SetDefaultPrinter(QWidget* owner)
{
    // No valid selection, for example -1 after a printer list that did not hold the current
    // printer, asks the user to choose one.
    if (c_.List1Index < 0 || c_.List1Index >= c_.List1.size()) {
        message(owner, QStringLiteral("Select Printer"), QStringLiteral("Please select a printer from the list."));
        return;
    }
    const QString name = c_.List1.at(c_.List1Index);
    // One changer is kept in `AppState` and created on first use with the settings store. Later
    // changes therefore follow each other in order, and its release restores the default.
    if (!state_.PrinterChanger)
        state_.PrinterChanger = std::make_shared<cSetDfltPrinter>(state_.Settings.get());
    state_.PrinterChanger->SetPrinterAsDefault(
        name, [this, owner = QPointer<QWidget>(owner), alive = QPointer<QObject>(&alive_), name](bool ok, const QString& why) {
            if (alive.isNull())
                return;
            if (!ok) {
                QString text = name + QStringLiteral(" has failed to be set as the default printer.");
                if (!why.isEmpty())
                    text += QStringLiteral("\n\n") + why;
                message(owner, QStringLiteral("Failed"), text);
                return;
            }
            // Closing the success message reloads the printer list, so the current printer shows
            // as the print service now names it.
            message(owner, QStringLiteral("Success!"),
                    name + QStringLiteral(" has successfully been set as the default printer."),
                    [this, alive] {
                        // The current printer as the print service names it now.
                        if (!alive.isNull())
                            fillPrinters();
                    });
        });
}

void OptionsForm::ChooseBackgroundPicture(QWidget* owner)
{
    const QString start = storedPicturePath();
    QString folder;
    // The description names the usual three; every format the program saves
    // is offered as well.
    const QString filter = QStringLiteral("Graphic Files (*.bmp;*.jpg;*.gif)") + QChar(u'\0')
                           + QStringLiteral("*.bmp;*.jpg;*.gif;*.jpeg;*.tga;*.tif;*.tiff;*.png;*.psd") + QChar(u'\0');
    QString chosen = shell::ShowFileDialog(state_, owner, 1, QStringLiteral("Select Background Picture"), start, filter,
                                           start, QStringLiteral("jpg"), folder);
    // `ScratchPath` records the result even when the dialog was cancelled and the result is empty.
    state_.ScratchPath = chosen;
    if (chosen.isEmpty())
        return;
    // A trailing NUL from the dialog is removed before the file is read.
    if (chosen.endsWith(QChar(u'\0')))
        chosen.chop(1);
    platform::DefaultCursor();
    // Only a picture the background can show becomes the background: read
    // as the background reads it, whole, and only from a regular file.
    if (const platform::PictureLoad load = platform::loadPicture(chosen); !load.ok()) {
        // The load's error text follows the fixed message after four spaces.
        message(owner, QStringLiteral("Error"), QStringLiteral("Error Opening Graphic File.") + QStringLiteral("    ") + load.error);
        return;
    }
    // The path is kept and written only after the picture has loaded.
    PicturePath_ = chosen;
    writeNow("PicFolder", PicturePath_);
    c_.lblPic = PicturePath_.trimmed();
    message(owner, QStringLiteral("Wallpaper"),
            QStringLiteral("The new wallpaper will be used the next time Marlo is run, or resized.") + QStringLiteral("    "));
}

void OptionsForm::openFontDialog(QWidget* owner, std::function<void()> after)
{
    platform::HourglassCursor();
    if (!env_.getFonts) {
        platform::DefaultCursor();
        return;
    }
    // The reply first updates the settings through `fontDialogDone`, then runs `after`.
    env_.getFonts(owner, [this, after = std::move(after)](const FontChoice& choice) {
        fontDialogDone(choice);
        if (after)
            after();
    });
}

void OptionsForm::fontDialogDone(const FontChoice& choice)
{
    AppState& s = state_;
    // The cancel flag is consumed and reset, so the next dialog starts clear. Nothing is saved,
    // and `GetFontsForm::cancel` has already put the colours back.
    if (s.FontDialogCancelled == 1) {
        s.FontDialogCancelled = 0;
        platform::DefaultCursor();
        return;
    }
    // The font dialog's save can change `UseShadows`, so the shadow label and box are refreshed
    // first.
    applyShadowLook();
    s.SFontSize = choice.size;
    s.SFontItalic = choice.italic;
    s.SFontName = choice.name;
    s.SFontBold = choice.bold;
    s.sFontColor = choice.color;
    // The five font values are written in one batch. Without a store they change only in
    // `AppState`.
    if (s.Settings) {
        s.Settings->SaveSettings(s.SettingsSection, {
                                                        {QStringLiteral("SFontSize"), platform::numberToText(s.SFontSize)},
                                                        {QStringLiteral("SFontItalic"), text(s.SFontItalic)},
                                                        {QStringLiteral("SFontName"), s.SFontName},
                                                        {QStringLiteral("SFontBold"), text(s.SFontBold)},
                                                        {QStringLiteral("sFontColor"), text(static_cast<int>(s.sFontColor))},
                                                    });
    }
    // Only the look changes: text typed into the box and not yet saved stays.
    applyWatermarkPreview();
    platform::DefaultCursor();
}

} // namespace marlo::captures
