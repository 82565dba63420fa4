// Picture files as other programs and damaged disks leave them: files in
// layouts our own writer never makes, and files that are cut short or
// impossible. Each one either loads the right way up or fails with a text.

#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturecheck.h"
#include "platform/imaging/picturefile.h"
#include "picturewriters.h"
#include "residentpeak.h"
#include "test_picturesupport.h"
#include "testsupport.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtEndian>
#include <QClipboard>
#include <gtest/gtest.h>

#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iterator>
#include <vector>

using namespace marlo::platform;
using marlo::test::compareRgb;
using marlo::test::magickFile;
using marlo::test::qtFile;
using marlo::test::readFile;
using marlo::test::samplePicture;
using marlo::test::tiffTagAt;
using marlo::test::writeFile;

namespace {

void putLe16(QByteArray& bytes, qsizetype at, int value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

QByteArray le16(int value)
{
    QByteArray bytes(2, '\0');
    putLe16(bytes, 0, value);
    return bytes;
}

QByteArray le32(long value)
{
    return le16(int(value & 0xFFFF)) + le16(int((value >> 16) & 0xFFFF));
}

// A 24-bit Targa file of the picture with its rows and columns stored from
// the corner the descriptor's origin bits name (0x20 top, 0x10 right); at 16
// bits, 5 bits a channel (their top bits), as ffmpeg's rgb555 writes them.
QByteArray targaFrom(const QImage& picture, int origin, bool runLength = false, int bits = 24)
{
    QByteArray file(18, '\0');
    file[2] = char(runLength ? 10 : 2);
    putLe16(file, 12, picture.width());
    putLe16(file, 14, picture.height());
    file[16] = char(bits);
    file[17] = char(origin);
    for (int row = 0; row < picture.height(); ++row) {
        const int y = (origin & 0x20) ? row : picture.height() - 1 - row;
        for (int column = 0; column < picture.width(); ++column) {
            const int x = (origin & 0x10) ? picture.width() - 1 - column : column;
            const QRgb pixel = picture.pixel(x, y);
            if (runLength)
                file.append('\0'); // a raw packet of one pixel
            if (bits == 16)
                file.append(le16((qRed(pixel) >> 3) << 10 | (qGreen(pixel) >> 3) << 5 | qBlue(pixel) >> 3));
            else
                file.append(char(qBlue(pixel))).append(char(qGreen(pixel))).append(char(qRed(pixel)));
        }
    }
    return file;
}

// The colours of the run-length bitmaps below.
QRgb paletteColour(int index)
{
    return qRgb(index * 16, 255 - index * 16, (index * 53) % 256);
}

// A run-length bitmap of the given runs, 8 or 4 bits a pixel, with 16 colours.
QByteArray bmpWithRuns(int width, int height, bool fourBit, const QByteArray& runs)
{
    const int colours = 16;
    QByteArray palette;
    for (int i = 0; i < colours; ++i)
        palette.append(char(qBlue(paletteColour(i))))
            .append(char(qGreen(paletteColour(i))))
            .append(char(qRed(paletteColour(i))))
            .append('\0');
    const long offset = 14 + 40 + palette.size();
    QByteArray file = "BM" + le32(offset + runs.size()) + le32(0) + le32(offset);
    file += le32(40) + le32(width) + le32(height) + le16(1) + le16(fourBit ? 4 : 8);
    file += le32(fourBit ? 2 : 1) + le32(runs.size()) + le32(2835) + le32(2835) + le32(colours) +
            le32(0);
    return file + palette + runs;
}

// Where the runs of bmpWithRuns start.
constexpr qsizetype kRunsAt = 14 + 40 + 16 * 4;

// A run-length bitmap, 8 or 4 bits a pixel: each row starts with four pixels
// stored as they are, then one run of a colour of its own; the picture it
// should show comes back in *shown.
QByteArray runLengthBmp(int width, int height, bool fourBit, QImage* shown)
{
    *shown = QImage(width, height, QImage::Format_RGB32);
    QByteArray runs;
    for (int row = 0; row < height; ++row) { // stored from the bottom row up
        const int y = height - 1 - row;
        const int literal[4] = {1, 2, 3, 4};
        const int colour = 5 + row % 11;
        runs.append('\0').append('\4');
        if (fourBit)
            runs.append(char(literal[0] << 4 | literal[1])).append(char(literal[2] << 4 | literal[3]));
        else
            for (const int index : literal)
                runs.append(char(index));
        runs.append(char(width - 4)).append(char(fourBit ? colour << 4 | colour : colour));
        runs.append('\0').append('\0'); // end of line
        for (int x = 0; x < width; ++x)
            shown->setPixel(x, y, paletteColour(x < 4 ? literal[x] : colour));
    }
    runs.append('\0').append('\1'); // end of picture
    return bmpWithRuns(width, height, fourBit, runs);
}

// One layout of an uncompressed bitmap: 1, 4 or 8 bits a pixel (indexes
// into a palette of paletteColour, all the bits name but at most 16 given),
// 16 (5-6-5 bit fields), 24, or 32 (8-8-8-8 bit fields with alpha); an info
// header of `infoSize` bytes; rows stored from the top when `topDown`; a
// colour count stated in the header other than the palette's own when
// `coloursUsed` is not 0 (the pixels still start right after the palette
// given).
struct BmpLayout {
    int bits;
    int infoSize;
    bool topDown;
    int coloursUsed = 0;
};

// A 40 x 30 bitmap of the layout; the picture it should show comes back in
// *shown. Sixteen-bit channels take every value of their 5 or 6 bits,
// widened as PIL reads them (and ImageMagick's 8-bit reading wherever the
// two agree): v * 255 / 31 or / 63, rounded down.
QByteArray bitmapOf(const BmpLayout& layout, QImage* shown)
{
    constexpr int width = 40, height = 30;
    const int bits = layout.bits;
    const bool indexed = bits <= 8;
    const bool masked = bits == 16 || bits == 32;
    *shown = QImage(width, height, bits == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int colours = indexed ? std::min(1 << bits, 16) : 0;
    const auto index = [&](int x, int y) { return (x * 3 + y) % colours; };
    const int stride = (width * bits + 31) / 32 * 4;
    QByteArray pixels(qsizetype{stride} * height, '\0');
    for (int row = 0; row < height; ++row) {
        const int y = layout.topDown ? row : height - 1 - row;
        char* line = pixels.data() + qsizetype{row} * stride;
        for (int x = 0; x < width; ++x) {
            if (indexed) {
                const int bit = x * bits;
                line[bit / 8] = char(line[bit / 8] | index(x, y) << (8 - bits - bit % 8));
                shown->setPixel(x, y, paletteColour(index(x, y)));
            } else if (bits == 16) {
                const int r = x % 32, g = (x + 40 * y) % 64, b = 31 - x % 32;
                putLe16(pixels, qsizetype{row} * stride + 2 * x, r << 11 | g << 5 | b);
                shown->setPixel(x, y, qRgb(r * 255 / 31, g * 255 / 63, b * 255 / 31));
            } else {
                const QRgb colour = qRgba(x * 6, y * 8, 77, 55 + (x * 7 + y * 3) % 200);
                shown->setPixel(x, y, bits == 24 ? colour | 0xFF000000u : colour);
                const char bytes[4] = {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour)),
                                       char(qAlpha(colour))};
                std::copy(bytes, bytes + bits / 8, line + x * bits / 8);
            }
        }
    }
    QByteArray palette;
    for (int i = 0; i < colours; ++i)
        palette.append(char(qBlue(paletteColour(i)))).append(char(qGreen(paletteColour(i))))
            .append(char(qRed(paletteColour(i)))).append('\0');
    // Masks stand at the same place in every header: after a 40-byte one,
    // within the larger ones.
    QByteArray info = le32(layout.infoSize) + le32(width) + le32(layout.topDown ? -height : height) + le16(1) +
                      le16(bits) + le32(masked ? 3 : 0) + le32(pixels.size()) + le32(2835) + le32(2835) +
                      le32(layout.coloursUsed != 0 ? layout.coloursUsed : colours) + le32(0);
    if (bits == 16)
        info += le32(0xF800) + le32(0x07E0) + le32(0x001F);
    if (bits == 32)
        info += le32(0x00FF0000) + le32(0x0000FF00) + le32(0x000000FF) + le32(0xFF000000L);
    info = info.leftJustified(std::max<qsizetype>(info.size(), layout.infoSize), '\0');
    const long offset = 14 + info.size() + palette.size();
    return "BM" + le32(offset + pixels.size()) + le32(0) + le32(offset) + info + palette + pixels;
}

struct BmpCase {
    const char* name;
    BmpLayout layout;
};

// Every route gives the picture, alpha included, and the query its size.
void expectEveryRouteShows(const QString& folder, const marlo::test::PictureFileCase& file, const QImage& shown)
{
    const marlo::test::EveryRoute seen = marlo::test::readOnEveryRoute(folder, file);
    ASSERT_TRUE(seen.written);
    for (std::size_t route = 0; route < seen.pictures.size(); ++route) {
        SCOPED_TRACE(route);
        ASSERT_FALSE(seen.pictures[route].isNull()) << seen.errors[route].toStdString();
        const QImage ours = seen.pictures[route].convertToFormat(QImage::Format_ARGB32);
        const QImage wanted = shown.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(ours.size(), wanted.size());
        int differing = 0;
        for (int y = 0; y < wanted.height(); ++y)
            for (int x = 0; x < wanted.width(); ++x)
                differing += ours.pixel(x, y) != wanted.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
    const PictureFileInfo info = queryPictureFile(folder + QStringLiteral("/picture.") + file.suffix);
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.size, shown.size());
    EXPECT_EQ(info.pageCount, 1);
}

void expectEveryRouteShows(const QString& folder, const BmpCase& bmpCase)
{
    SCOPED_TRACE(bmpCase.name);
    QImage shown;
    const QByteArray bytes = bitmapOf(bmpCase.layout, &shown);
    expectEveryRouteShows(folder, {bmpCase.name, QStringLiteral("bmp"), QStringLiteral("image/bmp"), bytes, true},
                          shown);
}

// The byte of a run-length bitmap of runLengthBmp that counts the run of its
// first (bottom) row.
qsizetype firstRunCountAt(bool fourBit)
{
    return kRunsAt + 2 + (fourBit ? 2 : 4);
}

// Our own GIF of the sample picture with the first frame's width changed.
QByteArray gifWithFrameWidth(int width)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.gif"));
    if (!savePicture(samplePicture(), path, format::kGif).isEmpty())
        return {};
    QByteArray bytes = readFile(path);
    // The image descriptor: 0x2C, left and top 0, width 48, height 32.
    const qsizetype at = bytes.indexOf(QByteArray("\x2C\0\0\0\0\x30\0\x20\0", 9));
    if (at < 0)
        return {};
    putLe16(bytes, at + 5, width);
    return bytes;
}

