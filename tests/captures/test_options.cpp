#include "../cupssupport.h"
#include "../shell/capturefakes.h"

#include "captures/getfonts.h"
#include "captures/options.h"
#include "captures/printpicture.h"
#include "shell/settingsvalues.h"
#include "shell/startup.h"
#include "picturefiles.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>

using namespace marlo;
using namespace marlo::captures;
using options::Pair;

namespace {

// File dialogs that also answer the folder and colour pickers with whatever the case put in folder
// and color; the empty folder and the empty optional they start with act as a cancelled picker.
struct ColorDialogs : test::ScriptedFileDialogs {
    std::optional<QColor> color;
    QString folder;
    QString chooseFolder(const QString&, const QString&, QWidget*) override { return folder; }
    std::optional<QColor> chooseColor(const QColor&, QWidget*) override { return color; }
};

// A state on a settings file of its own, with recording services.
struct Fixture {
    QTemporaryDir dir;
    // Built from dir's path, so dir must stay declared above it: members are initialised in
    // declaration order.
    shell::AppState state = shell::makeAppState(dir.path() + QStringLiteral("/prog"), dir.path() + QStringLiteral("/s.conf"));
    test::RecordingMessages messages;
    ColorDialogs dialogs;
    int beeps = 0;
    int changes = 0;
    // Questions to the print service kept for the test to answer.
    bool holdPrinters = false;
    // Filled only while holdPrinters is true; calling an entry later plays the print service's
    // answer into the form.
    std::vector<std::function<void(const platform::PrinterList&)>> heldPrinters;

