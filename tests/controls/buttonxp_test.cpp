// The owner-drawn push button: its pure rules (access key, colours, layout),
// its stored values, its events under the hand and the faces it draws.

#include "controls/buttonxp.h"
#include "controls/buttonxpdraw.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// gtest finds a PrintTo overload by looking in the namespace of the printed type, so this one sits
// outside marlo. When an EXPECT_EQ on two QStrings fails, the message then shows the quoted text
// instead of raw bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace marlo::controls {

// Lets layout failures print a rectangle as (left, top, right, bottom) rather than its raw bytes.
// It must live in marlo::controls beside XPRect so gtest's lookup finds it.
inline void PrintTo(const XPRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Builds an OleColor from separate channels through rgbColor. The test colours below are written
// in this form so they read like the hex() output they are compared with.
OleColor rgb(int r, int g, int b)
{
    return rgbColor(r, g, b);
}

std::string hex(OleColor c)
{
    // Unpacks the low byte as red, the next as green and the third as blue. For example 0x030201
    // prints "RGB(1, 2, 3)". Colours are compared as these strings so that a failure names the
    // channels rather than a packed integer.
    return QStringLiteral("RGB(%1, %2, %3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF).toStdString();
}

// The colour of one pixel of the button's face.
std::string at(const Button_XP& b, int x, int y)
{
    // face() is the image the button last drew, addressed in the button's own coordinates. Alpha
    // is dropped because only the red, green and blue channels are compared.
    const QRgb p = b.face().pixel(x, y);
    return hex(rgb(qRed(p), qGreen(p), qBlue(p)));
}

// ---------------------------------------------------------------- pure rules

TEST(ButtonXPAccessKey, CaptionsAndTheirKey)
{
    // Each row pairs a caption with the key it should yield, always in lower case ("&Save" gives
    // "s"). The rows cover doubled ampersands, an ampersand at the end, one-character and empty
    // captions, and a digit as the key.
    const struct {
        const char* caption;
        const char* key;
    } cases[] = {
        {"&Save", "s"},
        {"Open &Videos", "v"},
        {"A&&B &Cancel", "c"},    // doubled pair, a letter, then the marker
        {"A&&B", ""},             // doubled pair and nothing after it
        {"&&A&&B&C", ""},         // two doubled pairs before the marker
        {"Save&", ""},            // an ampersand as the last character
        {"&", ""},                // one character
        {"S", ""},
        {"", ""},
        {"No marker", ""},
        {"&&&x", "x"},            // the next ampersand, right after the pair
        {"x&&y&", ""},            // the next ampersand is the last character
        {"&1 first", "1"},
    };
    // Streaming the caption after the check names the failing row in the gtest message.
    for (const auto& c : cases)
        EXPECT_EQ(accessKeyFromCaption(QString::fromLatin1(c.caption)), QString::fromLatin1(c.key)) << c.caption;
}

TEST(ButtonXPColours, OffsetSplitAndTranslate)
{
    // OffsetColor adds the offset to every channel and keeps each result in 0..255. In the first
    // row 200, 100 and 192 less 24 give 176, 76 and 168. In the second, 10 and 20 fall to 0 while
    // 100 gives 88. In the third, 255 plus 48 stays at 255.
    EXPECT_EQ(hex(OffsetColor(rgb(200, 100, 192), -24)), hex(rgb(176, 76, 168)));
    EXPECT_EQ(hex(OffsetColor(rgb(10, 20, 100), -24)), hex(rgb(0, 0, 88)));
    EXPECT_EQ(hex(OffsetColor(rgb(10, 20, 255), 48)), hex(rgb(58, 68, 255)));
    // A plain colour passes through TranslateSysColor unchanged. A value with the top bit set
    // comes out the same as a round trip through platform::oleToColor and colorToOle.
    EXPECT_EQ(TranslateSysColor(0xC0C0C0), 0xC0C0C0u);
    EXPECT_EQ(TranslateSysColor(0x8000000F), platform::colorToOle(platform::oleToColor(0x8000000F)));
    const RGBParts parts = SplitRGB(rgb(1, 2, 3));
    EXPECT_EQ(parts.red, 1);
    EXPECT_EQ(parts.green, 2);
    EXPECT_EQ(parts.blue, 3);
    // lightenColor clamps each channel the same way. With +8, 250 becomes 255, 10 becomes 18 and 0
    // becomes 8. With -8, 3 is kept at 0 and 10 becomes 2.
    EXPECT_EQ(hex(lightenColor(rgb(250, 10, 0), 8)), hex(rgb(255, 18, 8)));
    EXPECT_EQ(hex(lightenColor(rgb(3, 10, 0), -8)), hex(rgb(0, 2, 0))); // kept at 0
}

TEST(ButtonXPColours, FlatTintsFromTheSelectionHighlight)
{
    // In both pairs the pressed tint is 15 lower in red and green than the hover tint, and blue is
    // the same. For example 181 and 190 become 166 and 175, while blue stays 214.
    EXPECT_EQ(hex(flatTint(rgb(10, 36, 106), false)), hex(rgb(181, 190, 214)));
    EXPECT_EQ(hex(flatTint(rgb(10, 36, 106), true)), hex(rgb(166, 175, 214)));
    EXPECT_EQ(hex(flatTint(rgb(49, 106, 197), false)), hex(rgb(220, 255, 255)));
    EXPECT_EQ(hex(flatTint(rgb(49, 106, 197), true)), hex(rgb(205, 245, 255)));
}

// Every expected value matches minus range times row over height, rounded half to even. With 25
// over 50, rows 1, 3 and 5 give 0.5, 1.5 and 2.5, which round to 0, 2 and 2. With 25 over 23, row
// 22 gives 23.9, which rounds to 24.
TEST(ButtonXPColours, GradientShiftsRoundHalvesToEven)
{
    const int h23[] = {-1, -2, -3, -4, -5};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(gradientShift(25.0F, 23, i), h23[i - 1]) << i;
    EXPECT_EQ(gradientShift(25.0F, 23, 22), -24);
    const int h50[] = {0, -1, -2, -2, -2};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(gradientShift(25.0F, 50, i), h50[i - 1]) << i;
    EXPECT_EQ(gradientShift(15.0F, 23, 1), -1);
    EXPECT_EQ(gradientShift(15.0F, 23, 23), -15);
}

TEST(ButtonXPLayout, EachPicturePosition)
{
    // A 100 x 40 button, a 32 x 32 picture and a caption block of 40 x 13.
    ContentInput in;
    // Position 1 puts the picture on the left, 2 on the right, 0 on top and 3 at the bottom.
    // Content is the client rectangle (right and bottom at size minus one) inset by 4. In the left
    // case the group is 32 + 4 + 40 = 76 wide inside a content width of 92. The 16 left over is
    // split 8 per side, so the picture spans 12..44 and the caption starts 4 later at 48.
    in.button = QSize(100, 40);
    in.hasPicture = true;
    in.hasCaption = true;
    in.picture = QSize(32, 32);
    in.measured = QSize(40, 13);
    const struct {
        int position;
        XPRect picture;
        XPRect caption;
    } cases[] = {
        {1, {12, 4, 44, 36}, {48, 13, 88, 26}},  // left
        {2, {56, 4, 88, 36}, {12, 13, 52, 26}},  // right: caption first
        {0, {34, -4, 66, 28}, {30, 32, 70, 45}}, // top: the group is taller than the content
        {3, {34, 13, 66, 45}, {30, -4, 70, 9}},  // bottom: caption first, picture below
    };
    for (const auto& c : cases) {
        in.picturePosition = c.position;
        const ContentLayout out = layoutContent(in, {});
        EXPECT_EQ(out.client, (XPRect{0, 0, 99, 39}));
        EXPECT_EQ(out.content, (XPRect{4, 4, 96, 36}));
        EXPECT_EQ(out.picture, c.picture) << c.position;
        EXPECT_EQ(out.caption, c.caption) << c.position;
    }
}

TEST(ButtonXPLayout, LonePartsOddRemaindersAndOverhangs)
{
    ContentInput in;
    in.button = QSize(75, 23);
    in.measured = QSize(30, 13);
    const XPRect oldPicture{1, 2, 3, 4};
    // No picture: the caption centred in (4, 4, 71, 19); the picture kept.
    ContentLayout out = layoutContent(in, {{}, {}, oldPicture, {}});
    EXPECT_EQ(out.content, (XPRect{4, 4, 71, 19}));
    EXPECT_EQ(out.caption, (XPRect{22, 5, 52, 18}));
    EXPECT_EQ(out.picture, oldPicture);

    // A picture with an empty caption is centred alone, whatever the position.
    in.hasPicture = true;
    in.picture = QSize(16, 16);
    in.picturePosition = 2;
    const XPRect oldCaption{9, 9, 9, 9};
    out = layoutContent(in, {{}, {}, {}, oldCaption});
    EXPECT_EQ(out.picture, (XPRect{29, 4, 45, 20})); // (15 - 16) \ 2 is 0
    EXPECT_EQ(out.caption, oldCaption);

    // An odd remainder leaves the extra pixel on the right: 5 over gives 2.
    in.hasCaption = true;
    in.picturePosition = 1;
    in.button = QSize(8 + 16 + 4 + 30 + 5, 40);
    out = layoutContent(in, {});
    EXPECT_EQ(out.picture.left, 4 + 2);
    // A group 5 pixels wider than the content overhangs 2 on the left.
    in.button = QSize(8 + 16 + 4 + 30 - 5, 40);
    out = layoutContent(in, {});
    EXPECT_EQ(out.picture.left, 4 - 2);
    EXPECT_EQ(out.caption.right, in.button.width() - 4 + 3);

    // A position outside 0..3 leaves the picture where it was.
    in.picturePosition = 7;
    out = layoutContent(in, {{}, {}, oldPicture, {}});
    EXPECT_EQ(out.picture, oldPicture);
}

// Only mailto addresses and http or https addresses with a host come back as a URL. Every refused
// text, including other schemes, plain paths, shell text and scheme-only addresses, comes back
// empty.
TEST(ButtonXPLink, OnlyMailAndWebAddressesOpen)
{
    EXPECT_EQ(linkToOpen(QStringLiteral("mailto:someone@example.com")).toString(),
              QStringLiteral("mailto:someone@example.com"));
    EXPECT_EQ(linkToOpen(QStringLiteral("https://example.com/a?b=c")).host(), QStringLiteral("example.com"));
    EXPECT_FALSE(linkToOpen(QStringLiteral("http://example.com")).isEmpty());
    for (const char* refused : {"", "   ", "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm",
                                "calc.exe", "http://", "mailto:", "ftp://example.com", "sh -c 'rm -rf ~'"})
        EXPECT_TRUE(linkToOpen(QString::fromLatin1(refused)).isEmpty()) << refused;
}

TEST(ButtonXPPictures, WhiteAndTheMaskColourAreNoPartOfABitmapsShape)
{
    // The shape keeps a pixel only when it matches neither pure white nor the mask colour exactly.
    // (0, 0, 1) stays opaque although it differs from black by one in blue. 0x090909 reads the
    // same in either byte order because all its channels are equal.
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(255, 255, 255));
    image.setPixel(2, 0, qRgb(9, 9, 9));
    image.setPixel(3, 0, qRgb(0, 0, 1));
    const QImage shape = bitmapShape(image, QSize(4, 1), 0x090909);
    EXPECT_NE(qAlpha(shape.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shape.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(shape.pixel(2, 0)), 0);
    EXPECT_NE(qAlpha(shape.pixel(3, 0)), 0);
}

TEST(ButtonXPRegion, TwelveCornerPixelsCut)
{
    // For a 75 x 23 button the region drops exactly three pixels at each corner: the corner itself
    // and its two neighbours along the edges. That gives 12 outside in all, while the diagonal
    // pixels (1, 1) and (73, 21) stay inside.
    const QRegion region = xpRegion(QSize(75, 23));
    const QPoint cut[] = {{0, 0},  {1, 0},  {0, 1},  {0, 22},  {1, 22},  {0, 21},
                          {73, 0}, {74, 0}, {74, 1}, {73, 22}, {74, 22}, {74, 21}};
    int outside = 0;
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 75; ++x) {
            if (!region.contains(QPoint(x, y)))
                ++outside;
        }
    }
    EXPECT_EQ(outside, 12);
    for (const QPoint& p : cut)
        EXPECT_FALSE(region.contains(p)) << p.x() << "," << p.y();
    EXPECT_TRUE(region.contains(QPoint(1, 1)));
    EXPECT_TRUE(region.contains(QPoint(73, 21)));
}

