// The event hook and the helper windows: order of the before and after calls,
// "handled", the tables, unhooking and owners that go away first.

#include "controls/helperwindows.h"
#include "controls/windowhook.h"
#include "helpercount.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace marlo::controls {
namespace {

// A window that writes down its own handling of every user event.
class TestWindow : public QWidget
{
public:
    // Logs "window N" only for user events, before the normal handling. Because it shares a log
    // with the owner, the log records how the hook's calls interleave with the window's own
    // handling.
    explicit TestWindow(QStringList* log) : log_(log) {}

protected:
    bool event(QEvent* event) override
    {
        if (event->type() >= QEvent::User)
            *log_ << QString("window %1").arg(event->type() - QEvent::User);
        return QWidget::event(event);
    }

private:
    QStringList* log_;
};

// Logs "before N" or "after N" for each hook call. The optional react lets a test set handled,
// ignore the event or destroy objects in the middle of the call.
class TestOwner : public WindowHookOwner
{
public:
    explicit TestOwner(QStringList* log) : log_(log) {}
    std::function<void(bool before, bool& handled, QEvent*)> react;

    void hookProc(bool before, bool& handled, QWidget*, QEvent* event) override
    {
        *log_ << QString("%1 %2").arg(before ? "before" : "after").arg(event->type() - QEvent::User);
        if (react)
            react(before, handled, event);
    }

private:
    QStringList* log_;
};

// Builds the event type QEvent::User + n; the N in every log entry is this n.
QEvent::Type user(int n)
{
    return static_cast<QEvent::Type>(QEvent::User + n);
}

// sendEvent is synchronous, so all log entries are present when it returns.
void send(QWidget* window, int n)
{
    QEvent event(user(n));
    QCoreApplication::sendEvent(window, &event);
}

// Members are built in order and destroyed in reverse. The log exists before the objects that
// point to it, and the hook is destroyed before the owner and the window.
struct HookTest : ::testing::Test {
    QStringList log;
    TestWindow window{&log};
    TestOwner owner{&log};
    WindowHook hook;
};

// Both produces a call before and after, Before only before, and After only after. The unlisted
// event 4 reaches only the window.
TEST_F(HookTest, BeforeAndAfterSurroundTheWindowsOwnHandling)
{
    ASSERT_TRUE(hook.subclass(&window, &owner));
    hook.addMsg(user(1), HookWhen::Both);
    hook.addMsg(user(2), HookWhen::Before);
    hook.addMsg(user(3), HookWhen::After);
    send(&window, 1);
    send(&window, 2);
    send(&window, 3);
    send(&window, 4);
    EXPECT_EQ(log, QStringList({"before 1", "window 1", "after 1", "before 2", "window 2", "window 3",
                                "after 3", "window 4"}));
}

// Setting handled in the before call skips both the window and the after call. The ignored event
// then makes the combined send-and-accepted check false.
TEST_F(HookTest, HandledBeforeSkipsTheWindowAndTheAfterCall)
{
    hook.subclass(&window, &owner);
    hook.addMsg(user(1), HookWhen::Both);
    owner.react = [](bool before, bool& handled, QEvent* event) {
        if (before) {
            handled = true;
            event->ignore();
        }
    };
    QEvent event(user(1));
    EXPECT_FALSE(QCoreApplication::sendEvent(&window, &event) && event.isAccepted());
    EXPECT_EQ(log, QStringList({"before 1"}));
}

// After kAllEvents, beforeCount reports -1. Adding one specific kind replaces this state: the
// count becomes 1 and event 5 no longer reaches the owner.
TEST_F(HookTest, EveryEventThenOneKind)
{
    hook.subclass(&window, &owner);
    hook.addMsg(kAllEvents, HookWhen::Before);
    EXPECT_EQ(hook.beforeCount(), -1);
    send(&window, 5);
    EXPECT_EQ(log, QStringList({"before 5", "window 5"}));
    hook.addMsg(user(6), HookWhen::Before);
    EXPECT_EQ(hook.beforeCount(), 1);
    log.clear();
    send(&window, 5);
    send(&window, 6);
    EXPECT_EQ(log, QStringList({"window 5", "before 6", "window 6"}));
}

// The table can be edited without subclassing. A repeated addition is ignored, and deletion leaves
// a -1 hole. The next addition fills the first hole, even though the same kind is already listed,
// and deleting b removes the copy at index 0.
TEST_F(HookTest, TablesReuseFreeEntriesAndRemoveTheFirstOccurrence)
{
    const int a = user(1);
    const int b = user(2);
    hook.addMsg(a, HookWhen::Before);
    hook.addMsg(b, HookWhen::Before);
    hook.addMsg(a, HookWhen::Before);  // listed already
    EXPECT_EQ(hook.beforeTable(), std::vector<int>({a, b}));
    hook.delMsg(a, HookWhen::Before);
    EXPECT_EQ(hook.beforeTable(), std::vector<int>({-1, b}));
    hook.addMsg(b, HookWhen::Before);  // the free entry comes first
    EXPECT_EQ(hook.beforeTable(), std::vector<int>({b, b}));
    hook.delMsg(b, HookWhen::Before);
    EXPECT_EQ(hook.beforeTable(), std::vector<int>({-1, b}));
    EXPECT_EQ(hook.afterCount(), 0);

    // Removing every kind stops delivery; the next addition starts afresh.
    hook.subclass(&window, &owner);
    // Clearing every kind stops delivery even of event 2, whose entry was still listed. The
    // following addition begins a one-entry table.
    hook.delMsg(kAllEvents, HookWhen::Before);
    send(&window, 2);
    EXPECT_EQ(log, QStringList({"window 2"}));
    hook.addMsg(a, HookWhen::Before);
    EXPECT_EQ(hook.beforeTable(), std::vector<int>({a}));
}

// unSubclass fails when nothing is hooked, and a second subclass fails while the first window
// stays hooked. After unhooking, events reach only the window, and callOrigWndProc reports false.
TEST_F(HookTest, OneWindowAtATimeAndUnhookingRestores)
{
    TestWindow other(&log);
    EXPECT_FALSE(hook.unSubclass());
    ASSERT_TRUE(hook.subclass(&window, &owner));
    EXPECT_FALSE(hook.subclass(&other, &owner));
    EXPECT_EQ(hook.window(), &window);
    hook.addMsg(user(1), HookWhen::Both);
    EXPECT_TRUE(hook.unSubclass());
    send(&window, 1);
    EXPECT_EQ(log, QStringList({"window 1"}));
    EXPECT_FALSE(hook.callOrigWndProc(nullptr));
}

// Destroying the owner while it is hooked stops hooking, and later events reach only the window.
TEST_F(HookTest, AnOwnerThatGoesFirstIsNeverCalledAgain)
{
    auto gone = std::make_unique<TestOwner>(&log);
    hook.subclass(&window, gone.get());
    hook.addMsg(user(1), HookWhen::Both);
    gone.reset();
    EXPECT_FALSE(hook.isHooking());
    send(&window, 1);
    EXPECT_EQ(log, QStringList({"window 1"}));
}

// The hook is destroyed inside its own before call. The window still handles that event, but no
// after call follows, and the second event reaches only the window.
TEST_F(HookTest, TheHookMayGoInsideItsOwnCall)
{
    auto inner = std::make_unique<WindowHook>();
    inner->subclass(&window, &owner);
    inner->addMsg(user(1), HookWhen::Both);
    owner.react = [&inner](bool before, bool&, QEvent*) {
        if (before)
            inner.reset();
    };
    send(&window, 1);
    send(&window, 1);
    EXPECT_EQ(log, QStringList({"before 1", "window 1", "window 1"}));
}

// Once the hooked window is destroyed, window() returns null, and unSubclass still returns true.
TEST_F(HookTest, TheWindowMayGoFirst)
{
    auto doomed = std::make_unique<TestWindow>(&log);
    hook.subclass(doomed.get(), &owner);
    hook.addMsg(kAllEvents, HookWhen::Before);
    doomed.reset();
    EXPECT_EQ(hook.window(), nullptr);
    EXPECT_TRUE(hook.unSubclass());
}

// ---- Helper windows ---------------------------------------------------------------

class HelperOwner : public HelperWindowOwner
{
public:
    QStringList log;
    std::function<void(bool&, QWidget*, QEvent*)> react;

