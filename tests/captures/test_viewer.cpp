#include "../shell/capturefakes.h"
#include "picturefiles.h"
#include "testsupport.h"

#include "captures/viewer.h"
#include "platform/imaging/clipboard.h"
#include "platform/imaging/picturefile.h"
#include "platform/twips.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace marlo;
using namespace marlo::captures;
using shell::CaptureOrigin;

namespace {

struct ViewerTest : ::testing::Test {
    test::CaptureFixture f;
    std::vector<std::unique_ptr<ViewerLogic>> windows;
    shell::KidHandle next = 100;

    ViewerLogic& open(CaptureOrigin origin = CaptureOrigin::Player, const QImage& picture = test::testFrame())
    {
        windows.push_back(std::make_unique<ViewerLogic>(f.state, f.services, next++));
        windows.back()->Load(origin, picture);
        return *windows.back();
    }
};

TEST_F(ViewerTest, TitlesCountTheOpenWindows)
{
    EXPECT_EQ(open().title(), "Capture Window 1");
    EXPECT_EQ(open().title(), "Capture Window 2");
    windows[0]->QueryUnload();
    EXPECT_EQ(open().title(), "Capture Window 2");
    EXPECT_EQ(f.state.KidCount, 2);
    EXPECT_EQ(std::count(f.state.Kids.begin(), f.state.Kids.end(), windows[0]->handle()), 0);
    EXPECT_EQ(std::count(f.state.Kids.begin(), f.state.Kids.end(), windows[2]->handle()), 1);
}

TEST_F(ViewerTest, LoadTakesThePictureAndEnablesTheCaptureButtons)
{
    const QImage frame = test::testFrame(320, 240);
    ViewerLogic& viewer = open(CaptureOrigin::Player, frame);
    EXPECT_EQ(viewer.picture(), frame);
    EXPECT_EQ(viewer.clipPic(), frame);
    EXPECT_TRUE(viewer.sized());
    EXPECT_EQ(viewer.windowSizeTwips(), QSize(320 * 15 + 950, 240 * 15 + 510));
    EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 1);
    EXPECT_EQ(f.main.cmd(shell::kCmdSaveCapture), 1);
    EXPECT_EQ(f.toolsOpened, 1);
}

TEST_F(ViewerTest, PictureSources)
{
    const QImage onClipboard = test::testFrame(50, 40, QColor(1, 2, 3));
    const QImage thumb = test::testFrame(60, 30, QColor(9, 9, 9));
    ASSERT_TRUE(platform::putPictureOnClipboard(onClipboard));

    EXPECT_EQ(open(CaptureOrigin::Clipboard).picture().convertToFormat(QImage::Format_RGB32), onClipboard);
    // The editor hands its picture over as a value, whatever the clipboard holds.
    EXPECT_EQ(open(CaptureOrigin::Editor, thumb).picture(), thumb);

    // The gallery's thumbnail wins over the clipboard, once.
    f.state.ThumbBitmap = thumb;
    f.state.OpenFromThumb = true;
    EXPECT_EQ(open(CaptureOrigin::Gallery).picture(), thumb);
    EXPECT_FALSE(f.state.OpenFromThumb);
}

// Another program's picture file on the clipboard: each format saved opens,
// one cut short opens no picture.
TEST_F(ViewerTest, AClipboardPictureIsTakenOnlyWhenItReadsWhole)
{
    for (const test::PictureFileCase& file : test::pictureFileCases()) {
        SCOPED_TRACE(file.name);
        test::offerOnClipboard(file);
        const QImage picture = open(CaptureOrigin::Clipboard).picture();
        if (file.whole)
            EXPECT_TRUE(test::isBlockPicture(picture, file.suffix));
        else
            EXPECT_TRUE(picture.isNull());
    }
    QGuiApplication::clipboard()->clear();
}

// A capture window sizes itself to its picture, 950 x 510 twips larger; one
// that the resize command hands back is fitted to its picture box instead,
// 70 x 490 twips larger. The visual editor's picture opens as a capture.
TEST_F(ViewerTest, WindowSizeByWhereThePictureCameFrom)
{
    const struct {
        CaptureOrigin origin;
        QSize extra;
    } cases[] = {
        {CaptureOrigin::Player, {950, 510}},
        {CaptureOrigin::Editor, {950, 510}},
        {CaptureOrigin::Resized, {70, 490}},
    };
    const QImage picture = test::testFrame(320, 240);
    for (const auto& c : cases) {
        ViewerLogic& viewer = open(c.origin, picture);
        EXPECT_EQ(viewer.picture(), picture);
        EXPECT_EQ(viewer.windowSizeTwips(), QSize(320 * 15, 240 * 15) + c.extra) << static_cast<int>(c.origin);
    }
}

TEST_F(ViewerTest, NoPictureOpensAtTheDesignSize)
{
    QGuiApplication::clipboard()->clear();
    ViewerLogic& viewer = open(CaptureOrigin::Clipboard);
    EXPECT_TRUE(viewer.picture().isNull());
    EXPECT_FALSE(viewer.sized());
    EXPECT_EQ(viewer.windowSizeTwips(), viewer::kDesignSize);
}

