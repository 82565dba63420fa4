/*
 * Maps a capture file's extension to its encoding and saves captures under numbered names.
 * formatIndexOfExt gives an index into kFormats, WhatTypeFiles turns that index into the encoder's
 * format number, quality and bits, and captureFormatOfExt chains the two. saveUnderAutoName
 * encodes once, then commits the bytes to the first unused numbered path, moving on whenever the
 * commit finds the name taken.
 */
#include "shell/captureformats.h"

#include "platform/imaging/picturefile.h"
#include "platform/programfolder.h"
#include "shell/marlobas.h"

#include <algorithm>
#include <array>

namespace marlo::shell {

namespace {

struct FileFormat {
    const char* ext;
    std::int16_t formatNumber;
    std::int16_t quality;
    std::int16_t bits;
};

constexpr std::array<FileFormat, 7> kFormats = {{
    {"bmp", 6, 0, 24},
    {"jpg", 10, 2, 24},
    {"tga", 4, 0, 32},
    {"gif", 2, 0, 8},
    {"tif", 3, 0, 32},
    {"png", 75, 0, 24},
    {"psd", 76, 0, 24},
}};

} // namespace

std::optional<std::int16_t> formatIndexOfExt(const QString& ext)
{
    // Only the last three characters count, so "jpg", ".jpg" and "x.jpg" all give 1, "jpeg" gives
    // nothing, and case is kept, so "JPG" matches no row.
    const QString last3 = ext.right(3);
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        if (last3 == QLatin1String(kFormats[i].ext))
            return static_cast<std::int16_t>(i);
    }
    return std::nullopt;
}

void WhatTypeFiles(std::int16_t& AutoType, std::int16_t& AutoFactor, std::int16_t& AutoBits)
{
    if (AutoType < 0 || AutoType >= static_cast<std::int16_t>(kFormats.size()))
        return;
    const FileFormat& f = kFormats[static_cast<std::size_t>(AutoType)];
    AutoType = f.formatNumber;
    AutoFactor = f.quality;
    AutoBits = f.bits;
}

CaptureFormat captureFormatOfExt(const QString& ext)
{
    CaptureFormat format;
    // An unknown extension falls back to index 0, the bmp row: code 6, factor 0, bits 24.
    format.code = formatIndexOfExt(ext).value_or(0);
    WhatTypeFiles(format.code, format.factor, format.bits);
    return format;
}

QString AutoName(const QString& folder, const QString& stem, const QString& ext, std::int64_t start,
                 std::int64_t* number)
{
    // Numbers below 1 start at 1; the loop ends only on a free name.
    for (std::int64_t n = std::max<std::int64_t>(start, 1);; ++n) {
        const QString path = platform::joinPath(folder, stem + QString::number(n) + ext);
        if (!FileExists(path)) {
            if (number != nullptr)
                *number = n;
            return path;
        }
    }
}

AutoSaved saveUnderAutoName(const QImage& picture, const AutoNamed& where)
{
    AutoSaved saved;
    saved.path = AutoName(where.folder, where.stem, where.ext, where.start, &saved.number);
    QByteArray file;
    const QString reason =
        platform::encodePicture(picture, where.format.code, where.format.bits, where.format.factor, &file);
    if (!reason.isEmpty()) {
        saved.error = platform::cannotWrite(saved.path, reason);
        return saved;
    }
    for (;;) {
        bool taken = false;
        saved.error = platform::commitNewFile(saved.path, file, &taken, where.sync);
        if (!taken)
            return saved;
        // The bytes stay encoded, so a taken name costs only another commit from the next number.
        saved.path = AutoName(where.folder, where.stem, where.ext, saved.number + 1, &saved.number);
    }
}

} // namespace marlo::shell