    // Opens the settings store on s.conf, then routes messages and file dialogs through the
    // fixture's members so cases can read what was shown and script the answers.
    Fixture()
    {
        shell::InitSettingsStore(state);
        state.services.messages = &messages;
        state.services.fileDialogs = &dialogs;
    }
    // Writes and reads in the state's own SettingsSection, the one the forms use.
    void store(const char* key, const QString& value) { state.Settings->SaveSetting(state.SettingsSection, QString::fromLatin1(key), value); }
    QString stored(const char* key) const { return state.Settings->GetSetting(state.SettingsSection, QString::fromLatin1(key), QStringLiteral("<none>")); }
    OptionsEnvironment env()
    {
        OptionsEnvironment e;
        e.beep = [this] { ++beeps; };
        // Unless held, the answer comes back synchronously, so open() already returns with
        // printers PDF and PDF2 listed and PDF2 as the default.
        e.askPrinters = [this](std::function<void(const platform::PrinterList&)> answer) {
            if (holdPrinters)
                heldPrinters.push_back(std::move(answer));
            else
                answer({{QStringLiteral("PDF"), QStringLiteral("PDF2")}, QStringLiteral("PDF2"), {}});
        };
        e.changed = [this] { ++changes; };
        return e;
    }
    // Every case needs LoadOptionControls before reading controls(); by the time this returns the
    // printers have been asked once.
    std::unique_ptr<OptionsForm> open()
    {
        auto form = std::make_unique<OptionsForm>(state, env(), test::testFrame(102, 68));
        form->LoadOptionControls();
        return form;
    }
};

// A fresh settings file shows the built-in defaults; check states are ints, 0 for off and 2 for
// on.
TEST(OptionsLoad, FirstRunShowsTheDefaults)
{
    Fixture f;
    const auto form = f.open();
    const OptionControls& c = form->controls();
    EXPECT_TRUE(c.Option1);
    EXPECT_FALSE(c.Option2);
    EXPECT_TRUE(c.OptionFolderEnabled);
    EXPECT_EQ(c.check6, 0);
    EXPECT_FALSE(c.LblFolderEnabled);
    EXPECT_EQ(c.LblFolder, f.state.ProgramFolder + QStringLiteral("/AutoSave"));
    EXPECT_EQ(c.Format, (std::array<bool, 7>{true, false, false, false, false, false, false}));
    EXPECT_EQ(c.LabelShadow, QStringLiteral("Shadow Off"));
    EXPECT_EQ(c.LabelShadowColor, 0x80u);
    EXPECT_EQ(c.AutoCaptureOnOff, (std::array<int, 2>{0, 2}));
    EXPECT_EQ(c.check10, 2);
    EXPECT_EQ(c.check13, 2);
    EXPECT_EQ(c.check8, 2);
    for (int box : {c.Check1, c.check2, c.check3, c.check4, c.check5, c.check9, c.check12, c.check15, c.xpcheckbox1,
                    c.WordWrapCheck, c.xpcheckbox5})
        EXPECT_EQ(box, 0);
    EXPECT_EQ(c.xpcheckbox2, 2); // OpenVidList defaults to True
    EXPECT_FALSE(c.check3Enabled);
    // The program's first-run placement of new captures: window and gallery.
    EXPECT_EQ(c.OpThumb, (std::array<bool, 3>{false, true, false}));
    // Loading also writes this default into the state itself, not only into the controls.
    EXPECT_EQ(f.state.OpThumb, 1);
    EXPECT_EQ(c.OpPic, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(c.Box, (std::array<QString, 4>{"10", "10", "40", "40"}));
    EXPECT_EQ(c.HSlider, (std::array<int, 4>{10, 10, 40, 40}));
    EXPECT_EQ(c.LblTime, QStringLiteral("00:00:10"));
    EXPECT_EQ(c.FontLabel, QStringLiteral("Font: Arial   Size: 10"));
    EXPECT_EQ(c.Label14, QStringLiteral("Regular"));
    EXPECT_EQ(c.Label15, QStringLiteral("Regular"));
    EXPECT_EQ(c.Text1, QStringLiteral("This text is using the Arial font."));
    EXPECT_EQ(c.cmbAlign, 4);
    EXPECT_EQ(options::alignmentEntries().at(4), QStringLiteral("Middle   ~  Center"));
    EXPECT_FALSE(c.preview.isNull());
    // From the fixture's printer answer: PDF2 is the default, so it is row 1 and the label.
    EXPECT_EQ(c.List1, (QStringList{"PDF", "PDF2"}));
    EXPECT_EQ(c.List1Index, 1);
    EXPECT_EQ(c.Label9, QStringLiteral("PDF2"));
    EXPECT_EQ(f.stored("Ext"), QStringLiteral("<none>")) << "loading writes nothing";
}

// Each case stores one key, opens, and checks what the controls and state show, including text
// that does not convert.
TEST(OptionsLoad, StoredValuesAndValuesThatDoNotConvert)
{
    struct Case {
        const char* key;
        const char* text;
        std::function<void(const OptionControls&, const shell::AppState&)> check;
    };
    // Worked cases: ".xyz" chooses no format button but is kept in Ext; "7" is no OpThumb button
    // so none is chosen, while "two" does not convert and the 1 in memory stays; "abc" for
    // PositionX keeps the 33 in memory for box and slider; "maybe" keeps AutoSave true, so Check1
    // is 2; 3725 seconds is 3600 + 120 + 5, shown as "01:02:05".
    const Case cases[] = {
        {"Ext", ".xyz", [](auto& c, auto& s) { EXPECT_EQ(c.Format, (std::array<bool, 7>{})); EXPECT_EQ(s.Ext, ".xyz"); }},
        {"Ext", ".PNG", [](auto& c, auto&) { EXPECT_TRUE(c.Format[5]); }},
        {"OpThumb", "7", [](auto& c, auto&) { EXPECT_EQ(c.OpThumb, (std::array<bool, 3>{})); }},
        {"OpThumb", "two", [](auto& c, auto& s) { EXPECT_EQ(s.OpThumb, 1); EXPECT_TRUE(c.OpThumb[1]); }},
        {"PositionX", "abc", [](auto& c, auto&) { EXPECT_EQ(c.Box[2], "33"); EXPECT_EQ(c.HSlider[2], 33); }},
        {"AutoSave", "maybe", [](auto& c, auto&) { EXPECT_EQ(c.Check1, 2); EXPECT_TRUE(c.check3Enabled); }},
        {"OldFolder", "   ", [](auto& c, auto& s) { EXPECT_EQ(c.LblFolder, s.ProgramFolder + "/AutoSave/"); }},
        {"SpecialFolder", "True", [](auto& c, auto&) { EXPECT_FALSE(c.OptionFolderEnabled); EXPECT_TRUE(c.LblFolderEnabled); EXPECT_TRUE(c.Option1); }},
        {"UsersCaptureTime", "3725", [](auto& c, auto&) { EXPECT_EQ(c.LblTime, "01:02:05"); EXPECT_EQ(c.HSlider[1], 3725); }},
        {"UseShadows", "True", [](auto& c, auto&) { EXPECT_EQ(c.LabelShadow, "Shadow On"); EXPECT_EQ(c.LabelShadowColor, 0x8000u); EXPECT_EQ(c.xpcheckbox5, 2); }},
        {"PPosition", "8", [](auto& c, auto&) { EXPECT_EQ(c.cmbAlign, 8); }},
    };
    // A fresh fixture per case keeps each case off the settings an earlier one stored.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key) + "=" + k.text);
        Fixture f;
        // What was in memory before: kept where the stored text does not convert.
        f.state.OpThumb = 1;
        f.state.PositionX = 33;
        f.state.AutoSave = true;
        f.store(k.key, QString::fromLatin1(k.text));
        const auto form = f.open();
        k.check(form->controls(), f.state);
    }
}

// The dialog shows one capture mode from three stored keys and saves exactly that mode back.
TEST(OptionsLoad, CaptureModesShowOneChoiceAndSaveAsShown)
{
    // Older files may hold both modes on; the dialog shows the time mode,
    // which is the one a video opened with both on runs, and saves one mode.
    struct Case {
        const char* autoCapture;
        const char* captureTime;
        const char* autoFrame;
        std::array<int, 2> onOff;
        bool timeShown;
        bool frameShown;
        const char* savedTime;
        const char* savedFrame;
    };
    // Columns: stored AutoCapture, CaptureTime, AutoFrame; then onOff, which follows AutoCapture
    // ({2, 0} for "True"); which mode is shown; and the CaptureTime and AutoFrame written. Time
    // wins when on; "yes" is not "True", so the second-to-last row falls to frame mode.
    const Case cases[] = {
        {"True", "True", "True", {2, 0}, true, false, "True", "False"},
        {"True", "False", "True", {2, 0}, false, true, "False", "True"},
        {"False", "True", "True", {0, 2}, true, false, "True", "False"},
        {"True", "True", "False", {2, 0}, true, false, "True", "False"},
        {"True", "yes", "True", {2, 0}, false, true, "False", "True"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.autoCapture) + " " + k.captureTime + " " + k.autoFrame);
        Fixture f;
        f.store("AutoCapture", QString::fromLatin1(k.autoCapture));
        f.store("CaptureTime", QString::fromLatin1(k.captureTime));
        f.store("AutoFrame", QString::fromLatin1(k.autoFrame));
        auto form = f.open();
        EXPECT_EQ(form->controls().AutoCaptureOnOff, k.onOff);
        EXPECT_EQ(form->controls().AutoCap1, k.timeShown);
        EXPECT_EQ(form->controls().AutoCap2, k.frameShown);
        form->SaveOptions();
        // AutoCapture round-trips unchanged in every row.
        EXPECT_EQ(f.stored("AutoCapture"), QString::fromLatin1(k.autoCapture));
        EXPECT_EQ(f.stored("CaptureTime"), QString::fromLatin1(k.savedTime));
        EXPECT_EQ(f.stored("AutoFrame"), QString::fromLatin1(k.savedFrame));
    }
}

