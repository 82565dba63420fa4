/*
 * Drives the capture windows in a QMdiArea through a CaptureDesk. Each test takes a still capture
 * with ManualCapture, and the "OpThumb" setting decides what it opens: "1" a capture window and a
 * gallery thumbnail, "2" only the window, "0" only the thumbnail. The tests then work the Viewer
 * windows, the QuickShots gallery, the modal FullS view, the watermark dialog, and the wallpaper
 * and save-all commands. They do this by emitting button signals or sending mouse and key events,
 * and check status lines, enabled commands, files written and the stacking order. The fixture
 * points the services' window and save-capture hooks at the desk and at a CaptureSaver. Closings
 * that finish on the event loop are followed by processEvents before the checks.
 */
#include "../shell/capturefakes.h"

#include "captures/ui/capturedesk.h"
#include "captures/ui/chrome.h"
#include "captures/ui/fullscreenwindow.h"
#include "captures/ui/quickshotswindow.h"
#include "captures/ui/viewerwindow.h"
#include "captures/ui/watermarkwindow.h"
#include "captures/wallpaper.h"
#include "testsupport.h"
#include "textfit.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturefile.h"
#include "shell/capture.h"
#include "shell/savecapture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace marlo;
using namespace marlo::captures;

namespace {

// The members are built in the order they are declared. The area, desk, capture and saver all take
// f's state and services, so f must come first.
struct CaptureWindowsTest : ::testing::Test {
    test::CaptureFixture f;
    QMdiArea area;
    CaptureDesk desk{f.state, f.services, &area};
    shell::ManualCapture capture{f.state, f.services};
    shell::CaptureSaver saver{f.state, f.services};

    void SetUp() override
    {
        // The area is shown at 1200x900, so the sub windows get real geometry and activation.
        area.resize(1200, 900);
        area.show();
        f.services.windows = &desk;
        f.services.saveCapture = [this](std::function<void(bool)> done) { saver.SaveCapture(std::move(done)); };
        // The post hook runs its work at once, so each CaptureStill has finished before the next
        // line of a test.
        capture.setPost([](std::function<void()> work) { work(); });
        f.frames.frame = test::testFrame(320, 240);
    }
    // Closing every sub window keeps one test's windows from outliving it.
    void TearDown() override { area.closeAllSubWindows(); }
    // The open full-screen view, if any.
    static FullS* fullScreen()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* view = qobject_cast<FullS*>(widget); view != nullptr && view->isVisible())
                return view;
        }
        return nullptr;
    }
    static void closeFullScreen()
    {
        // Escape closes an open view. processEvents then lets the closing finish, and it is
        // harmless when no view was open.
        if (FullS* view = fullScreen())
            QTest::keyClick(view, Qt::Key_Escape);
        QApplication::processEvents();
    }
    // The thumbnail mode is stored before the capture. The result is the newest capture window, or
    // null when the mode opens none.
    Viewer* captureWith(const char* opThumb)
    {
        f.store("OpThumb", QString::fromLatin1(opThumb));
        capture.CaptureStill();
        return desk.viewers().empty() ? nullptr : desk.viewers().back();
    }
};

TEST_F(CaptureWindowsTest, CaptureOpensAWindowAndAThumbnail)
{
    Viewer* viewer = captureWith("1");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), "Capture Window 1");
    EXPECT_EQ(desk.activeCapture(), viewer);
    EXPECT_EQ(viewer->picture(), f.frames.frame);
    QMdiSubWindow* sub = subWindow(viewer);
    ASSERT_NE(sub, nullptr);
    // 950 by 510 twips at 15 twips per pixel add 63 by 34 pixels to the picture.
    EXPECT_EQ(sub->size(), QSize(320 + 63, 240 + 34)); // picture + 950 x 510 twips
    EXPECT_EQ(viewer->lead1()->bitmap(), f.frames.frame);

    QuickShots* gallery = desk.gallery();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->windowTitle(), "Captured Thumbnails");
    ASSERT_NE(gallery->thumb(0), nullptr);
    EXPECT_EQ(gallery->thumb(0)->bitmap(), f.frames.frame);
    // Thumbnails sit at an 8-pixel margin and are 113 pixels square. The next one starts 114
    // pixels on, at x = 122.
    EXPECT_EQ(gallery->thumb(0)->geometry(), QRect(8, 8, 113, 113));
    // The gallery sits behind the capture window.
    const QList<QMdiSubWindow*> order = area.subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(order.front(), subWindow(gallery));
    EXPECT_EQ(order.back(), sub);
    // A capture window turns the save-capture and print-frame commands on, with a count of 1.
    EXPECT_EQ(f.main.cmd(shell::kCmdSaveCapture), 1);
    EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 1);

    // A second capture: a second window and thumbnail in the same gallery.
    Viewer* second = captureWith("1");
    EXPECT_EQ(second->windowTitle(), "Capture Window 2");
    EXPECT_EQ(desk.gallery(), gallery);
    EXPECT_EQ(gallery->thumb(1)->geometry().topLeft(), QPoint(122, 8));
}

