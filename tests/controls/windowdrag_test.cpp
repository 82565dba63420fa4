// The window dragger: a move or a size starts only once the pointer has gone
// past the drag distance with the button held, never on a click.

#include "controls/windowdrag.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace marlo::controls {
namespace {

using test::sendMouse;

// A frameless window with a title label that moves it and a grip that
// sizes it; the window manager's answer is set by the test.
struct Frameless {
    // Lays the window out at 100,100 with size 300x200, puts a 20 px title strip across the top
    // and an 11x11 grip in the bottom-right corner, and gives the grip a minimum size of 150x100.
    // The system-drag callback records the edges of each request and answers with
    // windowManagerMoves.
    Frameless()
    {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 300, 200);
        title = new QLabel(QStringLiteral("title"), &window);
        title->setGeometry(0, 0, 300, 20);
        grip = new QWidget(&window);
        // 289 + 11 = 300 and 189 + 11 = 200, so the grip ends exactly at the window's bottom-right
        // corner.
        grip->setGeometry(289, 189, 11, 11);
        dragger = new WindowDragger(&window);
        dragger->watch(title);
        dragger->watchGrip(grip, QSize(150, 100));
        // The lambda reads windowManagerMoves on each call rather than copying it. A test can
        // therefore set the flag after construction, as every test here does.
        dragger->setSystemDrag([this](QWindow*, Qt::Edges edges) {
            asked.push_back(edges);
            return windowManagerMoves;
        });
        window.show();
    }
    // Returns the global position of the point (5,5) inside the widget. This point lies within
    // both the 11x11 grip and the title, and it is where every press in these tests lands.
    QPoint at(QWidget* widget) const { return widget->mapToGlobal(QPoint(5, 5)); }

    QWidget window;
    QLabel* title = nullptr;
    QWidget* grip = nullptr;
    WindowDragger* dragger = nullptr;
    // When false, the callback reports a refusal, and the expected outcome is that the dragger
    // moves or sizes the window itself.
    bool windowManagerMoves = false;
    std::vector<Qt::Edges> asked;
};

// The first test asserts that the platform's drag distance is below this value.
const int kFar = 40; // well past any drag distance

