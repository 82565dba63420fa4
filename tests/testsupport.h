#pragma once

#include <QByteArray>
#include <QEvent>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace marlo::test {

// Writes bytes to a file, creating or replacing it; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString& path);

// Sends `widget` a mouse event at a screen position, with `button` the one
// that changed and `buttons` those held afterwards (as the window system
// reports them); the event goes on to the parents while it is not taken.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons);

// A click as a touchpad tap or a test tool gives it: press and release at
// one place, at once.
void tap(QWidget* widget, QPoint global, Qt::MouseButton button = Qt::LeftButton);

} // namespace marlo::test
