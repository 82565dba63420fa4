// The editor's picture operations on a noisy 1920x1080 picture, ours against
// ImageMagick's Magick++ doing the equivalent work in this same process on
// the same picture (both sides use every core).
//
// Prints for each operation:
//   editor_<op> ours=<ms> ref=<ms> ratio=<ours/ref>
// and, for the operations that allocate beyond their result,
//   memory_<op> ours=<MB> ref=<MB of three pictures> ratio=<ours/ref>
// where ours is the rise of the process's peak resident memory during the
// operation. `--only NAME` runs the rows whose name contains NAME, `--skip
// NAME` the others.

#include "benchfigures.h"
#include "editor/operations.h"

#include <Magick++.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace marlo::editor;

namespace {

// The picture the rows work on: `convert -seed 7 -size 1920x1080
// plasma:fractal -blur 0x1 +noise Gaussian`, made here through Magick++.
Magick::Image makeSource()
{
    MagickCore::SetRandomSecretKey(7);
    Magick::Image image(Magick::Geometry(1920, 1080), Magick::Color("white"));
    image.read("plasma:fractal");
    image.blur(0, 1);
    image.addNoise(Magick::GaussianNoise);
    image.type(Magick::TrueColorType);
    return image;
}

QImage toPicture(Magick::Image image)
{
    QImage picture(static_cast<int>(image.columns()), static_cast<int>(image.rows()), QImage::Format_RGB32);
    image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, picture.bits());
    return picture;
}

// Peak resident memory, with the peak reset to the present use first.
long residentKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

void resetPeak()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Median time of a few runs of `work`, each after an untimed `prepare`; a
// slow operation runs once.
double timeRuns(const std::function<void()>& prepare, const std::function<void()>& work, int most = 5)
{
    std::vector<double> times;
    for (int i = 0; i < most; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(marlo::bench::milliseconds(timer));
        if (times.back() > 1500.0)
            break;
    }
    return marlo::bench::median(times);
}

struct Row {
    const char* name;
    std::function<EditResult(const QImage&)> ours;
    std::function<void(Magick::Image&)> magick;
    bool memory = false; // print the memory figure
};

void convolve3(Magick::Image& image, std::initializer_list<double> kernel)
{
    const std::vector<double> k(kernel);
    image.convolve(3, k.data());
}

// -statistic Median NxN (Magick++ 6 has no call of its own for it).
void medianFilter(Magick::Image& image, int size)
{
    MagickCore::ExceptionInfo* e = MagickCore::AcquireExceptionInfo();
    const auto side = static_cast<std::size_t>(size);
    image.replaceImage(MagickCore::StatisticImage(image.constImage(), MagickCore::MedianStatistic, side, side, e));
    MagickCore::DestroyExceptionInfo(e);
}

} // namespace

