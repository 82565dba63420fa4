/*
 * Tests the quick-shot gallery and the watermark text dialog, both working through the shared
 * AppState. The gallery places thumbnails in fixed rows and grows its scroll range, records the
 * highlighted thumbnail and its picture in SelectedThumb and ThumbBitmap, and sets OpenFromThumb
 * for a capture window to pick up. Closing it clears that state. The dialog decides when Save is
 * enabled and whether text is stored or the entry cancelled.
 */
#include "../shell/capturefakes.h"

#include "captures/quickshots.h"
#include "captures/watermarktext.h"

#include <gtest/gtest.h>

using namespace marlo;
using namespace marlo::captures;

namespace {

TEST(QuickShots, TwelveThumbnailsInRowsAndTheScrollRange)
{
    shell::AppState state;
    QuickShotsLogic gallery(state);
    gallery.Load();
    EXPECT_TRUE(state.ThumbsOpen);
    // Thumbnails are 1695 square on a 1705 step; the first row starts at x = 120 and later rows at
    // x = 8, with rows 1705 apart.
    const QPoint expected[] = {
        {120, 120},  {1825, 120},  {3530, 120},  {5235, 120},  {6940, 120},  {8, 1825},
        {1713, 1825}, {3418, 1825}, {5123, 1825}, {6828, 1825}, {8, 3530}, {1713, 3530},
    };
    int index = 0;
    for (const QPoint& place : expected) {
        EXPECT_EQ(gallery.mnuControlsAdd2(test::testFrame()), index);
        EXPECT_EQ(gallery.thumbs().back().place, QRect(place, QSize(1695, 1695))) << index;
        if (index < 11) {
            // Two rows hold the first eleven thumbnails in a 7470 x 3855 area with nothing to
            // scroll.
            EXPECT_EQ(gallery.innerSize(), QSize(7470, 3855)) << index;
            EXPECT_EQ(gallery.scrollMaximum(), 0) << index;
        }
        ++index;
    }
    EXPECT_EQ(gallery.innerSize(), QSize(7470, 5610));
    EXPECT_EQ(gallery.ThumbRows, 1);
    // The twelfth opens a third row: the height grows by 1755 to 5610, and the scroll range
    // becomes 1755.
    EXPECT_EQ(gallery.scrollMaximum(), 1755);
    EXPECT_EQ(gallery.LastThumb, 11);
}

TEST(QuickShots, HighlightHandsOnThePictureAndSurvivesAnAdd)
{
    shell::AppState state;
    QuickShotsLogic gallery(state);
    gallery.Load();
    const QImage a = test::testFrame(10, 10, Qt::red);
    const QImage b = test::testFrame(10, 10, Qt::green);
    gallery.mnuControlsAdd2(a);
    gallery.mnuControlsAdd2(b);

    // Nothing pressed yet: the open button does nothing.
    EXPECT_FALSE(gallery.openHighlighted());
    EXPECT_FALSE(state.OpenFromThumb);

    gallery.highlight(0);
    EXPECT_EQ(state.SelectedThumb, 0);
    EXPECT_EQ(state.ThumbBitmap, a);
    EXPECT_EQ(gallery.thumbs()[0].frame, gallery::kHighlightFrame);
    gallery.mnuControlsAdd2(test::testFrame()); // the highlight stays on an older one
    EXPECT_EQ(gallery.thumbs()[0].frame, gallery::kHighlightFrame);
    EXPECT_EQ(gallery.thumbs()[2].frame, gallery::kPlainFrame);

    gallery.highlight(2);
    EXPECT_EQ(gallery.thumbs()[0].frame, gallery::kPlainFrame);
    gallery.mnuControlsAdd2(test::testFrame()); // the newest loses it
    EXPECT_EQ(gallery.thumbs()[2].frame, gallery::kPlainFrame);
    // An index with no thumbnail is ignored, so the earlier selection stays.
    gallery.highlight(7); // no such thumbnail
    EXPECT_EQ(state.SelectedThumb, 2);

    // A selection still exists, so opening succeeds and sets OpenFromThumb for the capture window.
    EXPECT_TRUE(gallery.openHighlighted());
    EXPECT_TRUE(state.OpenFromThumb);
}

TEST(QuickShots, ClosingClearsTheHighlightAndANewGalleryStartsAgain)
{
    shell::AppState state;
    QuickShotsLogic gallery(state);
    gallery.Load();
    for (int i = 0; i < 3; ++i)
        gallery.mnuControlsAdd2(test::testFrame());
    gallery.highlight(1);
    gallery.QueryUnload();
    EXPECT_FALSE(state.ThumbsOpen);
    EXPECT_EQ(state.SelectedThumb, 0);
    EXPECT_TRUE(state.ThumbBitmap.isNull());

    // A new gallery on the same state lays out from the first place again.
    QuickShotsLogic next(state);
    next.Load();
    next.mnuControlsAdd2(test::testFrame());
    EXPECT_EQ(next.thumbs()[0].place.topLeft(), QPoint(120, 120));
}

TEST(WatermarkText, SaveKeepsTheTextAsTypedAndBlanksCancel)
{
    test::CaptureFixture f;
    f.state.sFontText = QStringLiteral("old");
    WatermarkTextLogic dialog(f.state);
    EXPECT_FALSE(dialog.saveEnabled());
    dialog.textChanged(QStringLiteral("   "));
    EXPECT_TRUE(dialog.saveEnabled()); // blanks enable "Save"
    // Text of spaces alone enables Save, yet saving it keeps the old text and reports Cancelled.
    dialog.save(QStringLiteral("   "));
    EXPECT_EQ(f.state.sFontText, "old");
    EXPECT_EQ(f.main.status(0), "Cancelled");

    dialog.textChanged(QString());
    EXPECT_FALSE(dialog.saveEnabled());
    // Non-blank text is stored exactly, with its leading and trailing spaces.
    dialog.save(QStringLiteral("  (c) me "));
    EXPECT_EQ(f.state.sFontText, "  (c) me ");
    EXPECT_EQ(f.main.status(0), "Enter watermark text.");
    // The title has exactly 41 spaces between its two parts.
    EXPECT_EQ(watermarkDialogTitle(), QStringLiteral("Enter Watermark Text") + QString(41, ' ') +
                                          QStringLiteral("Using saved font options."));
}

} // namespace