// The capture that first makes the gallery leaves it behind the video window
// and the older capture windows, also when the main window is activated again
// afterwards (the area then activates the child it last counted as active).
TEST_F(CaptureWindowsTest, TheCaptureThatMakesTheGalleryLeavesItBehindEveryWindow)
{
    // A frameless video sub window is active before the captures. After the area is deactivated
    // and activated again, four windows remain: the video, the older capture, the gallery at the
    // bottom and the newest capture on top.
    auto* video = new QWidget;
    video->resize(400, 300);
    QMdiSubWindow* videoSub = area.addSubWindow(video, Qt::FramelessWindowHint);
    videoSub->show();
    area.setActiveSubWindow(videoSub);
    Viewer* older = captureWith("2");
    ASSERT_NE(older, nullptr);
    ASSERT_EQ(desk.gallery(), nullptr);
    Viewer* viewer = captureWith("1");
    ASSERT_NE(desk.gallery(), nullptr);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&area, &deactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&area, &activate);
    QApplication::processEvents();
    const QList<QMdiSubWindow*> order = area.subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order.front(), subWindow(desk.gallery()));
    EXPECT_EQ(order.back(), subWindow(viewer));
    EXPECT_EQ(desk.activeCapture(), viewer);
}

TEST_F(CaptureWindowsTest, SaveButtonWritesTheWatermarkedFrameInTheAutoSaveFolder)
{
    // Auto-save puts the file in the auto-save folder as auto1.jpg. The batch watermark draws
    // "Marlo" at (200, 180) on the copy that is saved.
    f.state.AutoSave = true;
    f.state.AutoDir = true;
    f.store("Ext", QStringLiteral(".jpg"));
    f.state.UseWatermark = true;
    f.state.WatermarkBATCH = true;
    f.state.sFontText = QStringLiteral("Marlo");
    f.state.SFontName = QStringLiteral("DejaVu Sans");
    f.state.SFontSize = 18;
    f.state.sFontColor = 0xFFFFFF;
    f.state.PositionX = 200;
    f.state.PositionY = 180;
    Viewer* viewer = captureWith("2");
    ASSERT_NE(viewer, nullptr);
    // button(6) is the save button. Emitting its Click runs the whole save at once.
    emit viewer->button(6)->Click();

    const QString path = f.autoSave() + "/auto1.jpg";
    EXPECT_EQ(f.state.CurrentFileName, path);
    EXPECT_EQ(f.main.status(0), "Frame Saved");
    const platform::PictureLoad saved = platform::loadPicture(path);
    ASSERT_TRUE(saved.ok());
    const QImage file = saved.picture.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(file.size(), f.frames.frame.size());
    // The frame, away from the text; the text where it was put.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
               std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    EXPECT_TRUE(near(file.pixel(40, 40), f.frames.frame.pixel(40, 40)));
    EXPECT_TRUE(near(file.pixel(100, 150), f.frames.frame.pixel(100, 150)));
    int changed = 0;
    // The region from (200, 180) to the picture's corner holds the text. More than 30 changed
    // pixels show that it was drawn.
    for (int y = 180; y < 240; ++y)
        for (int x = 200; x < 320; ++x)
            changed += near(file.pixel(x, y), f.frames.frame.pixel(x, y)) ? 0 : 1;
    EXPECT_GT(changed, 30);
    EXPECT_EQ(viewer->picture(), f.frames.frame); // the window keeps its picture
}

