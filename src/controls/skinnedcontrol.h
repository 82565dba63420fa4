#pragma once

// The common ground of the skinned controls: Qt's mouse input turned into the
// controls' events in the order of the classic forms runtime, and the 10 ms
// pointer poll that notices when the pointer has left a control.
//
// X and Y of the mouse events are pixels relative to the control's top-left
// corner (the scale of every container in this program).

#include "controls/input.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace marlo::controls {

class SkinnedControl : public QWidget
{
    Q_OBJECT

public:
    // Where the poll reads the pointer's screen position; QCursor::pos() unless
    // replaced (tests replace it).
    using PointerSource = std::function<QPoint()>;
    void setPointerSource(PointerSource source);

    // One tick of the pointer poll, run at once.
    void pollPointer();
    bool isPolling() const { return pollTimer_.isActive(); }

signals:
    void Click();
    void MouseOut();
    void MouseDown(int Button, int Shift, int X, int Y);
    void MouseMove(int Button, int Shift, int X, int Y);
    void MouseUp(int Button, int Shift, int X, int Y);

protected:
    explicit SkinnedControl(QWidget* parent);

    // Notifications in the forms runtime's terms; only an enabled control gets
    // them. Button and Shift use the codes of input.h; the point is in pixels.
    virtual void onPress(int button, int shift, QPoint point) = 0;
    virtual void onMove(int buttons, int shift, QPoint point) = 0;
    virtual void onRelease(int button, int shift, QPoint point) = 0;
    virtual void onClick() = 0;
    // The poll found the pointer outside (the poll has been stopped).
    virtual void onPointerLeft() = 0;

    // The point a mouse event reports for a position in the control; controls
    // whose parts report their own coordinates override it.
    virtual QPoint eventPoint(QPoint local, bool move) const;

    // The rectangle the poll compares the pointer with (the control's size).
    virtual QSize pollSize() const { return size(); }

    void startPolling() { pollTimer_.start(); }
    void stopPolling() { pollTimer_.stop(); }

    // True while the events may be raised (the control is enabled).
    bool mayRaise() const { return isEnabled(); }
    void raiseMouseOut();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTimer pollTimer_;
    PointerSource pointer_;
    ClickTracker clicks_;
};

// A skinned control that takes the focus and raises the key events.
class KeyedSkinnedControl : public SkinnedControl
{
    Q_OBJECT

signals:
    void KeyDown(int KeyCode, int Shift);
    void KeyPress(int KeyAscii);
    void KeyUp(int KeyCode, int Shift);

protected:
    explicit KeyedSkinnedControl(QWidget* parent);

public:
    // A key's release waits to be told from an auto-repeat (input.h).
    bool keyReleaseHeld() const { return keyReleases_.holding(); }

protected:
    // A key released whose press came to this control (an auto-repeated key
    // counts once); KeyUp has been raised already.
    virtual void onKeyReleased(int qtKey) { (void)qtKey; }

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void keyReleased(int key, int shift);

    QList<int> keysDown_;
    KeyReleaseGate keyReleases_;
};

} // namespace marlo::controls
