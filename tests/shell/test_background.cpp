/*
 * Tests the background layout: the background is 5 pixels larger than the client area. A picture
 * is placed either centred on it or with its lower-right corner on the client area's corner, and
 * the composed image fills the rest with the client-area colour. Also checks that the default
 * wallpaper file is written only when absent.
 */
#include "shell/background.h"

#include "platform/programfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace marlo::shell;

namespace {

// Builds a single-colour picture so every pixel tells where the picture landed.
QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(Background, CentredPictureLandsOnTheHalves)
{
    // The background measures 800 x 600 inside: the client area is 5 less.
    EXPECT_EQ(backgroundSize(QSize(795, 595)), QSize(800, 600));
    // (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
    EXPECT_EQ(backgroundOrigin(QSize(800, 600), QSize(795, 595), QSize(200, 100), false), QPoint(300, 250));
    // Odd sizes truncate each half.
    EXPECT_EQ(backgroundOrigin(QSize(801, 601), QSize(796, 596), QSize(201, 101), false), QPoint(300, 250));
    // A picture larger than the background starts at the top-left corner.
    EXPECT_EQ(backgroundOrigin(QSize(800, 600), QSize(795, 595), QSize(2000, 1500), false), QPoint(0, 0));
}

TEST(Background, LargeCentredPictureIsCutToItsTopLeftBlock)
{
    const QImage picture = solid(QSize(2000, 1500), Qt::red);
    // The composed image is the client size plus 5 in each direction. Only the picture's 1024 x
    // 768 top-left block is drawn, and the rest shows the client-area colour.
    const QImage composed = composeBackground(QSize(1400, 1000), picture, false);
    ASSERT_EQ(composed.size(), QSize(1405, 1005));
    EXPECT_EQ(composed.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(composed.pixelColor(1023, 767), QColor(Qt::red));
    EXPECT_EQ(composed.pixelColor(1024, 10), kClientAreaColor);
    EXPECT_EQ(composed.pixelColor(10, 768), kClientAreaColor);
}

TEST(Background, LowerRightCornerFollowsTheClientArea)
{
    const QImage picture = solid(QSize(120, 80), Qt::blue);
    for (const QSize client : {QSize(600, 400), QSize(900, 650), QSize(100, 50)}) {
        // Lower-right placement puts the origin at client minus picture: 600 x 400 with 120 x 80
        // gives (480, 320). A 100 x 50 client gives the negative origin (-20, -30).
        const QPoint origin = backgroundOrigin(backgroundSize(client), client, picture.size(), true);
        EXPECT_EQ(origin + QPoint(picture.width(), picture.height()), QPoint(client.width(), client.height()));
        const QImage composed = composeBackground(client, picture, true);
        EXPECT_EQ(composed.pixelColor(client.width() - 1, client.height() - 1), QColor(Qt::blue));
        // The pixel just past the client area lies in the 5-pixel margin, which keeps the
        // client-area colour.
        EXPECT_EQ(composed.pixelColor(client.width(), client.height()), kClientAreaColor);
    }
}

TEST(Background, DefaultPictureIsWrittenOnlyWhenMissing)
{
    QTemporaryDir dir;
    AppState state;
    state.ProgramFolder = dir.path();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("WallPaper")));
    // The WallPaper folder is made first because the default picture is written inside it.
    ensureDefaultWallpaper(state);
    const QString path = dir.filePath("WallPaper/wpaper.jpg");
    ASSERT_EQ(defaultWallpaperPath(state), path);
    const QImage written(path);
    ASSERT_FALSE(written.isNull());
    // Only the size is compared, since saving as JPEG alters pixel values.
    EXPECT_EQ(written.size(), makeDefaultWallpaper().size());

    // The user's own picture under that name stays.
    ASSERT_TRUE(solid(QSize(8, 8), Qt::green).save(path, "JPG"));
    ensureDefaultWallpaper(state);
    EXPECT_EQ(QImage(path).size(), QSize(8, 8));
}
