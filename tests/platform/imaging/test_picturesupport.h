#pragma once

#include "picturefiles.h"
#include "testsupport.h"
#include "platform/imaging/clipboard.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturefile.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace marlo::test {

// A small picture with smooth gradients, hard edges and pure colours, like a
// video frame in miniature.
inline QImage samplePicture(int width = 48, int height = 32)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1),
                                        x < width / 2 ? 40 : 200));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    return picture;
}

// Where the value of a tag of a page (0 the first) of a little-endian TIFF
// file stands; -1 when it has none.
inline qsizetype tiffTagAt(const QByteArray& bytes, int tag, int page = 0)
{
    qsizetype directory = bytes.size() >= 8 ? qFromLittleEndian<quint32>(bytes.constData() + 4) : 0;
    for (int index = 0; directory > 0 && directory + 2 <= bytes.size(); ++index) {
        const int entries = qFromLittleEndian<quint16>(bytes.constData() + directory);
        if (directory + 2 + 12 * entries + 4 > bytes.size())
            return -1;
        if (index == page) {
            for (int i = 0; i < entries; ++i) {
                const qsizetype entry = directory + 2 + 12 * i;
                if (qFromLittleEndian<quint16>(bytes.constData() + entry) == tag)
                    return entry + 8;
            }
            return -1;
        }
        directory = qFromLittleEndian<quint32>(bytes.constData() + directory + 2 + 12 * entries);
    }
    return -1;
}

struct PixelDifference {
    double mean = 0; // mean absolute difference per channel
    int max = 0;     // largest difference of any channel
};

inline PixelDifference compareRgb(const QImage& a, const QImage& b)
{
    PixelDifference result;
    if (a.size() != b.size())
        return {255, 255};
    long long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))}) {
                total += d;
                result.max = std::max(result.max, d);
            }
        }
    result.mean = double(total) / (3.0 * a.width() * a.height());
    return result;
}

// What every way of reading a picture made of one file: the picture class's
// load, all its frames, the imaging control's load and paste, the decoding
// of bytes in memory and the clipboard's picture. The file is written into
// `folder` first (named picture.<suffix>). On
// the clipboard the file comes with a 1 x 1 stand-in for the window system's
// own picture of it, which no route may show in the file's place.
struct EveryRoute {
    bool written = false;
    std::vector<QImage> pictures; // one per route, null where it refused
    std::vector<QString> errors;  // empty where it read
};

inline EveryRoute readOnEveryRoute(const QString& folder, const PictureFileCase& file)
{
    using namespace marlo::platform;
    EveryRoute seen;
    const QString path = folder + QStringLiteral("/picture.") + file.suffix;
    seen.written = !file.bytes.isEmpty() && writeFile(path, file.bytes);
    if (!seen.written)
        return seen;
    const auto add = [&](const QImage& picture, const QString& error) {
        seen.pictures.push_back(picture);
        seen.errors.push_back(picture.isNull() && error.isEmpty() ? QStringLiteral("no picture") : error);
    };
    const PictureLoad loaded = loadPicture(path);
    add(loaded.picture, loaded.error);
    const PictureFrames frames = loadPictureFrames(path, 1, 0);
    add(frames.frames.empty() ? QImage() : frames.frames.front(), frames.error);
    ImagingControl control;
    control.load(path, 0, 0, 1);
    add(control.bitmap(), control.errorText());
    const PictureLoad decoded = decodePicture(file.bytes, path);
    add(decoded.picture, decoded.error);
    auto* offer = new QMimeData;
    offer->setData(file.mimeType, file.bytes);
    QImage standIn(1, 1, QImage::Format_RGB32);
    standIn.fill(Qt::magenta);
    offer->setImageData(standIn);
    QGuiApplication::clipboard()->setMimeData(offer);
    add(pictureFromClipboard(), {});
    ImagingControl pasted;
    add(pasted.paste(0) == 1 ? pasted.bitmap() : QImage(), {});
    return seen;
}

} // namespace marlo::test
