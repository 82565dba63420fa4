// The files the visual editor opens and writes: a graphic file to edit and its
// adjustment settings file. Only regular files, read whole.

#include "editor/visuallogic.h"
#include "picturefiles.h"
#include "testsupport.h"

#include <QBuffer>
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

// Each case from the shared picture file list is written under a suffix taken from the case; a
// case marked whole must load as the expected block picture, and any other must give a null
// picture with an error text.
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
        } else {
            EXPECT_TRUE(picture.isNull());
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// The file a picture saves to with Qt's writer.
QByteArray qtFile(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save is reported with the format's name, but the bytes gathered so far are still
    // returned, so the caller's check fails on the picture instead.
    EXPECT_TRUE(picture.save(&buffer, format)) << format;
    return bytes;
}

// A 4 x 2 BMP of 4 bits a pixel with 16 palette entries (Qt writes none).
QByteArray fourBitBmp()
{
    QByteArray bytes;
    // Writes the value's lowest `size` bytes, least significant first, which is the little-endian
    // order of the BMP header fields.
    auto put = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    bytes.append("BM");
    // 118 bytes of headers and palette plus 2 rows of 4 bytes give 126.
    put(126, 4); // file size
    put(0, 4);
    put(118, 4); // pixels at: 14 + 40 + 16 * 4
    put(40, 4);
    put(4, 4); // width
    put(2, 4); // height
    put(1, 2);
    put(4, 2); // bits a pixel
    put(0, 4);
    // Size of the pixel data: 2 rows of 4 bytes.
    put(8, 4);
    put(2835, 4);
    put(2835, 4);
    put(16, 4); // palette entries
    put(0, 4);
    // Entry i takes i * 15 in each channel, so the 16 entries run in grey steps from black up to
    // 225.
    for (quint32 i = 0; i < 16; ++i)
        put(i * 0x0f0f0f, 4);
    // Row 0's value 0x00003210 is stored as bytes 0x10, 0x32, 0, 0; with the high nibble first
    // this gives pixels 1, 0, 3, 2. Row 1 adds 0x4444, giving pixels 5, 4, 7, 6.
    for (int row = 0; row < 2; ++row) // two pixels a byte, rows of 4 bytes
        put(0x00003210u + static_cast<quint32>(row) * 0x4444u, 4);
    return bytes;
}

// A picture in `colours` colours, one a pixel in turn.
QImage colouredPicture(int colours, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(16, 16, format);
    // Pixel i takes colour index i % colours, so only `colours` different colours appear. For
    // example, with 12 colours pixel 13 gets index 1, which is (3, 253, 97). Alpha is 128 only for
    // ARGB32 and 255 otherwise.
    for (int i = 0; i < 256; ++i)
        picture.setPixel(i % 16, i / 16, qRgba((i % colours) * 3, 255 - (i % colours) * 2, (i % colours) * 97 % 256,
                                               format == QImage::Format_ARGB32 ? 128 : 255));
    return picture;
}

TEST(OpenGraphic, AFileOpensAtItsOwnDepthAndTheColourDialogOnIt)
{
    QImage mono(16, 8, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    QImage palette(16, 16, QImage::Format_Indexed8);
    QList<QRgb> table;
    // The table has 200 entries while the 16 x 16 picture has 256 pixels, so the indices wrap, and
    // pixel 200 takes entry 0 again.
    for (int i = 0; i < 200; ++i)
        table.append(qRgb(i, 255 - i, (i * 7) % 256));
    palette.setColorTable(table);
    for (int i = 0; i < 256; ++i)
        palette.setPixel(i % 16, i / 16, static_cast<uint>(i % 200));
    QByteArray gif64;
    QByteArray gif12;
    // Both GIFs are encoded with the same 8 in the bits argument; the cases below expect both to
    // open at 8 bits whether the picture holds 64 colours or 12.
    ASSERT_TRUE(marlo::platform::encodePicture(colouredPicture(64), marlo::platform::format::kGif, 8, 0, &gif64).isEmpty());
    ASSERT_TRUE(marlo::platform::encodePicture(colouredPicture(12), marlo::platform::format::kGif, 8, 0, &gif12).isEmpty());
    const struct {
        const char* name;
        QByteArray bytes;
        int bits;
    } files[] = {
        {"one.bmp", qtFile(mono, "bmp"), 1},
        {"four.bmp", fourBitBmp(), 4},
        {"palette.png", qtFile(palette, "png"), 8},
        {"colours64.gif", gif64, 8},
        {"colours12.gif", gif12, 8},
        {"colour.bmp", qtFile(colouredPicture(256), "bmp"), 24},
        {"alpha.png", qtFile(colouredPicture(256, QImage::Format_ARGB32), "png"), 32},
    };
    QTemporaryDir dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        ASSERT_TRUE(marlo::test::writeFile(path, file.bytes));
        QString error;
        const QImage picture = loadGraphicFile(path, &error);
        ASSERT_FALSE(picture.isNull()) << error.toStdString();
        // The colour dialog built from the loaded depth must open on that same depth, so each file
        // checks both the reading and the choice.
        EXPECT_EQ(bitmapBits(picture), file.bits);
        EXPECT_EQ(ColorResChoice(bitmapBits(picture)).selectedBits(), file.bits);
    }
}

TEST(EditorFiles, AFifoOrADeviceIsNeverWaitedOn)
{
    QTemporaryDir dir;
    // For each kind, the odd node sits under the settings file name, so both the picture loader
    // and the settings reader are given the same path.
    for (const NotAFile kind : {NotAFile::Fifo, NotAFile::LinkToPipe, NotAFile::LinkToDevUrandom}) {
        SCOPED_TRACE(marlo::test::notAFileName(kind));
        NotAFilePath odd(dir.filePath(QString::fromLatin1(kSettingsFileName)), kind);
        ASSERT_TRUE(odd.made());
        QImage picture(1, 1, QImage::Format_RGB32);
        QString error;
        // The array starts out holding a value, so the check that it is empty afterwards shows
        // that the reader returned nullopt itself.
        std::optional<std::array<QString, kAdjustmentRows>> read = std::array<QString, kAdjustmentRows>{};
        // The second callback releases the node if the call is still running when the limit
        // passes, so a blocked open fails the check and does not hang the test.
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
    // A device node may not be creatable under the current rights, so it is tested only when made;
    // the FIFO is always made.
    const bool haveNode = marlo::test::makeNullDevice(node);
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList targets = {fifo};
    if (haveNode)
        targets << node;
    AdjustmentValues rows;
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        // The mode, inode and device number taken before and after the writes show that the node
        // was neither replaced by a regular file nor turned into another kind of file.
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
        // The settings file as a link to it, and the name itself.
        const QString link = dir.filePath(QString::fromLatin1(kSettingsFileName));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        // The write is refused both through a link named like the settings file and on the node's
        // own name, and each error begins with the path that was given.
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
    // The old content is a single line, so the twelve newlines counted in `real` after the write
    // can only come from the settings that were written through the link.
    ASSERT_TRUE(marlo::test::writeFile(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    QString error;
    EXPECT_TRUE(writeAdjustmentSettings(link, rows.values(), &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(marlo::test::readFile(real).count('\n'), kAdjustmentRows);
    // The skip comes only after the FIFO and regular-file checks have run, so it marks just the
    // device-node part as not done.
    if (!haveNode)
        GTEST_SKIP() << "no device node could be made here; the FIFO was checked";
}

} // namespace
