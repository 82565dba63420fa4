// Picture files as ordinary tools write them (ImageMagick, gifsicle,
// libtiff's tiffcp, ffmpeg; toolfiles/make.sh made them) read on every route
// as ImageMagick reads them: each file's <file>.ref.png, or one picture a
// frame or page, is ImageMagick's reading, and PIL's but where noted.

#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturefile.h"
#include "test_picturesupport.h"
#include "testsupport.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace marlo::platform;
using marlo::test::readFile;
using marlo::test::tiffTagAt;
using marlo::test::writeFile;

namespace {

QString toolFile(const QString& name)
{
    return QDir(QStringLiteral(MARLO_TOOLFILES_DIR)).filePath(name);
}

// The largest difference of any channel, alpha included, between two
// pictures of one size; pixels both show as fully transparent are equal
// whatever colour they hold. 256 for pictures of other sizes.
int largestDifference(const QImage& ours, const QImage& reference)
{
    if (ours.size() != reference.size())
        return 256;
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                largest = std::max(largest, std::abs(d));
        }
    return largest;
}

// ImageMagick's picture of each frame or page of a file.
std::vector<QImage> references(const QString& file, int frames)
{
    std::vector<QImage> pictures;
    if (frames == 1)
        pictures.emplace_back(toolFile(file + QStringLiteral(".ref.png")));
    else
        for (int frame = 0; frame < frames; ++frame)
            pictures.emplace_back(toolFile(file + QStringLiteral(".ref-%1.png").arg(frame)));
    return pictures;
}

struct ToolFile {
    const char* name;
    const char* mimeType;
    int frames;
    int tolerance; // a channel may differ by this much where colour conversions round
};

// PIL agrees with ImageMagick on each of these but one: outside the frame of
// gif-repage.gif, which has no transparency, it shows colour 0 where
// ImageMagick (and Qt) show the screen's background colour.
constexpr ToolFile kToolFiles[] = {
    {"gif-repage.gif", "image/gif", 1, 0},            // convert -repage 20x16+5+4
    {"gif-trim.gif", "image/gif", 1, 0},              // convert -trim, its page kept
    {"gif-gifsicle-crop.gif", "image/gif", 1, 0},     // gifsicle --crop-transparency
    {"gif-optimised.gif", "image/gif", 3, 0},         // convert -layers optimize
    {"gif-gifsicle-anim.gif", "image/gif", 3, 0},     // gifsicle -O2 --crop-transparency
    {"tif-tiled.tif", "image/tiff", 1, 0},            // tiffcp -c none -t -w 16 -l 16
    {"tif-tiled-planes.tif", "image/tiff", 1, 0},     // the same, -p separate
    {"tif-two-pages-lzw.tif", "image/tiff", 2, 0},    // tiffcp -c lzw a.tif b.tif
    {"tif-alpha.tif", "image/tiff", 1, 0},            // convert, alpha fading to nothing
    {"tif-tifffile-assoc.tif", "image/tiff", 1, 0},   // tifffile, colours multiplied by alpha (PIL's reading)
    {"tif-jpeg.tif", "image/tiff", 1, 2},             // tiffcp -c jpeg
    {"tif-packbits.tif", "image/tiff", 1, 0},         // tiffcp -c packbits
    {"tif-g4.tif", "image/tiff", 1, 0},               // tiffcp -c g4
    {"psd-cmyk.psd", "image/vnd.adobe.photoshop", 1, 2}, // convert -colorspace CMYK
    {"bmp-rgb565.bmp", "image/bmp", 1, 2},            // convert -define bmp:subtype=RGB565
    {"bmp-rgb555.bmp", "image/bmp", 1, 2},            // ffmpeg -pix_fmt rgb555le
    {"bmp-rle8-padded.bmp", "image/bmp", 1, 0},       // convert -compress RLE, 41 wide
    {"bmp-os2.bmp", "image/bmp", 1, 0},               // ppmtobmp -os2
    {"bmp-grey8.bmp", "image/bmp", 1, 0},             // ffmpeg -pix_fmt gray
    {"tga-cmap.tga", "image/x-tga", 1, 0},            // ppmtotga -cmap (PIL's reading)
};

// One file on every route: its first frame or page, then all of them and
// what the query says of them.
void expectReadAsShown(const ToolFile& tool, const QString& folder)
{
    const QString name = QString::fromLatin1(tool.name);
    const QString path = toolFile(name);
    const QByteArray bytes = readFile(path);
    ASSERT_FALSE(bytes.isEmpty());
    const std::vector<QImage> shown = references(name, tool.frames);
    for (const QImage& picture : shown)
        ASSERT_FALSE(picture.isNull());

    const marlo::test::PictureFileCase file{tool.name, QFileInfo(name).suffix(), QString::fromLatin1(tool.mimeType),
                                            bytes, true};
    const marlo::test::EveryRoute seen = marlo::test::readOnEveryRoute(folder, file);
    ASSERT_TRUE(seen.written);
    for (std::size_t route = 0; route < seen.pictures.size(); ++route) {
        SCOPED_TRACE(route);
        EXPECT_FALSE(seen.pictures[route].isNull()) << seen.errors[route].toStdString();
        EXPECT_LE(largestDifference(seen.pictures[route], shown.front()), tool.tolerance);
    }

    const PictureFrames all = loadPictureFrames(path, 1, 0);
    ASSERT_TRUE(all.ok()) << all.error.toStdString();
    ASSERT_EQ(all.frames.size(), shown.size());
    for (std::size_t frame = 0; frame < shown.size(); ++frame)
        EXPECT_LE(largestDifference(all.frames[frame], shown[frame]), tool.tolerance) << "frame " << frame;
    const PictureFileInfo info = queryPictureFile(path);
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.size, shown.front().size());
    EXPECT_EQ(info.pageCount, tool.frames);
}

