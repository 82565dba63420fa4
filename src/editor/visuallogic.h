#pragma once

// The visual editor's logic, without widgets: its five pictures and the ways
// back, the display rule of the working picture, the twelve adjustment rows
// with their remembered values, the adjustment settings file and the choices
// of the colour resolution dialog. The window (ui/visualwindow.h) shows these
// and runs the picture operations on the EditRunner.

#include "editor/operations.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace marlo::editor {

// --- Pictures ------------------------------------------------------------------

// Effect (working), Original (as loaded), Undos (the "Undo To" checkpoint),
// Back1 (one step back) and Lead1 (the clipboard picture), as values.
struct VisualPictures {
    QImage Effect;
    QImage Original;
    QImage Undos;
    QImage Back1;
    QImage Lead1;

    // A new starting picture: Original, Undos, Effect and Back1 all take it.
    void load(const QImage& picture);
    void set() { Undos = Effect; }          // "Set": checkpoint = working picture
    void original() { Undos = Original; }   // "Original": checkpoint = original
    void undoTo() { Effect = Undos; }       // "Undo To"
    void back() { Effect = Back1; }         // "Back"; Back1 stays, so twice = once
    // A command's successful result; the step back is kept unless the command
    // does not keep one (the rotations).
    void commit(const QImage& result, bool keepStepBack);
};

// Where the working picture is drawn in a view of `view` pixels: a picture
// larger than the view in either direction is stretched to the whole view,
// any other is shown at actual size at the top left.
QRect effectPlacement(QSize picture, QSize view);

// --- Adjustment rows ---------------------------------------------------------------

struct AdjustmentRow {
    const char* caption;
    int minimum;
    int maximum;
    int start;
};

inline constexpr int kAdjustmentRows = 12;
inline constexpr std::array<AdjustmentRow, kAdjustmentRows> kRows{{
    {"Contrast", -1000, 1000, 0},
    {"Brightness", -1000, 1000, 0},
    {"Hue", -180, 180, 0},
    {"Saturation", -1000, 1000, 0},
    {"Gamma", 1, 500, 100},
    {"Sharpen", -1000, 1000, 100},
    {"Oil", 2, 20, 2},
    {"Emboss", 0, 1000, 2},
    {"Mosaic", 0, 1000, 3},
    {"Posterize", 2, 64, 2},
    {"Median", 2, 25, 3},
    {"Solarize", 0, 255, 3},
}};
// Index of ReAnswer that stands for the rotation angle.
inline constexpr int kAngleIndex = 12;

// A whole number with one blank in front when zero or positive.
QString blankSigned(int value);
// The leading number of a text as platform::Val reads it (blanks skipped
// wherever they stand, a decimal point and an exponent taken: "3.7", "1e2";
// a text without one, empty or "x", reads 0), made the whole number a slider
// takes: rounded, halves to even, saturated to int.
int readLeadingNumber(const QString& text);
// What a row's box is replaced by when the number read from its text (as
// platform::Val reads it) lies outside the row's range: the nearer limit,
// blank-signed; nothing when the number is in range.
std::optional<QString> boxLimitText(int row, const QString& text);

// The twelve slider values and the values remembered for them (AnswerDefaults).
class AdjustmentValues {
public:
    AdjustmentValues();

    int value(int row) const { return values_[row]; }
    int remembered(int row) const { return defaults_[row]; }
    // Sets a row, clamped into its range.
    void setValue(int row, int value);
    // ShowAnswer: the current values become the remembered ones.
    void showAnswer() { defaults_ = values_; }
    // ReAnswer for rows 0..11: the row returns to its remembered value.
    void reAnswer(int row) { values_[row] = defaults_[row]; }
    const std::array<int, kAdjustmentRows>& values() const { return values_; }

private:
    std::array<int, kAdjustmentRows> values_{};
    std::array<int, kAdjustmentRows> defaults_{};
};

