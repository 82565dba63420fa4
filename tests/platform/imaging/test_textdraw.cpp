/*
 * Draws styled text onto flat grey pictures with drawStyledText and judges the result by colour
 * alone. spot counts the pixels near one colour and averages where they lie, and changedArea
 * bounds every pixel that differs from the ground. Each test fills a TextDrawing, draws into a
 * fresh picture, and compares counts, centroids or bounds across styles, angles or wrap settings.
 * The four colours differ by at least 127 in some channel, so spot's tolerance keeps text,
 * highlight, shadow and ground apart. The last test checks that watermarkDrawing takes the style
 * fields of a WatermarkLook only when shadows are on.
 */
#include "platform/olecolor.h"
#include "platform/imaging/picture.h"
#include "platform/imaging/textdraw.h"

#include <QRect>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace marlo::platform;

namespace {

// The background colour. changedArea treats any pixel that is not exactly this colour as drawn on,
// so antialiased edges count too.
const QColor kGround(128, 128, 128);
const QColor kText(255, 0, 0);
const QColor kLight(255, 255, 255);
const QColor kShade(0, 0, 255);

// The result of spot. x and y hold running sums of coordinates until spot divides them by count.
struct ColourSpot {
    int count = 0;
    double x = 0; // centroid
    double y = 0;
};

// Pixels close to one colour, and where they lie on average.
ColourSpot spot(const QImage& picture, const QColor& colour)
{
    ColourSpot result;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor p = picture.pixelColor(x, y);
            // A pixel matches when each channel is within 39 of the target. For example, (230, 20,
            // 10) matches kText, but the grey ground (128, 128, 128) matches none of the four
            // colours.
            if (std::abs(p.red() - colour.red()) < 40 && std::abs(p.green() - colour.green()) < 40
                && std::abs(p.blue() - colour.blue()) < 40) {
                ++result.count;
                result.x += x;
                result.y += y;
            }
        }
    // This check avoids dividing by zero. When nothing matches, the centroid stays at (0, 0).
    if (result.count > 0) {
        result.x /= result.count;
        result.y /= result.count;
    }
    return result;
}

// The smallest rectangle holding every pixel that is no longer background.
QRect changedArea(const QImage& picture)
{
    // A null QRect united with a 1x1 rect yields that rect, so the first changed pixel starts the
    // area. An untouched picture gives a null rect.
    QRect area;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) != kGround)
                area |= QRect(x, y, 1, 1);
    return area;
}

QImage ground(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kGround);
    return picture;
}

QImage drawStyle(TextStyle style)
{
    // Draws "MW" at 36 pt bold in a 190x80 box, with all three colours set and a large 9x10 shadow
    // offset. This makes each style's shadow and highlight pixels plentiful and easy to locate.
    QImage picture = ground(220, 100);
    TextDrawing drawing;
    drawing.fontName = QStringLiteral("DejaVu Sans");
    drawing.fontSize = 36;
    drawing.bold = true;
    drawing.color = colorToOle(kText);
    drawing.highlightColor = colorToOle(kLight);
    drawing.shadowColor = colorToOle(kShade);
    drawing.style = static_cast<int>(style);
    drawing.shadowX = 9;
    drawing.shadowY = 10;
    drawing.rect = QRectF(20, 10, 190, 80);
    drawStyledText(picture, QStringLiteral("MW"), drawing);
    return picture;
}