// The store holds no UseWatermark, so the load replaces the value that was set only in memory with
// false.
TEST(OptionsLoad, OpeningResetsValuesChangedOnlyInMemory)
{
    Fixture f;
    f.state.UseWatermark = true; // the quick toggles, for this run only
    f.open();
    EXPECT_FALSE(f.state.UseWatermark);
}

// Each case opens, acts on one control, saves, and checks the one key that control writes.
TEST(OptionsSave, EachControlWritesItsKey)
{
    struct Case {
        const char* what;
        std::function<void(OptionsForm&)> act;
        const char* key;
        const char* written;
    };
    // Worked cases: "Check1 off" touches nothing and still writes "False"; typing "0" frames
    // writes "0", while an empty seconds box leaves UsersCaptureTime unwritten; check10 starts on,
    // so one click writes "False"; ON clicked twice toggles back to "False"; choosing frame mode
    // also writes CaptureTime "False".
    const Case cases[] = {
        {"Check1 off", [](OptionsForm&) {}, "AutoSave", "False"},
        {"Check1 on", [](OptionsForm& o) { o.clickCheck("Check1"); }, "AutoSave", "True"},
        {"slider left", [](OptionsForm& o) { o.sliderChanged(Pair::Left, 200); }, "PositionX", "200"},
        {"frames typed 0", [](OptionsForm& o) { o.boxChanged(Pair::Frames, "0"); }, "AutoNumber", "0"},
        {"seconds empty", [](OptionsForm& o) { o.boxChanged(Pair::Seconds, ""); }, "UsersCaptureTime", "<none>"},
        {"seconds 25", [](OptionsForm& o) { o.boxChanged(Pair::Seconds, "25"); }, "UsersCaptureTime", "25"},
        {"text trimmed", [](OptionsForm& o) { o.setText1("  mine  "); }, "sFontText", "mine"},
        {"folder", [](OptionsForm& o) { o.setLblFolder(" /tmp/x "); }, "OldFolder", "/tmp/x"},
        {"OpPic", [](OptionsForm& o) { o.clickOpPic(2); }, "OpPic", "2"},
        {"align", [](OptionsForm& o) { o.alignChosen(6); }, "PPosition", "6"},
        {"B&W", [](OptionsForm& o) { o.clickCheck("check9"); }, "BW", "True"},
        {"tooltips off", [](OptionsForm& o) { o.clickCheck("check10"); }, "ToolTip", "False"},
        {"ON/OFF", [](OptionsForm& o) { o.clickAutoCaptureOnOff(0); }, "AutoCapture", "True"},
        {"ON twice", [](OptionsForm& o) { o.clickAutoCaptureOnOff(0); o.clickAutoCaptureOnOff(0); }, "AutoCapture", "False"},
        {"watermark yes", [](OptionsForm& o) { o.clickUseWatermark(0); }, "UseWatermark", "True"},
        {"batch auto", [](OptionsForm& o) { o.clickWatermarkBatch(0); }, "WatermarkBATCH", "True"},
        {"time mode", [](OptionsForm& o) { o.clickAutoCap(1); }, "CaptureTime", "True"},
        {"frame mode", [](OptionsForm& o) { o.clickAutoCap(2); }, "AutoFrame", "True"},
        {"frame mode, time off", [](OptionsForm& o) { o.clickAutoCap(2); }, "CaptureTime", "False"},
        {"wordwrap", [](OptionsForm& o) { o.clickCheck("WordWrapCheck"); }, "WordWrap", "True"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f;
        auto form = f.open();
        k.act(*form);
        form->SaveOptions();
        EXPECT_EQ(f.stored(k.key), QString::fromLatin1(k.written));
    }
}

// Choosing GIF writes Ext at once; the later save keeps every stored group, and AutoFrame becomes
// "False" because the save writes only the one mode shown, here time.
TEST(OptionsSave, GifThenSaveLeavesTheOtherGroupsAlone)
{
    Fixture f;
    f.store("OpThumb", "2");
    f.store("OpPic", "1");
    f.store("AutoDir", "True");
    f.store("CaptureTime", "True");
    auto form = f.open();
    form->clickFormat(3);
    EXPECT_EQ(f.stored("Ext"), ".gif") << "written at once";
    // OpPic[1] follows the stored "1", untouched by the format click.
    EXPECT_TRUE(form->controls().OpPic[1]);
    form->SaveOptions();
    EXPECT_EQ(f.stored("Ext"), ".gif");
    EXPECT_EQ(f.stored("OpThumb"), "2");
    EXPECT_EQ(f.stored("OpPic"), "1");
    EXPECT_EQ(f.stored("AutoDir"), "True");
    EXPECT_EQ(f.stored("CaptureTime"), "True");
    EXPECT_EQ(f.stored("AutoFrame"), "False");
    EXPECT_EQ(f.state.Ext, ".gif");
}

// These controls store their key on the click itself, with no SaveOptions.
TEST(OptionsSave, ControlsThatWriteAtOnce)
{
    Fixture f;
    auto form = f.open();
    form->clickCheck("xpcheckbox5");
    EXPECT_EQ(f.stored("UseShadows"), "True");
    EXPECT_EQ(form->controls().LabelShadow, "Shadow On");
    EXPECT_EQ(form->controls().xpcheckbox5, 2);
    form->clickCheck("check6");
    EXPECT_EQ(f.stored("SpecialFolder"), "True");
    EXPECT_TRUE(form->controls().LblFolderEnabled);
    form->clickOpThumb(2);
    EXPECT_EQ(f.stored("OpThumb"), "2");
    form->clickOption2();
    EXPECT_EQ(f.stored("AutoDir"), "True");
    // Cancelling the folder picker changes nothing; choosing one stores it.
    const QString shown = form->controls().LblFolder;
    // The folder answer is still empty here, which acts as a cancel.
    form->chooseFolder(nullptr);
    EXPECT_EQ(form->controls().LblFolder, shown);
    EXPECT_EQ(f.stored("OldFolder"), "<none>");
    EXPECT_EQ(f.state.OldFolder, shown);
    f.dialogs.folder = QStringLiteral("/srv/caps");
    form->chooseFolder(nullptr);
    EXPECT_EQ(f.stored("OldFolder"), "/srv/caps");
}

// Typed text beyond a pair's range is corrected into the box and slider, with one beep per
// correction.
TEST(OptionsBoxes, ABoxNeverDisagreesWithItsSlider)
{
    struct Case {
        Pair pair;
        const char* typed;
        const char* shown;
        int slider;
        int beeps;
    };
    // Ranges seen here: seconds 1 to 7200, frames 0 to 1000, left up to 1000 and top up to 500; so
    // "7201" becomes "7200" and "0" seconds becomes "1". An empty top box stays empty with no
    // beep.
    const Case cases[] = {
        {Pair::Seconds, "25", "25", 25, 0},       {Pair::Seconds, "7200", "7200", 7200, 0},
        {Pair::Seconds, "7201", "7200", 7200, 1}, {Pair::Seconds, "0", "1", 1, 1},
        {Pair::Frames, "0", "0", 0, 0},           {Pair::Frames, "99999", "1000", 1000, 1},
        {Pair::Left, "1001", "1000", 1000, 1},    {Pair::Top, "501", "500", 500, 1},
        {Pair::Top, "", "", 40, 0},
        // A number too large for any type is above the range, however written.
        {Pair::Frames, "1e9223372036854775807", "1000", 1000, 1},
        {Pair::Frames, "-1e9223372036854775807", "0", 0, 1},
        {Pair::Seconds, "+1E400", "7200", 7200, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        Fixture f;
        auto form = f.open();
        form->boxChanged(k.pair, QString::fromLatin1(k.typed));
        // A Pair's value is the index of its box and slider.
        const auto i = static_cast<std::size_t>(k.pair);
        EXPECT_EQ(form->controls().Box[i], QString::fromLatin1(k.shown));
        // The slider is compared only when something was typed.
        if (*k.typed != '\0') {
            EXPECT_EQ(form->controls().HSlider[i], k.slider);
        }
        EXPECT_EQ(f.beeps, k.beeps);
    }
}

// A .jpg that holds text is refused with an error and stores nothing; a real picture is stored and
// shown with a "Wallpaper" message; an empty answer is a cancel.
TEST(OptionsCommands, BackgroundThatIsNoPictureIsNotStored)
{
    Fixture f;
    auto form = f.open();
    const QString fake = f.dir.path() + QStringLiteral("/notes.jpg");
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some text\n");
    file.close();
    const QString before = form->controls().lblPic;
    f.dialogs.answer = {fake};
    form->ChooseBackgroundPicture(nullptr);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].title, "Error");
    EXPECT_TRUE(f.messages.shown[0].text.startsWith("Error Opening Graphic File.    "));
    EXPECT_EQ(f.stored("PicFolder"), "<none>");
    EXPECT_EQ(form->controls().lblPic, before);

    const QString real = f.dir.path() + QStringLiteral("/back.jpg");
    ASSERT_TRUE(test::testFrame().save(real));
    f.dialogs.answer = {real};
    form->ChooseBackgroundPicture(nullptr);
    ASSERT_EQ(f.messages.shown.size(), 2u);
    EXPECT_EQ(f.messages.shown[1].title, "Wallpaper");
    EXPECT_EQ(f.stored("PicFolder"), real);
    EXPECT_EQ(form->controls().lblPic, real);

    f.dialogs.answer = {};
    form->ChooseBackgroundPicture(nullptr);
    EXPECT_EQ(f.messages.shown.size(), 2u) << "cancel shows nothing";
}

