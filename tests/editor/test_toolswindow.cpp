#include "capturefakes.h"

#include "captures/ui/capturecommands.h"
#include "captures/ui/viewerwindow.h"
#include "editor/operations.h"
#include "editor/ui/toolswindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QSlider>
#include <gtest/gtest.h>

using namespace marlo;

namespace {

// What the editor needs from the shell and the capture windows, on the real
// ones: the capture commands publish the capture windows; a new capture
// window opens the tools; the active capture is the one in front and takes
// the tools' result; the gallery or nothing in front disables them; a
// picture handed back opens a new capture window.
TEST(ToolsContract, TheRealCaptureWindowsServeTheTools)
{
    test::CaptureFixture f;
    QMdiArea area;
    area.resize(1000, 800);
    captures::CaptureCommands commands(f.state, &area);
    ASSERT_EQ(f.state.services.captures, &commands.services());
    editor::EditorWindowsImpl editorWindows(f.state, nullptr);
    f.state.services.editor = &editorWindows;

    const QImage frame = test::testFrame(200, 100);
    commands.desk().openCaptureWindow(shell::CaptureOrigin::Player, frame);
    auto* tools = qobject_cast<editor::Tools*>(editorWindows.Tools());
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(f.state.ToolsOpen);
    editor::ToolsLogic& logic = tools->logic();
    shell::CaptureView* view = logic.activeCapture();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->picture(), frame);

    auto settle = [&] {
        QElapsedTimer clock;
        clock.start();
        while (logic.busy() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    tools->Cmd2Click(static_cast<int>(editor::ToolCommand::Flip));
    settle();
    EXPECT_EQ(view->picture(), editor::flip(frame).picture);
    EXPECT_EQ(view->clipPicture(), view->picture()); // one picture per capture

    tools->slider(1)->setValue(30);
    settle();
    EXPECT_EQ(tools->Label2->text(), "30%");
    EXPECT_EQ(view->picture(), editor::contrast(editor::flip(frame).picture, 300).picture);

    // A resize hands a new capture window back (OpThumb 2: no gallery).
    f.store("OpThumb", QStringLiteral("2"));
    ASSERT_TRUE(logic.resize(100, 50, true));
    settle();
    ASSERT_EQ(commands.desk().viewers().size(), 2u);
    EXPECT_EQ(logic.activeCapture()->picture().size(), QSize(100, 50));

    // Nothing active: the buttons are off.
    area.setActiveSubWindow(nullptr);
    for (auto* viewer : commands.desk().viewers())
        viewer->closeWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(logic.enabled());
    editorWindows.UnloadLTools();
    EXPECT_FALSE(f.state.ToolsOpen);
}

} // namespace
