#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <initializer_list>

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

// Brings the host window of `window` to the top and gives it the focus when
// the pointer moves onto `window` or one of `parts`, while `enabled` says so
// (asked at each move, as the setting may change while the window is open).
void focusOnHover(QWidget* window, std::function<bool()> enabled, std::initializer_list<QWidget*> parts = {});

} // namespace marlo::controls