// The background is read as the main window reads it: every format saved is
// taken, a file cut short or a FIFO is refused at once and nothing is stored.
TEST(OptionsCommands, BackgroundIsTakenOnlyWhenItReadsWhole)
{
    // One form serves every picture case; messages are cleared and PicFolder reset to "before"
    // each round, so a refused file shows up as the key still holding "before".
    Fixture f;
    auto form = f.open();
    for (const test::PictureFileCase& file : test::pictureFileCases()) {
        SCOPED_TRACE(file.name);
        f.messages.shown.clear();
        f.store("PicFolder", QStringLiteral("before"));
        const QString path = f.dir.path() + QStringLiteral("/back.") + file.suffix;
        ASSERT_TRUE(test::writeFile(path, file.bytes));
        f.dialogs.answer = {path};
        form->ChooseBackgroundPicture(nullptr);
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].title, file.whole ? "Wallpaper" : "Error");
        EXPECT_EQ(f.stored("PicFolder"), file.whole ? path : QStringLiteral("before"));
    }

    // Opening a FIFO can wait for a writer, so the call below is timed by finishesWithin, which is
    // handed fifo.release() as its second action.
    test::NotAFilePath fifo(f.dir.path() + QStringLiteral("/fifo.jpg"), test::NotAFile::Fifo);
    ASSERT_TRUE(fifo.made());
    f.messages.shown.clear();
    f.dialogs.answer = {fifo.path()};
    EXPECT_TRUE(test::finishesWithin(
        test::kBlockedAfter, [&] { form->ChooseBackgroundPicture(nullptr); }, [&] { fifo.release(); }));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].title, "Error");
    EXPECT_EQ(f.stored("PicFolder"), QStringLiteral("before"));
}