TEST_F(CaptureWindowsTest, ClosingTheLastCaptureWindowDisablesPrintAndSave)
{
    Viewer* first = captureWith("2");
    captureWith("2");
    // With one window closed, one remains, and the save-capture command stays on.
    first->closeWindow();
    QApplication::processEvents();
    EXPECT_EQ(desk.viewers().size(), 1u);
    EXPECT_EQ(f.main.cmd(shell::kCmdSaveCapture), 1);
    // button(0) is the close button. Closing the last window brings the window count to 0, turns
    // both commands off and closes the graphic tools once.
    desk.viewers().front()->button(0)->Click();
    QApplication::processEvents();
    EXPECT_TRUE(desk.viewers().empty());
    EXPECT_EQ(f.state.KidCount, 0);
    EXPECT_EQ(f.main.cmd(shell::kCmdSaveCapture), 0);
    EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 0);
    EXPECT_EQ(f.toolsClosed, 1);
}

TEST_F(CaptureWindowsTest, PrintFrameWithTheGalleryInFrontTakesTheLastCaptureWindowInFront)
{
    // printTarget is the active capture window. While the gallery is active, it is the capture
    // window that was last in front.
    Viewer* first = captureWith("1");
    Viewer* second = captureWith("1");
    ASSERT_NE(desk.gallery(), nullptr);
    area.setActiveSubWindow(subWindow(first));
    EXPECT_EQ(desk.printTarget(), first);
    area.setActiveSubWindow(subWindow(desk.gallery()));
    EXPECT_EQ(desk.activeCapture(), nullptr);
    EXPECT_EQ(desk.printTarget(), first);
    area.setActiveSubWindow(subWindow(second));
    area.setActiveSubWindow(subWindow(desk.gallery()));
    EXPECT_EQ(desk.printTarget(), second);
    // Once it has closed, the one in front before it.
    second->closeWindow();
    QApplication::processEvents();
    area.setActiveSubWindow(subWindow(desk.gallery()));
    EXPECT_EQ(desk.printTarget(), first);
}

TEST_F(CaptureWindowsTest, GalleryOpensTheHighlightedThumbnail)
{
    captureWith("0");
    f.frames.frame = test::testFrame(200, 100, QColor(5, 5, 5));
    captureWith("0");
    EXPECT_TRUE(desk.viewers().empty());
    QuickShots* gallery = desk.gallery();
    ASSERT_NE(gallery, nullptr);

    // The gallery's button(2) opens the highlighted thumbnail in a window. Before any thumbnail is
    // highlighted, it opens nothing.
    emit gallery->button(2)->MouseDown(1, 0, 0, 0); // nothing highlighted yet
    EXPECT_TRUE(desk.viewers().empty());

    // A click opens the full-screen view. The highlight and SelectedThumb take effect once the
    // view has closed.
    QTest::mousePress(gallery->thumb(1), Qt::LeftButton);
    QTest::mouseRelease(gallery->thumb(1), Qt::LeftButton);
    closeFullScreen();
    EXPECT_EQ(f.state.SelectedThumb, 1);
    EXPECT_EQ(gallery->thumb(1)->frameColor(), gallery::kHighlightFrame);
    emit gallery->button(2)->MouseDown(1, 0, 0, 0);
    ASSERT_EQ(desk.viewers().size(), 1u);
    // The window opened shows the second frame, the 200x100 one captured last.
    EXPECT_EQ(desk.viewers().front()->picture(), f.frames.frame);

    // Closing the gallery: a new capture makes a new, empty one.
    emit gallery->button(0)->MouseDown(1, 0, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(desk.gallery(), nullptr);
    EXPECT_FALSE(f.state.ThumbsOpen);
    captureWith("0");
    ASSERT_NE(desk.gallery(), nullptr);
    EXPECT_EQ(desk.gallery()->thumb(0)->geometry().topLeft(), QPoint(8, 8));
    EXPECT_EQ(desk.gallery()->thumb(1), nullptr);
}

TEST_F(CaptureWindowsTest, GalleryScrollsItsInnerPanel)
{
    // Twelve thumbnails overflow the gallery, so its inner panel scrolls. Its scroll bar does not
    // count in pixels: a value of 600 moves the panel up by 40.
    for (int i = 0; i < 12; ++i)
        captureWith("0");
    QuickShots* gallery = desk.gallery();
    ASSERT_NE(gallery, nullptr);
    QScrollBar* bar = gallery->scrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 1755);
    bar->setValue(600);
    EXPECT_EQ(gallery->innerPanel()->y(), -40);
}

