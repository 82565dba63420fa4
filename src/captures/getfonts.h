#pragma once

// The watermark font dialog's logic: the font, style and size lists, the
// preview, the colours, the shadow switch, offsets, style and angle. The
// window (ui/getfontswindow) shows these values and calls the handlers; a
// test drives them without a screen.

#include "captures/options.h"
#include "platform/olecolor.h"
#include "shell/appstate.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QWidget;

namespace marlo::captures {

namespace getfonts {

// List2's sizes and List3's styles, in row order.
QStringList sizeEntries();
QStringList styleEntries();
// TextStyleCB's shadow styles; the index is the text style number.
QStringList shadowStyleEntries();

// The row of List2 a stored size selects by its table, or -1 for a size that
// falls in none of its ranges.
int sizeRow(float size);

// The number boxes and their maxima.
enum class Box { ShadowX = 0, ShadowY = 1, Angle = 2 };
int boxMaximum(Box box);

inline constexpr platform::OleColor kPreviewWhite = 0xFFFFFF;
inline constexpr platform::OleColor kSystemWindowColor = 0x80000005;

} // namespace getfonts

struct GetFontsControls {
    QStringList List1; // the installed font families, sorted
    int List1Index = -1;
    QString Label5;
    int List2Index = -1;
    QString Label9;
    int List3Index = -1;
    QString Label6;
    // The preview Label1: what goes back to the options dialog.
    FontChoice preview;
    platform::OleColor previewBack = getfonts::kPreviewWhite;
    std::array<int, 2> UseShadowYesNo{};
    std::array<QString, 3> boxes; // by getfonts::Box
    int TextStyleCB = 0;
    platform::OleColor PicBackColor = 0;
    platform::OleColor BorderBackColor = 0;
};

class GetFontsForm {
public:
    GetFontsForm(shell::AppState& state, QStringList fontFamilies, std::function<void()> beep);

    const GetFontsControls& controls() const { return c_; }

    // Step A: fills every control from the store and the shared values.
    void load();

    void chooseFont(int row);
    void chooseSize(int row);
    void chooseStyle(int row);
    void chooseShadowStyle(int index) { c_.TextStyleCB = index; }
    // A number box's text changed: corrected to 0..maximum with a beep.
    void boxChanged(getfonts::Box box, const QString& text);
    void clickUseShadow(int index);
    void pickTextColor(QWidget* owner);
    void pickShadowColor(QWidget* owner);
    void pickBorderColor(QWidget* owner);
    void switchBackground();

    // "Save": writes the shadow values and hides the dialog.
    void save();
    // "Cancel": nothing written; the colours the dialog opened with come back.
    void cancel();

private:
    shell::AppState& state_;
    std::function<void()> beep_;
    GetFontsControls c_;
    std::int32_t openedFontColor_ = 0;
    std::int32_t openedShadowColor_ = 0;
    std::int32_t openedBorderColor_ = 0;
};

} // namespace marlo::captures
