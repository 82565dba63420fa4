#pragma once

#include <QObject>
#include <QPoint>

class QMdiSubWindow;
class QWidget;

// Moving a borderless window by its background, title panel or title label.

namespace marlo::controls {

// The window a borderless window moves and sizes: its MDI frame when it is a
// child window, else itself.
QWidget* hostWindow(QWidget* window);
QMdiSubWindow* subWindow(QWidget* window);

// Moves the host window while the left button is held after a press on one
// of the watched widgets. A top-level window asks the window manager to move
// it; where that is refused, and for a child window, it follows the pointer.
class WindowDragger : public QObject {
    Q_OBJECT
public:
    explicit WindowDragger(QWidget* window);
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QPoint grab_;
    bool dragging_ = false;
};

} // namespace marlo::controls
