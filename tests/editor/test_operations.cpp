/*
 * Checks the editor's picture operations against exact expected pixels, worked-out examples and
 * plain pixel-by-pixel versions written in this file. Seeded noise, flat fills and step edges make
 * every input repeatable, and `run` unwraps an EditResult while recording any failure. The plain
 * versions (plainHue, plainEmboss, plainSharpen, plainOilPaint, plainRotation) restate each
 * operation's integer arithmetic step by step, so most tests demand identical bytes, not
 * closeness. The last tests pass every operation from everyOperation() through tiny and empty
 * pictures, one and eight threads (via ThreadCount), the size guard and progress reports.
 */
#include "editor/kernels.h"
#include "editor/operations.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>
#include <QThreadPool>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <vector>

using namespace marlo::editor;

namespace {

// The same size and seed always give the same picture, which later checks rely on, for instance
// rebuilding noisy(40, 30) to prove the input was left alone.
QImage noisy(int w, int h, quint32 seed = 7)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

QImage flat(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Grey 0 left of column `edge` and `level` from it on (or above/below row
// `edge` when `rows`).
QImage stepEdge(int size, int edge, int level, bool rows)
{
    // Starts all black and overwrites the far side, so stepEdge(8, 4, 20, false) has columns 0 to
    // 3 at 0 and columns 4 to 7 at 20.
    QImage image = flat(size, size, qRgb(0, 0, 0));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((rows ? y : x) >= edge)
                image.setPixel(x, y, qRgb(level, level, level));
    return image;
}

QImage run(const EditResult& result)
{
    // EXPECT rather than ASSERT lets the test go on, and the result's picture is returned even
    // when the operation failed.
    EXPECT_TRUE(result.ok()) << errorText(result.error).toStdString();
    return result.picture;
}

bool samePixels(const QImage& a, const QImage& b)
{
    // Sizes are compared first, then both pictures are taken to ARGB32, so a difference in format
    // alone (RGB32 against ARGB32, or an indexed result) never counts as a difference in pixels.
    return a.size() == b.size()
        && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

int distinctColours(const QImage& picture)
{
    // Colours are collected through pixel(), so an indexed picture counts the colours it uses
    // rather than the length of its palette.
    QSet<QRgb> seen;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            seen.insert(picture.pixel(x, y));
    return static_cast<int>(seen.size());
}

} // namespace

TEST(EditorExact, ChannelOperationsGiveTheirFormulaOnEveryPixel)
{
    const QImage in = noisy(17, 5);
    struct Case {
        const char* name;
        std::function<EditResult(const QImage&)> op;
        std::function<int(int)> channel;
    };
    // Worked values: brightness 500 maps 0 to (0 + 256) / 2 = 128 and 255 to 511 / 2 = 255;
    // posterize 3 gives the three levels 0, 128 and 255; contrast 1000 splits at 128 and contrast
    // -1000 flattens everything to 128.
    const Case cases[] = {
        {"invert", [](const QImage& p) { return invert(p); }, [](int c) { return 255 - c; }},
        {"solarize 100", [](const QImage& p) { return solarize(p, 100); }, [](int c) { return c > 100 ? 255 - c : c; }},
        {"posterize 2", [](const QImage& p) { return posterize(p, 2); }, [](int c) { return c < 128 ? 0 : 255; }},
        {"posterize 3", [](const QImage& p) { return posterize(p, 3); },
         [](int c) { return c < 64 ? 0 : (c < 192 ? 128 : 255); }},
        {"gamma 100", [](const QImage& p) { return gamma(p, 100); }, [](int c) { return c; }},
        {"contrast 0", [](const QImage& p) { return contrast(p, 0); }, [](int c) { return c; }},
        {"contrast -1000", [](const QImage& p) { return contrast(p, -1000); }, [](int) { return 128; }},
        {"contrast 1000", [](const QImage& p) { return contrast(p, 1000); }, [](int c) { return c >= 128 ? 255 : 0; }},
        {"brightness 1000", [](const QImage& p) { return brightness(p, 1000); }, [](int) { return 255; }},
        {"brightness -1000", [](const QImage& p) { return brightness(p, -1000); }, [](int) { return 0; }},
        {"brightness 500", [](const QImage& p) { return brightness(p, 500); }, [](int c) { return (c + 256) / 2; }},
    };
    for (const Case& test : cases) {
        // The 17 by 5 noise has an odd width, so any row processed in blocks ends with a partial
        // block that these checks also cover.
        const QImage out = run(test.op(in));
        ASSERT_EQ(out.size(), in.size()) << test.name;
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) {
                const QRgb p = in.pixel(x, y);
                const QRgb q = out.pixel(x, y);
                EXPECT_EQ(qRed(q), test.channel(qRed(p))) << test.name << " at " << x << "," << y;
                EXPECT_EQ(qGreen(q), test.channel(qGreen(p))) << test.name;
                EXPECT_EQ(qBlue(q), test.channel(qBlue(p))) << test.name;
            }
    }
}

TEST(EditorExact, GrayscaleIsRec601Luma)
{
    QImage in(3, 1, QImage::Format_RGB32);
    in.setPixel(0, 0, qRgb(255, 0, 0));
    in.setPixel(1, 0, qRgb(0, 255, 0));
    in.setPixel(2, 0, qRgb(10, 20, 30));
    const QImage out = run(grayscale(in));
    // Each channel of the grey is (299 r + 587 g + 114 b + 500) / 1000, so pure red gives (76245 +
    // 500) / 1000 = 76.
    EXPECT_EQ(out.pixel(0, 0), qRgb(76, 76, 76));
    // Pure green gives (149685 + 500) / 1000 = 150, where truncating without the added 500 would
    // give 149.
    EXPECT_EQ(out.pixel(1, 0), qRgb(150, 150, 150));
    EXPECT_EQ(out.pixel(2, 0), qRgb(18, 18, 18)); // (2990 + 11740 + 3420 + 500) / 1000
}

TEST(EditorExact, MirrorsAndQuarterTurnsMovePixelsExactly)
{
    const QImage in = noisy(7, 4);
    // flip mirrors top to bottom and reverse mirrors left to right, as the index checks below
    // show.
    const QImage flipped = run(flip(in));
    const QImage reversed = run(reverse(in));
    // Angles are in hundredths of a degree: 9000 is a quarter turn, 18000 a half turn and 27000
    // three quarters.
    const QImage right = run(rotate(in, 9000, true, qRgb(255, 255, 255)));
    const QImage half = run(rotate(in, 18000, true, qRgb(255, 255, 255)));
    const QImage left = run(rotate(in, 27000, true, qRgb(255, 255, 255)));
    // A quarter turn of the 7 by 4 picture swaps its sides, giving 4 by 7.
    ASSERT_EQ(right.size(), QSize(4, 7));
    ASSERT_EQ(left.size(), QSize(4, 7));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb p = in.pixel(x, y);
            EXPECT_EQ(flipped.pixel(x, 3 - y), p);
            EXPECT_EQ(reversed.pixel(6 - x, y), p);
            EXPECT_EQ(half.pixel(6 - x, 3 - y), p);
            EXPECT_EQ(right.pixel(3 - y, x), p); // clockwise: the top row becomes the right column
            EXPECT_EQ(left.pixel(y, 6 - x), p);
        }
}

TEST(EditorExact, QuarterTurnsOfWiderPicturesMoveEveryPixel)
{
    // Odd sizes wider than tall and a 3 by 70 strip test quarter turns on shapes whose sides are
    // not multiples of any block size.
    for (QSize size : {QSize(45, 27), QSize(64, 33), QSize(3, 70)}) {
        const QImage in = noisy(size.width(), size.height(), 61);
        const int w = in.width();
        const int h = in.height();
        const QImage right = run(rotate(in, 9000, true, 0));
        const QImage half = run(rotate(in, 18000, true, 0));
        const QImage left = run(rotate(in, 27000, true, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // ASSERT stops at the first mismatch, so one wrong row does not flood the log with
                // thousands of failures.
                ASSERT_EQ(right.pixel(h - 1 - y, x), in.pixel(x, y)) << w << "x" << h << " at " << x << "," << y;
                ASSERT_EQ(half.pixel(w - 1 - x, h - 1 - y), in.pixel(x, y)) << w << "x" << h;
                ASSERT_EQ(left.pixel(y, w - 1 - x), in.pixel(x, y)) << w << "x" << h;
            }
    }
}

TEST(EditorExact, TurnsThatAddUpToWholeCirclesGiveThePictureBack)
{
    const QImage in = noisy(9, 5);
    QImage turned = in;
    // Four quarter turns must bring back the same bytes, so quarter turns have to move pixels
    // without any resampling.
    for (int i = 0; i < 4; ++i)
        turned = run(rotate(turned, 9000, true, qRgb(0, 0, 0)));
    EXPECT_TRUE(samePixels(turned, in));
    for (int angle : {36000, -36000, 0})
        EXPECT_TRUE(samePixels(run(rotate(in, angle, false, qRgb(0, 0, 0))), in)) << angle;
    // -9000 must equal 27000, so negative angles wrap around to the same turn.
    EXPECT_TRUE(samePixels(run(rotate(in, -9000, true, 0)), run(rotate(in, 27000, true, 0))));
}

TEST(EditorExact, StretchIntensitySpansTheFullRange)
{
    QImage in(2, 2, QImage::Format_RGB32);
    in.setPixel(0, 0, qRgb(50, 60, 70));
    in.setPixel(1, 0, qRgb(150, 100, 100));
    in.setPixel(0, 1, qRgb(100, 100, 100));
    in.setPixel(1, 1, qRgb(50, 50, 50));
    // One low and one high value are taken across all three channels, here 50 and 150, and each
    // channel maps to (c - 50) * 255 / 100 rounded half up: green 60 gives 25.5, so 26, and 100
    // gives 127.5, so 128.
    const QImage out = run(stretchIntensity(in));
    EXPECT_EQ(out.pixel(0, 0), qRgb(0, 26, 51));
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 128, 128));
    EXPECT_EQ(out.pixel(1, 1), qRgb(0, 0, 0));
    const QImage grey = flat(3, 3, qRgb(90, 90, 90));
    // A flat grey has no range to spread, and it must come back unchanged.
    EXPECT_TRUE(samePixels(run(stretchIntensity(grey)), grey));
    // Wider rows, with alpha at both ends, which never counts.
    QImage wide(37, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 37; ++x)
            wide.setPixel(x, y, qRgba(40 + (x * 7 + y) % 120, 60 + x, 90, x % 2 ? 0 : 255));
    const QImage stretched = run(stretchIntensity(wide));
    int lo = 255;
    int hi = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 37; ++x) {
            const QRgb p = stretched.pixel(x, y);
            lo = std::min({lo, qRed(p), qGreen(p), qBlue(p)});
            hi = std::max({hi, qRed(p), qGreen(p), qBlue(p)});
            // Each pixel keeps its own alpha, 0 on odd columns and 255 on even ones.
            EXPECT_EQ(qAlpha(p), x % 2 ? 0 : 255);
        }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
}

