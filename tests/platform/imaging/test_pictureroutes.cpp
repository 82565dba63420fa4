// Every way the platform turns a file or the clipboard into a picture reads
// each format the program saves, and refuses each one cut short.

#include "picturefiles.h"
#include "platform/imaging/clipboard.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturefile.h"
#include "test_picturesupport.h"
#include "testsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

using namespace marlo::platform;
using marlo::test::isBlockPicture;
using marlo::test::PictureFileCase;
using marlo::test::pictureFileCases;

namespace {

// Each case from pictureFileCases is read by readOnEveryRoute, which returns a written flag plus
// one picture and one error message per route, indexed alike; a whole file must come back as the
// block picture on every route, and a cut one as a null picture with a non-empty message.
TEST(PictureRoutes, EveryFormatSavedReadsBackAndEveryCutFileIsRefused)
{
    QTemporaryDir dir;
    for (const PictureFileCase& file : pictureFileCases()) {
        SCOPED_TRACE(file.name);
        const marlo::test::EveryRoute seen = marlo::test::readOnEveryRoute(dir.path(), file);
        ASSERT_TRUE(seen.written);
        // Asserted for every case, whole or cut, right after the reads.
        EXPECT_TRUE(clipboardHasPicture());
        for (std::size_t route = 0; route < seen.pictures.size(); ++route) {
            SCOPED_TRACE(route);
            if (file.whole) {
                EXPECT_TRUE(isBlockPicture(seen.pictures[route], file.suffix)) << seen.errors[route].toStdString();
            } else {
                EXPECT_TRUE(seen.pictures[route].isNull());
                EXPECT_FALSE(seen.errors[route].isEmpty());
            }
        }
    }
    // Cleared so that no later test starts with a picture already on the clipboard.
    QGuiApplication::clipboard()->clear();
}

TEST(PictureRoutes, OurOwnPictureOnTheClipboardStillPastes)
{
    // Round trip of the test's own picture through the clipboard; it must read back as the block
    // picture in its png form.
    ASSERT_TRUE(putPictureOnClipboard(marlo::test::blockPicture()));
    EXPECT_TRUE(clipboardHasPicture());
    EXPECT_TRUE(isBlockPicture(pictureFromClipboard(), QStringLiteral("png")));
    QGuiApplication::clipboard()->clear();
}

TEST(PictureRoutes, AFifoOrADeviceIsRefusedAtOnce)
{
    using marlo::test::NotAFile;
    QTemporaryDir dir;
    // A folder is tried too, and it must get the same message as a pipe or a device.
    for (const NotAFile kind : {NotAFile::Fifo, NotAFile::LinkToDevZero, NotAFile::LinkToPipe, NotAFile::Folder}) {
        SCOPED_TRACE(marlo::test::notAFileName(kind));
        marlo::test::NotAFilePath odd(dir.filePath(QStringLiteral("odd.bmp")), kind);
        ASSERT_TRUE(odd.made());
        PictureLoad loaded;
        // The load must return within kBlockedAfter; odd.release() is the second callable handed
        // to finishesWithin.
        EXPECT_TRUE(marlo::test::finishesWithin(
            marlo::test::kBlockedAfter, [&] { loaded = loadPicture(odd.path()); }, [&] { odd.release(); }));
        EXPECT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error, QStringLiteral("The name is not that of a file."));
    }
}

} // namespace
