#pragma once

// The options dialog's logic: every control of its eight tabs as plain values,
// filled from the settings store (LoadOptionControls), tied together while the
// dialog is open, and written back by "&Save Options" and by the controls that
// save at once. The window (ui/optionswindow) shows these values and calls the
// handlers below; a test drives them without a screen.

#include "platform/olecolor.h"
#include "platform/printing.h"
#include "shell/appstate.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace marlo::captures {

class AAPrintPicture;

namespace options {

// Check box values.
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 2;

// The tab captions, "|" between tabs; the blanks are part of the captions.
inline constexpr const char* kTabCaptions = "AutoName| Video| Window|Display|Format|Print|Timed Capture| Watermark";

// The picture formats of the Format tab, in button order (Option3, option4 .. option9).
inline constexpr std::array<const char*, 7> kFormatExt = {".bmp", ".jpg", ".tga", ".gif", ".tif", ".png", ".psd"};

// The alignment list's entries; the index is the page alignment 0..8.
QStringList alignmentEntries();

// The number box and slider pairs.
enum class Pair { Frames = 0, Seconds = 1, Left = 2, Top = 3 };
struct SliderRange {
    int min;
    int max;
};
// HSlider1 0..1000 frames, HSlider2 1..7200 seconds, HSlider3 1..1000, HSlider4 1..500.
SliderRange sliderRange(Pair pair);

// Shadow label colours.
inline constexpr platform::OleColor kShadowOnColor = 0x8000;
inline constexpr platform::OleColor kShadowOffColor = 0x80;

} // namespace options

// The font the watermark font dialog hands back through its preview.
struct FontChoice {
    QString name;
    float size = 10;
    bool bold = false;
    bool italic = false;
    std::int32_t color = 0;
};

// Asks the print service for the printers installed and the current
// default; `answer` runs later on the user-interface thread (never on the
// caller's stack in the window, which must not wait for the service).
using PrinterQuestion = std::function<void(std::function<void(const platform::PrinterList&)> answer)>;

// What the dialog needs from outside: the folder and file pickers and the
// messages come through AppState::services; these are the rest.
struct OptionsEnvironment {
    std::function<void()> beep;
    PrinterQuestion askPrinters;
    // The watermark font dialog: shown modally by the window; `done` runs
    // when it has hidden itself (FontDialogCancelled and the chosen font set).
    // Kept here so the logic can be driven by a test.
    std::function<void(QWidget* owner, std::function<void(const FontChoice&)> done)> getFonts;
    // Controls changed after a message closed (the window shows them again).
    std::function<void()> changed;
};

// Every control of the dialog by its name in the window's description.
struct OptionControls {
    // AutoName
    int Check1 = 0;
    int check3 = 0;
    bool check3Enabled = false;
    bool Option1 = false;
    bool Option2 = false;
    bool OptionFolderEnabled = true; // Option1 and Option2
    int check6 = 0;
    QString LblFolder;
    bool LblFolderEnabled = false;   // LblFolder and Cmds(1)
    // Video
    int check2 = 0;
    int xpcheckbox2 = 0;
    int check5 = 0;
    // Window
    int check4 = 0;
    int check12 = 0;
    int xpcheckbox1 = 0;
    std::array<bool, 3> OpThumb{};
    // Display
    int check10 = 0;
    int check13 = 0;
    int check15 = 0;
    std::array<bool, 3> OpPic{};
    QString lblPic;
    // Format: Option3, option4 .. option9
    std::array<bool, 7> Format{};
    // Print: the list, the current printer's name and the preview's page
    // fill in when the print service answers. List1Note says why the list
    // stays empty when the service could not be asked; "" otherwise.
    QString Label9;
    QStringList List1;
    int List1Index = -1;
    QString List1Note;
    int check8 = 0;
    int check9 = 0;
    int cmbAlign = -1;
    QImage preview;
    // Timed Capture
    std::array<int, 2> AutoCaptureOnOff{};
    bool AutoCap1 = false;
    bool AutoCap2 = false;
    // Slider values and box texts, by options::Pair.
    std::array<int, 4> HSlider{};
    std::array<QString, 4> Box{};
    QString LblTime;
    // Watermark
    QString FontLabel;
    QString Text1;
    QString Label14;
    bool Label14Bold = false;
    QString Label15;
    bool Label15Bold = false;
    platform::OleColor ColorBox = 0;
    std::array<int, 2> xpcheckbox3{};
    std::array<int, 2> xpcheckbox4{};
    int xpcheckbox5 = 0;
    QString LabelShadow;
    platform::OleColor LabelShadowColor = options::kShadowOffColor;
    int WordWrapCheck = 0;
};

class OptionsForm {
public:
    OptionsForm(shell::AppState& state, OptionsEnvironment environment, const QImage& samplePicture);
    ~OptionsForm();

    const OptionControls& controls() const { return c_; }
    // The dialog's own text boxes are typed into directly.
    void setText1(const QString& text) { c_.Text1 = text; }
    void setLblFolder(const QString& text) { c_.LblFolder = text; }
    const QString& PicturePath() const { return PicturePath_; }

    // Fills every control from the store (the load event).
    void LoadOptionControls();

    // Check boxes by name ("Check1", "check2", ...): the click with the
    // value from before it, then the box's own flip.
    void clickCheck(const QString& name);
    // The check-box pairs (element 0 or 1).
    void clickAutoCaptureOnOff(int index);
    void clickUseWatermark(int index);
    void clickWatermarkBatch(int index);

    // Option buttons: each group clears only itself.
    void clickOption1();
    void clickOption2();
    void clickOpThumb(int index);
    void clickOpPic(int index);
    void clickFormat(int index);
    void clickAutoCap(int index); // 1 = AutoCap1, 2 = AutoCap2

    // Slider and number box pairs.
    void sliderChanged(options::Pair pair, int value);
    void boxChanged(options::Pair pair, const QString& text);

    // The alignment list and the printer list.
    void alignChosen(int index);
    void printerSelected(int index);

    // Cmds(0) "&Save Options": writes the settings in one write of the file.
    void SaveOptions();
    // Cmds(1): the capture folder.
    void chooseFolder(QWidget* owner);
    // Cmds(2): the default printer.
    void SetDefaultPrinter(QWidget* owner);
    // Cmds(3): the background picture.
    void ChooseBackgroundPicture(QWidget* owner);
    // Cmds(5): after the watermark font dialog has hidden itself.
    void fontDialogDone(const FontChoice& choice);
    void openFontDialog(QWidget* owner, std::function<void()> after);

private:
    void applyFolderRule();
    void applyShadowLook();
    void applyWatermarkPreview();
    void applyItalicRule();
    void selectFormat(const QString& ext);
    void UpdatePrintPreview();
    void fillPrinters();
    QString storedPicturePath() const;
    void chooseAutoDir(bool autoDir);
    // A value a control writes the moment it is used.
    void writeNow(const char* key, const QString& value);
    void message(QWidget* owner, const QString& title, const QString& text, std::function<void()> closed = {});
    int* checkByName(const QString& name);

    void showChanges();

    shell::AppState& state_;
    OptionsEnvironment env_;
    OptionControls c_;
    QString PicturePath_;
    std::unique_ptr<AAPrintPicture> AAPrintPicture1_;
    bool pageMeasured_ = false;
    // Lives as long as the form: answers of the print service, which may come
    // after the dialog has closed, check it before they touch the form.
    QObject alive_;
};

} // namespace marlo::captures