TEST(EditorTone, HueTurnsAroundTheColourCircle)
{
    QImage in(3, 1, QImage::Format_RGB32);
    in.setPixel(0, 0, qRgb(255, 0, 0));
    in.setPixel(1, 0, qRgb(0, 255, 0));
    in.setPixel(2, 0, qRgb(77, 77, 77));
    // A turn of 120 degrees moves red to green and green to blue, while the grey 77 has no hue and
    // stays as it is.
    const QImage plus = run(hue(in, 120));
    EXPECT_EQ(plus.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(plus.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(plus.pixel(2, 0), qRgb(77, 77, 77));
    EXPECT_EQ(run(hue(in, -120)).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(run(hue(in, 60)).pixel(0, 0), qRgb(255, 255, 0));
    const QImage pic = noisy(8, 8);
    // Plus and minus 180 degrees are the same half turn, so they must agree on every pixel.
    EXPECT_TRUE(samePixels(run(hue(pic, 180)), run(hue(pic, -180))));
    EXPECT_TRUE(samePixels(run(hue(pic, 0)), pic));
}

// The hue turn written out with the standard library, pixel by pixel.
QRgb plainHue(QRgb p, int degrees)
{
    // The hue turn keeps the largest and smallest channel, so brightness and chroma stay, and only
    // the hue position in sixths of the circle moves.
    const int r = qRed(p);
    const int g = qGreen(p);
    const int b = qBlue(p);
    const int hi = std::max({r, g, b});
    const int lo = std::min({r, g, b});
    const int chroma = hi - lo;
    // A grey has no hue to turn, so it comes back with its alpha and all.
    if (chroma == 0)
        return p;
    // h lies in sixths of the circle: -1 to 1 when red is largest, 1 to 3 for green and 3 to 5 for
    // blue. Ties take red first, then green.
    double h = hi == r ? static_cast<double>(g - b) / chroma
                       : (hi == g ? 2.0 + static_cast<double>(b - r) / chroma : 4.0 + static_cast<double>(r - g) / chroma);
    // The turn is reduced to 0 to 359 degrees before it is converted to sixths, so -120 adds 4
    // sixths, just as 240 would.
    h += (((degrees % 360) + 360) % 360) / 60.0;
    // Adding 12 before fmod keeps h positive when red is largest with g below b, so the sector
    // index is never negative.
    h = std::fmod(h + 12.0, 6.0);
    const int sector = static_cast<int>(h);
    // The position inside the sector becomes a channel step rounded half up. Example: pure red
    // turned 60 degrees gives h = 1, sector 1 and step 0, so (255 - 0, 255, 0), which is yellow.
    const int step = static_cast<int>(std::floor(chroma * (h - sector) + 0.5));
    const int up = lo + step;
    const int down = hi - step;
    // Each sector rebuilds the channels from hi and lo and one rising or falling value; in sector
    // 2, for instance, red sits at lo, green at hi and blue rises.
    const int channels[6][3] = {{hi, up, lo}, {down, hi, lo}, {lo, hi, up}, {lo, down, hi}, {up, lo, hi}, {hi, lo, down}};
    // The source alpha is kept and only the three colour bytes come from the rebuilt channels.
    return (p & 0xff000000u) | (qRgb(channels[sector][0], channels[sector][1], channels[sector][2]) & 0x00ffffffu);
}

TEST(EditorTone, HueAndGreyFollowTheirFormulasOnEveryPixel)
{
    QImage in = noisy(67, 31, 41).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 67; ++x) // greys, and every tie between the largest channels
        in.setPixel(x, 0, qRgba(x * 3, x % 5 ? x * 3 : 200, x % 3 ? 90 : x * 3, x));
    // The angles sit on both sides of each 60-degree sector boundary and at plus and minus 180,
    // where the wrap in h and in the sector is most likely to be off by one.
    for (int degrees : {-180, -179, -60, -1, 0, 1, 45, 59, 60, 119, 120, 179, 180}) {
        const QImage out = run(hue(in, degrees));
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), plainHue(in.pixel(x, y), degrees)) << degrees << " at " << x << "," << y;
    }
    // The grey is the rounded Rec 601 luma on every channel, with each pixel's own alpha carried
    // over, including the varying alpha of row 0.
    const QImage grey = run(grayscale(in));
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const QRgb p = in.pixel(x, y);
            const int v = (299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p) + 500) / 1000;
            ASSERT_EQ(grey.pixel(x, y), qRgba(v, v, v, qAlpha(p))) << x << "," << y;
        }
}

