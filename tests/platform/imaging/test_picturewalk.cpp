// A picture file reads alike on every route: the query states the size and
// the page count the loads give, and every pixel of every frame comes from
// the file (never from memory), whatever the allocator leaves in it. GIF
// files are written here byte by byte, to have exactly the layout a case
// needs; Photoshop files come from ImageMagick, but for indexed ones, which
// it does not write, written here as GIMP writes them.

#include "picturewriters.h"
#include "platform/imaging/picture.h"
#include "platform/imaging/picturefile.h"
#include "test_picturesupport.h"
#include "testsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <vector>

using namespace marlo::platform;
using marlo::test::writeFile;

namespace {

void addLe16(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

void addTable(QByteArray& bytes, const std::vector<QRgb>& table)
{
    for (const QRgb colour : table) {
        bytes.append(char(qRed(colour)));
        bytes.append(char(qGreen(colour)));
        bytes.append(char(qBlue(colour)));
    }
}

// The table's size as a GIF states it: 2 << bits colours.
int tableBits(std::size_t colours)
{
    int bits = 0;
    while ((std::size_t{2} << bits) < colours)
        ++bits;
    return bits;
}

struct GifFrameSpec {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<int> indexes; // row by row
    int disposal = 0;
    int transparent = -1;
    std::vector<QRgb> table; // its own colour table; empty for the file's
};

GifFrameSpec gifFrame(int left, int top, int width, int height, std::vector<int> indexes, int disposal = 0,
                      int transparent = -1, std::vector<QRgb> table = {})
{
    return {left, top, width, height, std::move(indexes), disposal, transparent, std::move(table)};
}

// A GIF file's screen and colour table (2, 4, ... colours); frames follow.
QByteArray gifStart(int width, int height, const std::vector<QRgb>& table, int background = 0)
{
    QByteArray bytes("GIF89a");
    addLe16(bytes, width);
    addLe16(bytes, height);
    bytes.append(char(table.empty() ? 0 : 0x80 | tableBits(table.size())));
    bytes.append(char(background));
    bytes.append('\0');
    addTable(bytes, table);
    return bytes;
}

// One frame: its control extension, descriptor, table and LZW data. The
// data is every index as a code of its own, with a clear code often enough
// that the code size never grows.
void addGifFrame(QByteArray& bytes, const GifFrameSpec& frame)
{
    bytes.append("\x21\xF9\x04", 3);
    bytes.append(char((frame.disposal << 2) | (frame.transparent >= 0 ? 1 : 0)));
    addLe16(bytes, 10);
    bytes.append(char(frame.transparent >= 0 ? frame.transparent : 0));
    bytes.append('\0');
    bytes.append(',');
    addLe16(bytes, frame.left);
    addLe16(bytes, frame.top);
    addLe16(bytes, frame.width);
    addLe16(bytes, frame.height);
    bytes.append(char(frame.table.empty() ? 0 : 0x80 | tableBits(frame.table.size())));
    addTable(bytes, frame.table);
    constexpr int kCodeSize = 8;
    constexpr int kClear = 1 << kCodeSize;
    bytes.append(char(kCodeSize));
    QByteArray data;
    std::uint32_t accumulator = 0;
    int bits = 0;
    const auto put = [&](int code) {
        accumulator |= std::uint32_t(code) << bits;
        bits += kCodeSize + 1;
        for (; bits >= 8; bits -= 8, accumulator >>= 8)
            data.append(char(accumulator & 0xFF));
    };
    for (std::size_t i = 0; i < frame.indexes.size(); ++i) {
        if (i % (kClear - 2) == 0)
            put(kClear);
        put(frame.indexes[i]);
    }
    put(kClear + 1);
    if (bits > 0)
        data.append(char(accumulator & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        bytes.append(char(block.size()));
        bytes.append(block);
    }
    bytes.append('\0');
}

QByteArray gifFile(int width, int height, const std::vector<QRgb>& table, const std::vector<GifFrameSpec>& frames,
                   int background = 0)
{
    QByteArray bytes = gifStart(width, height, table, background);
    for (const GifFrameSpec& frame : frames)
        addGifFrame(bytes, frame);
    bytes.append(';');
    return bytes;
}

// A picture from rows of colours.
QImage pictureOf(const std::vector<std::vector<QRgb>>& rows)
{
    QImage picture(int(rows.front().size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, rows[std::size_t(y)][std::size_t(x)]);
    return picture;
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kPurple = qRgb(128, 0, 128);

struct WalkCase {
    std::string name;
    QString suffix;
    QByteArray bytes;
    std::vector<QImage> frames; // as each is shown
};

QByteArray be16(int value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(quint16(value), bytes.data());
    return bytes;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A row packed by PackBits: runs of three equal bytes or more as runs, the
// rest as they are.
QByteArray packBits(const QByteArray& row)
{
    QByteArray packed;
    for (qsizetype at = 0; at < row.size();) {
        qsizetype same = 1;
        while (at + same < row.size() && same < 128 && row[at + same] == row[at])
            ++same;
        if (same >= 3) {
            packed.append(char(1 - same));
            packed.append(row[at]);
            at += same;
            continue;
        }
        qsizetype literal = 1;
        while (at + literal < row.size() && literal < 128 &&
               !(at + literal + 2 < row.size() && row[at + literal] == row[at + literal + 1] &&
                 row[at + literal] == row[at + literal + 2]))
            ++literal;
        packed.append(char(literal - 1));
        packed.append(row.mid(at, literal));
        at += literal;
    }
    return packed;
}

// An indexed Photoshop file as GIMP writes one: the palette's 256 reds,
// greens and blues in the colour mode data, image resources (`resources`,
// whole), layer and mask information (`layers`, after its length), then
// the indexes: one channel of them (and `extraChannels` more, each the
// indexes reversed), raw or in rows packed by PackBits.
QByteArray indexedPsd(const std::vector<QRgb>& palette, int width, const std::vector<int>& indexes, bool packed,
                      const QByteArray& resources = {}, const QByteArray& layers = {}, int extraChannels = 0)
{
    const int height = int(indexes.size()) / width;
    const int channels = 1 + extraChannels;
    QByteArray bytes("8BPS");
    bytes += be16(1) + QByteArray(6, '\0') + be16(channels) + be32(quint32(height)) + be32(quint32(width)) +
             be16(8) + be16(2);
    QByteArray colours(768, '\0');
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[qsizetype(i)] = char(qRed(palette[i]));
        colours[256 + qsizetype(i)] = char(qGreen(palette[i]));
        colours[512 + qsizetype(i)] = char(qBlue(palette[i]));
    }
    bytes += be32(768) + colours;
    bytes += be32(quint32(resources.size())) + resources;
    bytes += be32(quint32(layers.size())) + layers;
    bytes += be16(packed ? 1 : 0);
    std::vector<QByteArray> rows;
    for (int channel = 0; channel < channels; ++channel)
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            for (int x = 0; x < width; ++x) {
                const int index = indexes[std::size_t(y * width + x)];
                row.append(char(channel == 0 ? index : 255 - index));
            }
            rows.push_back(packed ? packBits(row) : row);
        }
    if (packed)
        for (const QByteArray& row : rows)
            bytes += be16(int(row.size()));
    for (const QByteArray& row : rows)
        bytes += row;
    return bytes;
}

// An image resource: its id, an empty name and its data.
QByteArray psdResource(int id, const QByteArray& data)
{
    QByteArray resource = "8BIM" + be16(id) + QByteArray(2, '\0') + be32(quint32(data.size())) + data;
    if (data.size() % 2 != 0)
        resource.append('\0');
    return resource;
}

// A picture of `width` columns whose pixels are the palette's colours of
// `indexes`, opaque.
QImage indexedPicture(const std::vector<QRgb>& palette, int width, const std::vector<int>& indexes)
{
    std::vector<std::vector<QRgb>> rows(indexes.size() / std::size_t(width));
    for (std::size_t i = 0; i < indexes.size(); ++i)
        rows[i / std::size_t(width)].push_back(palette[std::size_t(indexes[i])]);
    return pictureOf(rows);
}

// A 7 x 5 indexed picture of 16 colours, with runs along some rows.
const std::vector<QRgb>& psdPalette()
{
    static const std::vector<QRgb> palette = [] {
        std::vector<QRgb> colours;
        for (int i = 0; i < 16; ++i)
            colours.push_back(qRgb(15 * i, 255 - 13 * i, (97 * i) % 256));
        return colours;
    }();
    return palette;
}

const std::vector<int> kPsdIndexes = {0, 2,  3,  1,  1,  1,  1,  5,  5,  3, 2,  4,  4,  4, 15, 15, 15, 15,
                                      8, 7, 7, 11, 11, 10, 6, 8, 13, 12, 9, 9, 10, 14, 11, 13, 15};

// Ours, from ImageMagick's PSD: an image resource of id 1060 (an XMP
// packet) put first among the file's resources.
QByteArray psdWithXmp(const QByteArray& psd, const QByteArray& xmp)
{
    const qsizetype resourcesAt = 26 + 4 + qFromBigEndian<quint32>(psd.constData() + 26);
    if (psd.size() < resourcesAt + 4)
        return {};
    const QByteArray resource = psdResource(1060, xmp);
    const quint32 length = qFromBigEndian<quint32>(psd.constData() + resourcesAt);
    return psd.left(resourcesAt) + be32(length + quint32(resource.size())) + resource + psd.mid(resourcesAt + 4);
}

std::vector<WalkCase> walkCases()
{
    std::vector<WalkCase> cases;
    // A screen a hundred times as wide as its only frame.
    {
        const GifFrameSpec frame = gifFrame(0, 0, 41, 3, std::vector<int>(41 * 3, 1));
        std::vector<std::vector<QRgb>> rows(3, std::vector<QRgb>(4100, kGreen));
        for (auto& row : rows)
            std::fill(row.begin(), row.begin() + 41, kRed);
        cases.push_back({"gif, screen 100 times its frame", "gif", gifFile(4100, 3, {kGreen, kRed}, {frame}),
                         {pictureOf(rows)}});
    }
    // A first frame with a colour table of its own that leaves part of the
    // screen uncovered: that part shows the first colour of the frame's.
    {
        const GifFrameSpec first = gifFrame(0, 0, 2, 2, {1, 1, 1, 1}, 0, -1, {kYellow, kPurple});
        const GifFrameSpec second = gifFrame(2, 1, 2, 2, {0, 1, 1, 0}, 0, 1);
        const QRgb y = kYellow, p = kPurple, r = kRed;
        cases.push_back({"gif, first frame with its own colours not covering the screen", "gif",
                         gifFile(4, 3, {kRed, kGreen, kBlue, kGrey}, {first, second}, 3),
                         {pictureOf({{p, p, y, y}, {p, p, y, y}, {y, y, y, y}}),
                          pictureOf({{p, p, y, y}, {p, p, r, y}, {y, y, y, r}})}});
    }
    // "Restore previous" after the first frame, whose picture stays; then a
    // frame larger than the screen, clipped, showing it through its
    // transparent pixels.
    {
        const GifFrameSpec first = gifFrame(0, 0, 3, 2, {0, 1, 0, 1, 0, 1}, 3);
        std::vector<int> big(5 * 4, 0);
        big[1] = big[5 + 2] = 1;
        const GifFrameSpec second = gifFrame(0, 0, 5, 4, big, 3, 0, {kGrey, kBlue});
        const QRgb r = kRed, g = kGreen, b = kBlue;
        cases.push_back({"gif, first frame restoring the previous, then a frame larger than the screen", "gif",
                         gifFile(3, 2, {kRed, kGreen}, {first, second}),
                         {pictureOf({{r, g, r}, {g, r, g}}), pictureOf({{r, b, r}, {g, r, b}})}});
    }
    // Two files, the first one's trailer taken off, spliced: the frames of
    // both, each in its own file's colours.
    {
        QByteArray first = gifFile(2, 2, {kRed, kGreen}, {gifFrame(0, 0, 2, 2, {0, 1, 1, 0})});
        first.chop(1);
        const QByteArray second = gifFile(2, 2, {kBlue, kGrey}, {gifFrame(0, 0, 2, 2, {1, 1, 0, 0})});
        cases.push_back({"gif spliced from two files", "gif", first + second,
                         {pictureOf({{kRed, kGreen}, {kGreen, kRed}}), pictureOf({{kGrey, kGrey}, {kBlue, kBlue}})}});
    }
    // GIMP writes an XMP packet (this is part of one) that ImageMagick's
    // parser warns about, though it is well-formed.
    QImage tiny(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < tiny.height(); ++y)
        for (int x = 0; x < tiny.width(); ++x)
            tiny.setPixel(x, y, qRgb(60 + 20 * x, 80 + 25 * y, 160 - 10 * x));
    const QByteArray xmp(R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="XMP Core 4.4.0-Exiv2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
   xmp:ModifyDate="2026:12:17T02:16:10+00:00">
   <xmpMM:History>
    <rdf:Seq>
     <rdf:li
      stEvt:changed="/"
      stEvt:when="2026-12-17T02:16:11+00:00"/>
    </rdf:Seq>
   </xmpMM:History>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)");
    for (const auto& [name, compression] :
         {std::pair{"psd raw, with an XMP packet", Magick::NoCompression},
          std::pair{"psd run-length, with an XMP packet", Magick::RLECompression}})
        cases.push_back({name, "psd",
                         psdWithXmp(marlo::test::magickFile({tiny}, "PSD", Magick::NoInterlace, compression), xmp),
                         {tiny.convertToFormat(QImage::Format_ARGB32)}});
    // Indexed files, which ImageMagick refuses: shown as PIL shows them,
    // the merged picture's first channel in the palette's colours, opaque
    // (the transparent index a resource names and a further channel
    // included).
    const QImage indexed = indexedPicture(psdPalette(), 7, kPsdIndexes);
    cases.push_back({"psd indexed, raw", "psd", indexedPsd(psdPalette(), 7, kPsdIndexes, false), {indexed}});
    cases.push_back({"psd indexed, raw, with a second channel", "psd",
                     indexedPsd(psdPalette(), 7, kPsdIndexes, false, {}, {}, 1), {indexed}});
    cases.push_back({"psd indexed, run-length, with resources and layers", "psd",
                     indexedPsd(psdPalette(), 7, kPsdIndexes, true,
                                psdResource(1047, be16(15)) + psdResource(1060, xmp) + psdResource(1024, be16(0)),
                                be32(2) + be16(0) + be32(0)),
                     {indexed}});
    return cases;
}

TEST(PictureWalk, QueryAndEveryRouteAgreeAndShowTheFilesPixels)
{
    QTemporaryDir dir;
    for (const WalkCase& c : walkCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const marlo::test::PictureFileCase file{c.name, c.suffix, QStringLiteral("image/") + c.suffix, c.bytes, true};
        const marlo::test::EveryRoute seen = marlo::test::readOnEveryRoute(dir.path(), file);
        ASSERT_TRUE(seen.written);
        for (std::size_t route = 0; route < seen.pictures.size(); ++route) {
            SCOPED_TRACE(route);
            ASSERT_FALSE(seen.pictures[route].isNull()) << seen.errors[route].toStdString();
            EXPECT_EQ(seen.pictures[route].convertToFormat(QImage::Format_ARGB32), c.frames.front());
        }
        const QString path = dir.filePath(QStringLiteral("picture.") + c.suffix);
        const PictureFileInfo info = queryPictureFile(path);
        ASSERT_TRUE(info.ok()) << info.error.toStdString();
        EXPECT_EQ(info.size, c.frames.front().size());
        EXPECT_EQ(info.pageCount, int(c.frames.size()));
        const PictureFrames all = loadPictureFrames(path, 1, 0);
        ASSERT_TRUE(all.ok()) << all.error.toStdString();
        ASSERT_EQ(all.frames.size(), c.frames.size());
        for (std::size_t frame = 0; frame < c.frames.size(); ++frame)
            EXPECT_EQ(all.frames[frame].convertToFormat(QImage::Format_ARGB32), c.frames[frame]) << "frame " << frame;
    }
    QGuiApplication::clipboard()->clear();
}

// Files whose headers are sound but whose pixels do not decode, or which no
// picture can hold: the query refuses them as every load does.
TEST(PictureWalk, TheQueryRefusesWhatTheLoadsRefuse)
{
    QImage picture(40, 24, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 10, (x * y) % 256));
    // A JPEG whose scan is cut to a third, its end marker kept.
    const QByteArray jpeg = marlo::test::qtFile(picture, "jpeg");
    const qsizetype scan = jpeg.indexOf(QByteArrayView("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const QByteArray cutScan = jpeg.left(scan + (jpeg.size() - scan) / 3) + QByteArray("\xFF\xD9", 2);
    // A PNG with one byte of its compressed pixels changed (its checksum no
    // longer fits).
    QByteArray png = marlo::test::qtFile(picture, "png");
    const qsizetype data = png.indexOf("IDAT");
    ASSERT_GT(data, 0);
    png[data + 10] = char(png[data + 10] ^ 0x5A);
    // Indexed Photoshop files: the colour mode data holds half a palette;
    // the file ends inside the palette; a row's count of packed bytes runs
    // past the end of the file; a row's packed bytes give less than its
    // width; raw indexes cut short.
    const QByteArray psd = indexedPsd(psdPalette(), 7, kPsdIndexes, true);
    const QByteArray raw = indexedPsd(psdPalette(), 7, kPsdIndexes, false);
    constexpr qsizetype kPsdCounts = 26 + 4 + 768 + 4 + 4 + 2; // where the row counts of `psd` start
    QByteArray paletteCut = psd;
    paletteCut.replace(26, 4 + 768, be32(384) + psd.mid(30, 384));
    QByteArray countPastEnd = psd;
    countPastEnd.replace(kPsdCounts, 2, be16(qFromBigEndian<quint16>(psd.constData() + kPsdCounts) + 400));
    QByteArray rowShort = psd; // the first row, two literals of 0, 2 and a run of four 1s, gives six
    ASSERT_EQ(psd.mid(kPsdCounts + 10, 6), QByteArray("\x02\x00\x02\x03\xFD\x01", 6));
    rowShort[kPsdCounts + 10 + 4] = char(-2);
    const struct {
        const char* name;
        const char* suffix;
        QByteArray bytes;
    } files[] = {{"jpg, scan cut short", "jpg", cutScan},
                 {"psd indexed, half a palette", "psd", paletteCut},
                 {"psd indexed, cut inside its palette", "psd", psd.left(26 + 4 + 300)},
                 {"psd indexed, a row count past the end", "psd", countPastEnd},
                 {"psd indexed, a row packed short", "psd", rowShort},
                 {"psd indexed raw, its last row cut", "psd", raw.left(raw.size() - 3)},
                 {"png, pixel data changed", "png", png},
                 {"gif, screen wider than any picture", "gif",
                  gifFile(20000, 2, {kRed, kGreen}, {gifFrame(0, 0, 2, 2, {0, 1, 1, 0})})}};
    QTemporaryDir dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(file.suffix));
        ASSERT_TRUE(writeFile(path, file.bytes));
        EXPECT_FALSE(loadPicture(path).ok());
        EXPECT_FALSE(loadPictureFrames(path, 1, 0).ok());
        EXPECT_FALSE(decodePicture(file.bytes, path).ok());
        EXPECT_FALSE(queryPictureFile(path).ok());
    }
}

// The query states the bits a pixel of the picture the loads give: a
// palette or grey PNG is an 8-bit picture, a two-colour one 1-bit, a grey
// JPEG 8-bit, whatever the file's own bit depth.
TEST(PictureWalk, TheQueryStatesTheBitsOfThePictureTheLoadsGive)
{
    const QImage colours = marlo::test::samplePicture(16, 12);
    QImage palette = colours.convertToFormat(QImage::Format_Indexed8, {kRed, kGreen, kBlue, kGrey});
    QImage seeThrough = palette;
    seeThrough.setColor(3, qRgba(0, 0, 0, 0));
    QImage twoColours = colours.convertToFormat(QImage::Format_Mono);
    const struct {
        const char* name;
        const char* suffix;
        QImage picture;
        int bits;
    } cases[] = {
        {"png, palette", "png", palette, 8},
        {"png, palette with a transparent colour", "png", seeThrough, 8},
        {"png, two colours", "png", twoColours, 1},
        {"png, grey", "png", colours.convertToFormat(QImage::Format_Grayscale8), 8},
        {"png, 16-bit grey", "png", colours.convertToFormat(QImage::Format_Grayscale16), 24},
        {"png, colour", "png", colours, 24},
        {"png, colour and alpha", "png", colours.convertToFormat(QImage::Format_ARGB32), 32},
        {"png, 16-bit colour and alpha", "png", colours.convertToFormat(QImage::Format_RGBA64), 32},
        {"jpg, colour", "jpg", colours, 24},
        {"jpg, grey", "jpg", colours.convertToFormat(QImage::Format_Grayscale8), 8},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(c.suffix));
        ASSERT_TRUE(writeFile(path, marlo::test::qtFile(c.picture, c.suffix)));
        const PictureLoad loaded = loadPicture(path);
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        const PictureFileInfo info = queryPictureFile(path);
        ASSERT_TRUE(info.ok()) << info.error.toStdString();
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_EQ(info.bits, pictureBits(loaded.picture));
        EXPECT_EQ(info.size, loaded.picture.size());
        EXPECT_EQ(info.pageCount, 1);
        EXPECT_FALSE(info.animated);
    }
}

// The allocator fills what it hands out with one byte, then another: the
// frames come out the same.
TEST(PictureWalk, NoPixelComesFromMemory)
{
    QTemporaryDir dir;
    for (const WalkCase& c : walkCases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("picture.") + c.suffix);
        ASSERT_TRUE(writeFile(path, c.bytes));
        std::vector<std::vector<QImage>> runs;
        for (const int fill : {0x55, 0xAA}) {
            mallopt(M_PERTURB, fill);
            runs.push_back(loadPictureFrames(path, 1, 0).frames);
            runs.push_back({decodePicture(c.bytes, path).picture});
        }
        mallopt(M_PERTURB, 0);
        EXPECT_EQ(runs[0], runs[2]);
        EXPECT_EQ(runs[1], runs[3]);
    }
}

} // namespace