TEST_F(CaptureWindowsTest, ZoomFollowsTheClicks)
{
    Viewer* viewer = captureWith("2");
    // Each left click raises the zoom factor and sets Zoom mode. The right click lowers it by 10,
    // from 120 to 110.
    QTest::mouseClick(viewer->lead1(), Qt::LeftButton);
    QTest::mouseClick(viewer->lead1(), Qt::LeftButton);
    EXPECT_EQ(viewer->lead1()->zoomFactor(), 120);
    EXPECT_EQ(viewer->lead1()->paintMode(), platform::PaintMode::Zoom);
    QTest::mouseClick(viewer->lead1(), Qt::RightButton);
    EXPECT_EQ(viewer->lead1()->zoomFactor(), 110);
}

TEST_F(CaptureWindowsTest, AMinimisedCaptureWindowCanBeRestored)
{
    Viewer* viewer = captureWith("2");
    QMdiSubWindow* sub = subWindow(viewer);
    ASSERT_NE(sub, nullptr);
    // button(2) minimises the window. A minimised window loses FramelessWindowHint, so it has a
    // title bar to be restored from; showNormal brings the frameless look back.
    emit viewer->button(2)->Click();
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::FramelessWindowHint)); // a bar to restore it from
    sub->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(CaptureWindowsTest, WatermarkDialogStartsEmptyEveryTime)
{
    f.state.sFontText = QStringLiteral("before");
    int done = 0;
    // The dialog may not be the active modal widget when this runs, so the visible top-level
    // widgets are searched as a fallback.
    desk.askWatermarkText([&] { ++done; });
    auto* dialog = qobject_cast<frmWatermark*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmWatermark*>(w); d != nullptr && d->isVisible())
                dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    // Even with "before" stored, the field starts empty, and Save stays disabled until text is
    // typed.
    EXPECT_TRUE(dialog->edit()->text().isEmpty());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    dialog->edit()->setText(QStringLiteral("  typed "));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    emit dialog->saveButton()->Click();
    QApplication::processEvents();
    EXPECT_EQ(done, 1);
    // The text is stored exactly as typed, spaces included.
    EXPECT_EQ(f.state.sFontText, "  typed ");

    // The close button keeps the text and the status line.
    f.main.setStatus(0, QStringLiteral("kept"));
    frmWatermark second(f.state);
    // The dialog lives on the stack, so deletion on close is turned off to keep Qt from deleting
    // it a second time.
    second.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(second.edit()->text().isEmpty());
    second.edit()->setText(QStringLiteral("never"));
    emit second.closeButton()->Click();
    EXPECT_EQ(f.state.sFontText, "  typed ");
    EXPECT_EQ(f.main.status(0), "kept");
}

