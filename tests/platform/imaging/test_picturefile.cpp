/*
 * Tests the picture file layer by saving pictures in each supported format, inspecting the raw
 * bytes, then loading and querying them back and comparing pixels with the source. Small readers
 * take the bits per pixel straight from each format's header, so a test can check what was written
 * independently of the loader. Save tests also check the folder afterwards: a good save leaves
 * only the target file, and a failed one leaves the old file unchanged. Further tests cover
 * rejection of damaged files, content-based format detection, animated GIF frames, file
 * completeness checks, colour quantization and size limits.
 */
#include "platform/imaging/picture.h"
#include "platform/imaging/picturecheck.h"
#include "platform/imaging/picturefile.h"
#include "platform/imaging/picturequantize.h"
#include "test_picturesupport.h"
#include "testsupport.h"

#include <Magick++.h>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>

using namespace marlo::platform;
using marlo::test::compareRgb;
using marlo::test::readFile;
using marlo::test::samplePicture;
using marlo::test::writeFile;

namespace {

// The bytes of a picture saved in a format.
QByteArray savedBytes(const QImage& picture, int code, int quality = 0)
{
    // The temporary folder is deleted when the function returns, so the file is read back before
    // then; an empty result means savePicture returned a non-empty error string.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    return savePicture(picture, path, code, 0, quality).isEmpty() ? readFile(path) : QByteArray();
}

// The cast to unsigned char stops bytes of 0x80 and above from sign-extending into negative
// values.
int u8(const QByteArray& b, qsizetype at) { return static_cast<unsigned char>(b[at]); }
// Little-endian pair, e.g. bytes 0x30 0x75 give 0x7530 = 30000; be16 reads the same pair the other
// way round.
int le16(const QByteArray& b, qsizetype at) { return u8(b, at) | (u8(b, at + 1) << 8); }
int be16(const QByteArray& b, qsizetype at) { return (u8(b, at) << 8) | u8(b, at + 1); }
long le32(const QByteArray& b, qsizetype at) { return le16(b, at) | (long(le16(b, at + 2)) << 16); }

// Bits per pixel as each file's own header states them.
int bmpBits(const QByteArray& b) { return le16(b, 28); }
// IHDR bit depth at 24 times the channels of colour type at 25: type 6 (RGBA) has 4, type 2 (RGB)
// has 3 and any other type counts as 1, so 8-bit RGB gives 24.
int pngBits(const QByteArray& b) { return u8(b, 24) * (u8(b, 25) == 6 ? 4 : u8(b, 25) == 2 ? 3 : 1); }
// In the logical screen descriptor's packed byte, the high bit flags a global colour table of
// 2^(N+1) entries, with N in the low three bits; N = 7 therefore gives 8 bits, and no table gives
// 0.
int gifBits(const QByteArray& b) { return (u8(b, 10) & 0x80) ? (u8(b, 10) & 7) + 1 : 0; }
// The Targa header's pixel-depth byte.
int tgaBits(const QByteArray& b) { return u8(b, 16); }
// Big-endian channel count at 12 times bit depth at 22, e.g. 3 channels of 8 bits give 24.
int psdBits(const QByteArray& b) { return be16(b, 12) * be16(b, 22); }
int jpegBits(const QByteArray& b)
{
    // Looks for the first baseline start-of-frame marker, so files without one report 0. Sample
    // precision is at marker+4 and the component count at marker+9, e.g. 8 × 3 = 24.
    const qsizetype sof = b.indexOf(QByteArrayView("\xFF\xC0", 2));
    return sof < 0 ? 0 : u8(b, sof + 4) * u8(b, sof + 9);
}
int tiffBits(const QByteArray& b) // little-endian files, as written on this machine
{
    // Only the little-endian TIFF signature is parsed, and anything else reports 0.
    if (!b.startsWith(QByteArrayView("II*\0", 4)))
        return 0;
    // Byte 4 holds the offset of the first image file directory, which starts with a 2-byte entry
    // count followed by 12-byte entries.
    const long ifd = le32(b, 4);
    int perSample = 0, samples = 1;
    for (int i = 0; i < le16(b, ifd); ++i) {
        const long entry = ifd + 2 + 12 * i;
        const int tag = le16(b, entry);
        const long count = le32(b, entry + 4);
        // BitsPerSample: while the shorts fit the 4-byte value field (count up to 2), the value is
        // inline; otherwise the field is an offset to the array and its first entry is used.
        if (tag == 258)
            perSample = count * 2 <= 4 ? le16(b, entry + 8) : le16(b, le32(b, entry + 8));
        // SamplesPerPixel; when the tag is absent, samples stays 1. RGBA at 8 bits gives 8 × 4 =
        // 32.
        if (tag == 277)
            samples = le16(b, entry + 8);
    }
    return perSample * samples;
}

// One row per format: the code, bits and quality passed to savePicture, the expected leading
// bytes, a header reader with the bits it must report, and the pixel tolerances used after
// reloading.
struct SaveCase {
    const char* name;
    int code;
    int bits;
    int quality;
    const char* magic; // first bytes of the file
    std::function<int(const QByteArray&)> headerBits;
    int expectedBits;
    double meanTolerance; // 0: exact
    // Checked only when meanTolerance is non-zero.
    int maxTolerance;
};

const std::list<SaveCase>& saveCases()
{
    static const std::list<SaveCase> cases = {
        {"bmp", format::kBmp, 24, 0, "BM", bmpBits, 24, 0, 0},
        {"jpg", format::kJpeg, 24, 2, "\xFF\xD8\xFF", jpegBits, 24, 4, 128},
        {"tga", format::kTarga, 32, 0, "", tgaBits, 32, 0, 0},
        {"gif", format::kGif, 8, 0, "GIF8", gifBits, 8, 6, 80},
        {"tif", format::kTiff, 32, 0, "II*", tiffBits, 32, 0, 0},
        {"png", format::kPng, 24, 0, "\x89PNG", pngBits, 24, 0, 0},
        {"psd", format::kPsd, 24, 0, "8BPS", psdBits, 24, 0, 0},
        {"wallpaper.bmp", format::kWallpaper, 24, 1, "BM", bmpBits, 24, 0, 0},
    };
    return cases;
}

class SaveEachFormat : public ::testing::TestWithParam<SaveCase> {};

// Exact formats must reload with a maximum channel difference of 0, while JPEG and GIF only have
// to stay within their mean and maximum tolerances.
TEST_P(SaveEachFormat, WritesTheFormatAtItsDepthAndReadsBack)
{
    const SaveCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("still.") + QString::fromLatin1(c.name));
    const QImage original = samplePicture();

