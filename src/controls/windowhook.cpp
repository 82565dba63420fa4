#include "controls/windowhook.h"

#include <QObject>

#include <algorithm>

namespace marlo::controls {

// The event filter that stands between the window and its own handling. It
// outlives its hook while one of the window's events is still inside it.
class WindowHook::Filter : public QObject
{
public:
    explicit Filter(WindowHook* hook) : hook_(hook) {}

    // The hook is going away: nothing more reaches it.
    void detach()
    {
        hook_ = nullptr;
        if (depth_ == 0)
            delete this;
        // Otherwise the outermost event still inside frees it on the way out.
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (hook_ == nullptr || hook_->owner_ == nullptr || watched != hook_->window_)
            return false;
        ++depth_;
        const bool result = run(static_cast<QWidget*>(watched), event);
        --depth_;
        if (hook_ == nullptr && depth_ == 0) {
            delete this;
        }
        return result;
    }

private:
    bool live(const QPointer<QWidget>& window) const
    {
        return hook_ != nullptr && hook_->owner_ != nullptr && !window.isNull();
    }

    bool run(QWidget* window, QEvent* event)
    {
        const int type = static_cast<int>(event->type());
        QPointer<QWidget> guard(window);
        if (hook_->before_.wants(type)) {
            bool handled = false;
            hook_->owner_->hookProc(true, handled, window, event);
            if (handled)
                return true;
            if (!live(guard))
                return false;
        }
        if (!hook_->after_.wants(type))
            return false;
        // The window's own handling runs here, so that the owner sees the
        // event again once it is done.
        static_cast<QObject*>(window)->event(event);
        if (live(guard) && hook_->after_.wants(type)) {
            bool handled = false;
            hook_->owner_->hookProc(false, handled, window, event);
        }
        return true;
    }

    WindowHook* hook_;
    int depth_ = 0;
};

WindowHookOwner::~WindowHookOwner()
{
    // Copy: unhooking edits the list.
    const std::vector<WindowHook*> hooks = hooks_;
    for (WindowHook* hook : hooks)
        hook->unSubclass();
}

WindowHook::WindowHook() : filter_(new Filter(this)) {}

WindowHook::~WindowHook()
{
    unSubclass();
    filter_->detach();
}

void WindowHook::addMsg(int type, HookWhen when)
{
    const int bits = static_cast<int>(when);
    if ((bits & static_cast<int>(HookWhen::Before)) != 0)
        before_.add(type);
    if ((bits & static_cast<int>(HookWhen::After)) != 0)
        after_.add(type);
}

void WindowHook::delMsg(int type, HookWhen when)
{
    const int bits = static_cast<int>(when);
    if ((bits & static_cast<int>(HookWhen::Before)) != 0)
        before_.remove(type);
    if ((bits & static_cast<int>(HookWhen::After)) != 0)
        after_.remove(type);
}

bool WindowHook::callOrigWndProc(QEvent* event)
{
    QObject* window = window_.data();
    if (owner_ == nullptr || window == nullptr || event == nullptr)
        return false;
    return window->event(event);
}

bool WindowHook::subclass(QWidget* window, WindowHookOwner* owner)
{
    if (owner_ != nullptr || window == nullptr || owner == nullptr)
        return false;
    window_ = window;
    owner_ = owner;
    owner->hooks_.push_back(this);
    window->installEventFilter(filter_);
    return true;
}

bool WindowHook::unSubclass()
{
    if (owner_ == nullptr)
        return false;
    if (QWidget* window = window_.data())
        window->removeEventFilter(filter_);
    auto& hooks = owner_->hooks_;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
    owner_ = nullptr;
    window_ = nullptr;
    before_.count = 0;
    after_.count = 0;
    return true;
}

} // namespace marlo::controls