// An uncompressed RGB TIFF file with one page per picture.
QByteArray tiffPages(const std::vector<QImage>& pages)
{
    QByteArray file = QByteArray("II*\0", 4) + le32(0); // the first page's offset follows
    qsizetype linkAt = 4; // where the offset of the next page goes
    for (const QImage& page : pages) {
        const long bitsAt = long(file.size());
        file += le16(8) + le16(8) + le16(8);
        const long pixelsAt = long(file.size());
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                file.append(char(qRed(page.pixel(x, y))))
                    .append(char(qGreen(page.pixel(x, y))))
                    .append(char(qBlue(page.pixel(x, y))));
        if (file.size() % 2 != 0)
            file.append('\0');
        const long pageAt = long(file.size());
        file.replace(linkAt, 4, le32(pageAt));
        const long pixelBytes = long(page.width()) * page.height() * 3;
        const struct {
            int tag, type;
            long count, value;
        } entries[] = {
            {256, 4, 1, page.width()}, {257, 4, 1, page.height()}, {258, 3, 3, bitsAt},
            {259, 3, 1, 1},            {262, 3, 1, 2},             {273, 4, 1, pixelsAt},
            {277, 3, 1, 3},            {278, 4, 1, page.height()}, {279, 4, 1, pixelBytes},
            {284, 3, 1, 1},
        };
        file += le16(int(std::size(entries)));
        for (const auto& entry : entries)
            file += le16(entry.tag) + le16(entry.type) + le32(entry.count) +
                    (entry.type == 3 && entry.count == 1 ? le16(int(entry.value)) + le16(0)
                                                         : le32(entry.value));
        linkAt = file.size();
        file += le32(0);
    }
    return file;
}

