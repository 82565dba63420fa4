#pragma once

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

// An automatic file name: folder, stem, the smallest number from `start` on
// whose file does not exist (a file of length 0 counts as free), and the
// extension. `number` receives the number used when given.
QString AutoName(const QString& folder, const QString& stem, const QString& ext, std::int64_t start = 1,
                 std::int64_t* number = nullptr);

} // namespace marlo::shell
