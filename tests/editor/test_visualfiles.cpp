// The files the visual editor opens and writes: a graphic file to edit and its
// adjustment settings file. Only regular files, read whole.

#include "editor/visuallogic.h"
#include "picturefiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace marlo::editor;
using marlo::test::finishesWithin;
using marlo::test::NotAFile;
using marlo::test::NotAFilePath;

namespace {

TEST(OpenGraphic, EveryFormatSavedOpensAndEveryCutFileIsRefused)
{
    QTemporaryDir dir;
    for (const marlo::test::PictureFileCase& file : marlo::test::pictureFileCases()) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(QStringLiteral("picture.") + file.suffix);
        ASSERT_TRUE(marlo::test::writeFile(path, file.bytes));
        QString error;
        const QImage picture = loadGraphicFile(path, &error);
        if (file.whole) {
            EXPECT_TRUE(marlo::test::isBlockPicture(picture, file.suffix)) << error.toStdString();
            EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        } else {
            EXPECT_TRUE(picture.isNull());
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(EditorFiles, AFifoOrADeviceIsNeverWaitedOn)
{
    QTemporaryDir dir;
    for (const NotAFile kind : {NotAFile::Fifo, NotAFile::LinkToPipe, NotAFile::LinkToDevUrandom}) {
        SCOPED_TRACE(marlo::test::notAFileName(kind));
        NotAFilePath odd(dir.filePath(QString::fromLatin1(kSettingsFileName)), kind);
        ASSERT_TRUE(odd.made());
        QImage picture(1, 1, QImage::Format_RGB32);
        QString error;
        std::optional<std::array<QString, kAdjustmentRows>> read = std::array<QString, kAdjustmentRows>{};
        EXPECT_TRUE(finishesWithin(marlo::test::kBlockedAfter, [&] { picture = loadGraphicFile(odd.path(), &error); }, [&] { odd.release(); }))
            << "opening a graphic file";
        EXPECT_TRUE(finishesWithin(marlo::test::kBlockedAfter, [&] { read = readAdjustmentSettings(odd.path()); }, [&] { odd.release(); }))
            << "loading the settings";
        EXPECT_TRUE(picture.isNull());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(read.has_value());
    }
}

TEST(AdjustmentSettings, SavingNeverReplacesADeviceOrAFifo)
{
    QTemporaryDir dir;
    const QString node = dir.filePath(QStringLiteral("node"));
    const bool haveNode = marlo::test::makeNullDevice(node);
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList targets = {fifo};
    if (haveNode)
        targets << node;
    AdjustmentValues rows;
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
        // The settings file as a link to it, and the name itself.
        const QString link = dir.filePath(QString::fromLatin1(kSettingsFileName));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        for (const QString& path : {link, target}) {
            QString error;
            EXPECT_FALSE(writeAdjustmentSettings(path, rows.values(), &error));
            EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write ") + path)) << error.toStdString();
        }
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    // A link to a regular file is written through, as before.
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QString::fromLatin1(kSettingsFileName));
    QFile::remove(link);
    ASSERT_TRUE(marlo::test::writeFile(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    QString error;
    EXPECT_TRUE(writeAdjustmentSettings(link, rows.values(), &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(marlo::test::readFile(real).count('\n'), kAdjustmentRows);
    if (!haveNode)
        GTEST_SKIP() << "no device node could be made here; the FIFO was checked";
}

} // namespace