// ---------------------------------------------------------------- properties

// Counts the changes a button reports and its repaints.
struct Watch {
    // Names from each PropertyChanged signal, in arrival order, and the number of Repainted
    // signals.
    QStringList changed;
    int repaints = 0;
    explicit Watch(Button_XP& b)
    {
        QObject::connect(&b, &Button_XP::PropertyChanged, [this](const QString& n) { changed << n; });
        QObject::connect(&b, &Button_XP::Repainted, [this] { ++repaints; });
    }
};

ButtonPicture solidPicture(QSize size, QColor colour)
{
    // Fills a plain RGB32 image and wraps it with ButtonPicture::bitmap, giving a picture of known
    // size and colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return ButtonPicture::bitmap(image);
}

TEST(ButtonXPProperties, EachSetterMarksItselfAndRepaintsOrNot)
{
    using Setter = std::function<void(Button_XP&)>;
    // Each row gives a property name, a setter that changes its value away from the default, and
    // whether a repaint must follow. The case with "repaints" false checks that no Repainted
    // signal arrives at all.
    const struct {
        const char* name;
        Setter set;
        bool repaints;
    } cases[] = {
        {"Enabled", [](Button_XP& b) { b.setEnabled(false); }, true},
        {"Font", [](Button_XP& b) { QFont f = b.Font(); f.setItalic(true); b.setFont(f); }, true},
        {"MousePointer", [](Button_XP& b) { b.setMousePointer(11); }, false},
        {"MouseIcon", [](Button_XP& b) { b.setMouseIcon(solidPicture({16, 16}, Qt::red)); }, false},
        {"ShowFocusRect", [](Button_XP& b) { b.setShowFocusRect(false); }, true},
        {"URL", [](Button_XP& b) { b.setURL(QStringLiteral("https://example.com")); }, false},
        {"Caption", [](Button_XP& b) { b.setCaption(QStringLiteral("&Go")); }, true},
        {"ButtonStyle", [](Button_XP& b) { b.setButtonStyle(0); }, true},
        {"PicturePosition", [](Button_XP& b) { b.setPicturePosition(0); }, true},
        {"Picture", [](Button_XP& b) { b.setPicture(solidPicture({8, 8}, Qt::red)); }, true},
        {"PictureWidth", [](Button_XP& b) { b.setPictureWidth(20); }, true},
        {"PictureHeight", [](Button_XP& b) { b.setPictureHeight(20); }, true},
        {"PictureSize", [](Button_XP& b) { b.setPictureSize(0); }, true},
        {"PictureHover", [](Button_XP& b) { b.setPictureHover(solidPicture({8, 8}, Qt::red)); }, false},
        {"XPColor_Pressed", [](Button_XP& b) { b.setXPColor_Pressed(0xFF); }, false},
        {"XPColor_Hover", [](Button_XP& b) { b.setXPColor_Hover(0xFF); }, false},
        {"XPDefaultColors", [](Button_XP& b) { b.setXPDefaultColors(false); }, false},
        {"BackColor", [](Button_XP& b) { b.setBackColor(0xFF); }, true},
        {"ForeColor", [](Button_XP& b) { b.setForeColor(0xFF); }, true},
        {"SoundOver", [](Button_XP& b) { b.setSoundOver(QStringLiteral("a.wav")); }, false},
        {"SoundClick", [](Button_XP& b) { b.setSoundClick(QStringLiteral("b.wav")); }, false},
        {"DefCurHand", [](Button_XP& b) { b.setDefCurHand(true); }, false},
        {"XPShowBorderAlways", [](Button_XP& b) { b.setXPShowBorderAlways(true); }, false},
        {"MaskColor", [](Button_XP& b) { b.setMaskColor(0xFFFFFF); }, true},
        {"TransparentBG", [](Button_XP& b) { b.setTransparentBG(true); }, true},
        {"BEVEL", [](Button_XP& b) { b.setBEVEL(2); }, true},
        {"BEVELDEPTH", [](Button_XP& b) { b.setBEVELDEPTH(4); }, true},
    };
    for (const auto& c : cases) {
        // A fresh button and watcher per row keep one setter's signals and repaints from counting
        // for the next.
        Button_XP b;
        Watch w(b);
        c.set(b);
        EXPECT_TRUE(w.changed.contains(QString::fromLatin1(c.name))) << c.name;
        EXPECT_EQ(w.repaints > 0, c.repaints) << c.name;
    }
    Button_XP b;
    Watch w(b);
    // setVersion is ignored. The version keeps its fixed text, and no change or repaint is
    // reported.
    b.setVersion(QStringLiteral("1.0"));
    EXPECT_EQ(b.version(), QStringLiteral("030102-15"));
    EXPECT_TRUE(w.changed.isEmpty());
    EXPECT_EQ(w.repaints, 0);
}