TEST(EditorTone, SaturationFollowsTheSaturateMatrix)
{
    const QImage pic = noisy(8, 8);
    // At 0 the picture is unchanged. The checks below show that -1000 removes all saturation and
    // 1000 pushes colour further out.
    EXPECT_TRUE(samePixels(run(saturation(pic, 0)), pic));
    const QImage grey = run(saturation(pic, -1000));
    for (int x = 0; x < 8; ++x) {
        const QRgb p = grey.pixel(x, 3);
        const QRgb o = pic.pixel(x, 3);
        EXPECT_NEAR(qRed(p), qGreen(p), 1);
        EXPECT_NEAR(qGreen(p), qBlue(p), 1);
        // At -1000 each channel becomes the weighted sum 0.213 r + 0.715 g + 0.072 b, within one
        // level of rounding.
        EXPECT_NEAR(qRed(p), 0.213 * qRed(o) + 0.715 * qGreen(o) + 0.072 * qBlue(o), 1.0);
    }
    QImage dull(1, 1, QImage::Format_RGB32);
    dull.setPixel(0, 0, qRgb(150, 100, 100));
    const QRgb vivid = run(saturation(dull, 1000)).pixel(0, 0);
    EXPECT_GT(qRed(vivid) - qGreen(vivid), 50); // twice the saturation
}

TEST(EditorTone, GammaBrightensAboveHundredAndTreatsZeroAsOne)
{
    QImage in = flat(1, 1, qRgb(64, 128, 192));
    const QRgb bright = run(gamma(in, 200)).pixel(0, 0);
    // A gamma of 200 means an exponent of 1/2: 64 gives 255 times the square root of 64/255, about
    // 127.75, so 128; 128 gives about 180.7, so 181; 192 gives about 221.3, so 221.
    EXPECT_EQ(bright, qRgb(128, 181, 221)); // 255 (c/255)^(1/2)
    // Gamma 0 and gamma 1 must give the same picture, so 0 takes the place of 1.
    EXPECT_TRUE(samePixels(run(gamma(in, 0)), run(gamma(in, 1))));
}

// Step edges: 0 left of (or above) the edge, 20 from it on. Each row gives
// the filtered value next to the edge on the dark side, on the bright side,
// and far from it.
TEST(EditorFilters, EachKernelOnAStepEdge)
{
    struct Case {
        int code;
        bool rowsEdge; // the edge runs along a row (a horizontal edge)
        int dark;
        int bright;
        int away;
    };
    // Sobel on a 0-to-20 step gives (1 + 2 + 1) * 20 = 80 on both sides of the edge, and Prewitt
    // gives 3 * 20 = 60. A kernel at right angles to the edge answers 0, and the shift kernels
    // pass the level of the pixel itself, 0 on the dark side and 20 on the bright.
    const Case cases[] = {
        {filter::kSobelVertical, false, 80, 80, 0},   {filter::kSobelHorizontal, false, 0, 0, 0},
        {filter::kSobelHorizontal, true, 80, 80, 0},  {filter::kPrewittVertical, false, 60, 60, 0},
        {filter::kPrewittHorizontal, true, 60, 60, 0}, {filter::kPrewittHorizontal, false, 0, 0, 0},
        {filter::kShiftVertical, false, 0, 20, 0},    {filter::kShiftHorizontal, true, 0, 20, 0},
        {filter::kShiftHorizontal, false, 0, 0, 0},   {filter::kEast, false, 60, 60, 0},
        {filter::kWest, false, 0, 0, 0},              {filter::kSouth, true, 60, 60, 0},
        {filter::kNorth, true, 0, 0, 0},
    };
    for (const Case& test : cases) {
        // The edge is at column (or row) 4 of an 8-pixel picture, so positions 3 and 4 sit on
        // either side of it, and 0 and 7 lie far enough away that the window sees only one level.
        const QImage out = run(spatialFilter(stepEdge(8, 4, 20, test.rowsEdge), test.code));
        auto at = [&](int across) { return qRed(test.rowsEdge ? out.pixel(4, across) : out.pixel(across, 4)); };
        EXPECT_EQ(at(3), test.dark) << test.code;
        EXPECT_EQ(at(4), test.bright) << test.code;
        EXPECT_EQ(at(0), test.away) << test.code;
        EXPECT_EQ(at(7), test.away) << test.code;
    }
    // A falling edge: west answers where east does not.
    const QImage falling = run(reverse(stepEdge(8, 4, 20, false)));
    // West gives 0 on the rising edge above and 60 here, and East gives 60 there and 0 here, so
    // each compass kernel answers only to the edge that faces its way.
    EXPECT_EQ(qRed(run(spatialFilter(falling, filter::kWest)).pixel(4, 4)), 60);
    EXPECT_EQ(qRed(run(spatialFilter(falling, filter::kEast)).pixel(4, 4)), 0);
    // A filter code the operation does not know is refused with BadArgument, not treated as some
    // default.
    EXPECT_EQ(spatialFilter(falling, 9).error, EditError::BadArgument);
}

TEST(EditorFilters, EmbossIsGreyPlusTheDirectionalResponse)
{
    const QImage edge = stepEdge(8, 4, 20, false);
    struct Case {
        EmbossDirection direction;
        int depth;
        int atEdge;
    };
    // Flat areas go to 128, and the edge adds the luma of the directional response times depth /
    // 100: East at depth 100 gives 128 + 80 = 208, West gives 128 - 80 = 48, depth 50 gives 168,
    // and depth 200 gives 288, clamped to 255.
    const Case cases[] = {
        {EmbossDirection::East, 100, 208}, {EmbossDirection::West, 100, 48}, {EmbossDirection::North, 100, 128},
        {EmbossDirection::East, 200, 255}, {EmbossDirection::East, 0, 128},  {EmbossDirection::East, 50, 168},
    };
    for (const Case& test : cases) {
        const QImage out = run(emboss(edge, static_cast<int>(test.direction), test.depth));
        EXPECT_EQ(out.pixel(3, 4), qRgb(test.atEdge, test.atEdge, test.atEdge)) << test.depth;
        EXPECT_EQ(out.pixel(0, 4), qRgb(128, 128, 128));
    }
    const QImage rows = stepEdge(8, 4, 20, true);
    // On a horizontal edge South plays the part East plays on a vertical one, and North that of
    // West.
    EXPECT_EQ(qRed(run(emboss(rows, static_cast<int>(EmbossDirection::South), 100)).pixel(4, 3)), 208);
    EXPECT_EQ(qRed(run(emboss(rows, static_cast<int>(EmbossDirection::North), 100)).pixel(4, 3)), 48);
}