TEST(ForeignTarga, LoadsTheRightWayUpFromEveryCornerOnEveryRoute)
{
    // At 16 bits, every 5-bit value in each channel: PIL and ImageMagick's
    // 8-bit reading both widen it to v * 255 / 31, rounded down (3 is 24,
    // not 25).
    QImage stored16(32, 3, QImage::Format_RGB32);
    QImage shown16(32, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 32; ++x) {
            const int r = x, g = (x + 11 * y) % 32, b = 31 - x;
            stored16.setPixel(x, y, qRgb(r << 3, g << 3, b << 3));
            shown16.setPixel(x, y, qRgb(r * 255 / 31, g * 255 / 31, b * 255 / 31));
        }
    ASSERT_EQ(qRed(shown16.pixel(3, 0)), 24);
    const QImage original = samplePicture();
    const struct {
        const char* name;
        int origin;
        bool runLength;
        int bits;
    } cases[] = {
        {"bottom-left, the usual", 0x00, false, 24},
        {"bottom-left, run-length", 0x00, true, 24},
        {"top-left", 0x20, false, 24},
        {"bottom-right", 0x10, false, 24},
        {"top-right", 0x30, false, 24},
        {"16-bit, bottom-left", 0x00, false, 16},
        {"16-bit, top-left, run-length (as ffmpeg writes rgb555)", 0x20, true, 16},
        {"16-bit, top-right", 0x30, false, 16},
        {"16-bit, bottom-right, run-length", 0x10, true, 16},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage& shown = c.bits == 16 ? shown16 : original;
        const QByteArray bytes = targaFrom(c.bits == 16 ? stored16 : original, c.origin, c.runLength, c.bits);
        expectEveryRouteShows(dir.path(), {c.name, QStringLiteral("tga"), QStringLiteral("image/x-tga"), bytes, true},
                              shown);
    }
    QGuiApplication::clipboard()->clear();
}

TEST(SavedTarga, HeaderSaysTheRowsRunFromTheTop)
{
    QTemporaryDir dir;
    const QImage original = samplePicture();
    for (const int bits : {24, 32}) {
        const QString path = dir.filePath(QStringLiteral("ours%1.tga").arg(bits));
        ASSERT_EQ(savePicture(original, path, format::kTarga, bits), QString());
        const QByteArray bytes = readFile(path);
        ASSERT_GT(bytes.size(), 18 + 3);
        EXPECT_EQ(static_cast<unsigned char>(bytes[17]) & 0x30, 0x20) << bits;
        // The first stored pixel is the top-left one.
        const QRgb topLeft = original.pixel(0, 0);
        EXPECT_EQ(static_cast<unsigned char>(bytes[18]), qBlue(topLeft));
        EXPECT_EQ(static_cast<unsigned char>(bytes[20]), qRed(topLeft));
    }
}