    // An empty error string is how savePicture reports success.
    ASSERT_EQ(savePicture(original, path, c.code, c.bits, c.quality), QString());
    const QByteArray bytes = readFile(path);
    ASSERT_TRUE(bytes.startsWith(c.magic));
    EXPECT_EQ(c.headerBits(bytes), c.expectedBits);

    const PictureLoad loaded = loadPicture(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    EXPECT_EQ(loaded.picture.size(), original.size());
    // The loaded picture must report the same depth as the file header, not just the same pixels.
    EXPECT_EQ(pictureBits(loaded.picture), c.expectedBits);
    const auto difference = compareRgb(loaded.picture, original);
    if (c.meanTolerance == 0) {
        EXPECT_EQ(difference.max, 0);
    } else {
        EXPECT_LE(difference.mean, c.meanTolerance);
        EXPECT_LE(difference.max, c.maxTolerance);
    }
    // Querying must agree with the load on size and depth and must flag a still picture as not
    // animated.
    const PictureFileInfo info = queryPictureFile(path);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.size, original.size());
    EXPECT_EQ(info.bits, c.expectedBits);
    EXPECT_FALSE(info.animated);

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveEachFormat, ::testing::ValuesIn(saveCases()),
                         [](const auto& param) {
                             // gtest allows only letters, digits and underscores in parameter
                             // names, so the dotted name is replaced and the other names pass
                             // through unchanged.
                             return std::string(param.param.name) == "wallpaper.bmp"
                                        ? std::string("wallpaper")
                                        : std::string(param.param.name);
                         });

TEST(SavePicture, GifKeepsAFewColoursExactly)
{
    // Only two colours are used, well within a GIF palette, so the save must reproduce them
    // without any loss.
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    for (int x = 0; x < 8; ++x)
        picture.setPixel(x, 3, qRgb(250, 250, 5));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("few.gif"));
    ASSERT_EQ(savePicture(picture, path, format::kGif, 8, 0), QString());
    EXPECT_EQ(compareRgb(loadPicture(path).picture, picture).max, 0);
}

