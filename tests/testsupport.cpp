#include "testsupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <QFile>

namespace marlo::test {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void tap(QWidget* widget, QPoint global, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonPress, global, button, button);
    sendMouse(widget, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
}

} // namespace marlo::test