TEST(MultiPageTiff, EveryPageLoadsAndCounts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.tif"));
    const QImage first = samplePicture(48, 32);
    const QImage second = samplePicture(24, 16).mirrored(true, false);
    ASSERT_TRUE(writeFile(path, tiffPages({first, second})));

    testing::internal::CaptureStderr();
    const PictureFileInfo info = queryPictureFile(path);
    const PictureLoad page2 = loadPicture(path, 2);
    const PictureFrames all = loadPictureFrames(path, 1, 0);
    const PictureLoad page3 = loadPicture(path, 3);
    ImagingControl control;
    const bool controlLoaded = control.load(path, 0, 1, -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.pageCount, 2);
    EXPECT_EQ(info.size, first.size());
    ASSERT_TRUE(page2.ok()) << page2.error.toStdString();
    EXPECT_EQ(compareRgb(page2.picture, second).max, 0);
    ASSERT_TRUE(all.ok()) << all.error.toStdString();
    ASSERT_EQ(all.frames.size(), 2u);
    EXPECT_EQ(compareRgb(all.frames[0], first).max, 0);
    EXPECT_EQ(compareRgb(all.frames[1], second).max, 0);
    EXPECT_FALSE(page3.ok());
    EXPECT_TRUE(controlLoaded);
    EXPECT_EQ(control.frameCount(), 2);
}

TEST(RunLengthBmp, WholeFilesLoadAndCutOnesFail)
{
    QTemporaryDir dir;
    for (const bool fourBit : {false, true}) {
        SCOPED_TRACE(fourBit ? "4-bit" : "8-bit");
        QImage shown;
        const QByteArray whole = runLengthBmp(40, 30, fourBit, &shown);
        const QString path = dir.filePath(QStringLiteral("runs.bmp"));
        ASSERT_TRUE(writeFile(path, whole));
        const PictureLoad loaded = loadPicture(path);
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        EXPECT_EQ(compareRgb(loaded.picture, shown).max, 0);
        EXPECT_TRUE(queryPictureFile(path).ok());

        for (const double part : {0.4, 0.8, 0.99}) {
            SCOPED_TRACE(part);
            ASSERT_TRUE(writeFile(path, whole.left(qsizetype(whole.size() * part))));
            const PictureLoad cut = loadPicture(path);
            EXPECT_FALSE(cut.ok());
            EXPECT_TRUE(cut.picture.isNull());
            EXPECT_FALSE(cut.error.isEmpty());
            EXPECT_FALSE(queryPictureFile(path).ok());
        }
    }
}

TEST(RunLengthBmp, PixelsAMoveSkipsShowColourZeroOnEveryRoute)
{
#if defined(__GLIBC__)
    mallopt(M_PERTURB, 0x5A); // memory handed out is never zero here
#endif
    // 8 x 3, stored from the bottom row up: a whole row of colour 1; two
    // pixels of colour 2, then a move 3 right and 1 down; three of colour 3
    // to the end of the top row.
    QImage shown(8, 3, QImage::Format_RGB32);
    shown.fill(paletteColour(0));
    for (int x = 0; x < 8; ++x)
        shown.setPixel(x, 2, paletteColour(1));
    for (int x = 0; x < 2; ++x)
        shown.setPixel(x, 1, paletteColour(2));
    for (int x = 5; x < 8; ++x)
        shown.setPixel(x, 0, paletteColour(3));
    QTemporaryDir dir;
    for (const bool fourBit : {false, true}) {
        SCOPED_TRACE(fourBit ? "4-bit" : "8-bit");
        const auto value = [fourBit](int index) { return char(fourBit ? index << 4 | index : index); };
        QByteArray runs;
        runs.append('\x08').append(value(1)).append('\0').append('\0');
        runs.append('\x02').append(value(2)).append('\0').append('\x02').append('\x03').append('\x01');
        runs.append('\x03').append(value(3)).append('\0').append('\0');
        runs.append('\0').append('\x01');
        const QByteArray bytes = bmpWithRuns(8, 3, fourBit, runs);
        expectEveryRouteShows(dir.path(), {"moves", QStringLiteral("bmp"), QStringLiteral("image/bmp"), bytes, true},
                              shown);
    }
#if defined(__GLIBC__)
    mallopt(M_PERTURB, 0);
#endif
    QGuiApplication::clipboard()->clear();
}

TEST(Bitmaps, EveryLayoutReadsAlikeOnEveryRouteAndTheQueryAgrees)
{
    const BmpCase cases[] = {
        {"1-bit", {1, 40, false}},
        {"4-bit", {4, 40, false}},
        {"8-bit", {8, 40, false}},
        {"8-bit from the top", {8, 40, true}},
        {"24-bit from the top", {24, 40, true}},
        {"16-bit fields from the top", {16, 40, true}},
        {"16-bit fields from the top, 108-byte header", {16, 108, true}},
        {"16-bit fields from the top, 124-byte header", {16, 124, true}},
        // GIMP's 32-bit pictures: a 56-byte header with an alpha mask.
        {"32-bit, 56-byte header with alpha", {32, 56, false}},
        {"32-bit, 56-byte header with alpha, from the top", {32, 56, true}},
        {"32-bit, 124-byte header with alpha", {32, 124, false}},
    };
    QTemporaryDir dir;
    for (const BmpCase& c : cases)
        expectEveryRouteShows(dir.path(), c);
    QGuiApplication::clipboard()->clear();
}

