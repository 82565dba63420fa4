/*
 * composeBackground takes its canvas size from backgroundSize and the picture's placement from
 * backgroundOrigin, fills the canvas with kClientAreaColor and draws the picture over it,
 * returning the bare canvas when the picture is null. makeDefaultWallpaper paints its own
 * film-strip picture with QPainter, and ensureDefaultWallpaper saves that picture through
 * savePicture at defaultWallpaperPath only when no file is there yet.
 */
#include "shell/background.h"

#include "platform/imaging/picturefile.h"
#include "platform/programfolder.h"

#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace marlo::shell {

namespace {

constexpr int kMarginPixels = 5;
constexpr int kJpegFormatCode = 10;

} // namespace

QSize backgroundSize(QSize clientPixels)
{
    // Negative client sizes count as 0, so a collapsed area still gives a 5 x 5 canvas; 800 x 600
    // gives 805 x 605.
    return {qMax(0, clientPixels.width()) + kMarginPixels, qMax(0, clientPixels.height()) + kMarginPixels};
}

QPoint backgroundOrigin(QSize background, QSize clientPixels, QSize picture, bool atLowerRight)
{
    // The origin goes negative when the picture is larger than the client area; the painter then
    // clips the picture's top and left, keeping its lower-right corner in view.
    if (atLowerRight)
        return {clientPixels.width() - picture.width(), clientPixels.height() - picture.height()};
    // Integer halves: a background 805 wide and a picture 300 wide give 402 - 150 = 252; a picture
    // as wide or wider starts at 0.
    const int x = background.width() > picture.width() ? background.width() / 2 - picture.width() / 2 : 0;
    const int y = background.height() > picture.height() ? background.height() / 2 - picture.height() / 2 : 0;
    return {x, y};
}

QImage composeBackground(QSize clientPixels, const QImage& picture, bool atLowerRight)
{
    const QSize size = backgroundSize(clientPixels);
    QImage background(size, QImage::Format_RGB32);
    background.fill(kClientAreaColor);
    if (picture.isNull())
        return background;

    const QPoint origin = backgroundOrigin(size, clientPixels, picture.size(), atLowerRight);
    QRect source(QPoint(0, 0), picture.size());
    // Only a centred picture is cut; its origin came from the full picture size, so the drawn
    // block starts where the whole picture's top-left would.
    if (!atLowerRight)
        source = source.intersected(QRect(QPoint(0, 0), kCentredBlock));
    QPainter painter(&background);
    painter.drawImage(origin, picture, source);
    return background;
}

QString defaultWallpaperPath(const AppState& state)
{
    return platform::joinPath(state.ProgramFolder, QStringLiteral("WallPaper/wpaper.jpg"));
}

QImage makeDefaultWallpaper()
{
    const QSize size(420, 260);
    QImage image(size, QImage::Format_RGB32);
    image.fill(kClientAreaColor);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // A soft glow that fades into the client colour before the picture's edges.
    QRadialGradient glow(QPointF(0, 0), 1);
    glow.setColorAt(0, QColor(0x4a, 0x50, 0x5a));
    glow.setColorAt(1, kClientAreaColor);
    QBrush glowBrush(glow);
    glowBrush.setTransform(QTransform::fromTranslate(size.width() / 2.0, size.height() / 2.0)
                               .scale(size.width() / 2.0, size.height() / 2.0));
    p.fillRect(image.rect(), glowBrush);

    // A strip of film with three frames, turned a little.
    p.save();
    p.translate(240, 110);
    p.rotate(-8);
    const QRectF strip(-170, -52, 340, 104);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x16, 0x17, 0x1a));
    p.drawRoundedRect(strip, 6, 6);
    p.setBrush(QColor(0x5c, 0x60, 0x68));
    // 17 sprocket holes at 19.5-pixel steps along both edges: the last starts at -170 + 8 + 16 ×
    // 19.5 = 150 and ends at 160, inside the strip's right edge at 170.
    for (int i = 0; i < 17; ++i) {
        const qreal x = strip.left() + 8 + i * 19.5;
        p.drawRoundedRect(QRectF(x, strip.top() + 6, 10, 8), 2, 2);
        p.drawRoundedRect(QRectF(x, strip.bottom() - 14, 10, 8), 2, 2);
    }
    const QColor frameTops[3] = {QColor(0x3d, 0x6e, 0x9e), QColor(0xcd, 0x95, 0x1f), QColor(0x5a, 0x8a, 0x5e)};
    for (int i = 0; i < 3; ++i) {
        const QRectF frame(strip.left() + 14 + i * 106, strip.top() + 20, 98, 64);
        QLinearGradient sky(frame.topLeft(), frame.bottomLeft());
        sky.setColorAt(0, frameTops[i]);
        sky.setColorAt(1, QColor(0x20, 0x22, 0x26));
        p.setBrush(sky);
        p.drawRect(frame);
        // Hills in each frame.
        QPainterPath hills;
        hills.moveTo(frame.left(), frame.bottom());
        hills.cubicTo(frame.left() + 30, frame.bottom() - 34, frame.left() + 60, frame.bottom() - 8,
                      frame.right(), frame.bottom() - 26);
        hills.lineTo(frame.right(), frame.bottom());
        hills.closeSubpath();
        p.setBrush(QColor(0x14, 0x15, 0x18, 200));
        p.drawPath(hills);
    }
    // The middle frame is the one captured: a bright outline.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xff, 0xd2, 0x5a), 2.5));
    // The outline is the middle frame (i = 1: left -50, top -32, 98 x 64) grown by 3 pixels on
    // each side.
    p.drawRect(QRectF(strip.left() + 14 + 106 - 3, strip.top() + 17, 104, 70));
    p.restore();

    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xe6, 0xe6, 0xe6));
    p.drawText(QRect(0, 180, size.width() - 24, 40), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Marlo v2.1"));
    QFont line(QStringLiteral("Tahoma"));
    line.setPixelSize(13);
    p.setFont(line);
    p.setPen(QColor(0xa0, 0xa4, 0xaa));
    p.drawText(QRect(0, 218, size.width() - 26, 22), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Still frames from your videos"));
    return image;
}

void ensureDefaultWallpaper(const AppState& state)
{
    const QString path = defaultWallpaperPath(state);
    // An existing file is left alone, so a picture the user put in its place is never overwritten.
    if (QFileInfo::exists(path))
        return;
    platform::savePicture(makeDefaultWallpaper(), path, kJpegFormatCode, 24, 2);
}

} // namespace marlo::shell
