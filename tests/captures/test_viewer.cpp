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

// A picture resized to a few pixels gets a window wide enough for Close.
TEST_F(ViewerTest, ATinyResizedPictureGetsTheNarrowestWindow)
{
    for (const QSize picture : {QSize(1, 1), QSize(20, 10)}) {
        ViewerLogic& viewer = open(CaptureOrigin::Resized, test::testFrame(picture.width(), picture.height()));
        const QSize fitted = QSize(picture.width() * 15 + 70, picture.height() * 15 + 490);
        EXPECT_EQ(viewer.windowSizeTwips(), fitted.expandedTo(QSize(viewer::kMinimumWidth, 0))) << picture.width();
    }
}

// The caption buttons keep their places from the right edge at every width
// a window can have, lie wholly inside it and clear of the menu icon and of
// each other; a narrow window leaves out the leftmost ones, then the menu
// icon, Close never.
TEST(CaptionLayout, TheButtonsStayInsideTheWindowAtEveryWidth)
{
    const int menuEnd = viewer::kMenuLeft + viewer::kMenuSize;
    for (int w = viewer::kMinimumWidth; w <= 9000; w += 5) {
        SCOPED_TRACE(w);
        const CaptionLayout layout = captionLayout(w);
        ASSERT_EQ(layout.left[0], w - 165 - 80);
        int previous = w;
        bool leftOut = false;
        for (std::size_t i = 0; i < layout.left.size(); ++i) {
            const int left = layout.left[i];
            if (left < 0) {
                leftOut = true;
                continue;
            }
            ASSERT_FALSE(leftOut) << "button " << i << " shows left of one left out";
            EXPECT_GE(left, 0);
            EXPECT_LE(left + viewer::kButtonSize, previous) << "button " << i;
            if (i > 0) {
                EXPECT_TRUE(layout.menuShown) << "button " << i << " shows without the menu icon";
            }
            if (layout.menuShown) {
                EXPECT_GT(left, menuEnd) << "button " << i;
            }
            previous = left;
        }
        if (layout.menuShown) {
            EXPECT_GT(layout.left[0], menuEnd);
        }
    }
}

TEST(CaptionLayout, WhatANarrowWindowKeeps)
{
    const struct {
        int widthPixels;
        bool menu;
        int buttons; // Cmds(0 .. buttons - 1) shown
    } cases[] = {
        {400, true, 7}, {150, true, 7}, {100, true, 4}, {60, true, 2},
        {45, true, 1},  {38, false, 1}, {25, false, 1}, {17, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widthPixels);
        const CaptionLayout layout = captionLayout(platform::pixelsToTwips(c.widthPixels));
        EXPECT_EQ(layout.menuShown, c.menu);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(layout.left[static_cast<std::size_t>(i)] >= 0, i < c.buttons) << "button " << i;
    }
    // The design width: every button in its place.
    EXPECT_EQ(captionLayout(6000).left, (std::array<int, 7>{5755, 5545, 5335, 4915, 4705, 4495, 4285}));
}

// A new capture window that the graphic tools would hide goes just clear of
// them, where it moves least and stays in the area.
TEST(PlaceClearOf, ANewWindowDoesNotOpenUnderTheTools)
{
    const QSize room(800, 600);
    const QRect tools(300, 400, 236, 103);
    const struct {
        const char* name;
        QRect window;
        QPoint expected;
    } cases[] = {
        {"apart", {10, 10, 200, 150}, {10, 10}},
        {"wholly under", {320, 420, 25, 43}, {275, 420}},
        {"under its top edge", {320, 380, 25, 43}, {320, 357}},
        {"under its lower half", {320, 470, 25, 43}, {320, 503}},
        {"tall: beside it", {260, 300, 60, 280}, {240, 300}},
        {"no room anywhere", {0, 0, 800, 600}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint place = placeClearOf(c.window, tools, room);
        EXPECT_EQ(place, c.expected);
        if (place != c.window.topLeft()) {
            EXPECT_FALSE(QRect(place, c.window.size()).intersects(tools));
        }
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
