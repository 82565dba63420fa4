#include "capturefakes.h"

#include "captures/ui/capturecommands.h"
#include "captures/ui/viewerwindow.h"
#include "controls/boxcontrols.h"
#include "controls/marlobutton.h"
#include "controls/windowdrag.h"
#include "editor/operations.h"
#include "editor/ui/toolswindow.h"
#include "platform/twips.h"
#include "textfit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QSlider>
#include <QTest>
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
    auto* resized = dynamic_cast<captures::Viewer*>(logic.activeCapture());
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->picture().size(), QSize(100, 50));
    // Its window is fitted to the picture box: 70 twips wider and 490
    // taller than the picture, not the 950 and 510 of a new capture.
    const QSize fitted(platform::pixelsToTwips(100) + 70, platform::pixelsToTwips(50) + 490);
    EXPECT_EQ(resized->logic().windowSizeTwips(), fitted);
    EXPECT_EQ(controls::hostWindow(resized)->size(), platform::twipsToPixels(fitted));

    // Nothing active: the buttons are off, and the tools close with the last
    // capture window (the window itself may already be gone).
    const QPointer<editor::Tools> guard(tools);
    area.setActiveSubWindow(nullptr);
    for (auto* viewer : commands.desk().viewers())
        viewer->closeWindow();
    QCoreApplication::processEvents();
    if (guard) {
        EXPECT_FALSE(guard->logic().enabled());
    }
    EXPECT_FALSE(f.state.ToolsOpen);
    editorWindows.UnloadLTools();
    EXPECT_FALSE(f.state.ToolsOpen);
}

// The resize dialog's skinned check boxes: aspect ticked and resample
// unticked at the start; a click changes the box and the choice together.
TEST(ResizeDialogWindow, CheckBoxesFollowClicks)
{
    test::CaptureFixture f;
    auto* dialog = new editor::ResizeDialog(f.state, nullptr);
    ASSERT_TRUE(dialog->InitTheForm(300, 200));
    EXPECT_EQ(dialog->check(0)->Value(), 2);
    EXPECT_EQ(dialog->check(1)->Value(), 0);
    QTest::mouseClick(dialog->check(1), Qt::LeftButton, Qt::NoModifier, dialog->check(1)->rect().center());
    EXPECT_EQ(dialog->check(1)->Value(), 2);
    EXPECT_TRUE(dialog->logic().resample());
    QTest::mouseClick(dialog->check(0), Qt::LeftButton, Qt::NoModifier, dialog->check(0)->rect().center());
    EXPECT_EQ(dialog->check(0)->Value(), 0);
    EXPECT_FALSE(dialog->logic().aspect());

    // The boxes take digits only.
    dialog->box(0)->end(false);
    QTest::keyClicks(dialog->box(0), QStringLiteral("-x."));
    EXPECT_EQ(dialog->box(0)->text(), QStringLiteral("300"));

    int chosen = 0;
    QObject::connect(dialog, &editor::ResizeDialog::chosen, [&](int width, int height, bool resample) {
        ++chosen;
        EXPECT_EQ(QSize(width, height), QSize(300, 200));
        EXPECT_TRUE(resample);
    });
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton, Qt::NoModifier, dialog->acceptButton()->rect().center());
    EXPECT_EQ(chosen, 1);
    delete dialog;
}

// Every text of the graphic tools window and of the resize dialog can be
// read whole with the fonts the program is installed with.
TEST(ToolsWindow, EveryTextFitsInTheToolsAndTheResizeDialog)
{
    test::CaptureFixture f;
    QMdiArea area;
    area.resize(1000, 800);
    area.show();
    captures::CaptureCommands commands(f.state, &area);
    editor::EditorWindowsImpl editorWindows(f.state, nullptr);
    f.state.services.editor = &editorWindows;
    commands.desk().openCaptureWindow(shell::CaptureOrigin::Player, test::testFrame(200, 100));
    auto* tools = qobject_cast<editor::Tools*>(editorWindows.Tools());
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(test::allTextsFit(tools));
    tools->Cmd2Click(static_cast<int>(editor::ToolCommand::Resize));
    ASSERT_NE(tools->resizeDialog(), nullptr);
    EXPECT_TRUE(test::allTextsFit(tools->resizeDialog()));
    tools->resizeDialog()->close();
    area.closeAllSubWindows();
}

} // namespace
