#pragma once

#include <QColor>
#include <QImage>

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

} // namespace marlo::test
