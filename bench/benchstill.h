/*
 * Builds the 1920x1080 RGB32 still that the benchmarks share: a per-pixel gradient with ripple and
 * a repeating offset, then antialiased shapes and a line of text painted over it.
 */
#pragma once

// The 1920x1080 still the benchmarks save and capture.

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace marlo::bench {

// A frame-like still: smooth gradients, a textured area, shapes and text.
inline QImage makeStill()
{
    QImage still(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < still.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(still.scanLine(y));
        for (int x = 0; x < still.width(); ++x) {
            // The ripple stays within ±40 and is truncated toward zero. Red rises from 0 at x=0 to
            // 255 at x=1919 before the ripple, and clamping keeps it in 0..255.
            const int ripple = static_cast<int>(40 * std::sin(x * 0.013) * std::cos(y * 0.021));
            line[x] = qRgb(std::clamp(x * 255 / 1919 + ripple, 0, 255), y * 255 / 1079,
                           std::clamp(128 + ripple + ((x * 7 + y * 13) % 17), 0, 255));
        }
    }
    QPainter painter(&still);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(220, 40, 30));
    painter.drawEllipse(300, 200, 500, 400);
    painter.setBrush(QColor(20, 160, 60));
    painter.drawRect(1100, 500, 600, 350);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(64);
    painter.setFont(font);
    painter.drawText(200, 950, QStringLiteral("Frame 001234  00:41.07"));
    return still;
}

} // namespace marlo::bench
