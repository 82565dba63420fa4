/*
 * Exercises the picture control and the clipboard helpers as a user of the widget sees them: what
 * copy and paste move, how the held bitmap is shared, how scale mode, paint mode and zoom turn
 * into drawn sizes, scroll bars and mouse coordinates, and what load, save and text drawing do on
 * success and on failure. The application clipboard is one object for the whole process, so the
 * clipboard tests clear it before they start and again when they finish. Every picture check
 * compares RGB against samplePicture or a filled image made in the test.
 */
#include "platform/imaging/clipboard.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturefile.h"
#include "test_picturesupport.h"
#include "testsupport.h"

#include <QClipboard>
#include <QScrollBar>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace marlo::platform;
using marlo::test::compareRgb;
using marlo::test::readFile;
using marlo::test::samplePicture;

namespace {

TEST(Clipboard, EmptyClipboardHasNoPictureAndPastesNothing)
{
    // Cleared first so that nothing a previous test copied can make the empty checks pass or fail
    // by chance.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(clipboardHasPicture());
    EXPECT_TRUE(pictureFromClipboard().isNull());

    ImagingControl control;
    control.setBitmap(samplePicture());
    // Both the test-only paste and a real paste report 0 when there is nothing to paste, and the
    // real one leaves the held picture exactly as it was.
    EXPECT_EQ(control.paste(ImagingControl::kPasteTestOnly), 0);
    EXPECT_EQ(control.paste(0), 0);
    EXPECT_EQ(compareRgb(control.bitmap(), samplePicture()).max, 0);

    // Text on the clipboard does not count as a picture.
    QGuiApplication::clipboard()->setText(QStringLiteral("words, not a picture"));
    EXPECT_FALSE(clipboardHasPicture());
    EXPECT_EQ(control.paste(ImagingControl::kPasteTestOnly), 0);
}

TEST(Clipboard, PictureTravelsFromOneControlToAnother)
{
    QGuiApplication::clipboard()->clear();
    ImagingControl source;
    EXPECT_FALSE(source.copy()); // nothing to copy yet
    source.setBitmap(samplePicture());
    ASSERT_TRUE(source.copy());
    EXPECT_TRUE(clipboardHasPicture());

    ImagingControl target;
    // A non-zero answer from the test-only paste means a picture is there; the next line checks
    // that asking alone sets no bitmap.
    EXPECT_NE(target.paste(ImagingControl::kPasteTestOnly), 0);
    EXPECT_FALSE(target.hasBitmap()); // the test alone changes nothing
    EXPECT_NE(target.paste(0), 0);
    EXPECT_EQ(compareRgb(target.bitmap(), samplePicture()).max, 0);
    // Left empty so that later tests do not find this picture.
    QGuiApplication::clipboard()->clear();
}

TEST(ImagingControl, BitmapIsAnIndependentCopyAndEmptyReleases)
{
    QImage mine = samplePicture();
    ImagingControl control;
    EXPECT_FALSE(control.hasBitmap());
    EXPECT_TRUE(control.bitmap().isNull());

    // setBitmap keeps its own pixels: blacking out the caller's image afterwards does not reach
    // the control.
    control.setBitmap(mine);
    mine.fill(Qt::black);
    EXPECT_EQ(compareRgb(control.bitmap(), samplePicture()).max, 0);
    EXPECT_EQ(control.bitmapWidth(), 48);
    EXPECT_EQ(control.bitmapHeight(), 32);
    EXPECT_EQ(control.bitmapBits(), 24);

    // What bitmap() hands out is also detached; painting it white leaves the control's picture
    // intact.
    QImage handedOut = control.bitmap();
    handedOut.fill(Qt::white);
    EXPECT_EQ(compareRgb(control.bitmap(), samplePicture()).max, 0);

    ImagingControl other;
    // A picture passed from one control to another outlives the release of the first.
    other.setPicture(control.picture());
    EXPECT_EQ(compareRgb(other.bitmap(), samplePicture()).max, 0);

    control.releaseBitmap();
    EXPECT_FALSE(control.hasBitmap());
    EXPECT_EQ(control.bitmapWidth(), 0);
    EXPECT_EQ(other.bitmapWidth(), 48);
}

TEST(ImagingControl, SizesFollowScaleAndPaintMode)
{
    ImagingControl control;
    control.resize(300, 200);
    control.setBitmap(samplePicture(120, 80));

    const struct {
        const char* what;
        ScaleMode scale;
        PaintMode paint;
        int zoom;
        double width;
        double height;
    } cases[] = {
        {"own size in pixels", ScaleMode::Pixels, PaintMode::Normal, 100, 120, 80},
        {"own size in twips", ScaleMode::Twips, PaintMode::Normal, 100, 1800, 1200},
        {"fit over the control", ScaleMode::Pixels, PaintMode::Fit, 100, 300, 200},
        {"zoomed up", ScaleMode::Pixels, PaintMode::Zoom, 150, 180, 120},
        {"zoomed down in twips", ScaleMode::Twips, PaintMode::Zoom, 50, 900, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        control.setScaleMode(c.scale);
        control.setPaintMode(c.paint);
        ASSERT_TRUE(control.setZoomFactor(c.zoom));
        EXPECT_DOUBLE_EQ(control.destinationWidth(), c.width);
        EXPECT_DOUBLE_EQ(control.destinationHeight(), c.height);
    }
    // A zoom of 0 is refused and the previous 50 stays.
    EXPECT_FALSE(control.setZoomFactor(0));
    EXPECT_EQ(control.zoomFactor(), 50);

    control.setScaleMode(ScaleMode::Twips);
    // The display width is the control's 300 pixels in twips: 300 x 15 = 4500.
    EXPECT_DOUBLE_EQ(control.displayWidth(), 4500);
    control.setPaintMode(PaintMode::Normal);
    // In Normal mode a display rect set by hand decides the drawn size, until a new bitmap puts it
    // back at its own size (48 pixels, 720 twips).
    control.setDisplayRect(0, 0, 3000, 1500);
    EXPECT_DOUBLE_EQ(control.destinationWidth(), 3000);
    EXPECT_DOUBLE_EQ(control.destinationHeight(), 1500);
    control.setBitmap(samplePicture()); // a new picture starts at its own size again
    EXPECT_DOUBLE_EQ(control.destinationWidth(), 48 * 15);
}

TEST(ImagingControl, PaintsThePictureStretchedIntoTheDisplayRect)
{
    ImagingControl control;
    control.resize(100, 60);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    control.setBitmap(red);
    control.setDisplayRect(0, 0, 100, 60);
    const QImage shown = control.grab().toImage();
    // The 10 x 10 picture is stretched over the whole 100 x 60 rect, so a pixel near the far
    // corner is still red.
    EXPECT_EQ(shown.pixelColor(95, 55), QColor(Qt::red));

    control.setPaintMode(PaintMode::Zoom);
    // At 200 percent the picture covers 20 x 20 from the top-left, so (19, 19) is inside it and
    // (25, 25) is not.
    control.setZoomFactor(200);
    const QImage zoomed = control.grab().toImage();
    EXPECT_EQ(zoomed.pixelColor(19, 19), QColor(Qt::red));
    EXPECT_NE(zoomed.pixelColor(25, 25), QColor(Qt::red));
}

TEST(ImagingControl, ScrollBarsShowWhileThePictureIsDrawnLarger)
{
    ImagingControl control;
    control.resize(100, 80);
    // Left half red, right half blue, so the colour at a fixed spot shows which part is scrolled
    // into view.
    QImage halves(60, 40, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 60; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    control.setBitmap(halves);
    const auto shownBars = [&] {
        int shown = 0;
        for (const QScrollBar* bar : control.findChildren<QScrollBar*>())
            shown += bar->isHidden() ? 0 : 1;
        return shown;
    };
    EXPECT_EQ(shownBars(), 0);

    control.setPaintMode(PaintMode::Zoom);
    // 60 x 40 at 400 percent is 240 x 160, larger than 100 x 80 both ways, so both bars show.
    control.setZoomFactor(400); // 240 x 160
    ASSERT_EQ(shownBars(), 2);
    QScrollBar* across = nullptr;
    for (QScrollBar* bar : control.findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Horizontal)
            across = bar;
    // Scrolled fully right, the spot at (10, 10) falls in the blue half.
    across->setValue(across->maximum());
    EXPECT_GT(control.scrollPosition().x(), 100);
    EXPECT_EQ(control.grab().toImage().pixelColor(10, 10), QColor(Qt::blue));

    // Turning auto scroll off hides the bars and puts the view back at the origin, where red shows
    // again.
    control.setAutoScroll(false);
    EXPECT_EQ(shownBars(), 0);
    EXPECT_EQ(control.scrollPosition(), QPoint());
    EXPECT_EQ(control.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
    control.setAutoScroll(true);
    control.setZoomFactor(100);
    EXPECT_EQ(shownBars(), 0);
}

TEST(ImagingControl, MouseEventsCarryButtonShiftAndScaleUnits)
{
    ImagingControl control;
    control.resize(200, 100);
    control.setScaleMode(ScaleMode::Twips);
    QSignalSpy pressed(&control, &ImagingControl::mousePressed);
    QSignalSpy clicked(&control, &ImagingControl::clicked);

    // The right button is reported as 2 and Shift as 1; the position (10, 20) in pixels arrives as
    // 150, 300 in twips.
    QTest::mouseClick(&control, Qt::RightButton, Qt::ShiftModifier, QPoint(10, 20));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed[0][0].toInt(), 2);
    EXPECT_EQ(pressed[0][1].toInt(), 1);
    EXPECT_DOUBLE_EQ(pressed[0][2].toDouble(), 150);
    EXPECT_DOUBLE_EQ(pressed[0][3].toDouble(), 300);
    EXPECT_EQ(clicked.count(), 1);

    control.setScaleMode(ScaleMode::Pixels);
    // The left button is reported as 1, and in pixel mode the position passes unchanged.
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
    EXPECT_EQ(pressed[1][0].toInt(), 1);
    EXPECT_DOUBLE_EQ(pressed[1][2].toDouble(), 7);
    EXPECT_EQ(clicked.count(), 2);
}

TEST(ImagingControl, LoadsFramesAndReportsFailures)
{
    QTemporaryDir dir;
    const QString still = dir.filePath(QStringLiteral("still.png"));
    ASSERT_EQ(savePicture(samplePicture(), still, format::kPng), QString());

    ImagingControl control;
    ASSERT_TRUE(control.load(still, 0, 0, 1));
    EXPECT_EQ(control.frameCount(), 1);
    EXPECT_EQ(compareRgb(control.bitmap(), samplePicture()).max, 0);
    EXPECT_TRUE(control.queryFile(still));
    EXPECT_FALSE(control.animated());

    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    // The first 60 bytes of a good PNG: the load fails, leaves a text, and keeps the picture
    // already held.
    ASSERT_TRUE(marlo::test::writeFile(broken, readFile(still).left(60)));
    EXPECT_FALSE(control.load(broken, 0, 1, -1));
    EXPECT_FALSE(control.errorText().isEmpty());
    EXPECT_EQ(compareRgb(control.bitmap(), samplePicture()).max, 0); // kept

    // The second argument asks for a bit depth: 32 and 8 are honoured (8 within a mean of 3 per
    // channel), 16 is refused.
    ASSERT_TRUE(control.load(still, 32, 0, 1));
    EXPECT_EQ(control.bitmapBits(), 32);
    ASSERT_TRUE(control.load(still, 8, 0, 1));
    EXPECT_EQ(control.bitmapBits(), 8);
    EXPECT_LE(compareRgb(control.bitmap(), samplePicture()).mean, 3.0);
    EXPECT_FALSE(control.load(still, 16, 0, 1));
}

TEST(ImagingControl, SavesWithFormatCodesAndKeepsOldFileOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.jpg"));
    ImagingControl control;
    // With no picture the save fails without making a file.
    EXPECT_FALSE(control.save(path, format::kJpeg, 24, 2)); // no picture yet
    EXPECT_FALSE(QFile::exists(path));

    control.setBitmap(samplePicture());
    ASSERT_TRUE(control.save(path, format::kJpeg, 24, 2));
    const QByteArray saved = readFile(path);
    // Asking for a multipage file is refused, and neither this save nor the one after the release
    // changes the bytes of the earlier good file.
    EXPECT_FALSE(control.save(path, format::kJpeg, 24, 2, true)); // multipage is not written
    control.releaseBitmap();
    EXPECT_FALSE(control.save(path, format::kJpeg, 24, 2));
    EXPECT_EQ(readFile(path), saved);
}

TEST(ImagingControl, DrawTextTakesTheRectInScaleUnits)
{
    ImagingControl control;
    QImage blank(200, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    control.setBitmap(blank);
    control.setScaleMode(ScaleMode::Twips);
    TextDrawing drawing;
    drawing.fontSize = 20;
    // In twips the rect starts at pixel (100, 50) and runs 100 x 50, the bottom-right quarter of
    // the 200 x 100 bitmap.
    drawing.rect = QRectF(1500, 750, 1500, 750); // 100, 50 in pixels
    ASSERT_TRUE(control.drawText(QStringLiteral("X"), drawing));
    const QImage drawn = control.bitmap();
    bool aboveOrLeft = false;
    bool inside = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (drawn.pixelColor(x, y) != QColor(Qt::white))
                (x < 100 || y < 50 ? aboveOrLeft : inside) = true;
    EXPECT_TRUE(inside);
    EXPECT_FALSE(aboveOrLeft);

    control.releaseBitmap();
    // Without a bitmap there is nothing to draw on, so drawText fails.
    EXPECT_FALSE(control.drawText(QStringLiteral("X"), drawing));
}

} // namespace