// The operation of row i on a picture with value v (emboss with `compass`).
EditResult applyRow(int row, const QImage& picture, int value, int compass, const Progress& progress);

// --- Settings file ---------------------------------------------------------------------

inline constexpr char kSettingsFileName[] = "Settings.Ini";
inline constexpr qint64 kSettingsReadLimit = 64 * 1024;

// The texts of rows 0..11 as the file gives them: the first twelve non-blank
// lines (LF or CR LF) in the first 64 KiB, trimmed; further lines are ignored,
// rows without a line get an empty text, and a line cut off by the limit
// counts as missing. What a text means is read from it as from a row's box
// (readLeadingNumber). Nothing when the file is missing, empty, cannot be
// read or is not a regular file (a FIFO is never waited on), so that loading
// then leaves every row as it is.
std::optional<std::array<QString, kAdjustmentRows>> readAdjustmentSettings(const QString& path);
// Writes the twelve values, one per line with CR LF, replacing the file as a
// whole (filecommit.h: a name that holds a device or a FIFO is refused and
// kept); on failure the old file stays and `error` says why, in the form
// "Cannot write <path>: <reason>".
bool writeAdjustmentSettings(const QString& path, const std::array<int, kAdjustmentRows>& values,
                             QString* error);

// --- Colour resolution dialog ------------------------------------------------------------

class ColorResChoice {
public:
    // Opens on the picture's depth; a depth with no option opens on the next
    // one up (2 on 4, 12 on 16), else on 24.
    explicit ColorResChoice(int depth);

    static constexpr std::array<int, 6> kBits{1, 4, 8, 16, 24, 32};

    void selectBits(int bits) { bits_ = bits; }
    void selectDither(int dither) { dither_ = dither; }
    void selectLowPalette(int palette) { lowPalette_ = palette; } // 1, 2 or 8
    void selectHighPalette(int palette) { highPalette_ = palette; } // 0 or 4

    int selectedBits() const { return bits_; }
    int selectedDither() const { return dither_; }
    int selectedLowPalette() const { return lowPalette_; }
    int selectedHighPalette() const { return highPalette_; }
    // The dithering methods and the palettes are enabled at 8 bits or fewer,
    // the byte orders above. Selections stay when their options are disabled.
    bool ditherEnabled() const { return bits_ <= 8; }
    bool lowPalettesEnabled() const { return bits_ <= 8; }
    bool highPalettesEnabled() const { return bits_ > 8; }

    int bits() const { return bits_; }
    int palette() const { return bits_ <= 8 ? lowPalette_ : highPalette_; }
    int dither() const { return bits_ <= 8 ? dither_ : 0; }
    int colours() const { return bits_ <= 8 ? (1 << bits_) : 0; }

private:
    int bits_ = 24;
    int dither_ = 0;
    int lowPalette_ = 1;
    int highPalette_ = 4;
};

// --- Opening a file -----------------------------------------------------------------------

inline constexpr char kOpenGraphicTitle[] = "Select Graphic To Edit";
// The dialog's filter, "Description|patterns": the description names the
// usual three; every format the program saves opens as well.
inline constexpr char kOpenGraphicFilter[] =
    "Graphic Files (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.jpeg;*.gif;*.tga;*.tif;*.tiff;*.png;*.psd;"
    "*.BMP;*.JPG;*.JPEG;*.GIF;*.TGA;*.TIF;*.TIFF;*.PNG;*.PSD";
inline constexpr char kOpenGraphicError[] = "Error Opening Graphic File.";

// Loads a picture file into a new picture at the file's own depth
// (bitmapBits: 1-bit, 4- or 8-bit palette, 24 or 32 bits; a GIF is 8 bits),
// through the program's one picture reader: only a regular file, read whole;
// on failure the picture is empty and `error` says why. The operations take
// a picture of any depth.
QImage loadGraphicFile(const QString& path, QString* error);

} // namespace marlo::editor