TEST(Bitmaps, APaletteThatRunsIntoThePixelsIsCutWhereTheBitsEndAndThePixelsStartWhereTheHeaderSays)
{
    // The header's colour count raised past the room before the pixels: the
    // pixels still start where the header says, and the colours past what
    // the bits can name are not used (as PIL reads these). Under two fills
    // of the memory handed out, no pixel may come from it.
    const BmpCase cases[] = {
        {"1-bit, 3 colours", {1, 40, false, 3}},
        {"4-bit, 100 colours", {4, 40, false, 100}},
        {"4-bit, 116 colours", {4, 40, false, 116}},
    };
    QTemporaryDir dir;
    for (const int fill : {0x5A, 0xA5}) {
        SCOPED_TRACE(fill);
#if defined(__GLIBC__)
        mallopt(M_PERTURB, fill);
#endif
        for (const BmpCase& c : cases)
            expectEveryRouteShows(dir.path(), c);
    }
#if defined(__GLIBC__)
    mallopt(M_PERTURB, 0);
#endif
    QGuiApplication::clipboard()->clear();
}

TEST(DamagedFiles, FailWithATextAndNeverAnswerWithoutASize)
{
    QTemporaryDir dir;
    QImage unused;
    const QByteArray runs = runLengthBmp(40, 30, false, &unused);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"just-bm.bmp", QByteArray("BM")},
        {"bm-and-a-little.bmp", QByteArray("BM") + QByteArray(12, '\0')},
        {"header-only.bmp", runs.left(54)},
        {"gif-frame-16385.gif", gifWithFrameWidth(16385)},
        {"gif-frame-65535.gif", gifWithFrameWidth(65535)},
        {"gif-signature.gif", QByteArray("GIF89a")},
        {"png-signature.png", QByteArray("\x89PNG\r\n\x1A\n")},
        {"tiff-signature.tif", QByteArray("II*\0", 4)},
        {"jpeg-start.jpg", QByteArray("\xFF\xD8\xFF", 3)},
        {"targa-header.tga", targaFrom(samplePicture(), 0).left(18)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_FALSE(file.bytes.isEmpty());
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        ASSERT_TRUE(writeFile(path, file.bytes));
        const PictureLoad loaded = loadPicture(path);
        EXPECT_FALSE(loaded.ok());
        EXPECT_FALSE(loaded.error.isEmpty());
        const PictureFileInfo info = queryPictureFile(path);
        EXPECT_FALSE(info.ok()) << info.size.width() << "x" << info.size.height();
        EXPECT_FALSE(info.error.isEmpty());
    }
    // The GIF before its frame was made impossible loads.
    const QString path = dir.filePath(QStringLiteral("possible.gif"));
    ASSERT_TRUE(writeFile(path, gifWithFrameWidth(48)));
    EXPECT_TRUE(loadPicture(path).ok());
}

TEST(DamagedFiles, AQuerySucceedsOnlyWithARealSize)
{
    // Every format cut at many points: whatever the answer, success carries a size.
    QTemporaryDir dir;
    const QImage original = samplePicture(64, 48);
    const struct {
        const char* suffix;
        int code;
    } formats[] = {{"bmp", format::kBmp}, {"jpg", format::kJpeg}, {"tga", format::kTarga},
                   {"gif", format::kGif}, {"tif", format::kTiff}, {"png", format::kPng},
                   {"psd", format::kPsd}};
    for (const auto& f : formats) {
        const QString path = dir.filePath(QStringLiteral("whole.") + QLatin1String(f.suffix));
        ASSERT_EQ(savePicture(original, path, f.code), QString());
        const QByteArray whole = readFile(path);
        for (qsizetype length = 0; length < whole.size(); length += 1 + length / 3) {
            SCOPED_TRACE(std::string(f.suffix) + " cut at " + std::to_string(length));
            const QString cutPath = dir.filePath(QStringLiteral("cut.") + QLatin1String(f.suffix));
            ASSERT_TRUE(writeFile(cutPath, whole.left(length)));
            const PictureFileInfo info = queryPictureFile(cutPath);
            if (info.ok()) {
                EXPECT_GT(info.size.width(), 0);
                EXPECT_GT(info.size.height(), 0);
            }
        }
    }
}

// Small files of every format the program reads, written here by Qt's and
// ImageMagick's own writers, whole and with one header field changed so that
// it promises more than the data holds.

QByteArray withLe16(QByteArray bytes, qsizetype at, int value)
{
    if (at < 0 || at + 2 > bytes.size())
        return {};
    putLe16(bytes, at, value);
    return bytes;
}

QByteArray withByte(QByteArray bytes, qsizetype at, int value)
{
    if (at < 0 || at >= bytes.size())
        return {};
    bytes[at] = char(value);
    return bytes;
}

