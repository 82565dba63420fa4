#pragma once

// Picture files as the program saves them, whole and cut short, for the tests
// of every place that opens pictures.

#include "platform/imaging/picturefile.h"

#include <QByteArray>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

namespace marlo::test {

// A 320 x 240 picture of 16 x 16 blocks in fewer than 256 colours, so that
// every format keeps it (JPEG nearly).
inline QImage blockPicture()
{
    QImage picture(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int block = (x / 16 + y / 16 * 3) % 12;
            picture.setPixel(x, y, qRgb(block * 21, 255 - block * 19, (block * 97) % 256));
        }
    return picture;
}

struct SavedFormatCase {
    const char* suffix;
    int code;
    const char* mimeType; // as another program offers it on the clipboard
};

// The seven formats the program saves captures in.
inline const std::vector<SavedFormatCase>& savedFormats()
{
    namespace f = marlo::platform::format;
    static const std::vector<SavedFormatCase> formats = {
        {"bmp", f::kBmp, "image/bmp"},  {"jpg", f::kJpeg, "image/jpeg"}, {"tga", f::kTarga, "image/x-tga"},
        {"gif", f::kGif, "image/gif"},  {"tif", f::kTiff, "image/tiff"}, {"png", f::kPng, "image/png"},
        {"psd", f::kPsd, "image/vnd.adobe.photoshop"},
    };
    return formats;
}

struct PictureFileCase {
    std::string name; // "bmp", "bmp cut at 200 bytes", ...
    QString suffix;   // "bmp"
    QString mimeType;
    QByteArray bytes;
    bool whole = true;
};

// blockPicture() saved in each format, followed by each file cut at 200
// bytes and at half its length.
inline std::vector<PictureFileCase> pictureFileCases()
{
    std::vector<PictureFileCase> cases;
    std::vector<PictureFileCase> cut;
    for (const SavedFormatCase& format : savedFormats()) {
        QByteArray file;
        const QString error = marlo::platform::encodePicture(blockPicture(), format.code, 0, 0, &file);
        if (!error.isEmpty())
            file.clear(); // the test sees an empty file and fails on it
        const QString suffix = QString::fromLatin1(format.suffix);
        const QString mime = QString::fromLatin1(format.mimeType);
        cases.push_back({format.suffix, suffix, mime, file, true});
        cut.push_back({std::string(format.suffix) + " cut at 200 bytes", suffix, mime, file.left(200), false});
        cut.push_back({std::string(format.suffix) + " cut at half", suffix, mime, file.left(file.size() / 2), false});
    }
    cases.insert(cases.end(), cut.begin(), cut.end());
    return cases;
}

// Whether a picture read back is blockPicture() as the format keeps it:
// exactly, or for JPEG within a small mean difference.
inline bool isBlockPicture(const QImage& read, const QString& suffix)
{
    const QImage expected = blockPicture();
    if (read.size() != expected.size())
        return false;
    long long total = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            const QRgb a = read.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    const double mean = double(total) / (3.0 * read.width() * read.height());
    return suffix == QLatin1String("jpg") ? mean < 12.0 : total == 0;
}

// Puts the file on the clipboard as another program's picture arrives from
// the window system: the file's bytes under its type, and the window
// system's own conversion of those bytes into a picture.
inline void offerOnClipboard(const PictureFileCase& file)
{
    auto* offer = new QMimeData;
    offer->setData(file.mimeType, file.bytes);
    offer->setImageData(QImage::fromData(file.bytes));
    QGuiApplication::clipboard()->setMimeData(offer);
}

} // namespace marlo::test