// Each failure is tried against the same folder, and after every attempt old.png must still hold
// its original bytes.
TEST(SavePicture, AFailedSaveLeavesTheOldFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.png"));
    const QByteArray oldBytes = "previous contents";
    ASSERT_TRUE(writeFile(path, oldBytes));
    // This folder gives the "target is a folder" case a path that exists but cannot be written as
    // a file.
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));

    struct Failure {
        const char* why;
        QImage picture;
        QString target;
        int code;
        int bits;
    };
    const Failure failures[] = {
        {"no picture", QImage(), path, format::kPng, 24},
        {"unknown format code", samplePicture(), path, 99, 24},
        {"bits the format cannot hold", samplePicture(), path, format::kBmp, 16},
        {"too wide for any writer", QImage(kMaxPictureSide + 1, 1, QImage::Format_RGB32), path,
         format::kGif, 8},
        {"folder missing", samplePicture(), dir.filePath(QStringLiteral("none/x.png")),
         format::kPng, 24},
        {"target is a folder", samplePicture(), dir.filePath(QStringLiteral("folder.png")),
         format::kPng, 24},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.why);
        EXPECT_NE(savePicture(failure.picture, failure.target, failure.code, failure.bits, 0),
                  QString());
        EXPECT_EQ(readFile(path), oldBytes);
    }
    // No temporary or partial files may remain beside old.png after the failures.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("old.png")});
}

TEST(SavePicture, ReplacesAnExistingFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("again.bmp"));
    // The filler is expected to be larger than the saved bitmap, so a shorter file afterwards
    // shows the old contents were replaced rather than partly overwritten.
    ASSERT_TRUE(writeFile(path, QByteArray(100000, 'x')));
    ASSERT_EQ(savePicture(samplePicture(), path, format::kBmp, 24, 0), QString());
    EXPECT_TRUE(loadPicture(path).ok());
    EXPECT_LT(readFile(path).size(), 100000);
}

TEST(JpegQuality, BestFactorIsHighLibjpegQuality)
{
    // Factors 0 and 2 both map to quality 95, factors of 255 and above map to 5, and quality falls
    // as the factor rises between them.
    const struct {
        int factor;
        int quality;
    } cases[] = {{0, 95}, {2, 95}, {255, 5}, {400, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(jpegQualityFromFactor(c.factor), c.quality) << c.factor;
    EXPECT_GT(jpegQualityFromFactor(50), jpegQualityFromFactor(150));
}

// Every bad file must fail with a null picture and a non-empty message.
TEST(LoadPicture, BadFilesFailWithAMessage)
{
    QTemporaryDir dir;
    const QImage original = samplePicture(64, 48);
    std::vector<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("empty.bmp"), QByteArray()},
        {QStringLiteral("text.jpg"), QByteArray("this is not a picture at all\n")},
        {QStringLiteral("random.png"), QByteArray(4000, '\x5A')},
        {QStringLiteral("text.tga"), QByteArray("no signature, so judged by its name\n")},
        {QStringLiteral("random.psd"), QByteArray("8BPS") + QByteArray(200, '\x01')},
    };
    // Each format, cut short at several points.
    const struct {
        const char* suffix;
        int code;
    } formats[] = {{"bmp", format::kBmp},   {"jpg", format::kJpeg}, {"tga", format::kTarga},
                   {"gif", format::kGif},   {"tif", format::kTiff}, {"png", format::kPng},
                   {"psd", format::kPsd}};
    for (const auto& f : formats) {
        const QByteArray whole = savedBytes(original, f.code, 2);
        ASSERT_FALSE(whole.isEmpty()) << f.suffix;
        // Each saved file is also cut to 30, 70 and 97 percent of its length, with the percentage
        // in the file name.
        for (const double part : {0.3, 0.7, 0.97})
            files.emplace_back(QStringLiteral("cut%1.%2").arg(int(part * 100)).arg(f.suffix),
                               whole.left(qsizetype(whole.size() * part)));
    }
    // A bitmap header that promises a picture far above the memory limit.
    QByteArray huge = savedBytes(original, format::kBmp);
    // Bytes 18–19 and 22–23 are the low halves of the little-endian width and height; a 64×48
    // source already has zero upper halves, so both sides become 0x7530 = 30000.
    huge[18] = '\x30'; // width 30000
    huge[19] = '\x75';
    huge[22] = '\x30'; // height 30000
    huge[23] = '\x75';
    files.emplace_back(QStringLiteral("huge.bmp"), huge);

    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        ASSERT_TRUE(writeFile(path, bytes));
        const PictureLoad loaded = loadPicture(path);
        EXPECT_FALSE(loaded.ok());
        EXPECT_TRUE(loaded.picture.isNull());
        EXPECT_FALSE(loaded.error.isEmpty());
    }
    EXPECT_FALSE(loadPicture(dir.filePath(QStringLiteral("missing.bmp"))).ok());
    // Querying a text file must fail just as loading does.
    EXPECT_FALSE(queryPictureFile(dir.filePath(QStringLiteral("text.jpg"))).ok());
}