// printerSelected(-1) leaves no row selected, so SetDefaultPrinter only asks for one and
// PrinterChanger stays false.
TEST(OptionsCommands, DefaultPrinterNeedsASelection)
{
    Fixture f;
    auto form = f.open();
    form->printerSelected(-1);
    form->SetDefaultPrinter(nullptr);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].title, "Select Printer");
    EXPECT_EQ(f.messages.shown[0].text, "Please select a printer from the list.");
    EXPECT_FALSE(f.state.PrinterChanger);
}

// With the printer question held, the form opens empty; playing one answer fills list, row, label
// and note and raises changed exactly once.
TEST(OptionsPrint, PrintersFillInWhenThePrintServiceAnswers)
{
    struct Case {
        const char* what;
        platform::PrinterList answer;
        QStringList listed;
        int selected;
        QString label;
        QString note;
    };
    const QString silent = QStringLiteral("The print system (CUPS at /run/x.sock) does not answer.");
    // "no default" leaves no row selected and the label empty; "silent" lists nothing and shows
    // the answer's note text as given.
    const Case cases[] = {
        {"printers", {{"PDF", "PDF2"}, "PDF", {}}, {"PDF", "PDF2"}, 0, "PDF", ""},
        {"no default", {{"PDF"}, {}, {}}, {"PDF"}, -1, "", ""},
        {"silent", {{}, {}, silent}, {}, -1, "", silent},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f;
        f.holdPrinters = true;
        auto form = f.open();
        // The dialog is there before the print service has answered.
        ASSERT_EQ(f.heldPrinters.size(), 1u);
        EXPECT_TRUE(form->controls().List1.isEmpty());
        EXPECT_EQ(form->controls().Label9, "");
        EXPECT_EQ(form->controls().List1Note, "");
        EXPECT_FALSE(form->controls().preview.isNull());
        const int changesBefore = f.changes;
        f.heldPrinters[0](k.answer);
        EXPECT_EQ(form->controls().List1, k.listed);
        EXPECT_EQ(form->controls().List1Index, k.selected);
        EXPECT_EQ(form->controls().Label9, k.label);
        EXPECT_EQ(form->controls().List1Note, k.note);
        EXPECT_EQ(f.changes, changesBefore + 1) << "the window shows the answer";
    }
}