    // Logs the numeric event type of each call, then runs the test's optional react.
    void windowProc(bool& handled, QWidget* window, QEvent* event) override
    {
        log << QString::number(event->type());
        if (react)
            react(handled, window, event);
    }
};

int helperWindowsAlive()
{
    return test::helperWindowCount();
}

// The Create event reaches the owner inside windowCreate, so the window seen there is the one
// returned. The helper is a hidden, frameless top-level window that is transparent to the mouse
// and takes no focus.
TEST(HelperWindows, CreationReachesTheOwnerBeforeTheCallReturns)
{
    HelperOwner owner;
    HelperWindows maker(&owner);
    maker.addMsg(QEvent::Create);
    QWidget* seen = nullptr;
    owner.react = [&seen](bool&, QWidget* window, QEvent*) { seen = window; };
    HelperWindow* window = maker.windowCreate({}, QRect(10, 10, 30, 20));
    EXPECT_EQ(seen, window);
    EXPECT_EQ(owner.log, QStringList({QString::number(QEvent::Create)}));
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// A second destroy of the same window fails and leaves two windows. When the maker goes out of
// scope, the rest are destroyed newest first, and none remain alive.
TEST(HelperWindows, DestroyOnceAndNewestFirstAtRelease)
{
    QStringList order;
    {
        HelperWindows maker;
        HelperWindow* first = maker.windowCreate({});
        HelperWindow* second = maker.windowCreate({});
        HelperWindow* third = maker.windowCreate({});
        EXPECT_TRUE(maker.windowDestroy(second));
        EXPECT_FALSE(maker.windowDestroy(second));
        EXPECT_EQ(maker.windows().size(), 2U);
        QObject::connect(first, &QObject::destroyed, [&order] { order << "first"; });
        QObject::connect(third, &QObject::destroyed, [&order] { order << "third"; });
    }
    EXPECT_EQ(order, QStringList({"third", "first"}));
    EXPECT_EQ(helperWindowsAlive(), 0);
}

// Setting handled skips the helper's own handling. sendEvent still returns true while the event
// stays unaccepted.
TEST(HelperWindows, HandledSkipsTheWindowsOwnHandling)
{
    HelperOwner owner;
    HelperWindows maker(&owner);
    maker.addMsg(QEvent::User);
    owner.react = [](bool& handled, QWidget*, QEvent* event) {
        handled = true;
        event->ignore();
    };
    HelperWindow* window = maker.windowCreate({});
    QEvent event(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(window, &event));
    EXPECT_FALSE(event.isAccepted());
}

// The maker is released inside the timer event of one of its own windows, and that window is
// already hidden while the handler is still running. By the time sendEvent returns, the maker is
// gone and no helper windows remain.
TEST(HelperWindows, ReleasedInsideItsOwnTimerEventGoesAfterwards)
{
    HelperOwner owner;
    auto maker = std::make_unique<HelperWindows>(&owner);
    maker->addMsg(QEvent::Timer);
    HelperWindow* window = maker->windowCreate({});
    owner.react = [&maker](bool&, QWidget* w, QEvent*) {
        maker.reset();
        EXPECT_FALSE(w->isVisible());
    };
    QTimerEvent tick(1);
    QCoreApplication::sendEvent(window, &tick);
    EXPECT_EQ(maker, nullptr);
    EXPECT_EQ(helperWindowsAlive(), 0);
}

} // namespace
} // namespace marlo::controls