TEST_F(CaptureWindowsTest, ThumbnailOpensTheFullScreenViewAndEscapeClosesIt)
{
    f.frames.frame = test::testFrame(320, 240);
    captureWith("0");
    f.frames.frame = test::testFrame(200, 100, QColor(5, 5, 5));
    captureWith("0");
    QuickShots* gallery = desk.gallery();
    ASSERT_NE(gallery, nullptr);

    // The press opens a modal full-screen view on the thumbnail's own picture. The highlight stays
    // off while the view is open.
    QTest::mousePress(gallery->thumb(0), Qt::LeftButton);
    FullS* view = fullScreen();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isModal());
    EXPECT_EQ(view->picture().original(), gallery->logic().thumbs()[0].picture);
    EXPECT_EQ(f.state.SelectedThumb, 0);
    EXPECT_NE(gallery->thumb(0)->frameColor(), gallery::kHighlightFrame); // not before it closes

    // On a 1024 x 768 screen the 320 x 240 picture sits in the middle, at its own size.
    view->resize(1024, 768);
    EXPECT_EQ(view->picturePlace(), QRect(352, 264, 320, 240));
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(shown.copy(352, 264, 320, 240), test::testFrame(320, 240));
    EXPECT_EQ(view->picture().scalings(), 0);

    // Keys that type nothing, such as Left and F5, leave the view open.
    QTest::keyClick(view, Qt::Key_Left); // types nothing: stays
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(fullScreen(), view);
    QTest::keyClick(view, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(fullScreen(), nullptr);
    EXPECT_EQ(f.state.SelectedThumb, 0);
    EXPECT_EQ(gallery->thumb(0)->frameColor(), gallery::kHighlightFrame);

    // A click closes it too; the thumbnail is still there to open again.
    QTest::mousePress(gallery->thumb(1), Qt::LeftButton);
    ASSERT_NE(fullScreen(), nullptr);
    // A mouse click also closes the view. It was opened on thumbnail 1, so thumbnail 1 becomes the
    // selection and thumbnail 0 loses its highlight frame.
    QTest::mouseClick(fullScreen(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(fullScreen(), nullptr);
    EXPECT_EQ(f.state.SelectedThumb, 1);
    EXPECT_EQ(gallery->thumb(0)->frameColor(), gallery::kPlainFrame);
    EXPECT_EQ(gallery->thumb(1)->bitmap(), f.frames.frame);
}

TEST_F(CaptureWindowsTest, WallpaperButtonsUseTheirOwnPictures)
{
    // Saving the background uses the real commands. Setting the desktop wallpaper only records the
    // picture, so no desktop program runs.
    WallpaperCommands wallpaper(f.state, platform::systemProgramRunner());
    int shown = 0;
    wallpaper.showBackground = [&] { ++shown; };
    f.services.saveAsBackground = [&](const QImage& picture) { wallpaper.SaveAsBackground(picture); };
    std::vector<QImage> desktop; // the pictures handed to the desktop command
    f.services.setAsSystemWallpaper = [&](const QImage& picture) { desktop.push_back(picture); };
    const QString folder = f.state.ProgramFolder + "/WallPaper/";

    // The capture window's button: that window's own picture.
    f.frames.frame = test::testFrame(160, 90, QColor(200, 10, 10));
    Viewer* viewer = captureWith("1");
    f.frames.frame = test::testFrame(100, 60, QColor(10, 200, 10));
    captureWith("1");
    // The first capture window's buttons 4 and 5 use its own 160x90 picture, not the 100x60 frame
    // captured later.
    emit viewer->button(4)->Click();
    EXPECT_EQ(f.state.PicFolder, folder + "wpaper1.jpg");
    EXPECT_EQ(f.main.status(0), "Wallpaper Saved");
    EXPECT_EQ(platform::queryPictureFile(folder + "wpaper1.jpg").size, QSize(160, 90));
    EXPECT_EQ(shown, 1);
    emit viewer->button(5)->Click();
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(desktop[0].size(), QSize(160, 90));

    // The gallery's buttons: nothing without a highlighted thumbnail, then the
    // highlighted one.
    QuickShots* gallery = desk.gallery();
    ASSERT_NE(gallery, nullptr);
    // Gallery buttons 3 and 4 do nothing while no thumbnail is highlighted. Once thumbnail 1 is
    // highlighted, they use its 100x60 picture.
    emit gallery->button(3)->MouseDown(1, 0, 0, 0);
    emit gallery->button(4)->MouseDown(1, 0, 0, 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "wpaper2.jpg"));
    EXPECT_EQ(desktop.size(), 1u);
    QTest::mouseClick(gallery->thumb(1), Qt::LeftButton);
    closeFullScreen();
    emit gallery->button(3)->MouseDown(1, 0, 0, 0);
    EXPECT_EQ(f.state.PicFolder, folder + "wpaper2.jpg");
    EXPECT_EQ(platform::queryPictureFile(folder + "wpaper2.jpg").size, QSize(100, 60));
    emit gallery->button(4)->MouseDown(1, 0, 0, 0);
    ASSERT_EQ(desktop.size(), 2u);
    EXPECT_EQ(desktop[1], gallery->logic().thumbs()[1].picture);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(CaptureWindowsTest, SaveAllWritesEveryThumbnailOffTheInterfaceThread)
{
    f.store("Ext", QStringLiteral(".png"));
    std::vector<QImage> pictures;
    for (int i = 0; i < 4; ++i) {
        f.frames.frame = test::testFrame(160 + i, 90, QColor(i * 40, 90, 160));
        pictures.push_back(f.frames.frame);
        captureWith("0");
    }
    QuickShots* gallery = desk.gallery();
    ASSERT_NE(gallery, nullptr);
    // button(5) starts the save in the background, so running() is true straight away, and a
    // second press while it runs is ignored.
    emit gallery->button(5)->MouseDown(1, 0, 0, 0);
    EXPECT_TRUE(desk.saveAll().running());
    emit gallery->button(5)->MouseDown(1, 0, 0, 0); // a second press while it runs does nothing
    QElapsedTimer deadline;
    deadline.start();
    // The results come back through the event loop. qWait keeps it turning until the status line
    // changes, or for 20 seconds at most.
    while (f.main.status(0) != "All Thumbs Saved" && deadline.elapsed() < 20000)
        QTest::qWait(10);
    EXPECT_EQ(f.main.status(0), "All Thumbs Saved");
    EXPECT_FALSE(desk.saveAll().running());
    const QStringList names = QDir(f.autoSave()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, QStringList({"AutoThumb1.png", "AutoThumb2.png", "AutoThumb3.png", "AutoThumb4.png"}));
    for (int i = 0; i < 4; ++i) {
        const platform::PictureLoad load = platform::loadPicture(f.autoSave() + QStringLiteral("/AutoThumb%1.png").arg(i + 1));
        ASSERT_TRUE(load.ok());
        // Each file matches its own capture: the widths, 160 to 163, and the colours differ per
        // picture.
        EXPECT_EQ(load.picture.convertToFormat(QImage::Format_RGB32), pictures[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(f.state.CurrentFileName, f.autoSave() + "/AutoThumb4.png");

    // A failure: the message names the file; no "All Thumbs Saved".
    QDir(f.autoSave()).removeRecursively();
    // A regular file where the folder should be makes the first thumbnail fail. The message names
    // that file, and the success status never appears.
    ASSERT_TRUE(test::writeFile(f.autoSave(), "not a folder"));
    f.main.setStatus(0, {});
    emit gallery->button(5)->MouseDown(1, 0, 0, 0);
    deadline.restart();
    while (f.messages.shown.empty() && deadline.elapsed() < 20000)
        QTest::qWait(10);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.messages.shown[0].text.contains(f.autoSave() + "/AutoThumb1.png")) << qPrintable(f.messages.shown[0].text);
    EXPECT_NE(f.main.status(0), "All Thumbs Saved");
}

// A picture resized small gets a window fitted to it: the caption buttons it
// shows lie wholly inside it, Close always among them.
TEST_F(CaptureWindowsTest, TheCaptionButtonsOfASmallResizedPictureStayInsideItsWindow)
{
    // Each picture size opens a window fitted to it. The window is at most the picture's width
    // plus 5, or 17 pixels when that is larger.
    for (const QSize picture : {QSize(150, 100), QSize(100, 80), QSize(20, 10), QSize(1, 1)}) {
        SCOPED_TRACE(picture.width());
        desk.openCaptureWindow(shell::CaptureOrigin::Resized, test::testFrame(picture.width(), picture.height()));
        Viewer* viewer = desk.viewers().back();
        QMdiSubWindow* sub = subWindow(viewer);
        ASSERT_NE(sub, nullptr);
        QApplication::processEvents();
        EXPECT_LE(sub->width(), std::max(picture.width() + 5, 17));
        EXPECT_EQ(viewer->size(), sub->size());
        // The close button, button(0), is visible at every size. Every visible button and the menu
        // icon must lie wholly inside the sub window.
        EXPECT_TRUE(viewer->button(0)->isVisible());
        int shown = 0;
        for (int i = 0; i < 7; ++i) {
            if (!viewer->button(i)->isVisible())
                continue;
            ++shown;
            const QRect place(viewer->button(i)->mapTo(sub, QPoint(0, 0)), viewer->button(i)->size());
            EXPECT_TRUE(sub->rect().contains(place)) << "button " << i;
        }
        if (viewer->menuIcon()->isVisible()) {
            EXPECT_TRUE(sub->rect().contains(QRect(viewer->menuIcon()->mapTo(sub, QPoint(0, 0)), viewer->menuIcon()->size())));
        }
        // 150 pixels or wider shows all 7 buttons, 100 to 149 shows 4, and anything narrower shows
        // only Close. So 150 gives 7, 100 gives 4, and 20 and 1 give 1.
        EXPECT_EQ(shown, picture.width() >= 100 ? (picture.width() >= 150 ? 7 : 4) : 1);
    }
}

// The graphic tools stay where they are when a further capture window opens:
// the new window opens clear of them, not under them.
TEST_F(CaptureWindowsTest, ANewCaptureWindowOpensClearOfTheGraphicTools)
{
    // This stub editor supplies only a tools widget, for the desk to keep new capture windows
    // clear of.
    struct Editor : shell::EditorWindows {
        QWidget tools;
        void LTools(QWidget*) override {}
        void UnloadLTools() override {}
        QWidget* Tools() override { return &tools; }
        void loadVisual() override {}
        void unloadVisual() override {}
    } editor;
    f.state.services.editor = &editor;
    editor.tools.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The tools window is placed at the viewport's top-left corner. Its frame is then mapped into
    // viewport coordinates, as the area to avoid.
    editor.tools.setGeometry(QRect(area.viewport()->mapToGlobal(QPoint(0, 0)), QSize(236, 103)));
    editor.tools.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.tools));
    const QRect cover(area.viewport()->mapFromGlobal(editor.tools.frameGeometry().topLeft()),
                      editor.tools.frameGeometry().size());

    desk.openCaptureWindow(shell::CaptureOrigin::Resized, test::testFrame(20, 10));
    QMdiSubWindow* sub = subWindow(desk.viewers().back());
    ASSERT_NE(sub, nullptr);
    // The new window must not overlap the tools and must lie wholly inside the viewport.
    EXPECT_FALSE(sub->geometry().intersects(cover)) << sub->x() << "," << sub->y();
    EXPECT_TRUE(QRect(QPoint(0, 0), area.viewport()->size()).contains(sub->geometry()));
    // The editor is unset before the stack object it points to goes away.
    f.state.services.editor = nullptr;
}

// A title shortened to the room it has keeps the number that ends it.
TEST(FittedTitle, ShortensTheWordsAndKeepsTheNumber)
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QString title = QStringLiteral("Capture Window 12");
    const int whole = metrics.horizontalAdvance(title);
    // With room for the whole title, the title comes back unchanged.
    EXPECT_EQ(fittedTitle(title, font, whole), title);
    // At two thirds of the room, the words are cut with an ellipsis, but " 12" stays at the end.
    const QString shortened = fittedTitle(title, font, whole * 2 / 3);
    EXPECT_TRUE(shortened.startsWith(QStringLiteral("Capture")) && shortened.endsWith(QString(QChar(0x2026)) + " 12"))
        << shortened.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shortened), whole * 2 / 3);
    // With room only for the number, just "12" remains. A title with no trailing number simply
    // ends in an ellipsis within its 40 pixels.
    EXPECT_EQ(fittedTitle(title, font, metrics.horizontalAdvance(QStringLiteral("12")) + 1), "12");
    const QString plain = fittedTitle(QStringLiteral("Captured Thumbnails"), font, 40);
    EXPECT_TRUE(plain.endsWith(QChar(0x2026))) << plain.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(plain), 40);
}

