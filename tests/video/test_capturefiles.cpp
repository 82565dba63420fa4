// The frame walk's files, written beside the walk: in the order handed over,
// never over a file with content, and a failure stops the batch and says
// which file and why.
#include "video/capturefiles.h"

#include "platform/imaging/picturefile.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace marlo;
using video::CaptureFiles;

namespace {

QImage numbered(int n)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(qRgb(n, 0, 7));
    return picture;
}

// The number a capture's picture carries, -1 when it cannot be read.
int numberIn(const QString& path)
{
    const platform::PictureLoad loaded = platform::loadPicture(path);
    return loaded.ok() ? qRed(loaded.picture.pixel(4, 4)) : -1;
}

TEST(CaptureFiles, WritesInTheOrderHandedOverAroundFilesAlreadyThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.filePath("auto3.png"), "keep"));
    CaptureFiles files;
    constexpr int kCaptures = 12;
    for (int i = 1; i <= kCaptures; ++i)
        ASSERT_TRUE(files.write(numbered(i), dir.path(), QStringLiteral(".png"), 0, 100 + i));
    const CaptureFiles::Batch batch = files.finish();
    // Each capture is told as landed once, in the order handed over.
    std::vector<std::int64_t> tags;
    for (int i = 1; i <= kCaptures; ++i)
        tags.push_back(100 + i);
    EXPECT_EQ(files.takeLanded(), tags);
    EXPECT_TRUE(files.takeLanded().empty());
    EXPECT_EQ(batch.failure, QString());
    EXPECT_EQ(batch.unwritten, 0);
    EXPECT_EQ(batch.lastNumber, kCaptures + 1);
    EXPECT_EQ(batch.lastPath, dir.filePath("auto13.png"));
    EXPECT_EQ(test::readFile(dir.filePath("auto3.png")), "keep");
    int expected = 1;
    for (int n = 1; n <= kCaptures + 1; ++n) {
        if (n == 3)
            continue;
        EXPECT_EQ(numberIn(dir.filePath(QStringLiteral("auto%1.png").arg(n))), expected++) << n;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), kCaptures + 1);

    // A new batch starts from the number it is given.
    ASSERT_TRUE(files.write(numbered(99), dir.path(), QStringLiteral(".png"), batch.lastNumber));
    EXPECT_EQ(files.finish().lastPath, dir.filePath("auto14.png"));
}

TEST(CaptureFiles, AFailureStopsTheBatchAndSaysWhichFileAndWhy)
{
    QTemporaryDir dir;
    // A plain file where the folder should be: every write fails, whoever runs the test.
    const QString notAFolder = dir.filePath("AutoFrame");
    ASSERT_TRUE(test::writeFile(notAFolder, "not a folder"));
    CaptureFiles files;
    int handed = 0;
    for (int i = 0; i < 50 && files.write(numbered(i), notAFolder, QStringLiteral(".jpg"), 0); ++i)
        ++handed;
    EXPECT_LT(handed, 50); // the caller learns of the failure while it goes on
    EXPECT_FALSE(files.failure().isEmpty());
    const CaptureFiles::Batch batch = files.finish();
    EXPECT_EQ(batch.failure, QStringLiteral("Cannot write %1/auto1.jpg: %2")
                                 .arg(notAFolder, QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    EXPECT_EQ(batch.unwritten, handed);
    EXPECT_TRUE(files.takeLanded().empty());
    EXPECT_EQ(batch.lastPath, QString());
    EXPECT_EQ(test::readFile(notAFolder), "not a folder");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"AutoFrame"});

    // The next batch is written again.
    ASSERT_TRUE(files.write(numbered(1), dir.path(), QStringLiteral(".png"), 0));
    EXPECT_EQ(files.finish().failure, QString());
    EXPECT_EQ(numberIn(dir.filePath("auto1.png")), 1);
}

TEST(CaptureFiles, CapturesHandedOverAreWrittenBeforeItGoes)
{
    QTemporaryDir dir;
    {
        CaptureFiles files;
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(files.write(numbered(i), dir.path(), QStringLiteral(".bmp"), 0));
    }
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(numberIn(dir.filePath(QStringLiteral("auto%1.bmp").arg(n))), n);
}

} // namespace
