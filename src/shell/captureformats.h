#pragma once

#include "platform/imaging/filecommit.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

namespace marlo::shell {

// The capture file formats by index: the index comes from the last three
// characters of the extension ("bmp" 0, "jpg" 1, "tga" 2, "gif" 3, "tif" 4,
// "png" 5, "psd" 6).
std::optional<std::int16_t> formatIndexOfExt(const QString& ext);

// Turns AutoType, read as a format index 0 to 6, into the imaging file-format
// number, quality factor and bits per pixel of that format. Any other AutoType
// leaves all three unchanged.
void WhatTypeFiles(std::int16_t& AutoType, std::int16_t& AutoFactor, std::int16_t& AutoBits);

// How a capture is written: the imaging file-format number, quality factor
// and bits per pixel, as WhatTypeFiles gives them.
struct CaptureFormat {
    std::int16_t code = 0;
    std::int16_t factor = 0;
    std::int16_t bits = 0;
};

// The format a capture extension names; a bitmap when it names none.
CaptureFormat captureFormatOfExt(const QString& ext);

// An automatic file name: folder, stem, the smallest number from `start` on
// whose file does not exist (a file of length 0 counts as free), and the
// extension. `number` receives the number used when given.
QString AutoName(const QString& folder, const QString& stem, const QString& ext, std::int64_t start = 1,
                 std::int64_t* number = nullptr);

// Where and how a capture is saved under an automatic name.
struct AutoNamed {
    QString folder;
    QString stem;
    QString ext;
    CaptureFormat format;
    std::int64_t start = 1; // the first number looked at
    platform::FolderSync sync = platform::FolderSync::Now;
};

// What a save under an automatic name wrote.
struct AutoSaved {
    QString path;           // the file written, or the name tried last
    std::int64_t number = 0; // its number
    QString error;          // empty on success, else "Cannot write <path>: <reason>"
    bool ok() const { return error.isEmpty(); }
};

// Writes the picture under the first free AutoName from `start` on. The name
// is claimed in the same step as the file is written, so a name another
// program (or another copy of this one) takes meanwhile is never
// overwritten: the save goes on with the next number.
AutoSaved saveUnderAutoName(const QImage& picture, const AutoNamed& where);

} // namespace marlo::shell