// The form is destroyed before the held answer is played; that answer must neither reach the freed
// form nor raise changed.
TEST(OptionsPrint, AnAnswerAfterTheDialogClosedIsDropped)
{
    Fixture f;
    f.holdPrinters = true;
    auto form = f.open();
    ASSERT_EQ(f.heldPrinters.size(), 1u);
    form.reset();
    f.heldPrinters[0]({{"PDF"}, "PDF", {}}); // nothing left to fill
    EXPECT_EQ(f.changes, 0);
}

// Needs a real PDF print queue; LPDEST makes it the default for this process.
TEST(OptionsPrint, ThePreviewIsLaidOutAgainWhenTheMarginsCome)
{
    MARLO_REQUIRE_PDF_QUEUE();
    setenv("LPDEST", test::kPdfQueue, 1);
    Fixture f;
    auto form = f.open();
    // Laid out at once, before the printer has been asked.
    EXPECT_EQ(form->controls().preview.size(), canvasSize({210, 297}, {}, true));
    // The fixture's synchronous printer answer is the first change.
    ASSERT_EQ(f.changes, 1) << "the printers' answer";
    // Asks the queue directly for the page, to know the margins the form should get.
    const std::optional<platform::PrinterPage> page = platform::printerPage(QString::fromLatin1(test::kPdfQueue), {210, 297});
    ASSERT_TRUE(page.has_value());
    // The margins' answer lays the page out with them and shows it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.changes == 2; }, 30000));
    const QSize measured = canvasSize({210, 297}, page->marginsMm, true);
    EXPECT_EQ(form->controls().preview.size(), measured);
    // A new alignment lays the measured page out again, asking nothing.
    form->alignChosen(0);
    EXPECT_EQ(form->controls().preview.size(), measured);
    EXPECT_EQ(f.changes, 2);
    // LPDEST is process-wide; clearing it keeps later tests on the default queue.
    unsetenv("LPDEST");
}