// Emboss written out pixel by pixel: each channel's Sobel response (the
// border repeated), their luma, times depth / 100, rounded half away from zero.
QImage plainEmboss(const QImage& in, int direction, int depth)
{
    // The four kernels, in index order, are right minus left, left minus right, top minus bottom
    // and bottom minus top, each with Sobel weights 1, 2, 1.
    const int kernels[4][9] = {{-1, 0, 1, -2, 0, 2, -1, 0, 1},
                               {1, 0, -1, 2, 0, -2, 1, 0, -1},
                               {1, 2, 1, 0, 0, 0, -1, -2, -1},
                               {-1, -2, -1, 0, 0, 0, 1, 2, 1}};
    QImage out = in;
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            long response[3] = {0, 0, 0};
            for (int i = 0; i < 9; ++i) {
                // Neighbours outside the picture are read from the nearest border pixel, so on a 1
                // by 1 picture every tap reads the same pixel and the response is 0.
                const QRgb p = in.pixel(std::clamp(x + i % 3 - 1, 0, in.width() - 1),
                                        std::clamp(y + i / 3 - 1, 0, in.height() - 1));
                response[0] += kernels[direction][i] * qRed(p);
                response[1] += kernels[direction][i] * qGreen(p);
                response[2] += kernels[direction][i] * qBlue(p);
            }
            // The luma weights are in thousandths and depth in hundredths, so the sum is divided
            // by 100000. Example: 80 on every channel at depth 50 gives 1000 * 80 * 50 = 4000000,
            // which is 40, for 168.
            const long scaled = (299 * response[0] + 587 * response[1] + 114 * response[2]) * depth;
            // Halves round away from zero on both signs, so a negative response rounds to the same
            // size as the positive one.
            const long rounded = scaled >= 0 ? (scaled + 50000) / 100000 : -((-scaled + 50000) / 100000);
            const int v = static_cast<int>(std::clamp<long>(128 + rounded, 0, 255));
            // The source alpha is kept while the colour becomes the grey v.
            out.setPixel(x, y, (in.pixel(x, y) & 0xff000000u) | qRgb(v, v, v));
        }
    return out;
}

TEST(EditorFilters, EmbossIsTheLumaResponseExactly)
{
    // 1 by 1 and 2 by 7 exercise the repeated border from every side at once, while 41 by 19 has
    // interior pixels as well.
    for (QSize size : {QSize(1, 1), QSize(2, 7), QSize(41, 19)}) {
        QImage in = noisy(size.width(), size.height(), 31).convertToFormat(QImage::Format_ARGB32);
        for (int direction = 0; direction < 4; ++direction)
            for (int depth : {0, 1, 37, 100, 250, 1000})
                ASSERT_TRUE(samePixels(run(emboss(in, direction, depth)), plainEmboss(in, direction, depth)))
                    << direction << " " << depth << " on " << size.width() << "x" << size.height();
    }
}

TEST(EditorFilters, SharpenLeavesFlatAreasAndSteepensEdges)
{
    const QImage grey = flat(12, 12, qRgb(100, 100, 100));
    // A flat area has no difference from its blur, so any amount leaves it exactly as it was.
    for (int v : {-1000, 100, 1000})
        EXPECT_TRUE(samePixels(run(sharpen(grey, v)), grey)) << v;
    const QImage edge = stepEdge(12, 6, 100, false);
    // An amount of 0 changes nothing, so the dark side of the edge stays at 0.
    EXPECT_EQ(qRed(run(sharpen(edge, 0)).pixel(5, 5)), 0);
    EXPECT_GT(qRed(run(sharpen(edge, 1000)).pixel(6, 5)), 100); // overshoot on the bright side
    // At -1000 the result is the blur itself, so the dark pixel next to the edge picks up part of
    // the bright side's 100.
    const int soft = qRed(run(sharpen(edge, -1000)).pixel(5, 5));
    EXPECT_GT(soft, 20); // blurred into the dark side
    EXPECT_LT(soft, 50);
}

// The unsharp mask written out pixel by pixel: a Gaussian of sigma 1 over
// -3..3 in 1/256 across and then down (the border repeated), and c + (c -
// blur) * amount / 1000 in whole numbers. The fast rows must give exactly this.
QImage plainSharpen(const QImage& in, int value)
{
    double raw[7];
    double total = 0.0;
    for (int i = 0; i < 7; ++i)
        total += raw[i] = std::exp(-(i - 3) * (i - 3) / 2.0);
    int taps[7];
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += taps[i] = static_cast<int>(std::lround(raw[i] / total * 256.0));
    // Whatever rounding leaves over or under 256 goes onto the centre tap, so the taps always sum
    // to exactly 256 and a flat area blurs to itself.
    taps[3] += 256 - sum;
    value = std::clamp(value, -1000, 1000);
    // Positive values count double and negative ones count once: 1000 adds twice the difference
    // from the blur, while -1000 takes it all away and leaves the blur.
    const long amount = value > 0 ? 2 * value : value;
    QImage out = in;
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            QRgb result = in.pixel(x, y) & 0xff000000u;
            for (int shift : {0, 8, 16}) {
                long blur = 0;
                for (int dy = -3; dy <= 3; ++dy) {
                    long across = 0;
                    for (int dx = -3; dx <= 3; ++dx)
                        across += taps[dx + 3] * static_cast<long>((in.pixel(std::clamp(x + dx, 0, in.width() - 1),
                                                                            std::clamp(y + dy, 0, in.height() - 1)) >> shift) & 0xff);
                    // The row pass and the column pass each carry a factor of 256, so blur ends up
                    // in 1/65536.
                    blur += taps[dy + 3] * across;
                }
                // The centre value is shifted by 16 to share the blur's 1/65536 scale before the
                // two are compared.
                const long c = static_cast<long>((in.pixel(x, y) >> shift) & 0xff) << 16;
                // The division truncates toward zero, which is the rounding the seed-303 case is
                // there to pin down.
                const long v = c + (c - blur) * amount / 1000;
                // Adding 32768 before shifting by 16 rounds half up to a whole byte, then the byte
                // is clamped to 0 through 255.
                result |= static_cast<QRgb>(std::clamp<long>((v + 32768) >> 16, 0, 255)) << shift;
            }
            out.setPixel(x, y, result);
        }
    return out;
}

TEST(EditorFilters, SharpenIsTheUnsharpMaskExactly)
{
    // Noise of seed 303 has pixels whose product (c - blur) * amount / 1000
    // is whole at -500 and at -1000 and whose result lies on a half, where a
    // rounding nudge the wrong way changes the byte.
    const struct {
        QSize size;
        quint32 seed;
    } pictures[] = {{QSize(1, 1), 21}, {QSize(5, 9), 21}, {QSize(37, 23), 21}, {QSize(37, 23), 303}};
    // The 1 by 1 and 5 by 9 pictures are smaller than the 7-tap window, so every tap falls on
    // repeated border pixels.
    for (const auto& [size, seed] : pictures) {
        const QImage in = noisy(size.width(), size.height(), seed);
        for (int value : {-1000, -500, -337, 0, 1, 100, 499, 500, 1000})
            ASSERT_TRUE(samePixels(run(sharpen(in, value)), plainSharpen(in, value)))
                << value << " on " << size.width() << "x" << size.height() << " seed " << seed;
    }
}

