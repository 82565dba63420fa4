#pragma once

#include <QPainter>
#include <QWidget>

#include <functional>
#include <utility>

namespace marlo::shell {

// A small picture drawn by code (a check mark, a title icon) that lets the
// pointer through to what lies under it.
class PaintedIcon : public QWidget {
public:
    using Painter = std::function<void(QPainter& painter, const QRectF& area)>;
    PaintedIcon(QWidget* parent, Painter paint)
        : QWidget(parent)
        , paint_(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, QRectF(rect()));
    }

private:
    Painter paint_;
};

} // namespace marlo::shell