// Text typed into Text1 is written only by SaveOptions, so a font chosen in between must not
// replace it.
TEST(OptionsCommands, TypedWatermarkTextSurvivesTheFontDialog)
{
    Fixture f;
    auto form = f.open();
    form->setText1(QStringLiteral("typed, not saved"));
    // Cancelled: nothing changes.
    f.state.FontDialogCancelled = 1;
    form->fontDialogDone({QStringLiteral("Serif"), 20, true, true, 0xFF});
    EXPECT_EQ(f.state.FontDialogCancelled, 0);
    EXPECT_EQ(f.stored("SFontName"), "<none>");
    // OK: only the look changes.
    form->fontDialogDone({QStringLiteral("DejaVu Serif"), 12.5f, true, true, 0xFF});
    EXPECT_EQ(form->controls().Text1, QStringLiteral("typed, not saved"));
    EXPECT_EQ(form->controls().FontLabel, QStringLiteral("Font: DejaVu Serif   Size: 12.5"));
    EXPECT_EQ(form->controls().Label14, "Bold");
    EXPECT_EQ(form->controls().Label15, "Italic Bold");
    EXPECT_EQ(form->controls().ColorBox, 0xFFu);
    EXPECT_EQ(f.stored("SFontName"), "DejaVu Serif");
    EXPECT_EQ(f.stored("SFontSize"), "12.5");
    // 0xFF is stored as decimal 255.
    EXPECT_EQ(f.stored("sFontColor"), "255");
    form->SaveOptions();
    EXPECT_EQ(f.stored("sFontText"), "typed, not saved");
}

// --- the watermark font dialog ---

const QStringList kFamilies = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif")};

// sizeRow gives the list row for a size, or -1 for a size between rows or outside the list: 9.0 is
// still row 2 and 9.1 is row 3; 6.2 and 11.95 fall between rows; 5 and 190.5 are outside.
TEST(GetFonts, SizeRangesAtTheirBounds)
{
    const std::pair<float, int> cases[] = {
        {6.0f, 0},   {6.2f, -1},  {6.5f, 1},   {7.9f, 1},   {8.0f, 2},    {9.0f, 2},   {9.1f, 3},
        {9.5f, 3},   {11.9f, 3},  {11.95f, -1}, {12.0f, 4}, {35.9f, 12},  {36.0f, 13}, {71.9f, 14},
        {72.0f, 15}, {190.0f, 15}, {190.5f, -1}, {200.0f, -1}, {5.0f, -1},
    };
    for (auto [size, row] : cases)
        EXPECT_EQ(getfonts::sizeRow(size), row) << size;
}