TEST(ButtonXPProperties, NewControlValues)
{
    // Built inside a host so that Font() can be compared with the font the host hands down. The
    // colour values with the top bit set are system colour references, which TranslateSysColor
    // resolves (see the colour test above).
    QWidget host;
    Button_XP b(&host);
    EXPECT_EQ(b.ButtonStyle(), 2);
    EXPECT_EQ(b.PicturePosition(), 1);
    EXPECT_EQ(b.PictureWidth(), 32);
    EXPECT_EQ(b.PictureSize(), 1);
    EXPECT_EQ(b.BackColor(), 0x8000000Fu);
    EXPECT_EQ(b.ForeColor(), 0x80000012u);
    EXPECT_EQ(b.XPColor_Pressed(), 0x80000014u);
    EXPECT_EQ(b.XPColor_Hover(), 0x80000016u);
    EXPECT_TRUE(b.XPDefaultColors());
    EXPECT_TRUE(b.ShowFocusRect());
    EXPECT_TRUE(b.SoundOver().isEmpty());
    EXPECT_TRUE(b.SoundClick().isEmpty());
    EXPECT_EQ(b.BEVEL(), 1);
    EXPECT_EQ(b.BEVELDEPTH(), 8);
    EXPECT_TRUE(b.Picture().isNone());
    EXPECT_EQ(b.OriginalPicSizeW(), 0);
    EXPECT_EQ(b.OriginalPicSizeH(), 0);
    EXPECT_EQ(b.Font(), host.font());
}

TEST(ButtonXPProperties, SavedValuesLeaveOutWriteDefaultsAndReadBack)
{
    Button_XP b;
    b.setObjectName(QStringLiteral("Cmds"));
    // A new control is saved with its sound paths empty, which reads back as
    // the paths; the natural size 0 is kept.
    Button_XPStored saved = b.save();
    EXPECT_FALSE(saved.SoundOver.has_value());
    EXPECT_FALSE(saved.SoundClick.has_value());
    // EXPECT_EQ against QString() passes only when Caption holds a value, here an empty one. The
    // next check shows that a caption equal to the object name is left out entirely.
    EXPECT_EQ(saved.Caption, QString()); // made before it had a name
    EXPECT_EQ(saved.OriginalPicSizeW, 0);
    b.setCaption(QStringLiteral("Cmds"));
    EXPECT_FALSE(b.save().Caption.has_value()); // ...the name itself is left out

    Button_XP loaded;
    loaded.load(saved);
    EXPECT_EQ(loaded.SoundOver(), QStringLiteral(".\\resources\\over.wav"));
    EXPECT_EQ(loaded.SoundClick(), QStringLiteral(".\\resources\\click.wav"));
    EXPECT_EQ(loaded.OriginalPicSizeW(), 0);
    // The paths come back out as they are now.
    EXPECT_EQ(loaded.save().SoundOver, QStringLiteral(".\\resources\\over.wav"));

    // Nothing stored: the read defaults.
    Button_XP empty;
    // An empty record reads the picture sizes back as 32, unlike the 0 a new control starts with.
    empty.load({});
    EXPECT_EQ(empty.OriginalPicSizeW(), 32);
    EXPECT_EQ(empty.OriginalPicSizeH(), 32);
    EXPECT_EQ(empty.ButtonStyle(), 2);
    EXPECT_TRUE(empty.Enabled());

    // Values stored come back; no picture sizes are recomputed.
    Button_XPStored s;
    s.Caption = QStringLiteral("&Save Options");
    s.ButtonStyle = 3;
    // The stored values are chosen so a setter would change them. Picture size 2 with a 48 x 20
    // picture would give width 48, and style 3 would clear TransparentBG. The checks below show
    // that load() keeps the stored numbers instead.
    s.Picture = solidPicture({48, 20}, Qt::blue);
    s.PictureSize = 2;
    s.PictureWidth = 7;
    s.OriginalPicSizeW = 5;
    s.Enabled = false;
    s.TransparentBG = true;
    s.URL = QStringLiteral("mailto:x@example.com");
    Button_XP full;
    full.load(s);
    EXPECT_EQ(full.Caption(), QStringLiteral("&Save Options"));
    // The access key is derived again from the loaded caption, as in accessKeyFromCaption.
    EXPECT_EQ(full.accessKeys(), QStringLiteral("s"));
    EXPECT_EQ(full.PictureWidth(), 7);
    EXPECT_EQ(full.OriginalPicSizeW(), 5);
    EXPECT_TRUE(full.TransparentBG()); // read as stored, not through the style's setter
    EXPECT_FALSE(full.Enabled());
    const Button_XPStored again = full.save();
    EXPECT_EQ(again.Caption, s.Caption);
    EXPECT_EQ(again.ButtonStyle, 3);
    EXPECT_EQ(again.Picture, s.Picture);
    EXPECT_EQ(again.Enabled, false);
    EXPECT_EQ(again.URL, s.URL);
    // PicturePosition was never stored and stays at its write default, so it is left out on save.
    EXPECT_FALSE(again.PicturePosition.has_value());
}