TEST(EditorFilters, MedianIsTheLowerMiddleOfTheWindow)
{
    QImage spike = flat(9, 9, qRgb(50, 60, 70));
    spike.setPixel(4, 4, qRgb(255, 255, 255));
    // A 3 by 3 median removes a single white spike completely, since one pixel of nine never
    // reaches the middle.
    EXPECT_TRUE(samePixels(run(median(spike, 3)), flat(9, 9, qRgb(50, 60, 70))));

    // Against a sort of every window, with the border repeated.
    QImage in = noisy(61, 11, 3);
    for (int x = 20; x < 40; ++x) // a smooth stretch, where the median stays in one coarse bin
        for (int y = 0; y < 11; ++y)
            in.setPixel(x, y, qRgb(100 + x % 3, 40 + y, 200));
    // Even sizes set the window off centre: n = 4 spans -2 to 1, and 25 is the largest size
    // accepted.
    for (int n : {2, 3, 4, 7, 25}) {
        const QImage out = run(median(in, n));
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) {
                for (int shift : {0, 8, 16}) {
                    std::vector<int> window;
                    // The window runs from -(n / 2) up to n - n / 2 - 1, which holds exactly n
                    // positions for odd and even n alike.
                    for (int dy = -(n / 2); dy < n - n / 2; ++dy)
                        for (int dx = -(n / 2); dx < n - n / 2; ++dx) {
                            const QRgb p = in.pixel(std::clamp(x + dx, 0, in.width() - 1),
                                                    std::clamp(y + dy, 0, in.height() - 1));
                            window.push_back(static_cast<int>((p >> shift) & 0xff));
                        }
                    std::sort(window.begin(), window.end());
                    // Index (size - 1) / 2 is the lower middle, so with n = 4 it is the 8th of 16
                    // sorted values.
                    ASSERT_EQ(static_cast<int>((out.pixel(x, y) >> shift) & 0xff), window[(window.size() - 1) / 2])
                        << "n " << n << " at " << x << "," << y;
                }
            }
    }
    // Sizes 1 and 26 are refused, so the shown accepted range is 2 through 25.
    EXPECT_EQ(median(in, 1).error, EditError::BadArgument);
    EXPECT_EQ(median(in, 26).error, EditError::BadArgument);
}

// The small windows go through a selection network; the histograms, which
// every size can use, must give the same pixels, at every edge and width
// (narrower and wider than a vector, with and without alpha).
TEST(EditorFilters, SmallMedianMatchesTheHistogramMedian)
{
    const QSize sizes[] = {QSize(1, 1), QSize(1, 13), QSize(13, 1), QSize(2, 2), QSize(7, 5),
                           QSize(37, 29), QSize(64, 3), QSize(129, 40), QSize(530, 9)};
    // Each size gets its own seed, from 101 upward, so no two pictures share their noise.
    quint32 seed = 100;
    for (QSize size : sizes) {
        QImage in = noisy(size.width(), size.height(), ++seed);
        QImage alpha = in.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < alpha.height(); ++y)
            for (int x = 0; x < alpha.width(); ++x)
                alpha.setPixel(x, y, (alpha.pixel(x, y) & 0x00ffffffu) | (static_cast<QRgb>((x * 37 + y) & 0xff) << 24));
        for (const QImage& picture : {in, alpha})
            for (int n = 2; n <= detail::kSmallMedianLimit + 1; ++n)
                ASSERT_TRUE(samePixels(run(median(picture, n)), run(detail::histogramMedian(picture, n))))
                    << "n " << n << " on " << size.width() << "x" << size.height() << " " << picture.hasAlphaChannel();
    }
}

TEST(EditorFilters, OilPaintTakesTheMeanOfTheCommonestLevel)
{
    // Columns of two greys in the same level and one far level: the 3x3
    // window always holds more of the near pair.
    QImage in(6, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            in.setPixel(x, y, x == 5 ? qRgb(200, 200, 200) : (x % 2 ? qRgb(101, 101, 101) : qRgb(100, 100, 100)));
    // Luma is divided by 4 into 64 levels, so 100 and 101 share level 25 while 200 sits in level
    // 50.
    const QImage out = run(oilPaint(in, 3));
    EXPECT_EQ(out.pixel(4, 1), qRgb(101, 101, 101)); // columns 101, 100, 200: 100 and 101 share a level, mean 100.5
    EXPECT_EQ(out.pixel(1, 1), qRgb(100, 100, 100)); // 100, 101, 100 -> (6*100 + 3*101) / 9 = 100.33
    const QImage grey = flat(10, 10, qRgb(33, 66, 99));
    EXPECT_TRUE(samePixels(run(oilPaint(grey, 20)), grey));
    // A tie between two levels goes to the lower one.
    QImage tie(2, 1, QImage::Format_RGB32);
    tie.setPixel(0, 0, qRgb(250, 250, 250));
    tie.setPixel(1, 0, qRgb(0, 0, 0));
    // For pixel 1 the 2 by 2 window reads column 0 (250, level 62) and column 1 (0, level 0) twice
    // each, and the tie goes to level 0, so black.
    EXPECT_EQ(run(oilPaint(tie, 2)).pixel(1, 0), qRgb(0, 0, 0));
}

// Oil paint written out pixel by pixel: 64 luma levels over the window (the
// border repeated), the lowest level of the most pixels, their mean.
QImage plainOilPaint(const QImage& in, int size)
{
    QImage out = in;
    // The luma is rounded as in grayscale and then divided by 4 with truncation, which puts 0 to 3
    // in level 0 and 252 to 255 in level 63.
    auto level = [](QRgb p) { return (299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p) + 500) / 1000 / 4; };
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            int count[64] = {};
            long sums[64][3] = {};
            for (int dy = -(size / 2); dy < size - size / 2; ++dy)
                for (int dx = -(size / 2); dx < size - size / 2; ++dx) {
                    const QRgb p = in.pixel(std::clamp(x + dx, 0, in.width() - 1), std::clamp(y + dy, 0, in.height() - 1));
                    const int l = level(p);
                    ++count[l];
                    sums[l][0] += qRed(p);
                    sums[l][1] += qGreen(p);
                    sums[l][2] += qBlue(p);
                }
            // max_element returns the first maximum, so a tie between counts goes to the lowest
            // level.
            const int best = static_cast<int>(std::max_element(count, count + 64) - count);
            const long n = count[best];
            // Each channel mean is rounded half up by adding half the count, so 100.5 gives 101,
            // and the source alpha is kept.
            out.setPixel(x, y, (in.pixel(x, y) & 0xff000000u)
                                   | (qRgb(int((sums[best][0] + n / 2) / n), int((sums[best][1] + n / 2) / n),
                                           int((sums[best][2] + n / 2) / n)) & 0x00ffffffu));
        }
    return out;
}

TEST(EditorFilters, OilPaintIsTheCommonestLevelsMeanExactly)
{
    QImage in = noisy(53, 17, 71).convertToFormat(QImage::Format_ARGB32);
    // The first 20 columns vary by only a few steps, so levels repeat and ties between them
    // actually occur.
    for (int y = 0; y < 17; ++y) // a smoother stretch, where levels repeat and tie
        for (int x = 0; x < 20; ++x)
            in.setPixel(x, y, qRgba(100 + (x + y) % 9, 90 + x % 4, 80, 200));
    for (int size : {2, 3, 4, 7, 20})
        ASSERT_TRUE(samePixels(run(oilPaint(in, size)), plainOilPaint(in, size))) << size;
}