int main(int argc, char** argv)
{
    marlo::bench::offscreenUnlessAsked();
    QGuiApplication app(argc, argv);
    Magick::InitializeMagick(argv[0]);
    QString only;
    QString skip;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--only"))
            only = arguments.at(i + 1);
        else if (arguments.at(i) == QStringLiteral("--skip"))
            skip = arguments.at(i + 1);
    }

    const Magick::Image source = makeSource();
    const QImage picture = toPicture(source);
    const QRgb white = qRgb(255, 255, 255);
    const double quantum = 65535.0; // Q16

    const std::vector<Row> rows = {
        {"flip", [](const QImage& p) { return flip(p); }, [](Magick::Image& m) { m.flip(); }},
        {"reverse", [](const QImage& p) { return reverse(p); }, [](Magick::Image& m) { m.flop(); }},
        {"rotate_9000", [white](const QImage& p) { return rotate(p, 9000, true, white); },
         [](Magick::Image& m) { m.rotate(90); }},
        {"invert", [](const QImage& p) { return invert(p); }, [](Magick::Image& m) { m.negate(); }},
        {"gamma_150", [](const QImage& p) { return gamma(p, 150); }, [](Magick::Image& m) { m.gamma(1.5); }},
        {"solarize_128", [](const QImage& p) { return solarize(p, 128); },
         [quantum](Magick::Image& m) { m.solarize(quantum * 128.0 / 255.0); }},
        {"grayscale", [](const QImage& p) { return grayscale(p); },
         [](Magick::Image& m) { m.grayscale(MagickCore::Rec601LumaPixelIntensityMethod); }},
        {"stretch_intensity", [](const QImage& p) { return stretchIntensity(p); },
         [](Magick::Image& m) { m.contrastStretch(0, 0); }},
        {"brightness_200", [](const QImage& p) { return brightness(p, 200); },
         [](Magick::Image& m) { m.brightnessContrast(20, 0); }},
        {"contrast_300", [](const QImage& p) { return contrast(p, 300); },
         [](Magick::Image& m) { m.brightnessContrast(0, 30); }},
        {"hue_120", [](const QImage& p) { return hue(p, 120); },
         [](Magick::Image& m) { m.modulate(100, 100, 100 + 120.0 / 180.0 * 100); }},
        {"saturation_500", [](const QImage& p) { return saturation(p, 500); },
         [](Magick::Image& m) { m.modulate(100, 150, 100); }},
        {"sharpen_500", [](const QImage& p) { return sharpen(p, 500); }, [](Magick::Image& m) { m.sharpen(0, 1); },
         true},
        {"oilpaint_5", [](const QImage& p) { return oilPaint(p, 5); }, [](Magick::Image& m) { m.oilPaint(2); },
         true},
        {"oilpaint_20", [](const QImage& p) { return oilPaint(p, 20); }, [](Magick::Image& m) { m.oilPaint(10); },
         true},
        {"emboss_north_200", [](const QImage& p) { return emboss(p, 2, 200); },
         [](Magick::Image& m) { m.emboss(0, 1); }},
        {"mosaic_10", [](const QImage& p) { return mosaic(p, 10); },
         [](Magick::Image& m) {
             m.scale(Magick::Geometry(192, 108));
             m.scale(Magick::Geometry(1920, 1080));
         }},
        {"posterize_8", [](const QImage& p) { return posterize(p, 8); }, [](Magick::Image& m) { m.posterize(8); }},
        {"median_3", [](const QImage& p) { return median(p, 3); }, [](Magick::Image& m) { medianFilter(m, 3); },
         true},
        {"median_25", [](const QImage& p) { return median(p, 25); }, [](Magick::Image& m) { medianFilter(m, 25); },
         true},
        {"sobel_horizontal", [](const QImage& p) { return spatialFilter(p, filter::kSobelHorizontal); },
         [](Magick::Image& m) { convolve3(m, {-1, -2, -1, 0, 0, 0, 1, 2, 1}); }},
        {"prewitt_vertical", [](const QImage& p) { return spatialFilter(p, filter::kPrewittVertical); },
         [](Magick::Image& m) { convolve3(m, {-1, 0, 1, -1, 0, 1, -1, 0, 1}); }},
        {"compass_east", [](const QImage& p) { return spatialFilter(p, filter::kEast); },
         [](Magick::Image& m) { convolve3(m, {-1, 1, 1, -1, -2, 1, -1, 1, 1}); }},
        {"rotate_4500", [white](const QImage& p) { return rotate(p, 4500, true, white); },
         [](Magick::Image& m) {
             m.backgroundColor(Magick::Color("white"));
             m.rotate(45);
         },
         true},
        {"colors_256_dither", [](const QImage& p) { return setColorResolution(p, 8, palette::kOptimized, dither::kFloydSteinberg, 256); },
         [](Magick::Image& m) {
             m.quantizeColors(256);
             m.quantizeDither(true);
             m.quantizeDitherMethod(MagickCore::FloydSteinbergDitherMethod);
             m.quantize();
         },
         true},
        {"colors_256_plain", [](const QImage& p) { return setColorResolution(p, 8, palette::kOptimized, dither::kNone, 256); },
         [](Magick::Image& m) {
             m.quantizeColors(256);
             m.quantizeDither(false);
             m.quantize();
         },
         true},
        {"ordered_8x8", [](const QImage& p) { return setColorResolution(p, 8, palette::kFixed, dither::kOrdered, 256); },
         [](Magick::Image& m) { m.orderedDither("o8x8,6"); }},
        {"lanczos_640x360", [](const QImage& p) { return resizeBitmap(p, 640, 360, true); },
         [](Magick::Image& m) {
             m.filterType(MagickCore::LanczosFilter);
             m.resize(Magick::Geometry("640x360!"));
         },
         true},
        {"lanczos_3840x2160", [](const QImage& p) { return resizeBitmap(p, 3840, 2160, true); },
         [](Magick::Image& m) {
             m.filterType(MagickCore::LanczosFilter);
             m.resize(Magick::Geometry("3840x2160!"));
         },
         true},
    };

    const double pictureMb = static_cast<double>(picture.sizeInBytes()) / (1024.0 * 1024.0);
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        if ((!only.isEmpty() && !name.contains(only)) || (!skip.isEmpty() && name.contains(skip)))
            continue;
        EditResult result;
        const double ours = timeRuns([&] { result = {}; }, [&] { result = row.ours(picture); });
        if (!result.ok()) {
            std::fprintf(stderr, "%s failed: %s\n", row.name, qPrintable(errorText(result.error)));
            return 1;
        }
        Magick::Image copy;
        const double ref = timeRuns(
            [&] {
                copy = source;
                copy.modifyImage(); // its own pixels, made before the clock starts
            },
            [&] { row.magick(copy); });
        marlo::bench::printFigure(QStringLiteral("editor_") + name, ours, ref);
        if (row.memory) {
            const double outMb = static_cast<double>(result.picture.sizeInBytes()) / (1024.0 * 1024.0);
            result = {};
            resetPeak();
            const long before = residentKb("VmRSS:");
            result = row.ours(picture);
            const double peakMb = static_cast<double>(residentKb("VmHWM:") - before) / 1024.0;
            result = {};
            marlo::bench::printFigure(QStringLiteral("memory_") + name, peakMb, 3.0 * std::max(pictureMb, outMb));
        }
    }
    return 0;
}