// ImageMagick's picture of a GIF's first frame as it shows on its screen.
QImage magickShown(const QByteArray& gif)
{
    Magick::InitializeMagick(nullptr);
    std::vector<Magick::Image> frames;
    Magick::readImages(&frames, Magick::Blob(gif.constData(), size_t(gif.size())));
    std::vector<Magick::Image> shown;
    Magick::coalesceImages(&shown, frames.begin(), frames.end());
    Magick::Image& first = shown.front();
    QImage picture(int(first.columns()), int(first.rows()), QImage::Format_ARGB32);
    first.write(0, 0, first.columns(), first.rows(), "BGRA", Magick::CharPixel, picture.bits());
    return picture;
}

QByteArray withBe(QByteArray bytes, qsizetype at, quint32 value, int size)
{
    if (at < 0 || at + size > bytes.size())
        return {};
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * (size - 1 - i)));
    return bytes;
}

// The width field of a JPEG's frame header.
qsizetype jpegWidthAt(const QByteArray& bytes)
{
    for (const char* marker : {"\xFF\xC0", "\xFF\xC2"})
        if (const qsizetype at = bytes.indexOf(QByteArrayView(marker, 2)); at >= 0)
            return at + 7;
    return -1;
}

// The first image descriptor of a GIF whose frames are 7 x 5.
qsizetype gifFrameAt(const QByteArray& bytes)
{
    return bytes.indexOf(QByteArrayView("\x2C\0\0\0\0\x07\0\x05\0", 9));
}

// A PNG with a text chunk after its header that claims `length` bytes.
QByteArray pngWithTextClaiming(const QByteArray& png, quint32 length)
{
    const QByteArray chunk =
        withBe(QByteArray(4, '\0'), 0, length, 4) + QByteArray("tEXtComment\0Note", 16) + QByteArray(4, '\0');
    return png.left(33) + chunk + png.mid(33); // signature 8, header chunk 25
}

struct ReadCase {
    std::string name;
    QString suffix;
    QByteArray bytes;
    QImage shows; // null: damaged, refused everywhere
    bool lossy = false;
};

// A 7 x 5 picture of gentle gradients, which JPEG keeps closely too.
QImage tinyPicture()
{
    QImage picture(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(60 + 20 * x, 80 + 25 * y, 160 - 10 * x));
    return picture;
}

std::vector<ReadCase> readCases()
{
    const QImage tiny = tinyPicture();
    const QImage grey = tiny.convertToFormat(QImage::Format_Grayscale8);
    const std::vector<QImage> frames = {tiny, tiny.mirrored(true, false), tiny.mirrored(false, true)};
    QImage runsShown;
    const QByteArray runs = runLengthBmp(40, 30, false, &runsShown);
    QImage unused;
    const QByteArray runs4 = runLengthBmp(40, 30, true, &unused);
    const QByteArray jpeg = qtFile(tiny, "jpeg");
    const QByteArray progressive = qtFile(tiny, "jpeg", true);
    const QByteArray gif = magickFile({tiny}, "GIF");
    const QByteArray animated = magickFile(frames, "GIF");
    const QByteArray png = qtFile(tiny, "png");
    const QByteArray tiff = qtFile(tiny, "tiff");
    const QByteArray tiffTwoPages = tiffPages({tiny, tiny.mirrored(true, false)});
    const QByteArray targaRuns = targaFrom(tiny, 0, true);
    const QByteArray psdRaw = magickFile({tiny}, "PSD", Magick::NoInterlace, Magick::NoCompression);
    const QByteArray psdRuns = magickFile({tiny}, "PSD", Magick::NoInterlace, Magick::RLECompression);
    return {
        // Sound files of every kind read on every route.
        {"bmp", "bmp", qtFile(tiny, "bmp"), tiny},
        {"bmp run-length 8", "bmp", runs, runsShown},
        {"jpg", "jpg", jpeg, tiny, true},
        {"jpg grey", "jpg", qtFile(grey, "jpeg"), grey, true},
        {"jpg progressive", "jpg", progressive, tiny, true},
        {"tga", "tga", targaFrom(tiny, 0), tiny},
        {"tga run-length", "tga", targaRuns, tiny},
        // The last packet gives more pixels than the picture has left: the
        // picture takes what it needs, as ImageMagick and GraphicsMagick
        // read it, whether the file holds the rest of a raw packet or not.
        {"tga run-length, last run past the picture", "tga", withByte(targaRuns, targaRuns.size() - 4, 0x85), tiny},
        {"tga run-length, last raw packet past the picture, its rest missing", "tga",
         withByte(targaRuns, targaRuns.size() - 4, 0x05), tiny},
        {"gif", "gif", gif, tiny},
        {"gif interlaced", "gif", magickFile({tiny}, "GIF", Magick::LineInterlace), tiny},
        {"gif animated", "gif", animated, tiny},
        {"tif", "tif", tiff, tiny},
        {"tif two pages", "tif", tiffTwoPages, tiny},
        {"png", "png", png, tiny},
        {"png interlaced", "png", magickFile({tiny}, "PNG", Magick::LineInterlace), tiny},
        {"psd raw", "psd", psdRaw, tiny},
        {"psd run-length", "psd", psdRuns, tiny},
        // A screen larger than its frame shows the background around it.
        {"gif, screen height 773", "gif", withLe16(gif, 8, 773), magickShown(withLe16(gif, 8, 773))},
        // One header field enlarged: the data holds a sliver of what it promises.
        {"bmp run-length 8, width 400", "bmp", withLe16(runs, 18, 400), {}},
        {"jpg, width 5895", "jpg", withBe(jpeg, jpegWidthAt(jpeg), 5895, 2), {}},
        {"jpg, width 40", "jpg", withBe(jpeg, jpegWidthAt(jpeg), 40, 2), {}},
        {"jpg, height 40", "jpg", withBe(jpeg, jpegWidthAt(jpeg) - 2, 40, 2), {}},
        {"jpg progressive, width 5895", "jpg", withBe(progressive, jpegWidthAt(progressive), 5895, 2), {}},
        {"jpg progressive, width 40", "jpg", withBe(progressive, jpegWidthAt(progressive), 40, 2), {}},
        {"tga run-length, width 40", "tga", withLe16(targaRuns, 12, 40), {}},
        // The frames after it cover the screen; the first shows none of it.
        {"gif animated, first frame moved off its screen", "gif",
         withLe16(animated, gifFrameAt(animated) + 3, 39936), {}},
        {"gif animated, first frame moved off its screen sideways", "gif",
         withLe16(animated, gifFrameAt(animated) + 1, 7), {}},
        // A run raised past the end of its row would spill into the rows after it.
        {"bmp run-length 8, a run past its row", "bmp", withByte(runs, firstRunCountAt(false), 241), {}},
        {"bmp run-length 4, a run past its row", "bmp", withByte(runs4, firstRunCountAt(true), 37), {}},
        {"gif, frame height 773", "gif", withLe16(gif, gifFrameAt(gif) + 7, 773), {}},
        {"gif, frame width 40", "gif", withLe16(gif, gifFrameAt(gif) + 5, 40), {}},
        {"tif, width 40", "tif", withLe16(tiff, tiffTagAt(tiff, 256), 40), {}},
        {"tif, resolution's values past the end", "tif", withLe16(tiff, tiffTagAt(tiff, 283), int(tiff.size())), {}},
        // libtiff would guess where the strips of the taller page lie.
        {"tif two pages, height 10", "tif", withLe16(tiffTwoPages, tiffTagAt(tiffTwoPages, 257), 10), {}},
        {"png, text chunk of 1 GB", "png", pngWithTextClaiming(png, 0x3FFFFFF0), {}},
        {"psd raw, width 40", "psd", withBe(psdRaw, 18, 40, 4), {}},
        {"psd run-length, width 40", "psd", withBe(psdRuns, 18, 40, 4), {}},
    };
}

