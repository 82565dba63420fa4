#pragma once

// Watching one window's events from outside the window.
//
// A WindowHook shows its owner the chosen kinds of event of one window,
// before the window handles them, after it has, or both; in the before call
// the owner may stop the window's own handling. Unhooking (or destroying the
// hook) gives the window back its plain event handling. The owner may go away
// first: its destructor unhooks every hook that still serves it, so no call
// ever reaches a destroyed owner.

#include "controls/eventtable.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace marlo::controls {

class WindowHook;

// Which table an event kind goes to (bit flags).
enum class HookWhen : int {
    After = 1,
    Before = 2,
    Both = 3,
};

class WindowHookOwner
{
public:
    WindowHookOwner() = default;
    WindowHookOwner(const WindowHookOwner&) = delete;
    WindowHookOwner& operator=(const WindowHookOwner&) = delete;
    virtual ~WindowHookOwner();

    // One wanted event of the hooked window. `before` is true before the
    // window's own handling and false after it. Setting `handled` in the
    // before call stops the window's own handling and the after call; the
    // event's accept flag is then the answer to its sender.
    virtual void hookProc(bool before, bool& handled, QWidget* window, QEvent* event) = 0;

private:
    friend class WindowHook;
    std::vector<WindowHook*> hooks_;
};

class WindowHook
{
public:
    WindowHook();
    WindowHook(const WindowHook&) = delete;
    WindowHook& operator=(const WindowHook&) = delete;
    ~WindowHook();

    // Adds an event kind (or kAllEvents) to the before and/or after table.
    // A kind listed already changes nothing; a freed entry is reused first.
    void addMsg(int type, HookWhen when);
    void addMsg(QEvent::Type type, HookWhen when) { addMsg(static_cast<int>(type), when); }
    // Removes the first entry of the kind (kAllEvents empties the table).
    void delMsg(int type, HookWhen when);
    void delMsg(QEvent::Type type, HookWhen when) { delMsg(static_cast<int>(type), when); }

    // The window's own handling of an event, run now; false while nothing
    // is hooked.
    bool callOrigWndProc(QEvent* event);

    // Hooks `window` for `owner`; false when a window is hooked already or
    // either is missing.
    bool subclass(QWidget* window, WindowHookOwner* owner);
    // Gives the window back; false when nothing was hooked.
    bool unSubclass();

    QWidget* window() const { return window_; }
    bool isHooking() const { return owner_ != nullptr; }

    // The tables as they stand: -1 marks a free entry; the count is -1 when
    // every event is wanted.
    int beforeCount() const { return before_.count; }
    int afterCount() const { return after_.count; }
    const std::vector<int>& beforeTable() const { return before_.entries; }
    const std::vector<int>& afterTable() const { return after_.entries; }

private:
    class Filter;
    friend class Filter;

    EventTable before_;
    EventTable after_;
    QPointer<QWidget> window_;
    WindowHookOwner* owner_ = nullptr;
    Filter* filter_ = nullptr;
};

} // namespace marlo::controls