TEST(StyledText, EachStyleLooksLikeItsName)
{
    // Plain text uses only the text colour, so no highlight or shadow pixels may appear.
    const auto normal = drawStyle(TextStyle::Normal);
    EXPECT_GT(spot(normal, kText).count, 200);
    EXPECT_EQ(spot(normal, kLight).count, 0);
    EXPECT_EQ(spot(normal, kShade).count, 0);

    // Inset: shade on the upper left edges, light on the lower right; raised the
    // other way (measured along the diagonal).
    for (const TextStyle style : {TextStyle::InsetLight, TextStyle::InsetHeavy}) {
        const auto picture = drawStyle(style);
        const ColourSpot light = spot(picture, kLight), shade = spot(picture, kShade);
        ASSERT_GT(light.count, 0);
        ASSERT_GT(shade.count, 0);
        // Centroids are compared along the down-right diagonal, where x + y grows toward the lower
        // right. The 1-pixel margin stops a near tie from passing.
        EXPECT_LT(shade.x + shade.y, light.x + light.y - 1);
    }
    for (const TextStyle style : {TextStyle::RaisedLight, TextStyle::RaisedHeavy}) {
        const auto picture = drawStyle(style);
        const ColourSpot light = spot(picture, kLight), shade = spot(picture, kShade);
        ASSERT_GT(light.count, 0);
        ASSERT_GT(shade.count, 0);
        EXPECT_LT(light.x + light.y, shade.x + shade.y - 1);
    }
    // Heavy variants must draw more of their edge colour than light ones.
    EXPECT_GT(spot(drawStyle(TextStyle::InsetHeavy), kLight).count,
              spot(drawStyle(TextStyle::InsetLight), kLight).count);
    EXPECT_GT(spot(drawStyle(TextStyle::RaisedHeavy), kShade).count,
              spot(drawStyle(TextStyle::RaisedLight), kShade).count);

    // Drop shadow: a shadow down and to the right, no border.
    const auto drop = drawStyle(TextStyle::DropShadow);
    const ColourSpot dropShade = spot(drop, kShade), dropText = spot(drop, kText);
    EXPECT_GT(dropShade.count, 50);
    EXPECT_EQ(spot(drop, kLight).count, 0);
    // The shadow's centroid must lie right of and below the text's, matching the positive shadowX
    // and shadowY.
    EXPECT_GT(dropShade.x, dropText.x);
    EXPECT_GT(dropShade.y, dropText.y);

    // Block shadow: a solid extrusion that also fills the gap a drop shadow leaves.
    const auto block = drawStyle(TextStyle::BlockShadow);
    // The block must cover over a quarter more shade pixels than the drop shadow. For example, 400
    // drop pixels give 400 * 5 / 4 = 500, so the block needs more than 500.
    EXPECT_GT(spot(block, kShade).count, dropShade.count * 5 / 4);
    EXPECT_EQ(spot(block, kLight).count, 0);

    // Outline block: a border around the letters and the block behind them.
    const auto outline = drawStyle(TextStyle::OutlineBlock);
    // The border is drawn in the highlight colour, so light pixels appear. The shade must still
    // exceed the drop shadow's count.
    EXPECT_GT(spot(outline, kLight).count, 100);
    EXPECT_GT(spot(outline, kShade).count, dropShade.count);
}

TEST(StyledText, AngleTurnsTheTextCounterClockwise)
{
    // Draws twelve H's with the origin at (200, 200) and returns the bounds of everything drawn,
    // so the text's direction shows in the box's shape.
    const auto drawAt = [](int angleTenths) {
        QImage picture = ground(400, 400);
        TextDrawing drawing;
        drawing.fontSize = 14;
        drawing.color = colorToOle(kText);
        drawing.angleTenths = angleTenths;
        drawing.rect = QRectF(200, 200, 180, 60);
        drawStyledText(picture, QStringLiteral("HHHHHHHHHHHH"), drawing);
        return changedArea(picture);
    };
    const QRect level = drawAt(0);
    // Level text is wide and flat and starts no higher than one pixel above the rect's top.
    EXPECT_GT(level.width(), 3 * level.height());
    EXPECT_GE(level.top(), 199);

    const QRect upright = drawAt(900); // reads bottom to top, above the origin
    EXPECT_GT(upright.height(), 3 * upright.width());
    // At 900 tenths, the box is tall and narrow and its bottom stays within two pixels of y = 200.
    EXPECT_LE(upright.bottom(), 202);
    EXPECT_GE(upright.left(), 198);

    const QRect diagonal = drawAt(450); // up and to the right
    // At 450 tenths, the box is square to within a quarter of its height, rising above y = 150 and
    // reaching past x = 250.
    EXPECT_NEAR(diagonal.width(), diagonal.height(), diagonal.height() / 4);
    EXPECT_LT(diagonal.top(), 150);
    EXPECT_GT(diagonal.right(), 250);

    // 3600 tenths is a full turn and must draw exactly the same pixels as 0.
    EXPECT_EQ(drawAt(3600), level);
}

