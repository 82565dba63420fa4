#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>

#include <functional>

class QMdiSubWindow;
class QMouseEvent;
class QWidget;
class QWindow;

// Moving a borderless window by its background, title panel or title label,
// and sizing it by its grip.

namespace marlo::controls {

// The window a borderless window moves and sizes: its MDI frame when it is a
// child window, else itself.
QWidget* hostWindow(QWidget* window);
QMdiSubWindow* subWindow(QWidget* window);

// Moves (or sizes) the host window once the pointer has moved past the
// application's drag distance with the pressed button still held: a click
// or a tap, whose release may arrive together with its press, never starts
// a move. A top-level window then asks the window manager to move or size
// it; where that is refused, and for a child window, the window follows the
// pointer until the button is released. A maximised window stays where it
// is.
class WindowDragger : public QObject {
    Q_OBJECT
public:
    explicit WindowDragger(QWidget* window);

    // A press of any mouse button on `widget` (or on a child of it that
    // leaves the press to it) moves the window. `takePress` false lets the
    // press go on to the widget too.
    void watch(QWidget* widget, bool takePress = true);
    // A press of the left button on `grip` sizes the window from its
    // lower-right corner, to no less than `minimum`.
    void watchGrip(QWidget* grip, QSize minimum = QSize());

    // What asks the window manager to move (no edges) or size a window;
    // answers false when it refuses. Tests put their own in.
    using SystemDrag = std::function<bool(QWindow* window, Qt::Edges edges)>;
    void setSystemDrag(SystemDrag systemDrag) { systemDrag_ = std::move(systemDrag); }

    // The window is following the pointer.
    bool following() const { return mode_ == Mode::Move || mode_ == Mode::Size; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { None, PendingMove, PendingSize, Move, Size };

    bool press(QWidget* widget, QMouseEvent* mouse);
    bool move(QMouseEvent* mouse);
    void follow(QPoint global);

    QWidget* window_;
    QSet<QObject*> passOn_;
    QSet<QObject*> grips_;
    QSize gripMinimum_;
    SystemDrag systemDrag_;
    Mode mode_ = Mode::None;
    Qt::MouseButton button_ = Qt::NoButton;
    QPoint pressGlobal_;
    QRect startGeometry_;
};

} // namespace marlo::controls