// Each file's extension names a different format than its contents, or uses upper case, and both
// the load and the reported format must follow the bytes.
TEST(LoadPicture, ContentDecidesTheFormatNotTheName)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        int code;
        const char* format;
    } cases[] = {{"png-named.tga", format::kPng, "png"},
                 {"photoshop-named.bmp", format::kPsd, "psd"},
                 {"targa-upper.TGA", format::kTarga, "tga"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_EQ(savePicture(samplePicture(), path, c.code), QString());
        const PictureLoad loaded = loadPicture(path);
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        EXPECT_EQ(compareRgb(loaded.picture, samplePicture()).max, 0);
        EXPECT_EQ(queryPictureFile(path).format, QString::fromLatin1(c.format));
    }
}

TEST(LoadPicture, AnimatedGifGivesEveryFrameComposed)
{
    // Magick++ has to be initialised before any image objects are created.
    Magick::InitializeMagick(nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anim.gif"));
    std::vector<Magick::Image> frames;
    // Three 12×8 frames: plain red, red with a green square over x 4–7 and y 2–5, and plain blue.
    frames.emplace_back(Magick::Geometry(12, 8), Magick::Color("red"));
    frames.emplace_back(Magick::Geometry(12, 8), Magick::Color("red"));
    for (size_t y = 2; y <= 5; ++y)
        for (size_t x = 4; x <= 7; ++x)
            frames.back().pixelColor(x, y, Magick::Color("green"));
    frames.emplace_back(Magick::Geometry(12, 8), Magick::Color("blue"));
    for (Magick::Image& frame : frames) {
        // 20 hundredths of a second is the 200 ms that the loader is expected to report in
        // delaysMs.
        frame.animationDelay(20); // hundredths of a second
        frame.quantizeDither(false); // a few flat colours need no dithering
        frame.quantize();
    }
    Magick::writeImages(frames.begin(), frames.end(), path.toStdString());

    const PictureFileInfo info = queryPictureFile(path);
    ASSERT_TRUE(info.ok());
    EXPECT_TRUE(info.animated);
    EXPECT_EQ(info.pageCount, 3);

    // A start of 1 with a count of -1 returns all three frames; frames are counted from 1.
    const PictureFrames all = loadPictureFrames(path, 1, -1);
    ASSERT_TRUE(all.ok()) << all.error.toStdString();
    ASSERT_EQ(all.frames.size(), 3u);
    EXPECT_EQ(all.frames[0].pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(all.frames[1].pixel(0, 0), qRgb(255, 0, 0));
    // Pixel (5,3) lies inside the green square, so frame two must be composed with its own
    // changes.
    EXPECT_NE(all.frames[1].pixel(5, 3), qRgb(255, 0, 0));
    EXPECT_EQ(all.frames[2].pixel(11, 7), qRgb(0, 0, 255));
    EXPECT_EQ(all.delaysMs[0], 200);
    EXPECT_EQ(pictureBits(all.frames[0]), 8);

    // Starting at 2 with a count of 1 yields only the green-square frame, and a start past the
    // last frame fails.
    const PictureFrames fromSecond = loadPictureFrames(path, 2, 1);
    ASSERT_EQ(fromSecond.frames.size(), 1u);
    EXPECT_NE(fromSecond.frames[0].pixel(5, 3), qRgb(255, 0, 0));
    EXPECT_FALSE(loadPictureFrames(path, 7, 1).ok());
    // loadPicture returns the first frame only, which is plain red.
    EXPECT_EQ(loadPicture(path).picture.pixel(5, 3), qRgb(255, 0, 0));
}

TEST(PictureCheck, WholeFilesPassAndShortOnesFail)
{
    const QImage original = samplePicture();
    const struct {
        int code;
        bool (*check)(const QByteArray&);
    } cases[] = {{format::kBmp, bmpLooksComplete},
                 {format::kJpeg, jpegLooksComplete},
                 {format::kPng, pngLooksComplete},
                 {format::kGif, gifLooksComplete},
                 {format::kTarga, tgaLooksComplete},
                 {format::kPsd, psdLooksComplete}};
    // Each checker must accept the whole file but reject it without its last 4 bytes or cut to its
    // first 20 bytes.
    for (const auto& c : cases) {
        const QByteArray whole = savedBytes(original, c.code, 2);
        EXPECT_TRUE(c.check(whole)) << c.code;
        EXPECT_FALSE(c.check(whole.left(whole.size() - 4))) << c.code;
        EXPECT_FALSE(c.check(whole.left(20))) << c.code;
    }
}

TEST(PictureCheck, AnExifThumbnailDoesNotHideACutJpeg)
{
    const QByteArray main = savedBytes(samplePicture(320, 240), format::kJpeg, 2);
    const QByteArray thumbnail = savedBytes(samplePicture(16, 12), format::kJpeg, 2);
    // The thumbnail is a complete JPEG with its own end marker, placed in an APP1 segment right
    // after the main file's start marker.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + thumbnail;
    QByteArray app1("\xFF\xE1", 2);
    // The big-endian segment length counts the payload plus its own two bytes.
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    const QByteArray withThumbnail = main.left(2) + app1 + payload + main.mid(2);
    EXPECT_TRUE(jpegLooksComplete(withThumbnail));
    // Cutting the main image must still fail, even though the embedded thumbnail is whole.
    EXPECT_FALSE(jpegLooksComplete(withThumbnail.left(withThumbnail.size() * 9 / 10)));
}

TEST(Quantize, FewColoursKeepTheLookOfThePicture)
{
    const QImage original = samplePicture(96, 64);
    // Mean colour of 8x8 blocks: dithering keeps it even where single pixels differ.
    const auto blockMeans = [](const QImage& picture) {
        std::vector<double> means;
        for (int by = 0; by < picture.height(); by += 8)
            for (int bx = 0; bx < picture.width(); bx += 8)
                for (const int shift : {16, 8, 0}) {
                    double sum = 0;
                    for (int y = by; y < by + 8; ++y)
                        for (int x = bx; x < bx + 8; ++x)
                            sum += (picture.pixel(x, y) >> shift) & 0xFF;
                    means.push_back(sum / 64);
                }
        return means;
    };
    const std::vector<double> wanted = blockMeans(original);
    // Returns the average absolute difference between the block means of the reduced and original
    // pictures.
    const auto blockError = [&](int colours, bool dither) {
        const QImage reduced = quantizePicture(original, colours, dither);
        EXPECT_EQ(reduced.format(), QImage::Format_Indexed8);
        EXPECT_LE(reduced.colorCount(), colours);
        EXPECT_EQ(reduced.size(), original.size());
        const std::vector<double> got = blockMeans(reduced.convertToFormat(QImage::Format_RGB32));
        double total = 0;
        for (size_t i = 0; i < got.size(); ++i)
            total += std::abs(got[i] - wanted[i]);
        return total / double(got.size());
    };
    EXPECT_LE(blockError(256, true), 1.0);
    const double dithered = blockError(16, true);
    const double plain = blockError(16, false);
    EXPECT_LE(dithered, 8.0);
    EXPECT_LE(plain, 16.0);
    // With 16 colours, dithering must cut the block error to below three quarters of the plain
    // result.
    EXPECT_LT(dithered, plain * 0.75);
    // A null input must give a null result.
    EXPECT_TRUE(quantizePicture(QImage(), 256).isNull());
}

TEST(PictureSize, LimitsBySideAndMemory)
{
    EXPECT_TRUE(pictureSizeFits(QSize(1920, 1080)));
    // A side equal to kMaxPictureSide still fits, and one pixel more does not.
    EXPECT_TRUE(pictureSizeFits(QSize(kMaxPictureSide, 1)));
    EXPECT_FALSE(pictureSizeFits(QSize(kMaxPictureSide + 1, 1)));
    EXPECT_FALSE(pictureSizeFits(QSize(16384, 16384))); // 1 GiB of pixels
    // A zero side is rejected.
    EXPECT_FALSE(pictureSizeFits(QSize(0, 10)));
}

} // namespace
