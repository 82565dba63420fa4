#include "capturefakes.h"
#include "fakecapturewindows.h"

#include "editor/operations.h"
#include "editor/toolslogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace marlo;
using editor::ToolCommand;

namespace {

struct ToolsTest : ::testing::Test {
    test::CaptureFixture f;
    test::FakeCaptureWindows windows;
    editor::ToolsLogic tools{f.state};

    void SetUp() override
    {
        f.services.windows = &windows;
        f.state.services.captures = &f.services;
    }
    // Waits (with a deadline) until the runner has delivered everything.
    void settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (tools.busy() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(tools.busy());
    }
    bool run(ToolCommand command)
    {
        const bool started = tools.command(command);
        settle();
        return started;
    }
    // A picture that no two of the steps below turn into the same one.
    static QImage distinct(int seed)
    {
        return test::testFrame(40 + seed, 30, QColor(seed * 20, 100, 200 - seed * 10));
    }
};

// Each window keeps its own four newest steps; Undo walks them back newest
// first and then does nothing.
TEST_F(ToolsTest, UndoStepsBackPerWindowAndStopsAtTheOldestKept)
{
    auto* a = windows.open(distinct(1));
    auto* b = windows.open(distinct(2));

    windows.active = a;
    std::vector<QImage> seenA{a->lead1};
    for (ToolCommand c : {ToolCommand::Flip, ToolCommand::Rotate, ToolCommand::Reverse, ToolCommand::Grayscale,
                          ToolCommand::Rotate, ToolCommand::Flip}) {
        ASSERT_TRUE(run(c));
        seenA.push_back(a->lead1);
    }
    windows.active = b;
    const QImage bStart = b->lead1;
    ASSERT_TRUE(run(ToolCommand::Flip));
    EXPECT_NE(b->lead1, bStart);
    EXPECT_EQ(tools.history().count(b->id), 1);
    EXPECT_EQ(tools.history().count(a->id), 4);

    // B's Undo touches only B.
    ASSERT_TRUE(run(ToolCommand::Undo));
    EXPECT_EQ(b->lead1, bStart);
    EXPECT_FALSE(run(ToolCommand::Undo)); // nothing left: nothing happens
    EXPECT_EQ(b->lead1, bStart);

    windows.active = a;
    for (int back = 5; back >= 2; --back) {
        ASSERT_TRUE(run(ToolCommand::Undo));
        EXPECT_EQ(a->lead1, seenA[back]) << back;
    }
    EXPECT_FALSE(run(ToolCommand::Undo));
    EXPECT_EQ(a->lead1, seenA[2]);

    // Three commands, Undo, a further command, Undo, Undo.
    const QImage p0 = a->lead1;
    run(ToolCommand::Flip);
    const QImage p1 = a->lead1;
    run(ToolCommand::Rotate);
    const QImage p2 = a->lead1;
    run(ToolCommand::Reverse);
    run(ToolCommand::Undo);
    EXPECT_EQ(a->lead1, p2);
    run(ToolCommand::Grayscale);
    run(ToolCommand::Undo);
    EXPECT_EQ(a->lead1, p2);
    run(ToolCommand::Undo);
    EXPECT_EQ(a->lead1, p1); // the picture before the rotation
    run(ToolCommand::Undo);
    EXPECT_EQ(a->lead1, p0);

    // A closed window's steps go with it.
    run(ToolCommand::Flip);
    tools.windowClosed(a->id);
    EXPECT_EQ(tools.history().count(a->id), 0);
}

TEST_F(ToolsTest, NothingHappensWithoutAnActiveCapture)
{
    auto* a = windows.open(distinct(1));
    windows.active = nullptr;
    const QImage before = a->lead1;
    for (ToolCommand c : {ToolCommand::Flip, ToolCommand::Rotate, ToolCommand::Undo})
        EXPECT_FALSE(run(c));
    tools.setSlider(1, 50);
    settle();
    EXPECT_EQ(a->lead1, before);
    EXPECT_EQ(tools.history().count(a->id), 0);
    EXPECT_FALSE(tools.enabled());
}

// Gamma then contrast, both from the base; labels tell what is applied; the
// first move takes one undo step; a button resets the sliders.
TEST_F(ToolsTest, SlidersAddUpFromTheirBase)
{
    auto* a = windows.open(distinct(3));
    const QImage base = a->lead1;
    EXPECT_EQ(tools.sliderLabel(0), "100%");
    EXPECT_EQ(tools.sliderLabel(1), "0%");

    tools.setSlider(0, 40);
    settle();
    EXPECT_EQ(a->lead1, editor::gamma(base, 40).picture);
    tools.setSlider(1, 20);
    settle();
    EXPECT_EQ(a->lead1, editor::contrast(editor::gamma(base, 40).picture, 200).picture);
    EXPECT_EQ(tools.sliderLabel(0), "40%");
    EXPECT_EQ(tools.sliderLabel(1), "20%");
    tools.setSlider(0, 0); // gamma 0 counts as 1
    settle();
    EXPECT_EQ(a->lead1, editor::contrast(editor::gamma(base, 1).picture, 200).picture);
    EXPECT_EQ(tools.sliderLabel(0), "0%");
    EXPECT_EQ(tools.history().count(a->id), 1);

    run(ToolCommand::Flip);
    EXPECT_EQ(tools.slider(0), 100);
    EXPECT_EQ(tools.slider(1), 0);
    run(ToolCommand::Undo);
    run(ToolCommand::Undo);
    EXPECT_EQ(a->lead1, base);
}

// A drag end to end: many moves while one recomputation runs leave at most
// one waiting, and the picture ends at the last value.
TEST_F(ToolsTest, ADraggedSliderKeepsOnlyTheNewestValue)
{
    auto* a = windows.open(test::testFrame(800, 600));
    const QImage base = a->lead1;
    int started = 0;
    QObject::connect(&tools.runner(), &editor::EditRunner::finished, &tools, [&] { ++started; });
    for (int v = 1; v <= 100; ++v)
        tools.setSlider(1, v);
    settle();
    EXPECT_LE(started, 2); // the first value, then the newest
    EXPECT_EQ(a->lead1, editor::contrast(base, 1000).picture);
}

TEST_F(ToolsTest, AResultForAClosedWindowIsDropped)
{
    auto* a = windows.open(distinct(4));
    const QImage before = a->lead1;
    ASSERT_TRUE(tools.command(ToolCommand::Rotate));
    a->closed = true;
    settle();
    EXPECT_EQ(a->lead1, before);
    EXPECT_EQ(tools.history().count(a->id), 0);
}

// The hourglass shows while a command runs, and goes when the tools go away
// with the command still under way.
TEST_F(ToolsTest, TheHourglassLastsAsLongAsTheCommand)
{
    windows.open(distinct(5));
    ASSERT_TRUE(tools.command(ToolCommand::Flip));
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    settle();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        editor::ToolsLogic gone{f.state};
        ASSERT_TRUE(gone.command(ToolCommand::Rotate));
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UndoHistory, CapDropsTheOldestStepsOfAnyWindow)
{
    const QImage picture = test::testFrame(100, 100); // 40000 bytes
    editor::UndoHistory history(3 * picture.sizeInBytes());
    history.push(1, picture);
    history.push(2, picture);
    history.push(1, picture);
    history.push(2, picture);
    EXPECT_EQ(history.count(1), 1);
    EXPECT_EQ(history.count(2), 2);
    EXPECT_EQ(history.bytes(), 3 * picture.sizeInBytes());
}

} // namespace