TEST(ButtonXPProperties, PictureSizesFollowTheirRules)
{
    Button_XP b;
    // With size 2 and no picture the box stays 32 x 32. Once a picture is set, size 2 takes its
    // natural 48 x 20 and records that as the original size. Size 0 gives 16. An unknown size such
    // as 5 is stored but leaves the width where it was. Clearing the picture under size 2 sets all
    // four values back to 32.
    b.setPictureSize(2); // no picture
    EXPECT_EQ(b.PictureWidth(), 32);
    EXPECT_EQ(b.PictureHeight(), 32);
    b.setPicture(solidPicture({48, 20}, Qt::red));
    EXPECT_EQ(b.PictureWidth(), 48);
    EXPECT_EQ(b.PictureHeight(), 20);
    EXPECT_EQ(b.OriginalPicSizeW(), 48);
    b.setPictureSize(0);
    EXPECT_EQ(b.PictureWidth(), 16);
    b.setPictureSize(5);
    EXPECT_EQ(b.PictureSize(), 5);
    EXPECT_EQ(b.PictureWidth(), 16);
    b.setPictureSize(2);
    b.setPicture({});
    EXPECT_EQ(b.PictureWidth(), 32);
    EXPECT_EQ(b.PictureHeight(), 32);
    EXPECT_EQ(b.OriginalPicSizeW(), 32);
    EXPECT_EQ(b.OriginalPicSizeH(), 32);
}

TEST(ButtonXPProperties, StyleThreeTurnsTransparencyOff)
{
    Button_XP b;
    b.setTransparentBG(true);
    Watch w(b);
    // Style 3 turns off transparency, and both property names are reported.
    b.setButtonStyle(3);
    EXPECT_FALSE(b.TransparentBG());
    EXPECT_TRUE(w.changed.contains(QStringLiteral("ButtonStyle")));
    EXPECT_TRUE(w.changed.contains(QStringLiteral("TransparentBG")));
}