TEST(ToolWrittenPictures, ReadOnEveryRouteAsImageMagickReadsThem)
{
    QTemporaryDir dir;
    for (const ToolFile& tool : kToolFiles) {
        SCOPED_TRACE(tool.name);
        expectReadAsShown(tool, dir.path());
    }
    QGuiApplication::clipboard()->clear();
}

// The two-page LZW file, in `folder`, with one page (0 the first) one pixel
// wider than its data: each page is there, so the file looks whole, but that
// page does not decode. Empty where it could not be written.
QString twoPagesOneWider(const QString& folder, int page)
{
    QByteArray bytes = readFile(toolFile(QStringLiteral("tif-two-pages-lzw.tif")));
    const qsizetype widthAt = tiffTagAt(bytes, 256, page);
    if (widthAt <= 0)
        return {};
    bytes[widthAt] = char(bytes[widthAt] + 1);
    const QString path = folder + QStringLiteral("/two.tif");
    return writeFile(path, bytes) ? path : QString();
}

TEST(ToolWrittenPictures, APageThatDoesNotDecodeRefusesEveryReadingOfAllPages)
{
    QTemporaryDir dir;
    const QString path = twoPagesOneWider(dir.path(), 1);
    ASSERT_FALSE(path.isEmpty());

    const PictureFrames all = loadPictureFrames(path, 1, 0);
    EXPECT_FALSE(all.ok());
    EXPECT_TRUE(all.frames.empty());
    EXPECT_EQ(all.error, QStringLiteral("The picture file is damaged or incomplete."));
    EXPECT_FALSE(loadPicture(path, 2).ok());
    EXPECT_FALSE(loadPictureFrames(path, 2, 1).ok());
    ImagingControl control;
    EXPECT_FALSE(control.load(path, 0, 1, -1));
    // The first page alone is sound, and the file lists two.
    const PictureLoad first = loadPicture(path);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_LE(largestDifference(first.picture, references(QStringLiteral("tif-two-pages-lzw.tif"), 2).front()), 0);
    EXPECT_EQ(queryPictureFile(path).pageCount, 2);
}

TEST(ToolWrittenPictures, TheQueryAcceptsATiffFileAsTheLoadDoes)
{
    // The first page does not decode, though the file looks whole; the
    // query says so too.
    QTemporaryDir dir;
    const QString path = twoPagesOneWider(dir.path(), 0);
    ASSERT_FALSE(path.isEmpty());
    const PictureLoad first = loadPicture(path);
    EXPECT_FALSE(first.ok());
    const PictureFileInfo info = queryPictureFile(path);
    EXPECT_FALSE(info.ok());
    EXPECT_EQ(info.error.toStdString(), first.error.toStdString());
}

TEST(ToolWrittenPictures, AHeaderThatPromisesMoreThanTheCodedDataIsRefused)
{
    // One field changed in each: a page one pixel wider than its coded rows
    // (libtiff only warns, and a reader fills the rest), a bitmap's info
    // header of a size no writer makes, palettes the pixels index past.
    const struct {
        const char* name;
        qsizetype (*fieldAt)(const QByteArray&);
        int value; // added to the field's low byte
    } cases[] = {
        {"tif-jpeg.tif", [](const QByteArray& bytes) { return tiffTagAt(bytes, 256); }, 1},
        {"tif-packbits.tif", [](const QByteArray& bytes) { return tiffTagAt(bytes, 256); }, 1},
        {"tif-g4.tif", [](const QByteArray& bytes) { return tiffTagAt(bytes, 256); }, 1},
        {"bmp-os2.bmp", [](const QByteArray&) { return qsizetype{15}; }, 0x13}, // 12 + 19 x 256 bytes
        {"bmp-os2.bmp", [](const QByteArray&) { return qsizetype{14}; }, 10},   // 22 bytes
        // 81 colours used, where the pixels name up to 255.
        {"bmp-grey8.bmp", [](const QByteArray&) { return qsizetype{46}; }, 81},
        // The colour map's first entry 3840: the pixels name none of it.
        {"tga-cmap.tga", [](const QByteArray&) { return qsizetype{4}; }, 0x0F},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = readFile(toolFile(QString::fromLatin1(c.name)));
        const qsizetype at = c.fieldAt(bytes);
        ASSERT_GT(at, 0);
        bytes[at] = char(bytes[at] + c.value);
        const QString suffix = QFileInfo(QString::fromLatin1(c.name)).suffix();
        const marlo::test::PictureFileCase file{c.name, suffix, QStringLiteral("image/") + suffix, bytes, false};
        const marlo::test::EveryRoute seen = marlo::test::readOnEveryRoute(dir.path(), file);
        ASSERT_TRUE(seen.written);
        for (std::size_t route = 0; route < seen.pictures.size(); ++route)
            EXPECT_TRUE(seen.pictures[route].isNull()) << "route " << route;
    }
    QGuiApplication::clipboard()->clear();
}

} // namespace