TEST(DamagedHeaders, EveryRouteReadsSoundFilesAndRefusesOnesThatPromiseMore)
{
    QTemporaryDir dir;
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.name);
        const marlo::test::PictureFileCase file{c.name, c.suffix, QStringLiteral("image/") + c.suffix, c.bytes,
                                                !c.shows.isNull()};
        const marlo::test::EveryRoute seen = marlo::test::readOnEveryRoute(dir.path(), file);
        ASSERT_TRUE(seen.written);
        for (std::size_t route = 0; route < seen.pictures.size(); ++route) {
            SCOPED_TRACE(route);
            const QImage& picture = seen.pictures[route];
            if (c.shows.isNull()) {
                EXPECT_TRUE(picture.isNull()) << picture.width() << "x" << picture.height();
                continue;
            }
            EXPECT_FALSE(picture.isNull()) << seen.errors[route].toStdString();
            const marlo::test::PixelDifference difference = compareRgb(picture, c.shows);
            if (c.lossy)
                EXPECT_LT(difference.mean, 12.0);
            else
                EXPECT_EQ(difference.max, 0);
        }
    }
    QGuiApplication::clipboard()->clear();
}

TEST(SoundJpeg, ReadsAsQtsOwnReaderReadsIt)
{
    // JPEG pixels come from our own decoding; a sound file gives Qt's picture.
    const QImage picture = samplePicture(61, 37);
    Magick::InitializeMagick(nullptr);
    Magick::Image cmyk(61, 37, "BGRP", Magick::CharPixel, picture.constBits());
    cmyk.colorSpace(Magick::CMYKColorspace);
    cmyk.magick("JPEG");
    Magick::Blob cmykBlob;
    cmyk.write(&cmykBlob);
    QImage withDensity = picture;
    withDensity.setDotsPerMeterX(11811); // 300 per inch
    withDensity.setDotsPerMeterY(5906);
    withDensity.setColorSpace(QColorSpace::DisplayP3); // written as an ICC profile
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"colour", qtFile(withDensity, "jpeg")},
        {"grey", qtFile(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg")},
        {"progressive", qtFile(picture, "jpeg", true)},
        {"cmyk", QByteArray(static_cast<const char*>(cmykBlob.data()), qsizetype(cmykBlob.length()))},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QImage qt = QImage::fromData(file.bytes);
        ASSERT_FALSE(qt.isNull());
        const PictureLoad ours = decodePicture(file.bytes);
        ASSERT_TRUE(ours.ok()) << ours.error.toStdString();
        EXPECT_EQ(ours.picture, qt);
        EXPECT_EQ(ours.picture.format(), qt.format());
        EXPECT_EQ(ours.picture.dotsPerMeterX(), qt.dotsPerMeterX());
        EXPECT_EQ(ours.picture.dotsPerMeterY(), qt.dotsPerMeterY());
        EXPECT_EQ(ours.picture.colorSpace(), qt.colorSpace());
        EXPECT_EQ(qt.colorSpace().isValid(), file.name == std::string("colour"));
    }
}

