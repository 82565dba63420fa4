/*
 * Implements the editor's widget-free helpers. These are the picture set with its step back, the
 * display placement, the text-to-number rules for the adjustment boxes, clamped slider values with
 * remembered ones, and dispatch of a row to its operation. It also reads and writes the
 * twelve-line settings file, picks the colour dialog's opening depth and loads a graphic file. The
 * ranges in `kRows` drive the box limits, the clamping and the start values alike.
 */
#include "editor/visuallogic.h"

#include "platform/imaging/filecommit.h"
#include "platform/imaging/picturefile.h"
#include "platform/regularfile.h"
#include "platform/textconv.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace marlo::editor {

void VisualPictures::load(const QImage& picture)
{
    Original = picture;
    Undos = picture;
    Effect = picture;
    Back1 = picture;
}

void VisualPictures::commit(const QImage& result, bool keepStepBack)
{
    // `Back1` takes the picture being replaced so `back()` returns to it. Without `keepStepBack`,
    // `Back1` still holds the older picture.
    if (keepStepBack)
        Back1 = Effect;
    Effect = result;
}

QRect effectPlacement(QSize picture, QSize view)
{
    // An 800x600 picture in a 640x480 view fills the whole 640x480, without keeping its
    // proportions. A 300x200 picture gets (0,0,300,200).
    if (picture.width() > view.width() || picture.height() > view.height())
        return QRect(QPoint(0, 0), view);
    return QRect(QPoint(0, 0), picture);
}

QString blankSigned(int value)
{
    // 5 gives " 5", 0 gives " 0" and -5 gives "-5".
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

int readLeadingNumber(const QString& text)
{
    // As the slider takes the number: halves to even, saturated.
    const double whole = std::nearbyint(platform::Val(text));
    // The double is clamped before the cast, since converting an out-of-range double to int is
    // undefined. "2.5" gives 2, "3.5" gives 4 and "1e20" gives INT_MAX.
    return static_cast<int>(std::clamp(whole, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

std::optional<QString> boxLimitText(int row, const QString& text)
{
    // The unrounded number is compared. So for Hue, "180.4" is over 180 and becomes " 180".
    const double number = platform::Val(text);
    if (number > kRows[row].maximum)
        return blankSigned(kRows[row].maximum);
    if (number < kRows[row].minimum)
        return blankSigned(kRows[row].minimum);
    return std::nullopt;
}

AdjustmentValues::AdjustmentValues()
{
    // Both arrays start at each row's start value, so `ReAnswer` before any `ShowAnswer` returns a
    // row to its start.
    for (int i = 0; i < kAdjustmentRows; ++i)
        values_[i] = defaults_[i] = kRows[i].start;
}

void AdjustmentValues::setValue(int row, int value)
{
    // For example, Hue set to 200 becomes 180.
    values_[row] = std::clamp(value, kRows[row].minimum, kRows[row].maximum);
}

EditResult applyRow(int row, const QImage& picture, int value, int compass, const Progress& progress)
{
    switch (row) {
    case 0: return contrast(picture, value, progress);
    case 1: return brightness(picture, value, progress);
    case 2: return hue(picture, value, progress);
    case 3: return saturation(picture, value, progress);
    case 4: return gamma(picture, value, progress);
    case 5: return sharpen(picture, value, progress);
    case 6: return oilPaint(picture, value, progress);
    case 7: return emboss(picture, compass, value, progress);
    case 8: return mosaic(picture, value, progress);
    case 9: return posterize(picture, value, progress);
    case 10: return median(picture, value, progress);
    case 11: return solarize(picture, value, progress);
    // A row outside 0..11 yields a null picture with `BadArgument`.
    default: return {QImage(), EditError::BadArgument};
    }
}

std::optional<std::array<QString, kAdjustmentRows>> readAdjustmentSettings(const QString& path)
{
    // Every early return leaves this empty, which tells the caller to leave the rows unchanged.
    std::optional<std::array<QString, kAdjustmentRows>> read;
    QFile file;
    if (!platform::openRegularFile(file, path).ok())
        return read;
    QByteArray bytes = file.read(kSettingsReadLimit);
    if (bytes.isEmpty())
        return read;
    // A line cut off by the limit is not a value.
    if (file.size() > kSettingsReadLimit)
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    read.emplace();
    int n = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        if (n >= kAdjustmentRows)
            break;
        // Trimming also removes the CR of a CR LF line end.
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        (*read)[n++] = QString::fromLatin1(trimmed);
    }
    return read;
}

bool writeAdjustmentSettings(const QString& path, const std::array<int, kAdjustmentRows>& values,
                             QString* error)
{
    QByteArray text;
    for (int value : values)
        text += QByteArray::number(value) + "\r\n";
    const QString failed = platform::commitFile(path, text);
    if (error)
        *error = failed;
    // An empty message from `commitFile` means the file was written.
    return failed.isEmpty();
}

ColorResChoice::ColorResChoice(int depth)
{
    const auto next = std::find_if(kBits.begin(), kBits.end(), [depth](int bits) { return bits >= depth; });
    // The first option at or above the depth is chosen: 2 gives 4 and 12 gives 16. A depth of zero
    // or less, or above 32, gives 24.
    bits_ = next != kBits.end() && depth > 0 ? *next : 24;
    dither_ = bits_ <= 8 ? dither::kFloydSteinberg : dither::kNone;
}

QImage loadGraphicFile(const QString& path, QString* error)
{
    const platform::PictureLoad loaded = platform::loadPicture(path);
    if (!loaded.ok()) {
        if (error)
            *error = loaded.error;
        return {};
    }
    // The size limit is checked on the decoded picture.
    if (!sizeAllowed(loaded.picture.width(), loaded.picture.height())) {
        if (error)
            *error = QString::fromLatin1(kNotEnoughMemoryText);
        return {};
    }
    QImage picture = loaded.picture;
    // A GIF is an 8-bit file whatever its palette, and our 8-bit pictures keep
    // 256 palette entries (a short palette tells 4 bits).
    if (bitmapBits(picture) == 4 && platform::queryPictureFile(path).format == QLatin1String("gif")) {
        QList<QRgb> table = picture.colorTable();
        // Padding with black entries leaves the existing pixel indices as they were.
        while (table.size() < 256)
            table.append(qRgb(0, 0, 0));
        picture.setColorTable(table);
    }
    return picture;
}

} // namespace marlo::editor