// load matches the font name case-insensitively against the families given ("dejavu sans" is row
// 0); a name or size with no row gives -1 but is still shown in Label9 and the preview.
TEST(GetFonts, LoadKeepsWhatIsStored)
{
    struct Case {
        const char* name;
        float size;
        int fontRow;
        int sizeRow;
        const char* label9;
    };
    const Case cases[] = {
        {"Arial", 6.2f, -1, -1, "6.2"},
        {"dejavu sans", 9.5f, 0, 3, "9.5"},
        {"Liberation Serif", 11.95f, 1, -1, "11.95"},
        {"Arial", 200, -1, -1, "200"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        f.state.SFontName = QString::fromLatin1(k.name);
        f.state.SFontSize = k.size;
        GetFontsForm dialog(f.state, kFamilies, [] {});
        dialog.load();
        const GetFontsControls& c = dialog.controls();
        EXPECT_EQ(c.List1Index, k.fontRow);
        EXPECT_EQ(c.List2Index, k.sizeRow);
        EXPECT_EQ(c.Label9, QString::fromLatin1(k.label9));
        EXPECT_FLOAT_EQ(c.preview.size, k.size);
        EXPECT_EQ(c.preview.name.compare(QString::fromLatin1(k.name), Qt::CaseInsensitive), 0);
    }
}

// Stored shadow, style, angle and colour values must come through load and save unchanged when
// nothing was touched.
TEST(GetFonts, SaveWithoutTouchingChangesNothing)
{
    const std::pair<const char*, const char*> stored[] = {
        {"TextShadowPosX", "5"},          {"TextShadowPosY", "7"},   {"WatermarkTextStyle", "6"},
        {"sFontWatermarkTextAngle", "45"}, {"sFontShadowColor", "255"}, {"sFontBorderColor", "65280"},
        {"UseShadows", "True"},
    };
    Fixture f;
    for (auto [key, value] : stored)
        f.store(key, QString::fromLatin1(value));
    f.state.SFontName = "Arial";
    f.state.SFontSize = 9.5f;
    f.state.SFontBold = true;
    GetFontsForm dialog(f.state, kFamilies, [] {});
    dialog.load();
    // Row 1 for this bold, non-italic font.
    EXPECT_EQ(dialog.controls().List3Index, 1);
    dialog.save();
    for (auto [key, value] : stored)
        EXPECT_EQ(f.stored(key), QString::fromLatin1(value)) << key;
    const FontChoice& font = dialog.controls().preview;
    EXPECT_EQ(font.name, "Arial");
    EXPECT_FLOAT_EQ(font.size, 9.5f);
    EXPECT_TRUE(font.bold);
    EXPECT_FALSE(font.italic);
}

// Angle is clamped to 0 to 360 and the shadow offsets to 0 to 60; each correction beeps through
// the dialog's own beep callback, and an empty box stays empty with no beep.
TEST(GetFonts, NumberBoxesAreClamped)
{
    struct Case {
        getfonts::Box box;
        const char* typed;
        const char* shown;
        int beeps;
    };
    const Case cases[] = {
        {getfonts::Box::Angle, "361", "360", 1}, {getfonts::Box::Angle, "360", "360", 0},
        {getfonts::Box::ShadowX, "75", "60", 1}, {getfonts::Box::ShadowY, "60", "60", 0},
        {getfonts::Box::ShadowY, "-5", "0", 1},  {getfonts::Box::ShadowX, "", "", 0},
        {getfonts::Box::Angle, "1e9223372036854775807", "360", 1},
        {getfonts::Box::ShadowX, "-1e400", "0", 1},
    };
    for (const Case& k : cases) {
        int beeps = 0;
        Fixture f;
        GetFontsForm dialog(f.state, kFamilies, [&beeps] { ++beeps; });
        dialog.load();
        dialog.boxChanged(k.box, QString::fromLatin1(k.typed));
        EXPECT_EQ(dialog.controls().boxes[static_cast<std::size_t>(k.box)], QString::fromLatin1(k.shown)) << k.typed;
        EXPECT_EQ(beeps, k.beeps) << k.typed;
    }
}

// Colour picks change the state at once; cancel restores the values load saw and sets
// FontDialogCancelled.
TEST(GetFonts, CancelAfterColourChangesRestoresThem)
{
    Fixture f;
    f.state.sFontColor = 0x10;
    f.store("sFontShadowColor", "32");
    f.store("sFontBorderColor", "48");
    GetFontsForm dialog(f.state, kFamilies, [] {});
    dialog.load();
    f.dialogs.color = QColor(255, 255, 255);
    dialog.pickTextColor(nullptr);
    EXPECT_EQ(f.state.sFontColor, 0xFFFFFF);
    EXPECT_EQ(dialog.controls().previewBack, 0u) << "white text on black";
    f.dialogs.color = QColor(0, 0, 255);
    dialog.pickShadowColor(nullptr);
    dialog.pickBorderColor(nullptr);
    // Blue (0, 0, 255) is stored as 0xFF0000: blue in the high byte, red in the low one.
    EXPECT_EQ(f.state.sFontShadowColor, 0xFF0000);
    dialog.cancel();
    EXPECT_EQ(f.state.FontDialogCancelled, 1);
    EXPECT_EQ(f.state.sFontColor, 0x10);
    EXPECT_EQ(f.state.sFontShadowColor, 32);
    EXPECT_EQ(f.state.sFontBorderColor, 48);
    EXPECT_EQ(f.stored("sFontShadowColor"), "32");
}

// UseShadowYesNo starts on No; clicking Yes checks it and clears No, clicking it again leaves
// neither checked, and saving with neither checked writes "False".
TEST(GetFonts, ShadowPairClearsItsPartner)
{
    Fixture f;
    GetFontsForm dialog(f.state, kFamilies, [] {});
    dialog.load();
    EXPECT_EQ(dialog.controls().UseShadowYesNo, (std::array<int, 2>{0, 2}));
    dialog.clickUseShadow(0);
    EXPECT_EQ(dialog.controls().UseShadowYesNo, (std::array<int, 2>{2, 0}));
    dialog.clickUseShadow(0);
    EXPECT_EQ(dialog.controls().UseShadowYesNo, (std::array<int, 2>{0, 0}));
    dialog.save();
    EXPECT_EQ(f.stored("UseShadows"), "False");
}

} // namespace