// Every way of reading the file refuses it, none taking more than 64 MB.
void expectEveryWayRefusesInLittleMemory(const QString& path)
{
    const struct {
        const char* name;
        std::function<bool()> read;
    } ways[] = {
        {"load", [&] { return loadPicture(path).ok(); }},
        {"all pages", [&] { return loadPictureFrames(path, 1, 0).ok(); }},
        {"query", [&] { return queryPictureFile(path).ok(); }},
        {"memory", [&] { return decodePicture(readFile(path)).ok(); }},
        {"control", [&] { return ImagingControl().load(path, 0, 0, 1); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        marlo::test::resetResidentPeak();
        const long before = marlo::test::residentPeakKb();
        EXPECT_FALSE(way.read());
        EXPECT_LT(marlo::test::residentPeakKb() - before, 64 * 1024);
    }
}

TEST(DamagedHeaders, APngChunkLongerThanTheFileIsFoundBeforeDecoding)
{
    const QByteArray png = qtFile(tinyPicture(), "png");
    ASSERT_TRUE(pictureLooksComplete(png, "png"));
    EXPECT_FALSE(pictureLooksComplete(pngWithTextClaiming(png, 0x3FFFFFF0), "png"));
    // One byte too long is as wrong as a gigabyte.
    EXPECT_FALSE(pictureLooksComplete(pngWithTextClaiming(png, 13), "png"));
    EXPECT_TRUE(pictureLooksComplete(pngWithTextClaiming(png, 12), "png"));

    // No way of reading the file lets libpng take what the chunk claims.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("claims.png"));
    ASSERT_TRUE(writeFile(path, pngWithTextClaiming(png, 0x3FFFFFF0)));
    expectEveryWayRefusesInLittleMemory(path);
}

// A flat grey 200 x 200 TIFF page of 8 bits a pixel, one sample stated, in
// Deflate strips of `rows` rows (200 divided by it): 2 KB at most.
QByteArray greyDeflateTiff(int rows)
{
    constexpr int side = 200;
    const int strips = side / rows;
    QByteArray strip = qCompress(QByteArray(side * rows, char(128)));
    strip.remove(0, 4); // Qt's length before the zlib stream
    const struct {
        int tag;
        int type; // 3 (16-bit) or 4 (32-bit)
        long value;
    } fields[] = {{256, 3, side}, {257, 3, side}, {258, 3, 8}, {259, 3, 8}, {262, 3, 1},
                  {273, 4, 0}, {277, 3, 1}, {278, 3, rows}, {279, 4, 0}};
    // The strips' offsets and lengths follow the directory, unless there is
    // one of each, which stands in its entry.
    const long entries = std::size(fields);
    const long listed = strips > 1 ? strips : 0;
    const long offsetsAt = 8 + 2 + 12 * entries + 4;
    const long countsAt = offsetsAt + 4 * listed;
    const long stripsAt = countsAt + 4 * listed;
    QByteArray offsets, counts;
    for (int index = 0; index < strips; ++index) {
        offsets += le32(stripsAt + long(index) * strip.size());
        counts += le32(strip.size());
    }
    QByteArray file = "II" + le16(42) + le32(8) + le16(int(entries));
    for (const auto& field : fields) {
        const bool list = field.tag == 273 || field.tag == 279;
        file += le16(field.tag) + le16(field.type) + le32(list ? strips : 1);
        if (list && strips == 1)
            file += field.tag == 273 ? offsets : counts;
        else if (list)
            file += le32(field.tag == 273 ? offsetsAt : countsAt);
        else
            file += field.type == 3 ? le16(int(field.value)) + le16(0) : le32(field.value);
    }
    file += le32(0);
    if (strips > 1)
        file += offsets + counts;
    for (int index = 0; index < strips; ++index)
        file += strip;
    return file;
}

TEST(DamagedHeaders, ATiffPageThatPromisesMoreSamplesThanItsDataCanGiveIsRefusedBeforeDecoding)
{
    // One byte of the samples a pixel raised: 1 becomes 54,785, in one strip
    // (2.2 GB unpacked, past our memory limit) or in strips of four rows
    // (each 44 MB unpacked, from a few bytes).
    QImage grey(200, 200, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"one strip", greyDeflateTiff(200)},
        {"strips of four rows", greyDeflateTiff(4)},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        ASSERT_LT(bytes.size(), 4096);
        const QString path = dir.filePath(QStringLiteral("samples.tif"));
        ASSERT_TRUE(writeFile(path, bytes));
        const PictureLoad sound = loadPicture(path);
        ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
        EXPECT_EQ(compareRgb(sound.picture, grey).max, 0);
        const qsizetype samplesAt = tiffTagAt(bytes, 277);
        ASSERT_GT(samplesAt, 0);
        bytes[samplesAt + 1] = char(0xD6);
        ASSERT_TRUE(writeFile(path, bytes));
        expectEveryWayRefusesInLittleMemory(path);
    }
}

} // namespace

