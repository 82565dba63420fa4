// Reads each picture file named on the command line on every way the program
// reads a picture and prints one line a file, for damage_fuzz.py:
//   begin <path>
//   file=<path> load=<ok|refused> frames=<count|refused> control=<ok|refused>
//       memory=<ok|refused> query=<ok|refused> size=<W>x<H> peak_kb=<resident peak of this file>
//       same=<yes|no> flat=<percent> pages=<query's page count> hash=<of the pixels>
//       paste=<ok|refused> all=<count|refused> qsize=<W>x<H> frames_hash=<of every frame>
// `size` is that of the picture loadPicture gave (0x0 when refused), `qsize`
// the one queryPictureFile states; `same` says whether the ways that read the
// file gave the same pixels (the first picture of each, and every frame of
// loadPictureFrames and of the control's load of every page, `all`), `flat`
// how much of the picture is its commonest colour, `hash` and `frames_hash`
// tell its pixels from another run's. "begin" comes first so that a crash or
// a hang names its file. The clipboard (`paste`: the file's bytes offered as
// another program offers a picture file), the editor's open and the capture
// and gallery loads read through loadPicture and decodePicture, checked here.
// Usage: picture_route_check [--dump DIR] FILE...
//            (--dump: every frame loadPictureFrames gives, as DIR/<file name>.<frame>.png)
//        picture_route_check --seeds DIR   (writes the sound files the fuzz damages)

#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturefile.h"
#include "picturewriters.h"
#include "residentpeak.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <QHash>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace marlo::platform;
using marlo::test::magickFile;
using marlo::test::qtFile;
using marlo::test::residentPeakKb;
using marlo::test::resetResidentPeak;

namespace {

// 23 x 17 pixels of gradients with a few hard edges.
QImage seedPicture(int variant)
{
    QImage picture(23, 17, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool edge = ((x + variant * 3) / 5 + y / 4) % 3 == 0;
            picture.setPixel(x, y, qRgb(x * 11, edge ? 230 : y * 15, (x * y * 7 + variant * 40) % 256));
        }
    return picture;
}

// The frames of a seed file: the picture, then ones of other colours.
std::vector<QImage> seedFrames(int count)
{
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(seedPicture(i));
    return frames;
}

void putLe(QByteArray& bytes, long value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A run-length BMP, 8 bits a pixel: runs of equal pixels, a row ended by its
// end-of-line mark, then the end-of-picture mark.
QByteArray runLengthBmp(const QImage& picture)
{
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray runs;
    for (int y = indexed.height() - 1; y >= 0; --y) {
        const uchar* line = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width();) {
            int count = 1;
            while (x + count < indexed.width() && count < 255 && line[x + count] == line[x])
                ++count;
            runs.append(char(count)).append(char(line[x]));
            x += count;
        }
        runs.append('\0').append('\0');
    }
    runs.append('\0').append('\1');
    QByteArray palette;
    for (const QRgb colour : indexed.colorTable())
        palette.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour))).append('\0');
    const long offset = 14 + 40 + palette.size();
    QByteArray file("BM");
    putLe(file, offset + runs.size(), 4);
    putLe(file, 0, 4);
    putLe(file, offset, 4);
    for (const auto& [value, size] : std::vector<std::pair<long, int>>{
             {40, 4}, {indexed.width(), 4}, {indexed.height(), 4}, {1, 2}, {8, 2}, {1, 4},
             {runs.size(), 4}, {2835, 4}, {2835, 4}, {indexed.colorCount(), 4}, {0, 4}})
        putLe(file, value, size);
    return file + palette + runs;
}

int writeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    const QImage picture = seedPicture(0);
    const auto ours = [&](int code) {
        QByteArray bytes;
        return encodePicture(picture, code, 0, 0, &bytes).isEmpty() ? bytes : QByteArray();
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"plain.bmp", ours(format::kBmp)},
        {"runs.bmp", runLengthBmp(picture)},
        {"baseline.jpg", ours(format::kJpeg)},
        {"progressive.jpg", qtFile(picture, "jpeg", true)},
        {"grey.jpg", qtFile(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg")},
        {"plain.tga", ours(format::kTarga)},
        {"runs.tga", magickFile(seedFrames(1), "TGA", Magick::NoInterlace, Magick::RLECompression)},
        {"plain.gif", ours(format::kGif)},
        {"interlaced.gif", magickFile(seedFrames(1), "GIF", Magick::LineInterlace, Magick::LZWCompression)},
        {"animated.gif", magickFile(seedFrames(3), "GIF", Magick::NoInterlace, Magick::LZWCompression)},
        {"plain.tif", ours(format::kTiff)},
        {"lzw.tif", magickFile(seedFrames(1), "TIFF", Magick::NoInterlace, Magick::LZWCompression)},
        {"pages.tif", magickFile(seedFrames(2), "TIFF", Magick::NoInterlace, Magick::NoCompression)},
        {"plain.png", ours(format::kPng)},
        {"interlaced.png", magickFile(seedFrames(1), "PNG", Magick::LineInterlace, Magick::ZipCompression)},
        {"raw.psd", magickFile(seedFrames(1), "PSD", Magick::NoInterlace, Magick::NoCompression)},
        {"runs.psd", magickFile(seedFrames(1), "PSD", Magick::NoInterlace, Magick::RLECompression)},
    };
    for (const auto& seed : seeds) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(seed.name)));
        if (seed.bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot make %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}

