#pragma once

// Frameless top-level helper windows made and destroyed by an owner object.
//
// HelperWindows makes windows that show one picture, optionally translucent
// pixel by pixel, click-through and never focused, and passes the chosen
// kinds of their events (creation, timers, ...) to its owner first.
// Destroying the HelperWindows destroys every window it still holds, the
// newest first; a window whose own event is still running at that moment
// disappears at once and is freed when that event has returned.

#include "controls/eventtable.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace marlo::controls {

class HelperWindowOwner
{
public:
    virtual ~HelperWindowOwner() = default;
    // One routed event of a helper window; setting `handled` skips the
    // window's own handling.
    virtual void windowProc(bool& handled, QWidget* window, QEvent* event) = 0;
};

// How a helper window is made.
struct HelperWindowStyle {
    bool perPixelAlpha = false;   // translucent pixels (needs a compositing manager)
    bool topmost = false;         // above every ordinary window
    QWidget* ownerWindow = nullptr;  // stays with this window (none: free-standing)
};

class HelperWindow : public QWidget
{
    Q_OBJECT

public:
    // The picture shown, drawn at the window's top-left corner; for a
    // translucent window its alpha is the window's, scaled by `opacity`.
    void setPicture(const QImage& picture, qreal opacity = 1.0);
    // Changes only how strongly the picture is drawn.
    void setPictureOpacity(qreal opacity);
    const QImage& picture() const { return picture_; }
    qreal pictureOpacity() const { return opacity_; }
    bool perPixelAlpha() const { return perPixelAlpha_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class HelperWindows;
    HelperWindow(const HelperWindowStyle& style, class HelperWindows* maker);
    // Called by the maker when it lets the window go.
    void release();

    HelperWindows* maker_;
    QImage picture_;
    qreal opacity_ = 1.0;
    bool perPixelAlpha_ = false;
    int depth_ = 0;
    bool released_ = false;
};

class HelperWindows
{
public:
    explicit HelperWindows(HelperWindowOwner* owner = nullptr) : owner_(owner) {}
    HelperWindows(const HelperWindows&) = delete;
    HelperWindows& operator=(const HelperWindows&) = delete;
    ~HelperWindows();

    void setOwner(HelperWindowOwner* owner) { owner_ = owner; }

    // Routes an event kind (kAllEvents: every kind) to the owner.
    void addMsg(int type);
    void addMsg(QEvent::Type type) { addMsg(static_cast<int>(type)); }
    void delMsg(int type);
    void delMsg(QEvent::Type type) { delMsg(static_cast<int>(type)); }

    // Makes a hidden window at `geometry` (global coordinates). A routed
    // QEvent::Create reaches the owner before this returns.
    HelperWindow* windowCreate(const HelperWindowStyle& style, const QRect& geometry = {});
    // Destroys a window made here; false for one that is not (any more).
    bool windowDestroy(QWidget* window);

    // The live windows, oldest first.
    std::vector<HelperWindow*> windows() const;

private:
    friend class HelperWindow;
    bool routes(int type) const;

    HelperWindowOwner* owner_;
    EventTable table_;
    std::vector<QPointer<HelperWindow>> windows_;
};

} // namespace marlo::controls