TEST(ButtonXPProperties, FontCopiesBoldButNotWeight)
{
    Button_XP b;
    QFont heavy(QStringLiteral("DejaVu Sans"));
    heavy.setPointSize(13);
    heavy.setWeight(QFont::Black);
    heavy.setUnderline(true);
    // Family, point size and underline are copied. Any bold weight, here Black, is stored as
    // exactly QFont::Bold.
    b.setFont(heavy);
    EXPECT_EQ(b.Font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(b.Font().pointSize(), 13);
    EXPECT_TRUE(b.Font().bold());
    EXPECT_TRUE(b.Font().underline());
    EXPECT_EQ(b.Font().weight(), QFont::Bold);
}

// ---------------------------------------------------------------- input

struct Recorder {
    // Records every event as text, with its button or key code and position, so a whole sequence
    // can be compared with one list. The mouse signals carry button, shift state, x and y; the
    // shift state is not logged.
    QStringList log;
    explicit Recorder(Button_XP& b)
    {
        QObject::connect(&b, &Button_XP::Click, [this] { log << "Click"; });
        QObject::connect(&b, &Button_XP::MouseDown, [this](int k, int, float x, float y) {
            log << QStringLiteral("MouseDown %1 %2,%3").arg(k).arg(x).arg(y);
        });
        QObject::connect(&b, &Button_XP::MouseUp, [this](int k, int, float x, float y) {
            log << QStringLiteral("MouseUp %1 %2,%3").arg(k).arg(x).arg(y);
        });
        QObject::connect(&b, &Button_XP::MouseMove, [this](int k, int, float x, float y) {
            log << QStringLiteral("MouseMove %1 %2,%3").arg(k).arg(x).arg(y);
        });
        QObject::connect(&b, &Button_XP::MouseIn, [this](int) { log << "MouseIn"; });
        QObject::connect(&b, &Button_XP::MouseOut, [this](int) { log << "MouseOut"; });
        QObject::connect(&b, &Button_XP::KeyDown, [this](int k, int) { log << QStringLiteral("KeyDown %1").arg(k); });
        QObject::connect(&b, &Button_XP::KeyPress, [this](int k) { log << QStringLiteral("KeyPress %1").arg(k); });
        QObject::connect(&b, &Button_XP::KeyUp, [this](int k, int) { log << QStringLiteral("KeyUp %1").arg(k); });
    }
};

void mouse(QWidget* w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held)
{
    // sendEvent delivers the event at once and skips the window system, so no real pointer is
    // needed. The global position is mapped from the button.
    QMouseEvent event(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void key(QWidget* w, QEvent::Type type, int qtKey, const QString& text, bool autoRepeat = false)
{
    QKeyEvent event(type, qtKey, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(w, &event);
}

void focus(QWidget* w, QEvent::Type type)
{
    QFocusEvent event(type, Qt::OtherFocusReason);
    QApplication::sendEvent(w, &event);
}

// A shown button of a given style and size whose pointer poll reads *pointer.
struct Shown {
    // The host owns the button, so both go when the Shown object does. The pointer starts well
    // outside. The pointer source makes pollPointer read this field instead of the real cursor, so
    // a test moves the "cursor" by assigning to it.
    QWidget host;
    Button_XP* b;
    QPoint pointer{-100, -100}; // in the button's coordinates

    Shown(int style, QSize size)
    {
        host.resize(300, 200);
        b = new Button_XP(&host);
        b->setButtonStyle(style);
        b->setGeometry(QRect(QPoint(20, 30), size));
        b->setPointerSource([this] { return b->mapToGlobal(pointer); });
        host.show();
    }
};

TEST(ButtonXPInput, LeftAndRightClicks)
{
    Shown s(2, {75, 23});
    Recorder r(*s.b);
    bool pressedBetween = false;
    // Checks that the pressed state is already set when MouseDown is emitted.
    QObject::connect(s.b, &Button_XP::MouseDown, [&] { pressedBetween = s.b->IsPressed(); });
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(pressedBetween);
    EXPECT_FALSE(s.b->IsPressed());
    // A right press reports button 2 and shows no pressed face, and its release gives no Click.
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(s.b->IsPressed());
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::RightButton, Qt::NoButton);
    // The right edge is outside.
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    // Released at x = 75 on a 75-wide button, one past its last column, so MouseUp comes without a
    // Click.
    mouse(s.b, QEvent::MouseButtonRelease, {75, 6}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(r.log, (QStringList{"MouseDown 1 5,6", "Click", "MouseUp 1 5,6", "MouseDown 2 5,6", "MouseUp 2 5,6",
                                  "MouseDown 1 5,6", "MouseUp 1 75,6"}));
}

TEST(ButtonXPInput, DoubleClickGivesTwoClicksHoweverItArrives)
{
    // The platform may deliver a double click either as press then double-click or as a
    // double-click with no second press. Both runs must give the same log, with one Click per
    // release.
    for (const bool secondPressDelivered : {true, false}) {
        Shown s(0, {75, 23});
        Recorder r(*s.b);
        mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
        mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
        if (secondPressDelivered)
            mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
        mouse(s.b, QEvent::MouseButtonDblClick, {5, 6}, Qt::LeftButton, Qt::LeftButton);
        mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(r.log, (QStringList{"MouseDown 1 5,6", "Click", "MouseUp 1 5,6", "MouseDown 1 5,6", "Click",
                                      "MouseUp 1 5,6"}))
            << secondPressDelivered;
    }
}

TEST(ButtonXPInput, DraggedOutThenReleasedGivesNoClick)
{
    Shown s(0, {75, 23});
    Recorder r(*s.b);
    s.pointer = {5, 6};
    // A move over the button starts the pointer poll and reports MouseIn before the move. Leaving
    // is only noticed when pollPointer sees the source outside.
    mouse(s.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(s.b->isPolling());
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    s.b->pollPointer(); // still inside: nothing
    s.pointer = {120, 6};
    mouse(s.b, QEvent::MouseMove, {120, 6}, Qt::NoButton, Qt::LeftButton);
    s.b->pollPointer();
    EXPECT_FALSE(s.b->isPolling());
    EXPECT_FALSE(s.b->IsHover());
    // Dragged out with the button held, it stops polling and hovering but stays pressed. It is
    // drawn raised, which for style 0 shows white at (0, 0). The release outside reports MouseUp
    // and no Click.
    EXPECT_TRUE(s.b->IsPressed()); // still held, drawn released
    EXPECT_EQ(at(*s.b, 0, 0), hex(rgb(255, 255, 255)));
    mouse(s.b, QEvent::MouseButtonRelease, {120, 6}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(r.log, (QStringList{"MouseIn", "MouseMove 0 5,6", "MouseDown 1 5,6", "MouseMove 1 120,6", "MouseOut",
                                  "MouseUp 1 120,6"}));
}

TEST(ButtonXPInput, SpaceClicksOnceBeforeKeyUp)
{
    Shown s(0, {75, 23});
    Recorder r(*s.b);
    key(s.b, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(s.b->IsPressed());
    EXPECT_TRUE(s.b->IsHover());
    EXPECT_FALSE(s.b->isPolling());
    // An auto-repeated release is ignored, while the repeated press still reports KeyDown and
    // KeyPress. Only the real release clicks. It then reports a MouseUp for button 1 at (0, 0)
    // before KeyUp.
    key(s.b, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), true); // auto-repeat
    key(s.b, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), true);
    key(s.b, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(s.b->IsPressed());
    EXPECT_FALSE(s.b->IsHover());
    EXPECT_EQ(r.log, (QStringList{"KeyDown 32", "KeyPress 32", "KeyDown 32", "KeyPress 32", "Click", "MouseUp 1 0,0",
                                  "KeyUp 32"}));

    // A Space pressed while another key is held shows nothing, yet clicks.
    r.log.clear();
    // With another key held, Space shows no pressed face, yet its release still clicks once.
    key(s.b, QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"));
    key(s.b, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(s.b->IsPressed());
    key(s.b, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(r.log.count("Click"), 1);
}

TEST(ButtonXPInput, FocusLossReleasesTheLookAndForgetsHeldKeys)
{
    Shown s(0, {75, 23});
    Recorder r(*s.b);
    focus(s.b, QEvent::FocusIn);
    EXPECT_TRUE(s.b->HasFocus());
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    // Focus loss clears the pressed look, but the mouse release that follows still clicks once.
    focus(s.b, QEvent::FocusOut);
    EXPECT_FALSE(s.b->HasFocus());
    EXPECT_FALSE(s.b->IsPressed());
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(r.log.count("Click"), 1);

    // Alt went down here, the window lost the focus, Alt came up elsewhere:
    // the next Space still shows the pressed face.
    focus(s.b, QEvent::FocusIn);
    // The Alt press is forgotten when focus goes. Without that, the next Space would take Alt as
    // still held and show no pressed face.
    key(s.b, QEvent::KeyPress, Qt::Key_Alt, QString());
    focus(s.b, QEvent::FocusOut);
    focus(s.b, QEvent::FocusIn);
    key(s.b, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(s.b->IsPressed());
}

TEST(ButtonXPInput, HoverPictureComesAndGoesWithThePointer)
{
    Shown s(2, {75, 40});
    const ButtonPicture normal = solidPicture({8, 8}, Qt::red);
    const ButtonPicture hover = solidPicture({8, 8}, Qt::green);
    s.b->setPicture(normal);
    s.b->setPictureHover(hover);
    s.pointer = {5, 6};
    // While hovered, Picture() returns the hover picture; leaving restores the normal one. With
    // the hover picture cleared, hovering changes nothing.
    mouse(s.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(s.b->Picture(), hover);
    s.pointer = {-1, 6};
    s.b->pollPointer();
    EXPECT_EQ(s.b->Picture(), normal);

    // Without a hover picture the picture stays.
    s.b->setPictureHover({});
    s.pointer = {5, 6};
    mouse(s.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(s.b->Picture(), normal);
}

TEST(ButtonXPInput, CutCornersCountAsOutside)
{
    Shown s(3, {75, 23});
    Recorder r(*s.b);
    s.pointer = {5, 6};
    mouse(s.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    // Style 3 uses the cut region for hit testing. (1, 1) counts as inside, while (0, 0), one of
    // the removed corner pixels, ends the hover with MouseOut.
    s.pointer = {1, 1}; // inside the region
    s.b->pollPointer();
    EXPECT_TRUE(s.b->IsHover());
    s.pointer = {0, 0}; // cut away
    s.b->pollPointer();
    EXPECT_FALSE(s.b->IsHover());
    EXPECT_EQ(r.log, (QStringList{"MouseIn", "MouseMove 0 5,6", "MouseOut"}));
}

TEST(ButtonXPInput, DisabledButtonStillEndsItsPollWithMouseOut)
{
    Shown s(0, {75, 23});
    Recorder r(*s.b);
    s.pointer = {5, 6};
    mouse(s.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    // Disabling while hovered does not stop the poll from reporting MouseOut once the pointer
    // leaves.
    s.b->setEnabled(false);
    s.pointer = {200, 6};
    s.b->pollPointer();
    EXPECT_EQ(r.log, (QStringList{"MouseIn", "MouseMove 0 5,6", "MouseOut"}));
}

TEST(ButtonXPInput, AltLetterClicksOnceAndOnlyWhenEnabled)
{
    QWidget window;
    window.resize(300, 100);
    auto* save = new Button_XP(&window);
    save->setCaption(QStringLiteral("&Save"));
    save->setGeometry(10, 10, 80, 25);
    auto* other = new Button_XP(&window);
    other->setCaption(QStringLiteral("&Other"));
    other->setGeometry(100, 10, 80, 25);
    int saves = 0;
    int others = 0;
    QObject::connect(save, &Button_XP::Click, [&] { ++saves; });
    QObject::connect(other, &Button_XP::Click, [&] { ++others; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus is on the other button, yet Alt+S reaches the button whose caption marks S. The other
    // button gets no Click.
    other->setFocus();
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(others, 0);
    save->setEnabled(false);
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(saves, 1);

    // A click that changes the caption moves the access key with it.
    save->setEnabled(true);
    // The handler renames the button during its own click. The test runs pending events before the
    // next key. After that, Alt+S no longer clicks and Alt+K does.
    QObject::connect(save, &Button_XP::Click, save, [save] { save->setCaption(QStringLiteral("&Keep")); });
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(saves, 2);
    QCoreApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(saves, 2);
    QTest::keyClick(&window, Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(saves, 3);
}

TEST(ButtonXPInput, LinksOpenAfterEachClick)
{
    Shown s(2, {75, 23});
    QStringList log;
    QObject::connect(s.b, &Button_XP::Click, [&] { log << "Click"; });
    // The opener replaces the real browser call, so the log shows each URL that would open. The
    // mailto link opens after its Click. The file URL is refused, so its Click has no entry after
    // it. GoToURL opens without any Click.
    s.b->setUrlOpener([&](const QUrl& url) { log << url.toString(); });
    s.b->setURL(QStringLiteral("mailto:someone@example.com"));
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    s.b->setURL(QStringLiteral("file:///etc/passwd"));
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    s.b->setURL(QStringLiteral("https://example.com/"));
    s.b->GoToURL();
    EXPECT_EQ(log, (QStringList{"Click", "mailto:someone@example.com", "Click", "https://example.com/"}));
}

TEST(ButtonXPSize, MinimumSizeAndRegionFollowTheStyle)
{
    Shown s(3, {5, 5});
    // Style 3 raises a 5 x 5 size to 10 x 10, and its mask follows each resize as xpRegion.
    // Switching to style 0 clears the mask.
    EXPECT_EQ(s.b->size(), QSize(10, 10));
    s.b->resize(10, 40);
    EXPECT_EQ(s.b->size(), QSize(10, 40));
    EXPECT_EQ(s.b->mask(), xpRegion(QSize(10, 40)));
    s.b->resize(75, 23);
    EXPECT_EQ(s.b->mask(), xpRegion(QSize(75, 23)));
    // Another style takes the whole rectangle back.
    s.b->setButtonStyle(0);
    EXPECT_TRUE(s.b->mask().isEmpty());
}

// ---------------------------------------------------------------- faces

constexpr const char* kFace = "RGB(212, 208, 200)";
constexpr const char* kWhite = "RGB(255, 255, 255)";
constexpr const char* kShadow = "RGB(128, 128, 128)";

TEST(ButtonXPFaces, StandardAndHoverRaisedFrames)
{
    Shown s(0, {75, 23});
    // Style 0 at rest draws white on the top and left and shadow on the bottom and right. The
    // white wins at the top-right and bottom-left corners. Pressed, the colours swap.
    EXPECT_EQ(at(*s.b, 0, 0), kWhite);
    EXPECT_EQ(at(*s.b, 74, 0), kWhite);
    EXPECT_EQ(at(*s.b, 0, 22), kWhite);
    EXPECT_EQ(at(*s.b, 74, 1), kShadow);
    EXPECT_EQ(at(*s.b, 1, 22), kShadow);
    EXPECT_EQ(at(*s.b, 10, 10), kFace);
    // Pressed: sunken.
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(at(*s.b, 0, 0), kShadow);
    EXPECT_EQ(at(*s.b, 74, 1), kWhite);
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    // Focused: the default frame adds a shadow line inside the right edge,
    // and the dotted focus rectangle inverts (4, 4).
    focus(s.b, QEvent::FocusIn);
    EXPECT_EQ(at(*s.b, 73, 5), kShadow);
    // Each channel is 255 minus the face colour 212, 208, 200, so the dotted rectangle inverts the
    // face at (4, 4).
    EXPECT_EQ(at(*s.b, 4, 4), "RGB(43, 47, 55)");
    s.b->setShowFocusRect(false);
    EXPECT_EQ(at(*s.b, 4, 4), kFace);

    // Style 1 at rest shows no frame, even focused; hovered it is raised.
    Shown h(1, {75, 23});
    focus(h.b, QEvent::FocusIn);
    // Style 1 draws no frame at rest even when focused. Hover raises it, and the host's default
    // flag adds the inner shadow line as in style 0.
    EXPECT_EQ(at(*h.b, 0, 0), kFace);
    EXPECT_EQ(at(*h.b, 74, 5), kFace);
    h.pointer = {5, 6};
    mouse(h.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(at(*h.b, 0, 0), kWhite);
    EXPECT_EQ(at(*h.b, 74, 5), kShadow);
    // The host's default flag draws the default frame on style 1 as well.
    h.b->setDefault(true);
    EXPECT_EQ(at(*h.b, 73, 5), kShadow);
}

TEST(ButtonXPFaces, ShadedBevel)
{
    Shown s(0, {75, 23});
    s.b->setBackColor(0xC0C0C0);
    s.b->setBEVEL(2);
    // Rings 2, 1, 0 on the right side; top lines of rings 2, 1, 0.
    EXPECT_EQ(at(*s.b, 72, 10), hex(rgb(184, 184, 184)));
    EXPECT_EQ(at(*s.b, 73, 10), hex(rgb(176, 176, 177)));
    EXPECT_EQ(at(*s.b, 74, 10), hex(rgb(168, 168, 170)));
    EXPECT_EQ(at(*s.b, 10, 2), hex(rgb(200, 200, 200)));
    EXPECT_EQ(at(*s.b, 10, 1), hex(rgb(208, 208, 208)));
    EXPECT_EQ(at(*s.b, 10, 0), hex(rgb(216, 216, 216)));
    // Each ring keeps its dark top-right corner.
    EXPECT_EQ(at(*s.b, 74, 0), hex(rgb(168, 168, 170)));
}

TEST(ButtonXPFaces, FlatTintBorderAndSeeThrough)
{
    Shown s(2, {75, 23});
    // Style 2 shows no border at rest. Hovered, it shows the hover tint at (3, 3) and a border in
    // the caption colour. Pressed, it shows the darker tint. Own colours are used once
    // XPDefaultColors is off and Refresh redraws.
    EXPECT_EQ(at(*s.b, 0, 0), kFace); // no border at rest
    s.pointer = {5, 6};
    mouse(s.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(at(*s.b, 3, 3), "RGB(181, 190, 214)");
    EXPECT_EQ(at(*s.b, 0, 0), "RGB(0, 0, 0)"); // the caption colour
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(at(*s.b, 3, 3), "RGB(166, 175, 214)");
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    s.b->setXPDefaultColors(false);
    s.b->setXPColor_Hover(0x00FF00);
    s.b->Refresh();
    EXPECT_EQ(at(*s.b, 3, 3), "RGB(0, 255, 0)");
    s.b->setXPShowBorderAlways(true);
    s.pointer = {-5, 6};
    s.b->pollPointer();
    // With XPShowBorderAlways set, the border stays after the pointer leaves, while the inside
    // goes back to the plain face.
    EXPECT_EQ(at(*s.b, 0, 0), "RGB(0, 0, 0)");
    EXPECT_EQ(at(*s.b, 3, 3), kFace);
}

// A host window with a picture of its own.
class PictureHost : public QWidget, public FormPictureHost
{
public:
    // Supplies the image the button paints behind itself when TransparentBG is on, through
    // FormPictureHost.
    QImage picture;
    QImage FormPicture() const override { return picture; }
};

TEST(ButtonXPFaces, SeeThroughShowsTheWindowPictureBehindTheButton)
{
    PictureHost host;
    host.picture = QImage(200, 100, QImage::Format_RGB32);
    host.picture.fill(QColor(10, 20, 30));
    host.picture.setPixel(25, 35, qRgb(200, 0, 0));
    // Style 3 is not in this loop. The button sits at (20, 30), so its pixel (5, 5) shows the host
    // picture's red pixel at (25, 35). Each button is deleted before the next style is tried.
    for (const int style : {0, 1, 2, 4}) {
        auto* b = new Button_XP(&host);
        b->setButtonStyle(style);
        b->setGeometry(20, 30, 75, 23);
        b->setTransparentBG(true);
        b->show();
        host.show();
        EXPECT_EQ(at(*b, 10, 10), "RGB(10, 20, 30)") << style;
        EXPECT_EQ(at(*b, 5, 5), "RGB(200, 0, 0)") << style;
        delete b;
    }
    // Hovered, the flat style shows its tint instead.
    auto* flat = new Button_XP(&host);
    flat->setGeometry(20, 30, 75, 23);
    flat->setTransparentBG(true);
    flat->show();
    flat->setPointerSource([flat] { return flat->mapToGlobal(QPoint(5, 6)); });
    mouse(flat, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(at(*flat, 10, 10), "RGB(181, 190, 214)");
}

TEST(ButtonXPFaces, XPFaceInEachState)
{
    Shown s(3, {75, 23});
    s.b->setBackColor(0xC0C0C0);
    // Normal: gradient from RGB(240, 240, 240), grey outline, shaded edges.
    EXPECT_EQ(at(*s.b, 10, 5), hex(OffsetColor(rgb(240, 240, 240), -5)));
    EXPECT_EQ(at(*s.b, 10, 0), kShadow);
    EXPECT_EQ(at(*s.b, 1, 1), kShadow);
    EXPECT_EQ(at(*s.b, 10, 21), hex(rgb(192, 192, 180)));
    // Focused: the focus ring, no dotted rectangle.
    focus(s.b, QEvent::FocusIn);
    EXPECT_EQ(at(*s.b, 10, 1), hex(rgb(205, 235, 255)));
    EXPECT_EQ(at(*s.b, 10, 21), hex(rgb(107, 137, 191)));
    EXPECT_EQ(at(*s.b, 4, 4), at(*s.b, 5, 4)); // no dotted rectangle inverts (4, 4)
    // Focused and hovered: the hover ring over the focus ring.
    s.pointer = {5, 6};
    mouse(s.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(at(*s.b, 10, 1), hex(rgb(255, 243, 104)));
    EXPECT_EQ(at(*s.b, 10, 21), hex(rgb(185, 113, 57)));
    // Pressed: the reversed gradient from RGB(208, 208, 200); no rings.
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(at(*s.b, 10, 10), hex(OffsetColor(rgb(208, 208, 200), gradientShift(15.0F, 23, 13))));
    EXPECT_EQ(at(*s.b, 10, 1), hex(OffsetColor(rgb(208, 208, 200), -32)));
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    // Disabled: the flat face whatever the state.
    s.b->setEnabled(false);
    // Disabled, style 3 draws one flat face with its own edge and corner colours, whatever the
    // hover or focus state.
    EXPECT_EQ(at(*s.b, 10, 10), hex(rgb(216, 216, 210)));
    EXPECT_EQ(at(*s.b, 0, 10), hex(rgb(156, 156, 135)));
    EXPECT_EQ(at(*s.b, 1, 1), hex(rgb(168, 168, 150)));

    // Own ring colours: the hover ring starts from the resolved system colour.
    Shown o(3, {75, 23});
    o.b->setXPDefaultColors(false);
    o.pointer = {5, 6};
    mouse(o.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    // With own colours, the hover ring is the resolved XPColor_Hover system colour offset by +90.
    EXPECT_EQ(at(*o.b, 10, 1), hex(OffsetColor(TranslateSysColor(0x80000016), 90)));
}

TEST(ButtonXPFaces, NoFrameStyleDrawsNoFrame)
{
    Shown s(4, {75, 23});
    // Style 4 draws no frame even when pressed, so both corners show the face colour.
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(at(*s.b, 0, 0), kFace);
    EXPECT_EQ(at(*s.b, 74, 22), kFace);
}

// A 16 x 16 bitmap: black (the mask colour) with a red 8 x 8 square in its
// middle and a white pixel at (4, 4).
ButtonPicture squarePicture()
{
    // The black field is the see-through part and the red square is what is drawn. The white pixel
    // is also left out of the bitmap's shape, as tested above.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter(&image).fillRect(4, 4, 8, 8, Qt::red);
    image.setPixel(4, 4, qRgb(255, 255, 255));
    return ButtonPicture::bitmap(image);
}

TEST(ButtonXPFaces, PictureMaskLiftSilhouetteAndPress)
{
    // No caption, so the 16 x 16 picture is centred: left 4 + (92 - 16) \ 2
    // = 42, top 4 + (32 - 16) \ 2 = 12.
    Shown s(2, {100, 40});
    // Size 0 draws the picture at 16 x 16. The content is 92 x 32 inside the inset of 4, so the
    // picture sits at (42, 12).
    s.b->setPictureSize(0);
    s.b->setPicture(squarePicture());
    EXPECT_EQ(s.b->contentLayout().picture, (XPRect{42, 12, 58, 28}));
    EXPECT_EQ(at(*s.b, 42, 12), kFace);              // black: see-through
    EXPECT_EQ(at(*s.b, 42 + 6, 12 + 6), "RGB(255, 0, 0)");

    // Hovered: lifted 3 up and left, the grey silhouette at its place.
    s.pointer = {5, 6};
    mouse(s.b, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    // Hovered, the square spans offsets 1..8 after its lift of 3. Offset 10 lies outside that but
    // inside its resting place 4..11, so it shows the grey silhouette.
    EXPECT_EQ(at(*s.b, 42 + 6 - 3, 12 + 6 - 3), "RGB(255, 0, 0)");
    EXPECT_EQ(at(*s.b, 42 + 10, 12 + 10), "RGB(146, 146, 146)"); // silhouette below the lifted square
    // Pressed in style 2: at its place, no silhouette.
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    // Pressed in style 2, the square is back at offsets 4..11. Offset 12 shows the pressed tint
    // behind it.
    EXPECT_EQ(at(*s.b, 42 + 11, 12 + 11), "RGB(255, 0, 0)");
    EXPECT_EQ(at(*s.b, 42 + 12, 12 + 12), "RGB(166, 175, 214)");
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    s.pointer = {-5, 6};
    s.b->pollPointer();

    // Pressed in the other styles: one pixel right and down.
    s.b->setButtonStyle(4);
    mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    // In style 4 the pressed square spans offsets 5..12. Offset 4 shows the face and offset 12 is
    // red.
    EXPECT_EQ(at(*s.b, 42 + 4, 12 + 4), kFace);
    EXPECT_EQ(at(*s.b, 42 + 12, 12 + 12), "RGB(255, 0, 0)");
    mouse(s.b, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);

    // Shrunk: a 48 x 48 picture drawn in 16 x 16.
    QImage big(48, 48, QImage::Format_RGB32);
    big.fill(Qt::blue);
    s.b->setPicture(ButtonPicture::bitmap(big));
    // The 48 x 48 picture is scaled into 16 x 16, so column 58, one past its right edge, shows the
    // face again.
    EXPECT_EQ(at(*s.b, 42, 12), "RGB(0, 0, 255)");
    EXPECT_EQ(at(*s.b, 42 + 16, 12 + 8), kFace);

    // Disabled: embossed, highlight one pixel down-right under the shadow.
    s.b->setPicture(squarePicture());
    s.b->setEnabled(false);
    // Disabled, the shape is drawn in shadow, with a white copy one pixel down and right. Offset
    // 12, just past the square's last pixel at 11, is white, and offset 2, outside both, is the
    // face.
    EXPECT_EQ(at(*s.b, 42 + 6, 12 + 6), kShadow);
    EXPECT_EQ(at(*s.b, 42 + 12, 12 + 12), kWhite);
    EXPECT_EQ(at(*s.b, 42 + 2, 12 + 2), kFace);

    // Another kind of picture is never drawn, though room is kept for it.
    Shown m(4, {100, 40});
    // A metafile picture is laid out but never drawn, so the middle of the button shows the face.
    m.b->setPicture({ButtonPicture::Type::Metafile, big});
    EXPECT_EQ(at(*m.b, 50, 20), kFace);
}

TEST(ButtonXPFaces, IconDrawnWithItsOwnTransparency)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter(&icon).fillRect(0, 0, 8, 16, Qt::green);
    Shown s(4, {100, 40});
    s.b->setPictureSize(0);
    s.b->setPicture(ButtonPicture::icon(icon));
    // The icon's own alpha decides what shows: its left 8 columns are green and the rest shows the
    // face. Disabled, the drawn part turns shadow, with white at offset 8, one right of its last
    // green column.
    EXPECT_EQ(at(*s.b, 42 + 2, 12 + 8), "RGB(0, 255, 0)");
    EXPECT_EQ(at(*s.b, 42 + 12, 12 + 8), kFace);
    s.b->setEnabled(false);
    EXPECT_EQ(at(*s.b, 42 + 2, 12 + 8), kShadow);
    EXPECT_EQ(at(*s.b, 42 + 8, 12 + 8), kWhite);
}

TEST(ButtonXPFaces, CaptionMovesWhenPressedExceptInTheFlatStyle)
{
    for (const int style : {4, 2}) {
        Shown s(style, {120, 40});
        s.b->setCaption(QStringLiteral("Move"));
        const QImage rest = s.b->face().copy();
        mouse(s.b, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
        const QImage pressed = s.b->face().copy();
        const XPRect c = s.b->contentLayout().caption;
        // Style 4 moves the caption one pixel right and down when pressed, so every pixel must
        // match its shifted place. Style 2 keeps it still: any pixel with zero red at rest must
        // not gain red when pressed. The count of inked pixels shows the caption was drawn at all.
        const int shift = style == 2 ? 0 : 1;
        int inked = 0;
        bool same = true;
        for (int y = c.top; y < c.bottom; ++y) {
            for (int x = c.left; x < c.right; ++x) {
                if (rest.pixel(x, y) != rest.pixel(c.left, c.top))
                    ++inked;
                const QRgb expected = rest.pixel(x, y);
                const QRgb actual = pressed.pixel(x + shift, y + shift);
                if (style == 4 && expected != actual)
                    same = false;
                if (style == 2 && qRed(expected) == 0 && qRed(actual) != 0)
                    same = false; // ink must stay where it was
            }
        }
        EXPECT_GT(inked, 10) << style;
        EXPECT_TRUE(same) << style;
    }
}

TEST(ButtonXPFaces, DesignerShowsFacesAtRest)
{
    Shown s(2, {75, 23});
    s.b->setXPShowBorderAlways(true);
    // With user mode off, as in a designer, faces are drawn at rest. Style 2 shows no border
    // despite XPShowBorderAlways, and style 1 is drawn raised.
    s.b->setUserMode(false);
    EXPECT_EQ(at(*s.b, 0, 0), kFace);
    s.b->setButtonStyle(1);
    EXPECT_EQ(at(*s.b, 0, 0), kWhite); // raised in a designer
}

} // namespace
} // namespace marlo::controls