const char* verdict(bool ok)
{
    return ok ? "ok" : "refused";
}

QImage comparable(const QImage& picture)
{
    return picture.convertToFormat(QImage::Format_ARGB32);
}

// FNV-1a of the pixels, as 32-bit ARGB; 0 for no picture.
unsigned long long pixelHash(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    const QImage pixels = comparable(picture);
    unsigned long long hash = 14695981039346656037ull;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* line = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width() * 4; ++x)
            hash = (hash ^ line[x]) * 1099511628211ull;
    }
    return hash;
}

unsigned long long framesHash(const std::vector<QImage>& frames)
{
    unsigned long long hash = 0;
    for (const QImage& frame : frames)
        hash = hash * 1099511628211ull ^ pixelHash(frame);
    return hash;
}

// The clipboard type another program offers a file of this name as.
QString offeredType(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("tif"))
        return QStringLiteral("image/tiff");
    if (suffix == QLatin1String("tga"))
        return QStringLiteral("image/x-tga");
    if (suffix == QLatin1String("psd"))
        return QStringLiteral("image/vnd.adobe.photoshop");
    return QStringLiteral("image/") + suffix;
}

// How much of the picture, in percent, is its commonest colour.
int flatPercent(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    const QImage pixels = comparable(picture);
    QHash<QRgb, qsizetype> counts;
    qsizetype most = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            most = std::max(most, ++counts[line[x]]);
    }
    return int(most * 100 / (qsizetype{pixels.width()} * pixels.height()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Magick::InitializeMagick(nullptr);
    if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0)
        return writeSeeds(QString::fromLocal8Bit(argv[2]));
    int first = 1;
    QString dumpFolder;
    if (argc > 2 && std::strcmp(argv[1], "--dump") == 0) {
        dumpFolder = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dumpFolder);
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        std::printf("begin %s\n", argv[i]);
        std::fflush(stdout);
        resetResidentPeak();
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const PictureLoad loaded = loadPicture(path);
        const PictureFrames frames = loadPictureFrames(path, 1, 0);
        ImagingControl control;
        const bool controlLoaded = control.load(path, 0, 0, 1);
        const PictureLoad decoded = decodePicture(bytes, path);
        const PictureFileInfo info = queryPictureFile(path);
        ImagingControl every;
        const bool everyLoaded = every.load(path, 0, 0, -1);
        auto* offer = new QMimeData;
        offer->setData(offeredType(path), bytes);
        QGuiApplication::clipboard()->setMimeData(offer);
        ImagingControl pasting;
        const bool pasted = pasting.paste(0) != 0;
        // The pictures of the ways that read the file must be one picture.
        std::vector<QImage> read;
        for (const QImage& picture : {loaded.picture, frames.frames.empty() ? QImage() : frames.frames.front(),
                                      controlLoaded ? control.bitmap() : QImage(), decoded.picture,
                                      everyLoaded ? every.bitmap() : QImage(), pasted ? pasting.bitmap() : QImage()})
            if (!picture.isNull())
                read.push_back(comparable(picture));
        std::vector<QImage> everyFrame;
        for (int frame = 0; everyLoaded && frame < every.frameCount(); ++frame)
            everyFrame.push_back(every.frame(frame));
        const bool sameFrames = !everyLoaded || !frames.ok() ||
                                (everyFrame.size() == frames.frames.size() &&
                                 std::equal(everyFrame.begin(), everyFrame.end(), frames.frames.begin(),
                                            [](const QImage& a, const QImage& b) { return comparable(a) == comparable(b); }));
        const bool same = sameFrames &&
                          std::all_of(read.begin(), read.end(), [&](const QImage& p) { return p == read.front(); });
        if (!dumpFolder.isEmpty())
            for (std::size_t frame = 0; frame < frames.frames.size(); ++frame)
                comparable(frames.frames[frame])
                    .save(QDir(dumpFolder).filePath(QStringLiteral("%1.%2.png").arg(QFileInfo(path).fileName()).arg(frame)));
        std::printf("file=%s load=%s frames=%s control=%s memory=%s query=%s size=%dx%d peak_kb=%ld same=%s flat=%d "
                    "pages=%d hash=%016llx paste=%s all=%s qsize=%dx%d frames_hash=%016llx\n",
                    argv[i], verdict(loaded.ok()),
                    frames.ok() ? std::to_string(frames.frames.size()).c_str() : "refused",
                    verdict(controlLoaded), verdict(decoded.ok()), verdict(info.ok()), loaded.picture.width(),
                    loaded.picture.height(), residentPeakKb(), same ? "yes" : "no", flatPercent(loaded.picture),
                    info.pageCount, pixelHash(loaded.picture), verdict(pasted),
                    everyLoaded ? std::to_string(every.frameCount()).c_str() : "refused", info.size.width(),
                    info.size.height(), framesHash(frames.frames));
        std::fflush(stdout);
    }
    return 0;
}