TEST(EditorFilters, MosaicFillsTilesWithTheirMean)
{
    QImage in(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            in.setPixel(x, y, qRgb(x * 10, y * 10, 0));
    const QImage out = run(mosaic(in, 2));
    // Tiles of 2 start at 0, so the first tile averages red 0, 10, 0, 10 and green 0, 0, 10, 10,
    // both 5.
    EXPECT_EQ(out.pixel(0, 0), qRgb(5, 5, 0));
    EXPECT_EQ(out.pixel(1, 1), qRgb(5, 5, 0));
    // The tile over columns 2 and 3 averages red 20 and 30 to 25.
    EXPECT_EQ(out.pixel(3, 0), qRgb(25, 5, 0));
    EXPECT_EQ(out.pixel(4, 2), qRgb(40, 20, 0)); // the corner tile holds one pixel
    for (int n : {0, 1})
        EXPECT_TRUE(samePixels(run(mosaic(in, n)), in));
}

TEST(EditorGeometry, FreeRotationGrowsTheCanvasAndFillsCorners)
{
    const QImage in = flat(100, 50, qRgb(10, 20, 30));
    const QImage grown = run(rotate(in, 4500, true, qRgb(255, 255, 255)));
    // 100 by 50 at 45 degrees needs 150 times cos 45, about 106.07, so 107 on each side, and the
    // corners outside the turned picture take the fill colour.
    EXPECT_EQ(grown.size(), QSize(107, 107)); // ceil(150 * cos 45)
    EXPECT_EQ(grown.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(grown.pixel(53, 53), qRgb(10, 20, 30));
    const QImage kept = run(rotate(in, -3000, false, qRgb(0, 255, 0)));
    EXPECT_EQ(kept.size(), in.size());
    // With the canvas kept the size stays 100 by 50, and the corner (0, 0) lies outside the turned
    // picture, so it shows the fill.
    EXPECT_EQ(kept.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(kept.pixel(50, 25), qRgb(10, 20, 30));
    // A quarter turn that keeps the canvas centres the turned picture.
    const QImage quarter = run(rotate(in, 9000, false, qRgb(255, 0, 0)));
    EXPECT_EQ(quarter.size(), in.size());
    EXPECT_EQ(quarter.pixel(0, 0), qRgb(255, 0, 0));
    // Turned a quarter, the picture is 50 wide and 100 tall, centred so that it covers columns 25
    // to 74: column 0 shows the fill while column 50 at the top row shows the picture.
    EXPECT_EQ(quarter.pixel(50, 0), qRgb(10, 20, 30));
}

// Free rotation written out pixel by pixel: the source position of each new
// pixel's centre in 1/65536 pixel, stepped along the row, and a bilinear mix
// in 1/256 of the four pixels around it (the fill outside the picture).
QImage plainRotation(const QImage& in, int angle, bool resize, QRgb fill)
{
    // The angle is wrapped into 0 to 35999 hundredths of a degree before it is converted to
    // radians, so -12345 turns the same way as 23655.
    const double radians = (((angle % 36000) + 36000) % 36000) / 100.0 * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const int w = in.width();
    const int h = in.height();
    // The small subtraction keeps floating error from rounding an exact size up: at a quarter turn
    // cos is not exactly 0, and w times it would push h up to h + 1.
    const int ow = resize ? static_cast<int>(std::ceil(w * std::abs(c) + h * std::abs(s) - 1e-7)) : w;
    const int oh = resize ? static_cast<int>(std::ceil(w * std::abs(s) + h * std::abs(c) - 1e-7)) : h;
    QImage out(ow, oh, QImage::Format_RGB32);
    // Moving one pixel along an output row moves the source position by (cos, -sin), held in 16.16
    // fixed point.
    const auto stepX = std::llround(c * 65536.0);
    const auto stepY = std::llround(-s * 65536.0);
    // Positions outside the picture read the fill colour made opaque.
    auto at = [&](long long x, long long y) { return x < 0 || y < 0 || x >= w || y >= h ? (fill | 0xff000000u) : in.pixel(int(x), int(y)); };
    // mix weights b by f / 256 and a by the rest, truncating the result.
    auto mix = [](int a, int b, int f) { return (a * (256 - f) + b * f) >> 8; };
    for (int y = 0; y < oh; ++y) {
        const double dy = y + 0.5 - oh / 2.0;
        const double dx0 = 0.5 - ow / 2.0;
        // The first pixel centre of each row is mapped back through the inverse turn around both
        // centres, and 0.5 is taken off so whole numbers land on pixel corners.
        long long fxp = std::llround((w / 2.0 + dx0 * c + dy * s - 0.5) * 65536.0);
        long long fyp = std::llround((h / 2.0 - dx0 * s + dy * c - 0.5) * 65536.0);
        for (int x = 0; x < ow; ++x, fxp += stepX, fyp += stepY) {
            // Shifting by 16 floors, negatives included, so a source position just left of the
            // picture gives x0 = -1 and mixes the fill into the border pixels.
            const long long x0 = fxp >> 16;
            const long long y0 = fyp >> 16;
            // Only the top 8 bits of the 16-bit fraction are used, giving the weights in 1/256.
            const int fx = int((fxp & 0xffff) >> 8);
            const int fy = int((fyp & 0xffff) >> 8);
            QRgb result = 0;
            // Alpha, at shift 24, is mixed like the colour channels, so edges against the fill
            // take in the fill's alpha.
            for (int shift : {0, 8, 16, 24}) {
                auto channel = [&](long long sx, long long sy) { return int((at(sx, sy) >> shift) & 0xff); };
                const int v = mix(mix(channel(x0, y0), channel(x0 + 1, y0), fx), mix(channel(x0, y0 + 1), channel(x0 + 1, y0 + 1), fx), fy);
                result |= QRgb(v) << shift;
            }
            out.setPixel(x, y, result);
        }
    }
    return out;
}

TEST(EditorGeometry, FreeRotationIsTheBilinearMixExactly)
{
    const QImage in = noisy(45, 27, 51);
    // The angles lie near, but not on, the quarter turns, so they go through bilinear mixing and
    // never through the exact quarter-turn path.
    for (int angle : {1, 3333, 4500, -12345, 17999, 27001, 35999})
        for (bool resize : {false, true})
            ASSERT_TRUE(samePixels(run(rotate(in, angle, resize, qRgb(255, 255, 255))), plainRotation(in, angle, resize, qRgb(255, 255, 255))))
                << angle << " " << resize;
    // Mosaic tiles of every fit, against their means worked out here.
    for (int size : {2, 7, 16, 50}) {
        const QImage out = run(mosaic(in, size));
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) {
                // Tiles start at multiples of size measured from the top-left corner.
                const int tx = x / size * size;
                const int ty = y / size * size;
                // Tiles at the right and bottom edges are cut to what remains of the picture, so
                // size 50 on 45 by 27 gives a single 45 by 27 tile.
                const int tw = std::min(size, in.width() - tx);
                const int th = std::min(size, in.height() - ty);
                QRgb mean = 0;
                for (int shift : {0, 8, 16, 24}) {
                    unsigned sum = 0;
                    for (int v = ty; v < ty + th; ++v)
                        for (int u = tx; u < tx + tw; ++u)
                            sum += (in.pixel(u, v) >> shift) & 0xff;
                    const unsigned count = unsigned(tw * th);
                    // Each channel, alpha included, is the sum plus half the count divided by the
                    // count, which rounds the mean half up.
                    mean |= ((sum + count / 2) / count) << shift;
                }
                ASSERT_EQ(out.pixel(x, y), mean) << size << " at " << x << "," << y;
            }
    }
}

TEST(EditorGeometry, ResizeNearestAndLanczos)
{
    QImage in(2, 2, QImage::Format_RGB32);
    in.setPixel(0, 0, qRgb(1, 2, 3));
    in.setPixel(1, 0, qRgb(4, 5, 6));
    in.setPixel(0, 1, qRgb(7, 8, 9));
    in.setPixel(1, 1, qRgb(10, 11, 12));
    // Nearest-neighbour from 2 by 2 to 4 by 6 repeats each source pixel over 2 columns and 3 rows.
    const QImage big = run(resizeBitmap(in, 4, 6, false));
    ASSERT_EQ(big.size(), QSize(4, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(big.pixel(x, y), in.pixel(x / 2, y / 3));
    for (QSize size : {QSize(640, 360), QSize(7, 3000), QSize(1, 1), QSize(2500, 13)}) {
        const QImage grey = flat(301, 211, qRgb(17, 130, 254));
        // Lanczos resampling of a flat colour must give exactly that colour at every size, large
        // and small, with no ringing or loss from rounding, even at extreme shrinks such as 7 by
        // 3000 and 1 by 1.
        EXPECT_TRUE(samePixels(run(resizeBitmap(grey, size.width(), size.height(), true)),
                               flat(size.width(), size.height(), qRgb(17, 130, 254))))
            << size.width() << "x" << size.height();
    }
    // A width of 0 is refused with BadArgument.
    EXPECT_EQ(resizeBitmap(in, 0, 5, true).error, EditError::BadArgument);
}

TEST(EditorGeometry, UnderlayMixesEvenly)
{
    const QImage top = flat(4, 3, qRgb(100, 0, 255));
    QImage under(2, 1, QImage::Format_RGB32);
    under.setPixel(0, 0, qRgb(0, 0, 0));
    under.setPixel(1, 0, qRgb(201, 255, 0));
    const QImage tiled = run(underlay(top, under, static_cast<int>(UnderlayMode::Tile)));
    // The mix is half of each rounded half up: 255 and 0 give 128, and 100 and 0 give 50.
    EXPECT_EQ(tiled.pixel(0, 2), qRgb(50, 0, 128));
    // Tiling repeats the 2 by 1 under-picture, so column 3 meets (201, 255, 0): (100 + 201 + 1) /
    // 2 = 151 and (0 + 255 + 1) / 2 = 128.
    EXPECT_EQ(tiled.pixel(3, 1), qRgb(151, 128, 128));
    const QImage stretched = run(underlay(top, flat(1, 1, qRgb(0, 0, 0)), static_cast<int>(UnderlayMode::Stretch)));
    EXPECT_TRUE(samePixels(stretched, flat(4, 3, qRgb(50, 0, 128))));
    // An empty under-picture is refused with BadArgument.
    EXPECT_EQ(underlay(top, QImage(), 0).error, EditError::BadArgument);
}

TEST(EditorColours, ReducedPicturesHoldAtMostTwoToTheBitsColours)
{
    const QImage in = noisy(64, 48, 11);
    for (int bits : {1, 4, 8})
        for (int palette : {palette::kFixed, palette::kOptimized, palette::kIdentity})
            for (int dither = 0; dither <= 7; ++dither) {
                // The colour count passed is 2 to the bits, 2, 16 and 256, for every palette kind
                // and all eight dither codes.
                const QImage out = run(setColorResolution(in, bits, palette, dither, 1 << bits));
                EXPECT_EQ(out.size(), in.size());
                EXPECT_LE(distinctColours(out), 1 << bits) << bits << " " << palette << " " << dither;
                EXPECT_EQ(bitmapBits(out), bits);
            }
    for (int bits : {16, 24, 32})
        EXPECT_EQ(bitmapBits(run(setColorResolution(in, bits, palette::kBgrOrder, 1, 0))), bits);
    const QImage high = run(setColorResolution(flat(1, 1, qRgb(255, 13, 200)), 16, palette::kRgbOrder, 0, 0));
    // At 5 bits a channel 13 becomes 1 and widens back to (1 << 3) | (1 >> 2) = 8, while 200
    // becomes 25 and widens to 200 + 6 = 206.
    EXPECT_EQ(high.pixel(0, 0), qRgb(255, 8, 206)); // 5 bits a channel, widened back by Qt
    // This combination of bits and palette kind is refused with BadArgument.
    EXPECT_EQ(setColorResolution(in, 2, 1, 0, 4).error, EditError::BadArgument);
}

TEST(EditorColours, OptimizedPaletteKeepsFewColoursExactly)
{
    QImage in(40, 40, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(8, 16, 24), qRgb(200, 40, 0), qRgb(0, 0, 248), qRgb(128, 128, 128)};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            in.setPixel(x, y, colours[(x / 10 + y / 20) % 4]);
    for (int dither : {dither::kNone, dither::kFloydSteinberg, dither::kJarvis})
        EXPECT_TRUE(samePixels(run(setColorResolution(in, 8, palette::kOptimized, dither, 256)), in)) << dither;
    // In black and white from the fixed palette, the dark (8, 16, 24) goes to black and grey 128,
    // at column 35 in row 0, goes to white.
    const QImage bw = run(setColorResolution(in, 1, palette::kFixed, dither::kNone, 2));
    EXPECT_EQ(bw.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(bw.pixel(35, 0), qRgb(255, 255, 255)); // grey 128
    // Error diffusion keeps the mean: a 50% grey in black and white is half white.
    const QImage half = run(setColorResolution(flat(64, 64, qRgb(128, 128, 128)), 1, palette::kFixed,
                                               dither::kFloydSteinberg, 2));
    int white = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            white += half.pixel(x, y) == qRgb(255, 255, 255);
    // Of 4096 pixels, 2048 white is expected within 64 either way.
    EXPECT_NEAR(white, 64 * 64 / 2, 64);
}

namespace {

using Operation = std::function<EditResult(const QImage&)>;

// Every operation once, with values that take each through its main path. The
// tiled under-picture is held here as well, as a caller's would be.
std::vector<std::pair<const char*, Operation>> everyOperation()
{
    // Static, so the 257 by 193 tile is built once and then shared by every call, and it is larger
    // than every test input, so tiling takes only part of it.
    static const QImage tile = noisy(257, 193, 3);
    return {
        {"flip", [](const QImage& p) { return flip(p); }},
        {"reverse", [](const QImage& p) { return reverse(p); }},
        {"invert", [](const QImage& p) { return invert(p); }},
        {"grayscale", [](const QImage& p) { return grayscale(p); }},
        {"stretch", [](const QImage& p) { return stretchIntensity(p); }},
        {"solarize", [](const QImage& p) { return solarize(p, 3); }},
        {"posterize", [](const QImage& p) { return posterize(p, 64); }},
        {"contrast", [](const QImage& p) { return contrast(p, 500); }},
        {"brightness", [](const QImage& p) { return brightness(p, -300); }},
        {"hue", [](const QImage& p) { return hue(p, 45); }},
        {"saturation", [](const QImage& p) { return saturation(p, 700); }},
        {"gamma", [](const QImage& p) { return gamma(p, 150); }},
        {"sharpen", [](const QImage& p) { return sharpen(p, 1000); }},
        {"oil", [](const QImage& p) { return oilPaint(p, 20); }},
        {"median", [](const QImage& p) { return median(p, 25); }},
        {"mosaic", [](const QImage& p) { return mosaic(p, 1000); }},
        {"emboss", [](const QImage& p) { return emboss(p, 3, 1000); }},
        {"sobel", [](const QImage& p) { return spatialFilter(p, filter::kSobelVertical); }},
        {"compass", [](const QImage& p) { return spatialFilter(p, filter::kNorth); }},
        {"rotate 9000", [](const QImage& p) { return rotate(p, 9000, false, 0); }},
        {"rotate 3333", [](const QImage& p) { return rotate(p, 3333, true, 0); }},
        {"rotate -12345", [](const QImage& p) { return rotate(p, -12345, false, 0); }},
        {"resize", [](const QImage& p) { return resizeBitmap(p, 3, 1, true); }},
        {"resize up", [](const QImage& p) { return resizeBitmap(p, 1, 40, true); }},
        {"underlay", [](const QImage& p) { return underlay(p, noisy(3, 2), 1); }},
        {"colours 1", [](const QImage& p) { return setColorResolution(p, 1, 2, 5, 2); }},
        {"colours 4", [](const QImage& p) { return setColorResolution(p, 4, 1, 7, 16); }},
        {"colours 8", [](const QImage& p) { return setColorResolution(p, 8, 2, 6, 256); }},
        {"colours 16", [](const QImage& p) { return setColorResolution(p, 16, 0, 0, 0); }},
        {"underlay tile", [](const QImage& p) { return underlay(p, tile, 0); }},
    };
}

// Sets how many threads the operations spread their bands over, for one test.
class ThreadCount {
public:
    // Only the global pool's limit is changed, the pool the operations are expected to spread
    // their bands over.
    explicit ThreadCount(int threads) { QThreadPool::globalInstance()->setMaxThreadCount(threads); }
    // The count saved at construction is put back, so later tests see the pool as it was.
    ~ThreadCount() { QThreadPool::globalInstance()->setMaxThreadCount(before_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    // Members are initialised before the constructor body runs, so before_ holds the count from
    // before setMaxThreadCount changes it.
    const int before_ = QThreadPool::globalInstance()->maxThreadCount();
};

} // namespace

TEST(EditorAll, EveryOperationTakesThinAndTinyPictures)
{
    const std::vector<std::pair<const char*, Operation>> ops = everyOperation();
    // A single pixel, a single column and a single row reach every window and border case where
    // the picture is smaller than the kernel.
    for (QSize size : {QSize(1, 1), QSize(1, 9), QSize(9, 1)}) {
        const QImage in = noisy(size.width(), size.height());
        for (const auto& [name, op] : ops) {
            const EditResult result = op(in);
            EXPECT_TRUE(result.ok()) << name << " " << size.width() << "x" << size.height();
            EXPECT_FALSE(result.picture.isNull()) << name;
        }
    }
    for (const auto& [name, op] : ops)
        EXPECT_EQ(op(QImage()).error, EditError::NoPicture) << name;
}

// Bands on many threads give the picture one thread gives: no band writes to,
// or detaches, a picture that another band or the caller reads.
TEST(EditorAll, EveryOperationGivesOnEightThreadsWhatItGivesOnOne)
{
    // 47 by 600 in ARGB32 is tall enough to be cut into many row bands and has a width that does
    // not fill whole vectors.
    const QImage in = noisy(47, 600, 9).convertToFormat(QImage::Format_ARGB32);
    for (const auto& [name, op] : everyOperation()) {
        QImage one;
        {
            const ThreadCount threads(1);
            one = run(op(in));
        }
        const ThreadCount threads(8);
        // Twelve rounds give a race between bands repeated chances to show up as a differing
        // pixel.
        for (int round = 0; round < 12; ++round)
            ASSERT_TRUE(samePixels(run(op(in)), one)) << name << " round " << round;
    }
}

TEST(EditorAll, AlphaIsCarriedThroughColourOperations)
{
    QImage in(2, 2, QImage::Format_ARGB32);
    in.fill(qRgba(10, 200, 30, 77));
    // Each picked operation must keep alpha 77 on a flat picture, the median and sharpen and the
    // quarter turn included.
    for (const QImage& out : {run(invert(in)), run(hue(in, 90)), run(median(in, 3)), run(sharpen(in, 500)),
                              run(rotate(in, 9000, true, 0))})
        EXPECT_EQ(qAlpha(out.pixel(1, 1)), 77);
}

TEST(EditorGuard, OversizedPicturesGetTheMemoryMessageWithoutAllocating)
{
    // 16384 squared is exactly 268435456 pixels, 256 megapixels, and is allowed; 32767 by 8192 is
    // just under that.
    EXPECT_TRUE(sizeAllowed(16384, 16384));
    EXPECT_TRUE(sizeAllowed(32767, 8192));
    EXPECT_FALSE(sizeAllowed(32768, 1));
    EXPECT_FALSE(sizeAllowed(1, 32768));
    // From these cases a side of 32768 is refused, as is anything over 256 megapixels such as
    // 16384 by 32767 (536854528), and a side of 0.
    EXPECT_FALSE(sizeAllowed(16384, 32767)); // more than 256 megapixels
    EXPECT_FALSE(sizeAllowed(0, 5));

    const QImage in = noisy(40, 30);
    // The copy shares in's data, so in's pixels and cache key can be checked after the failed
    // calls.
    const QImage before = in;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size so far, so any large allocation during the failed calls
    // would raise it.
    const long peakBefore = usage.ru_maxrss;
    for (bool resample : {false, true}) {
        const EditResult result = resizeBitmap(in, 16384, 32767, resample);
        EXPECT_EQ(result.error, EditError::NotEnoughMemory);
        EXPECT_TRUE(result.picture.isNull());
    }
    // 32000 by 2 at 45 degrees would need about 22629 by 22629, over 512 million pixels, so the
    // guard has to refuse it before allocating anything.
    EXPECT_EQ(rotate(flat(32000, 2, 0), 4500, true, 0).error, EditError::NotEnoughMemory);
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so this allows a rise of under 64 MB.
    EXPECT_LT(usage.ru_maxrss - peakBefore, 64 * 1024); // kilobytes: nothing near 2 GB was touched
    EXPECT_EQ(errorText(EditError::NotEnoughMemory), QString("Not enough memory available.  Try a smaller size."));
    // A failed operation leaves its input as it was.
    EXPECT_EQ(in.cacheKey(), before.cacheKey());
    EXPECT_TRUE(samePixels(in, noisy(40, 30)));
}

TEST(EditorProgress, StartsAtZeroAndRisesToHundredFromAnyThread)
{
    const QImage in = noisy(300, 400);
    using Op = std::function<EditResult(const QImage&, const Progress&)>;
    const Op ops[] = {
        [](const QImage& p, const Progress& f) { return median(p, 7, f); },
        [](const QImage& p, const Progress& f) { return oilPaint(p, 5, f); },
        [](const QImage& p, const Progress& f) { return rotate(p, 1234, true, 0, f); },
        [](const QImage& p, const Progress& f) { return resizeBitmap(p, 900, 700, true, f); },
        [](const QImage& p, const Progress& f) { return setColorResolution(p, 8, 2, 1, 256, f); },
    };
    for (const Op& op : ops) {
        // Progress can be reported from worker threads, so the mutex keeps the pushes from racing.
        std::mutex mutex;
        std::vector<int> seen;
        ASSERT_TRUE(op(in, [&](int percent) {
                        std::lock_guard lock(mutex);
                        seen.push_back(percent);
                    }).ok());
        // At least three reports are required, so a callback that only says 0 and 100 is not
        // enough.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        // With the list sorted, no two equal neighbours means every report is strictly higher than
        // the last.
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    }
}
