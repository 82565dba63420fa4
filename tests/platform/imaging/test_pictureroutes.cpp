// Every way the platform turns a file or the clipboard into a picture reads
// each format the program saves, and refuses each one cut short.

#include "picturefiles.h"
#include "platform/imaging/clipboard.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturefile.h"
#include "testsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

using namespace marlo::platform;
using marlo::test::isBlockPicture;
using marlo::test::offerOnClipboard;
using marlo::test::PictureFileCase;
using marlo::test::pictureFileCases;

namespace {

TEST(PictureRoutes, EveryFormatSavedReadsBackAndEveryCutFileIsRefused)
{
    QTemporaryDir dir;
    for (const PictureFileCase& file : pictureFileCases()) {
        SCOPED_TRACE(file.name);
        ASSERT_FALSE(file.bytes.isEmpty());
        const QString path = dir.filePath(QStringLiteral("picture.") + file.suffix);
        ASSERT_TRUE(marlo::test::writeFile(path, file.bytes));

        const PictureLoad loaded = loadPicture(path);
        const PictureFrames frames = loadPictureFrames(path, 1, 0);
        ImagingControl control;
        const bool controlLoaded = control.load(path, 0, 0, 1);
        const PictureLoad decoded = decodePicture(file.bytes, path);
        offerOnClipboard(file);
        EXPECT_TRUE(clipboardHasPicture());
        const QImage clipboard = pictureFromClipboard();
        ImagingControl pasted;
        const int pasteResult = pasted.paste(0);

        if (file.whole) {
            EXPECT_TRUE(loaded.ok()) << loaded.error.toStdString();
            EXPECT_TRUE(isBlockPicture(loaded.picture, file.suffix));
            ASSERT_EQ(frames.frames.size(), 1u) << frames.error.toStdString();
            EXPECT_TRUE(isBlockPicture(frames.frames[0], file.suffix));
            EXPECT_TRUE(controlLoaded) << control.errorText().toStdString();
            EXPECT_TRUE(isBlockPicture(control.bitmap(), file.suffix));
            EXPECT_TRUE(isBlockPicture(decoded.picture, file.suffix)) << decoded.error.toStdString();
            EXPECT_TRUE(isBlockPicture(clipboard, file.suffix));
            EXPECT_EQ(pasteResult, 1);
            EXPECT_TRUE(isBlockPicture(pasted.bitmap(), file.suffix));
        } else {
            EXPECT_FALSE(loaded.ok());
            EXPECT_FALSE(loaded.error.isEmpty());
            EXPECT_TRUE(loaded.picture.isNull());
            EXPECT_FALSE(frames.ok());
            EXPECT_TRUE(frames.frames.empty());
            EXPECT_FALSE(controlLoaded);
            EXPECT_TRUE(control.bitmap().isNull());
            EXPECT_FALSE(decoded.ok());
            EXPECT_TRUE(clipboard.isNull());
            EXPECT_EQ(pasteResult, 0);
            EXPECT_TRUE(pasted.bitmap().isNull());
        }
    }
    QGuiApplication::clipboard()->clear();
}

TEST(PictureRoutes, OurOwnPictureOnTheClipboardStillPastes)
{
    ASSERT_TRUE(putPictureOnClipboard(marlo::test::blockPicture()));
    EXPECT_TRUE(clipboardHasPicture());
    EXPECT_TRUE(isBlockPicture(pictureFromClipboard(), QStringLiteral("png")));
    QGuiApplication::clipboard()->clear();
}

TEST(PictureRoutes, AFifoOrADeviceIsRefusedAtOnce)
{
    using marlo::test::NotAFile;
    QTemporaryDir dir;
    for (const NotAFile kind : {NotAFile::Fifo, NotAFile::LinkToDevZero, NotAFile::LinkToPipe, NotAFile::Folder}) {
        SCOPED_TRACE(marlo::test::notAFileName(kind));
        marlo::test::NotAFilePath odd(dir.filePath(QStringLiteral("odd.bmp")), kind);
        ASSERT_TRUE(odd.made());
        PictureLoad loaded;
        EXPECT_TRUE(marlo::test::finishesWithin(
            marlo::test::kBlockedAfter, [&] { loaded = loadPicture(odd.path()); }, [&] { odd.release(); }));
        EXPECT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error, QStringLiteral("The name is not that of a file."));
    }
}

} // namespace