// Runs with both window-manager answers so that the outcome cannot depend on the callback. None of
// the sequences has a button held while the pointer travels past the distance.
TEST(WindowDrag, AClickOrAShortWiggleNeverStartsAMove)
{
    ASSERT_LT(QApplication::startDragDistance(), kFar);
    for (bool windowManagerMoves : {false, true}) {
        SCOPED_TRACE(windowManagerMoves);
        Frameless f;
        f.windowManagerMoves = windowManagerMoves;
        const QRect start = f.window.geometry();
        const QPoint press = f.at(f.title);

        // A tap, then the pointer goes on without a button.
        test::tap(f.title, press);
        // The pointer travels kFar after a tap, but the move carries no held button.
        sendMouse(f.title, QEvent::MouseMove, press + QPoint(kFar, kFar), Qt::NoButton, Qt::NoButton);
        // A press whose release a child took, then a move without a button.
        sendMouse(f.title, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // The press is still remembered, but this move reports no held button. It checks that the
        // buttons held in the move itself decide whether a drag can start.
        sendMouse(f.title, QEvent::MouseMove, press + QPoint(kFar, 0), Qt::NoButton, Qt::NoButton);
        // A press held but moved less than the drag distance.
        sendMouse(f.title, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        sendMouse(f.title, QEvent::MouseMove, press + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
        sendMouse(f.title, QEvent::MouseButtonRelease, press + QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
        // After a release, even a long move must start nothing.
        sendMouse(f.title, QEvent::MouseMove, press + QPoint(kFar, kFar), Qt::NoButton, Qt::NoButton);
        // The same on the grip.
        test::tap(f.grip, f.at(f.grip));
        sendMouse(f.grip, QEvent::MouseMove, f.at(f.grip) + QPoint(kFar, kFar), Qt::NoButton, Qt::NoButton);

        // The test checks three things: the window manager was never asked, no pointer-following
        // is under way, and the geometry is unchanged.
        EXPECT_TRUE(f.asked.empty());
        EXPECT_FALSE(f.dragger->following());
        EXPECT_EQ(f.window.geometry(), start);
    }
}

// Each case presses, moves to (20,10), moves on to (40,25), releases, and then moves far with no
// button. The expected offsets are the full (40,25) from the press point. For example, "size,
// refused" expects 340x225 with the corner unmoved, and "move with the right button" follows the
// pointer without asking.
TEST(WindowDrag, ADragPastTheDistanceAsksTheWindowManagerOrFollowsThePointer)
{
    const struct {
        const char* name;
        bool onGrip;
        Qt::MouseButton button;
        bool windowManagerMoves;
        bool asked;
        QPoint moved; // how far the window's corner went
        QSize grown;
    } cases[] = {
        {"move, window manager", false, Qt::LeftButton, true, true, {0, 0}, {0, 0}},
        {"move, refused", false, Qt::LeftButton, false, true, {kFar, 25}, {0, 0}},
        {"move with the right button", false, Qt::RightButton, true, false, {kFar, 25}, {0, 0}},
        {"size, window manager", true, Qt::LeftButton, true, true, {0, 0}, {0, 0}},
        {"size, refused", true, Qt::LeftButton, false, true, {0, 0}, {kFar, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frameless f;
        f.windowManagerMoves = c.windowManagerMoves;
        const QRect start = f.window.geometry();
        QWidget* on = c.onGrip ? f.grip : f.title;
        const QPoint press = f.at(on);
        sendMouse(on, QEvent::MouseButtonPress, press, c.button, c.button);
        // This first move is only partway; the expected result depends only on where the pointer
        // ends relative to the press.
        sendMouse(on, QEvent::MouseMove, press + QPoint(kFar / 2, 10), Qt::NoButton, c.button);
        sendMouse(on, QEvent::MouseMove, press + QPoint(kFar, 25), Qt::NoButton, c.button);
        sendMouse(on, QEvent::MouseButtonRelease, press + QPoint(kFar, 25), c.button, Qt::NoButton);
        // Nothing follows after the release.
        sendMouse(on, QEvent::MouseMove, press + QPoint(3 * kFar, 3 * kFar), Qt::NoButton, Qt::NoButton);

        // Two moves past the press must produce at most one request for the whole drag.
        ASSERT_EQ(f.asked.size(), c.asked ? 1U : 0U);
        if (c.asked) {
            // A grip drag asks for the right and bottom edges, while a title drag asks with no
            // edges at all.
            EXPECT_EQ(f.asked[0], c.onGrip ? Qt::Edges(Qt::RightEdge | Qt::BottomEdge) : Qt::Edges());
        }
        EXPECT_EQ(f.window.pos(), start.topLeft() + c.moved);
        EXPECT_EQ(f.window.size(), start.size() + c.grown);
        EXPECT_FALSE(f.dragger->following());
    }
}

// A right-button drag on the grip leaves the size alone, unlike the right-button title move in the
// previous test. A left drag of 1000 px up and left is held at the grip's 150x100 minimum. The
// final press is never released before the Frameless goes.
TEST(WindowDrag, AGripKeepsItsMinimumAndOnlyTheLeftButtonSizes)
{
    Frameless f;
    const QSize start = f.window.size();
    const QPoint press = f.at(f.grip);
    sendMouse(f.grip, QEvent::MouseButtonPress, press, Qt::RightButton, Qt::RightButton);
    sendMouse(f.grip, QEvent::MouseMove, press - QPoint(kFar, kFar), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(f.window.size(), start);
    sendMouse(f.grip, QEvent::MouseButtonRelease, press, Qt::RightButton, Qt::NoButton);

    sendMouse(f.grip, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(f.grip, QEvent::MouseMove, press - QPoint(1000, 1000), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f.window.size(), QSize(150, 100));
}

// A maximised top-level window neither asks nor moves. A dragger on a widget inside a
// QMdiSubWindow moves the sub-window itself, from 10,10 by (40,30) to 50,40, and never consults
// the callback.
TEST(WindowDrag, AMaximisedWindowStaysAndAChildWindowMovesInItsArea)
{
    Frameless f;
    f.window.showMaximized();
    ASSERT_TRUE(f.window.isMaximized());
    const QRect maximised = f.window.geometry();
    QPoint press = f.at(f.title);
    sendMouse(f.title, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(f.title, QEvent::MouseMove, press + QPoint(kFar, kFar), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(f.asked.empty());
    EXPECT_EQ(f.window.geometry(), maximised);

    // A child window moves itself, without the window manager.
    QMdiArea area;
    area.resize(600, 400);
    auto* child = new QWidget;
    auto* title = new QLabel(QStringLiteral("child"), child);
    title->setGeometry(0, 0, 200, 20);
    QMdiSubWindow* sub = area.addSubWindow(child, Qt::FramelessWindowHint);
    sub->setGeometry(10, 10, 200, 150);
    auto* dragger = new WindowDragger(child);
    dragger->watch(title);
    bool asked = false;
    // The lambda marks that it was called and returns true. Had it been consulted, it would have
    // claimed the move and the sub-window would have stayed put, so the position check also
    // catches that case.
    dragger->setSystemDrag([&asked](QWindow*, Qt::Edges) { return asked = true; });
    area.show();
    // Showing the area changes global coordinates, so the press point is taken again.
    press = title->mapToGlobal(QPoint(5, 5));
    sendMouse(title, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(title, QEvent::MouseMove, press + QPoint(kFar, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(dragger->following());
    sendMouse(title, QEvent::MouseButtonRelease, press + QPoint(kFar, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(asked);
    EXPECT_EQ(sub->pos(), QPoint(10 + kFar, 40));

    // ... and stays while it is maximised in its area.
    sub->showMaximized();
    const QRect full = sub->geometry();
    // Maximising moves the title, so the press point is taken again.
    press = title->mapToGlobal(QPoint(5, 5));
    sendMouse(title, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(title, QEvent::MouseMove, press + QPoint(kFar, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(sub->geometry(), full);
}

} // namespace
} // namespace marlo::controls