// Closing any capture window leaves the registry (RemoveKid), which hides
// the main window's hint "Capture is same size as video size. ..."; closing
// the last one also resets the capture buttons and closes the tools.
TEST_F(ViewerTest, ClosingTheLastWindowResetsTheCaptureButtons)
{
    open();
    open();
    f.state.ThumbBitmap = test::testFrame();
    f.hintShown = 1;
    windows[0]->QueryUnload();
    EXPECT_EQ(f.hintShown, 0);
    EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 1);
    EXPECT_EQ(f.main.cmd(shell::kCmdSaveCapture), 1);
    EXPECT_EQ(f.toolsClosed, 0);
    EXPECT_EQ(f.frontShown, -1);  // front1 stays as it was
    EXPECT_TRUE(f.state.ThumbBitmap.isNull());
    EXPECT_TRUE(windows[0]->picture().isNull());

    windows[1]->QueryUnload();
    windows[1]->QueryUnload(); // a second close changes nothing
    EXPECT_EQ(f.state.KidCount, 0);
    EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 0);
    EXPECT_EQ(f.main.cmd(shell::kCmdSaveCapture), 0);
    EXPECT_EQ(f.toolsClosed, 1);
    EXPECT_EQ(f.hintShown, 0);
    EXPECT_EQ(f.frontShown, 0);
}

TEST_F(ViewerTest, ClicksZoomInStepsOfTen)
{
    ViewerLogic& viewer = open();
    EXPECT_FALSE(viewer.zoomPress(4)); // middle button: nothing
    EXPECT_FALSE(viewer.zoomed());
    EXPECT_TRUE(viewer.zoomPress(1));
    EXPECT_EQ(viewer.zoomFactor(), 110);
    viewer.zoomPress(1);
    viewer.zoomPress(2);
    EXPECT_EQ(viewer.zoomFactor(), 110);
    for (int i = 0; i < 20; ++i)
        viewer.zoomPress(2);
    EXPECT_EQ(viewer.zoomFactor(), 10); // never below one step
}

TEST_F(ViewerTest, NoCapSavesAFreshCaptureAtOnceInItsFormat)
{
    f.state.NoCap = true;
    f.state.Ext = QStringLiteral(".jpg");
    ASSERT_TRUE(test::writeFile(f.autoSave() + "/auto1.jpg", "")); // zero length counts as free
    open();
    const platform::PictureFileInfo info = platform::queryPictureFile(f.autoSave() + "/auto1.jpg");
    EXPECT_EQ(info.format, "jpeg");
    EXPECT_EQ(info.size, test::testFrame().size());
    open();
    EXPECT_TRUE(QFileInfo::exists(f.autoSave() + "/auto2.jpg"));

    // Not for a window from the gallery or handed back.
    f.state.ThumbBitmap = test::testFrame();
    f.state.OpenFromThumb = true;
    open(CaptureOrigin::Gallery);
    open(CaptureOrigin::Clipboard);
    EXPECT_EQ(QDir(f.autoSave()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(ViewerTest, NoCapFailureReportsAndEndsTheLoad)
{
    f.state.NoCap = true;
    f.state.Ext = QStringLiteral(".png");
    QDir(f.autoSave()).removeRecursively();
    ViewerLogic& viewer = open();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].title, "Error Opening Capture!");
    EXPECT_EQ(f.messages.shown[0].text, "Error opening clipboard capture.");
    EXPECT_TRUE(viewer.picture().isNull());
    EXPECT_EQ(viewer.windowSizeTwips(), viewer::kDesignSize);
    EXPECT_EQ(f.toolsOpened, 0);
    EXPECT_EQ(f.main.cmd(shell::kCmdSaveCapture), 1); // the load still goes on
}

TEST_F(ViewerTest, SaveButtonReportsFrameSavedOnlyForAWrittenFile)
{
    ViewerLogic& viewer = open();
    bool result = true;
    f.services.saveCapture = [&](std::function<void(bool)> done) { done(result); };
    viewer.saveButton();
    EXPECT_EQ(f.main.status(0), "Frame Saved");
    f.main.setStatus(0, QString());
    result = false;
    viewer.saveButton();
    EXPECT_EQ(f.main.status(0), "");
}

TEST_F(ViewerTest, PrintMeHandsThePageLayoutItsPictureAndPosition)
{
    setenv("CUPS_SERVER", "127.0.0.1:9", 1); // nothing is printed
    f.store("HighQ", QStringLiteral("False"));
    f.store("BW", QStringLiteral("True"));
    f.state.HighQ = true;
    f.state.PPosition = 7;
    ViewerLogic& viewer = open();
    viewer.PrintMe(nullptr);
    EXPECT_FALSE(f.state.HighQ);
    EXPECT_TRUE(f.state.BW);
    EXPECT_EQ(viewer.printPicture().Align(), 7);
    EXPECT_EQ(viewer.printPicture().Picture(), viewer.clipPic());
    // The layout of the print has taken and cleared the flag.
    EXPECT_FALSE(f.state.PrintingNow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.messages.shown.empty(); }, 30000));
    unsetenv("CUPS_SERVER");
}

} // namespace
