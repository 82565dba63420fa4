/*
 * Paints the borderless video windows' frame: a background fill, a vertical gradient over the top
 * kStripHeightTwips strip, and a dark outline.
 */
#include "video/ui/stripframe.h"

#include "platform/twips.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace marlo::video {

void paintStripFrame(QWidget& window, const QColor& background)
{
    QPainter painter(&window);
    const QRect all = window.rect();
    painter.fillRect(all, background);
    const int strip = platform::twipsToPixels(kStripHeightTwips);
    QLinearGradient gradient(0, 0, 0, strip);
    gradient.setColorAt(0, QColor(92, 96, 104));
    gradient.setColorAt(1, QColor(44, 46, 52));
    painter.fillRect(QRect(0, 0, all.width(), strip), gradient);
    painter.setPen(QColor(12, 12, 14));
    // Shrunk by one pixel so the outline's right and bottom lines stay inside the widget.
    painter.drawRect(all.adjusted(0, 0, -1, -1));
}

} // namespace marlo::video