// Every text of capture windows of small and large pictures (whose title is
// shortened to the room the window has), of the gallery and of the watermark
// dialog can be read whole with the fonts the program is installed with.
TEST_F(CaptureWindowsTest, EveryTextFitsInCaptureWindowsOfAnySizeTheGalleryAndTheWatermarkDialog)
{
    // The area is widened so that the window of the 1280x720 picture, 1343 pixels wide with its
    // frame, fits in it.
    area.resize(1600, 900);
    for (const QSize picture : {QSize(100, 75), QSize(160, 120), QSize(320, 240), QSize(1280, 720)}) {
        SCOPED_TRACE(picture.width());
        f.frames.frame = test::testFrame(picture.width(), picture.height());
        Viewer* viewer = captureWith("1");
        ASSERT_NE(viewer, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(test::allTextsFit(viewer));
        // The title keeps the window's number however narrow the window.
        const QString number = viewer->windowTitle().section(QLatin1Char(' '), -1);
        EXPECT_TRUE(viewer->titleLabel()->text().endsWith(number)) << viewer->titleLabel()->text().toStdString();
    }
    ASSERT_NE(desk.gallery(), nullptr);
    EXPECT_TRUE(test::allTextsFit(desk.gallery()));

    // The dialog is made here rather than through the desk. Deletion on close is turned off for
    // this stack object, and the dialog is exposed before its texts are measured.
    frmWatermark dialog(f.state);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(test::allTextsFit(&dialog));
}

} // namespace