TEST(StyledText, WordWrapKeepsLongTextInsideTheBox)
{
    const QString text = QStringLiteral("one two three four five six seven eight nine ten");
    // Draws the same text in a 120-pixel-wide box, with or without wrapping, and returns the drawn
    // bounds.
    const auto drawWrapped = [&](bool wrap) {
        QImage picture = ground(500, 200);
        TextDrawing drawing;
        drawing.fontSize = 12;
        drawing.wordWrap = wrap;
        drawing.rect = QRectF(10, 10, 120, 180);
        drawStyledText(picture, text, drawing);
        return changedArea(picture);
    };
    const QRect wrapped = drawWrapped(true);
    const QRect single = drawWrapped(false);
    // Wrapped text stays left of the box's right edge at 10 + 120 = 130 and stands more than three
    // single lines tall. Unwrapped text runs past x = 200.
    EXPECT_LE(wrapped.right(), 130);
    EXPECT_GT(wrapped.height(), 3 * single.height());
    EXPECT_GT(single.right(), 200);
}

TEST(StyledText, FewColourPicturesBecomeFullColour)
{
    // The picture is converted to an 8-bit indexed format before drawing. The test requires
    // drawStyledText to leave it at 24 or more bits per pixel, with red text pixels present.
    QImage picture = ground(60, 30).convertToFormat(QImage::Format_Indexed8);
    TextDrawing drawing;
    drawing.color = colorToOle(kText);
    drawing.fontSize = 14;
    drawing.rect = QRectF(2, 2, 56, 26);
    drawStyledText(picture, QStringLiteral("Ab"), drawing);
    EXPECT_GE(pictureBits(picture), 24);
    EXPECT_GT(spot(picture, kText).count, 10);
}

TEST(WatermarkDrawing, TakesStyleGroupOnlyWithShadowsAndNeverCarriesItOver)
{
    // Every style field gets a nonzero value, so the plain case can show each one reset.
    WatermarkLook look;
    look.fontName = QStringLiteral("Arial");
    look.fontSize = 20;
    look.bold = true;
    look.color = 0x0000FF;
    look.left = 30;
    look.top = 40;
    look.wordWrap = true;
    look.angleDegrees = 45;
    look.borderColor = 0xFFFFFF;
    look.style = 7;
    look.shadowColor = 0x808080;
    look.shadowX = 2;
    look.shadowY = 3;

    look.useShadows = true;
    const TextDrawing styled = watermarkDrawing(look, QSizeF(640, 480));
    // 45 degrees becomes 450 tenths. The expected rect starts at (left, top), with the page width
    // of 640 as its width.
    EXPECT_EQ(styled.angleTenths, 450);
    EXPECT_EQ(styled.style, 7);
    EXPECT_EQ(styled.highlightColor, 0xFFFFFFu);
    EXPECT_EQ(styled.shadowColor, 0x808080u);
    EXPECT_EQ(styled.shadowX, 2);
    EXPECT_EQ(styled.shadowY, 3);
    EXPECT_EQ(styled.rect, QRectF(30, 40, 640, 700));
    EXPECT_TRUE(styled.wordWrap);
    EXPECT_TRUE(styled.bold);

    look.useShadows = false;
    const TextDrawing plain = watermarkDrawing(look, QSizeF(640, 480));
    // With shadows off, the angle, style, highlight and shadow offsets drop to zero, while the
    // colour and rect stay as in the styled case.
    EXPECT_EQ(plain.angleTenths, 0);
    EXPECT_EQ(plain.style, 0);
    EXPECT_EQ(plain.highlightColor, 0u);
    EXPECT_EQ(plain.shadowX, 0);
    EXPECT_EQ(plain.shadowY, 0);
    EXPECT_EQ(plain.color, 0x0000FFu);
    EXPECT_EQ(plain.rect, styled.rect);
}

} // namespace
