#include "platform/cursors.h"

#include <QCursor>
#include <QGuiApplication>

namespace marlo::platform {

namespace {

void setScreenPointer(Qt::CursorShape shape)
{
    // Qt's override cursors form a stack; the program's pointer calls replace
    // the pointer instead, so keep at most one entry on it.
    if (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

} // namespace

void HourglassCursor()
{
    setScreenPointer(Qt::WaitCursor);
}

void ArrowHourglassCursor()
{
    setScreenPointer(Qt::BusyCursor);
}

void DefaultCursor()
{
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace marlo::platform
