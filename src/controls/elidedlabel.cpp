/*
 * Draws a label's text cut to its contents width with the chosen elide mode, recomputing the
 * shortened text on every paint while QLabel keeps the full text.
 */
#include "controls/elidedlabel.h"

#include <QPainter>
#include <QStyle>

namespace marlo::controls {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    mode_ = mode;
    update();
}

QString ElidedLabel::shownText() const
{
    // A text wider than the contents rect loses characters where mode_ says, and Qt inserts the
    // ellipsis.
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace marlo::controls
