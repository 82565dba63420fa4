// The editor's picture operations on a noisy 1920x1080 picture, against two
// outside references doing the equivalent work in this same process on the
// same picture:
//
//   OpenCV 4.6 (imgproc, and xphoto for oil paint) on the picture's own 8-bit
//   BGRA pixels, the stronger reference;
//   ImageMagick's Magick++ (Q16: 16 bits per channel) on the same picture.
//
// Both sides are offered the same number of threads: `--threads N` (default:
// the processors this process may run on, so `taskset -c 0-3` gives four).
// Ours runs its row bands on N threads, OpenCV gets cv::setNumThreads(N) and
// ImageMagick its thread resource N. The first lines say so, and each row
// then tells how many threads really worked (a thread counts when it ran for
// at least a tenth of the time the operation took) and the processor time
// over the wall time.
//
// Prints for each operation:
//   editor_<op>_opencv ours=<ms> ref=<ms> ratio=<ours/ref>
//   editor_<op>_magick ours=<ms> ref=<ms> ratio=<ours/ref>
//   # threads editor_<op>: ours <ran> (<cpu/wall>), opencv ..., magick ...
// the goals that are not a reference's time:
//   editor_median_<n>_frame ours=<ms> ref=16.67   (median 3 and 5: one 60 Hz frame)
//   editor_median_<n>_limit ours=<ms> ref=150     (every median size, oil paint)
// and, for the operations that allocate beyond their result,
//   memory_<op> ours=<MB> ref=<MB of three pictures> ratio=<ours/ref>
// where ours is the rise of the process's peak resident memory during the
// operation. Ours and each reference take turns, run by run, so that both
// meet the same load; each figure is the median of its runs.
//
// Options: `--only NAME` runs the rows whose name contains NAME, `--skip NAME`
// the others; `--ref opencv` or `--ref magick` leaves the other reference out
// (ImageMagick's 25x25 median alone takes minutes); `--threads N`.

#include "benchfigures.h"
#include "editor/operations.h"

#include <Magick++.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/xphoto/oilpainting.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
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

// Processor time of every thread of this process, in nanoseconds.
std::map<QString, double> threadTimes()
{
    std::map<QString, double> times;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            times[task] = stat.readAll().split(' ').value(0).toDouble();
    }
    return times;
}

// What the threads did during some timed runs.
struct ThreadUse {
    double wallNs = 0.0;
    std::map<QString, double> busyNs;

    void add(const std::map<QString, double>& before, const std::map<QString, double>& after, double wall)
    {
        wallNs += wall;
        for (const auto& [task, ns] : after) {
            const auto found = before.find(task);
            busyNs[task] += ns - (found == before.end() ? 0.0 : found->second);
        }
    }
    // Threads that ran for a tenth of the wall time or more.
    int threads() const
    {
        int n = 0;
        for (const auto& entry : busyNs)
            n += entry.second >= 0.1 * wallNs;
        return n;
    }
    double parallel() const
    {
        double total = 0.0;
        for (const auto& entry : busyNs)
            total += entry.second;
        return wallNs > 0 ? total / wallNs : 0.0;
    }
    std::string text() const
    {
        char line[64];
        std::snprintf(line, sizeof line, "%d ran (cpu/wall %.1f)", threads(), parallel());
        return line;
    }
};

// One side of a comparison: the work to time, and what to do before each
// run (untimed).
struct Side {
    std::function<void()> prepare;
    std::function<void()> work;
    std::vector<double> times;
    ThreadUse use;

    void runOnce()
    {
        if (prepare)
            prepare();
        const auto before = threadTimes();
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = marlo::bench::milliseconds(timer);
        use.add(before, threadTimes(), ms * 1e6);
        times.push_back(ms);
    }
    double median() const { return marlo::bench::median(times); }
    double total() const
    {
        double sum = 0.0;
        for (double t : times)
            sum += t;
        return sum;
    }
};

// Runs the sides in turn, one run each per round after an untimed warm-up
// round, for at least `rounds` rounds and until every side has had a second
// of runs (at most 61 rounds, so that a short operation's median stands on
// many runs); a side slower than 1.5 s runs once.
void alternate(std::vector<Side*> sides, int rounds = 7)
{
    for (Side* side : sides) {
        side->runOnce();
        if (side->times.back() > 1500.0)
            continue; // a slow side: its one run is its figure
        side->times.clear();
        side->use = {};
    }
    for (int round = 0; round < 61; ++round) {
        bool more = false;
        for (Side* side : sides) {
            const bool slow = side->times.size() == 1 && side->use.wallNs > 1.5e9;
            if (slow || (round >= rounds && side->total() >= 1000.0))
                continue;
            side->runOnce();
            more = true;
        }
        if (!more)
            break;
    }
}

struct Row {
    std::string name;
    std::function<EditResult(const QImage&)> ours;
    std::function<void(const cv::Mat&, cv::Mat&)> opencv; // may be empty
    std::function<void(Magick::Image&)> magick;           // may be empty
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

cv::Mat lut(const std::function<int(int)>& curve)
{
    cv::Mat table(1, 256, CV_8U);
    for (int c = 0; c < 256; ++c)
        table.at<std::uint8_t>(c) = cv::saturate_cast<std::uint8_t>(curve(c));
    return table;
}

// A 3x3 kernel as OpenCV takes it: the response, negative ones clamped to 0
// or made absolute, with the border repeated.
void filter3(const cv::Mat& in, cv::Mat& out, std::initializer_list<float> kernel, bool absolute)
{
    const cv::Mat k = cv::Mat(std::vector<float>(kernel)).reshape(1, 3);
    if (!absolute) {
        cv::filter2D(in, out, CV_8U, k, {-1, -1}, 0, cv::BORDER_REPLICATE);
        return;
    }
    cv::Mat response;
    cv::filter2D(in, response, CV_16S, k, {-1, -1}, 0, cv::BORDER_REPLICATE);
    cv::convertScaleAbs(response, out);
}

// Hue and saturation through HSV (8-bit: hue in 0..179, two degrees a step).
void throughHsv(const cv::Mat& in, cv::Mat& out, const cv::Mat& tables)
{
    cv::Mat hsv;
    cv::cvtColor(in, hsv, cv::COLOR_BGR2HSV);
    cv::LUT(hsv, tables, hsv);
    cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR, 4);
}

cv::Mat hsvTables(const std::function<int(int)>& hueCurve, const std::function<int(int)>& saturationCurve)
{
    cv::Mat tables(1, 256, CV_8UC3);
    for (int c = 0; c < 256; ++c)
        tables.at<cv::Vec3b>(c) = cv::Vec3b(cv::saturate_cast<std::uint8_t>(hueCurve(c)),
                                            cv::saturate_cast<std::uint8_t>(saturationCurve(c)),
                                            static_cast<std::uint8_t>(c));
    return tables;
}

void rotateWarp(const cv::Mat& in, cv::Mat& out, double degrees, bool grow)
{
    const double radians = degrees * CV_PI / 180.0;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    const cv::Size size = grow ? cv::Size(static_cast<int>(std::ceil(in.cols * c + in.rows * s - 1e-7)),
                                          static_cast<int>(std::ceil(in.cols * s + in.rows * c - 1e-7)))
                               : in.size();
    cv::Mat m = cv::getRotationMatrix2D({in.cols / 2.0f, in.rows / 2.0f}, -degrees, 1.0);
    m.at<double>(0, 2) += (size.width - in.cols) / 2.0;
    m.at<double>(1, 2) += (size.height - in.rows) / 2.0;
    cv::warpAffine(in, out, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255, 255));
}

std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ').toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    marlo::bench::offscreenUnlessAsked();
    QGuiApplication app(argc, argv);
    Magick::InitializeMagick(argv[0]);
    QString only;
    QString skip;
    QString reference;
    int threads = QThread::idealThreadCount(); // the processors this process may use
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--only"))
            only = arguments.at(i + 1);
        else if (arguments.at(i) == QStringLiteral("--skip"))
            skip = arguments.at(i + 1);
        else if (arguments.at(i) == QStringLiteral("--ref"))
            reference = arguments.at(i + 1);
        else if (arguments.at(i) == QStringLiteral("--threads"))
            threads = std::max(1, arguments.at(i + 1).toInt());
    }
    const bool withOpenCv = reference.isEmpty() || reference == QStringLiteral("opencv");
    const bool withMagick = reference.isEmpty() || reference == QStringLiteral("magick");

    // The same number of threads for every side.
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    cv::setNumThreads(threads);
    MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, static_cast<MagickCore::MagickSizeType>(threads));
    std::printf("# threads offered: ours=%d opencv=%d magick=%d; load average %s\n",
                QThreadPool::globalInstance()->maxThreadCount(), cv::getNumThreads(),
                static_cast<int>(MagickCore::GetMagickResourceLimit(MagickCore::ThreadResource)),
                loadAverage().c_str());
    std::fflush(stdout);

    const Magick::Image source = makeSource();
    const QImage picture = toPicture(source);
    // OpenCV works on the same bytes (B, G, R, A).
    const cv::Mat mat(picture.height(), picture.width(), CV_8UC4, const_cast<uchar*>(picture.constBits()),
                      static_cast<std::size_t>(picture.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(mat, bgr, cv::COLOR_BGRA2BGR); // for xphoto's oil paint, which takes three channels
    const QRgb white = qRgb(255, 255, 255);
    const double quantum = 65535.0; // Q16
    auto round = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };

    std::vector<Row> rows = {
        {"flip", [](const QImage& p) { return flip(p); }, [](const cv::Mat& m, cv::Mat& o) { cv::flip(m, o, 0); },
         [](Magick::Image& m) { m.flip(); }},
        {"reverse", [](const QImage& p) { return reverse(p); },
         [](const cv::Mat& m, cv::Mat& o) { cv::flip(m, o, 1); }, [](Magick::Image& m) { m.flop(); }},
        {"rotate_9000", [white](const QImage& p) { return rotate(p, 9000, true, white); },
         [](const cv::Mat& m, cv::Mat& o) { cv::rotate(m, o, cv::ROTATE_90_CLOCKWISE); },
         [](Magick::Image& m) { m.rotate(90); }},
        {"rotate_18000", [white](const QImage& p) { return rotate(p, 18000, true, white); },
         [](const cv::Mat& m, cv::Mat& o) { cv::rotate(m, o, cv::ROTATE_180); },
         [](Magick::Image& m) { m.rotate(180); }},
        {"invert", [](const QImage& p) { return invert(p); },
         [](const cv::Mat& m, cv::Mat& o) { cv::bitwise_not(m, o); }, [](Magick::Image& m) { m.negate(); }},
        {"gamma_150", [](const QImage& p) { return gamma(p, 150); },
         [t = lut([round](int c) { return round(255.0 * std::pow(c / 255.0, 1 / 1.5)); })](const cv::Mat& m, cv::Mat& o) {
             cv::LUT(m, t, o);
         },
         [](Magick::Image& m) { m.gamma(1.5); }},
        {"solarize_128", [](const QImage& p) { return solarize(p, 128); },
         [t = lut([](int c) { return c > 128 ? 255 - c : c; })](const cv::Mat& m, cv::Mat& o) { cv::LUT(m, t, o); },
         [quantum](Magick::Image& m) { m.solarize(quantum * 128.0 / 255.0); }},
        {"grayscale", [](const QImage& p) { return grayscale(p); },
         [](const cv::Mat& m, cv::Mat& o) {
             cv::Mat grey;
             cv::cvtColor(m, grey, cv::COLOR_BGRA2GRAY);
             cv::cvtColor(grey, o, cv::COLOR_GRAY2BGRA);
         },
         [](Magick::Image& m) { m.grayscale(MagickCore::Rec601LumaPixelIntensityMethod); }},
        {"stretch_intensity", [](const QImage& p) { return stretchIntensity(p); },
         [](const cv::Mat& m, cv::Mat& o) {
             double lo = 0;
             double hi = 0;
             cv::minMaxIdx(m.reshape(1), &lo, &hi);
             cv::Mat t = lut([lo, hi](int c) { return static_cast<int>((c - lo) * 255 / std::max(1.0, hi - lo) + 0.5); });
             cv::LUT(m, t, o);
         },
         [](Magick::Image& m) { m.contrastStretch(0, 0); }},
        {"brightness_200", [](const QImage& p) { return brightness(p, 200); },
         [t = lut([round](int c) { return round(c + (255 - c) * 0.2); })](const cv::Mat& m, cv::Mat& o) { cv::LUT(m, t, o); },
         [](Magick::Image& m) { m.brightnessContrast(20, 0); }},
        {"contrast_300", [](const QImage& p) { return contrast(p, 300); },
         [t = lut([round](int c) { return round((c - 127.5) * std::tan(1.3 * CV_PI / 4) + 127.5); })](const cv::Mat& m, cv::Mat& o) {
             cv::LUT(m, t, o);
         },
         [](Magick::Image& m) { m.brightnessContrast(0, 30); }},
        {"posterize_8", [](const QImage& p) { return posterize(p, 8); },
         [t = lut([](int c) { return (c * 14 + 255) / 510 * 255 / 7; })](const cv::Mat& m, cv::Mat& o) { cv::LUT(m, t, o); },
         [](Magick::Image& m) { m.posterize(8); }},
        {"hue_120", [](const QImage& p) { return hue(p, 120); },
         [t = hsvTables([](int c) { return c < 180 ? (c + 60) % 180 : c; }, [](int c) { return c; })](const cv::Mat& m, cv::Mat& o) {
             throughHsv(m, o, t);
         },
         [](Magick::Image& m) { m.modulate(100, 100, 100 + 120.0 / 180.0 * 100); }},
        {"saturation_500", [](const QImage& p) { return saturation(p, 500); },
         [t = hsvTables([](int c) { return c; }, [](int c) { return c * 3 / 2; })](const cv::Mat& m, cv::Mat& o) {
             throughHsv(m, o, t);
         },
         [](Magick::Image& m) { m.modulate(100, 150, 100); }},
        {"sharpen_500", [](const QImage& p) { return sharpen(p, 500); },
         [](const cv::Mat& m, cv::Mat& o) {
             cv::Mat blurred;
             cv::GaussianBlur(m, blurred, {7, 7}, 1.0, 1.0, cv::BORDER_REPLICATE);
             cv::addWeighted(m, 2.0, blurred, -1.0, 0, o);
         },
         [](Magick::Image& m) { m.sharpen(0, 1); }, true},
        {"emboss_north_200", [](const QImage& p) { return emboss(p, 2, 200); },
         [](const cv::Mat& m, cv::Mat& o) {
             cv::Mat grey;
             cv::cvtColor(m, grey, cv::COLOR_BGRA2GRAY);
             const cv::Mat k = (cv::Mat_<float>(3, 3) << 2, 4, 2, 0, 0, 0, -2, -4, -2);
             cv::filter2D(grey, grey, CV_8U, k, {-1, -1}, 128, cv::BORDER_REPLICATE);
             cv::cvtColor(grey, o, cv::COLOR_GRAY2BGRA);
         },
         [](Magick::Image& m) { m.emboss(0, 1); }},
        {"sobel_horizontal", [](const QImage& p) { return spatialFilter(p, filter::kSobelHorizontal); },
         [](const cv::Mat& m, cv::Mat& o) { filter3(m, o, {-1, -2, -1, 0, 0, 0, 1, 2, 1}, true); },
         [](Magick::Image& m) { convolve3(m, {-1, -2, -1, 0, 0, 0, 1, 2, 1}); }},
        {"sobel_vertical", [](const QImage& p) { return spatialFilter(p, filter::kSobelVertical); },
         [](const cv::Mat& m, cv::Mat& o) { filter3(m, o, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, true); }, {}},
        {"prewitt_vertical", [](const QImage& p) { return spatialFilter(p, filter::kPrewittVertical); },
         [](const cv::Mat& m, cv::Mat& o) { filter3(m, o, {-1, 0, 1, -1, 0, 1, -1, 0, 1}, true); },
         [](Magick::Image& m) { convolve3(m, {-1, 0, 1, -1, 0, 1, -1, 0, 1}); }},
        {"shift_horizontal", [](const QImage& p) { return spatialFilter(p, filter::kShiftHorizontal); },
         [](const cv::Mat& m, cv::Mat& o) { filter3(m, o, {0, -1, 0, 0, 1, 0, 0, 0, 0}, true); }, {}},
        {"compass_east", [](const QImage& p) { return spatialFilter(p, filter::kEast); },
         [](const cv::Mat& m, cv::Mat& o) { filter3(m, o, {-1, 1, 1, -1, -2, 1, -1, 1, 1}, false); },
         [](Magick::Image& m) { convolve3(m, {-1, 1, 1, -1, -2, 1, -1, 1, 1}); }},
        {"compass_north", [](const QImage& p) { return spatialFilter(p, filter::kNorth); },
         [](const cv::Mat& m, cv::Mat& o) { filter3(m, o, {1, 1, 1, 1, -2, 1, -1, -1, -1}, false); }, {}},
        {"mosaic_10", [](const QImage& p) { return mosaic(p, 10); },
         [](const cv::Mat& m, cv::Mat& o) {
             cv::Mat tiles;
             cv::resize(m, tiles, {192, 108}, 0, 0, cv::INTER_AREA);
             cv::resize(tiles, o, m.size(), 0, 0, cv::INTER_NEAREST);
         },
         [](Magick::Image& m) {
             m.scale(Magick::Geometry(192, 108));
             m.scale(Magick::Geometry(1920, 1080));
         }},
        {"underlay_tile", [&picture](const QImage& p) { return underlay(p, picture, 0); },
         [&mat](const cv::Mat& m, cv::Mat& o) { cv::addWeighted(m, 0.5, mat, 0.5, 0, o); }, {}},
        {"rotate_4500", [white](const QImage& p) { return rotate(p, 4500, true, white); },
         [](const cv::Mat& m, cv::Mat& o) { rotateWarp(m, o, 45, true); },
         [](Magick::Image& m) {
             m.backgroundColor(Magick::Color("white"));
             m.rotate(45);
         },
         true},
        {"rotate_3000_kept", [white](const QImage& p) { return rotate(p, 3000, false, white); },
         [](const cv::Mat& m, cv::Mat& o) { rotateWarp(m, o, 30, false); }, {}},
        {"lanczos_640x360", [](const QImage& p) { return resizeBitmap(p, 640, 360, true); },
         [](const cv::Mat& m, cv::Mat& o) { cv::resize(m, o, {640, 360}, 0, 0, cv::INTER_LANCZOS4); },
         [](Magick::Image& m) {
             m.filterType(MagickCore::LanczosFilter);
             m.resize(Magick::Geometry("640x360!"));
         },
         true},
        {"lanczos_3840x2160", [](const QImage& p) { return resizeBitmap(p, 3840, 2160, true); },
         [](const cv::Mat& m, cv::Mat& o) { cv::resize(m, o, {3840, 2160}, 0, 0, cv::INTER_LANCZOS4); },
         [](Magick::Image& m) {
             m.filterType(MagickCore::LanczosFilter);
             m.resize(Magick::Geometry("3840x2160!"));
         },
         true},
        {"lanczos_1280x720", [](const QImage& p) { return resizeBitmap(p, 1280, 720, true); },
         [](const cv::Mat& m, cv::Mat& o) { cv::resize(m, o, {1280, 720}, 0, 0, cv::INTER_LANCZOS4); }, {}, true},
        {"nearest_3840x2160", [](const QImage& p) { return resizeBitmap(p, 3840, 2160, false); },
         [](const cv::Mat& m, cv::Mat& o) { cv::resize(m, o, {3840, 2160}, 0, 0, cv::INTER_NEAREST); },
         [](Magick::Image& m) { m.sample(Magick::Geometry("3840x2160!")); }},
        {"nearest_640x360", [](const QImage& p) { return resizeBitmap(p, 640, 360, false); },
         [](const cv::Mat& m, cv::Mat& o) { cv::resize(m, o, {640, 360}, 0, 0, cv::INTER_NEAREST); }, {}},
        {"oilpaint_5", [](const QImage& p) { return oilPaint(p, 5); },
         [&bgr](const cv::Mat&, cv::Mat& o) { cv::xphoto::oilPainting(bgr, o, 5, 4); },
         [](Magick::Image& m) { m.oilPaint(2); }, true},
        {"oilpaint_20", [](const QImage& p) { return oilPaint(p, 20); },
         [&bgr](const cv::Mat&, cv::Mat& o) { cv::xphoto::oilPainting(bgr, o, 20, 4); },
         [](Magick::Image& m) { m.oilPaint(10); }, true},
        {"colors_256_dither", [](const QImage& p) { return setColorResolution(p, 8, palette::kOptimized, dither::kFloydSteinberg, 256); },
         {},
         [](Magick::Image& m) {
             m.quantizeColors(256);
             m.quantizeDither(true);
             m.quantizeDitherMethod(MagickCore::FloydSteinbergDitherMethod);
             m.quantize();
         },
         true},
        {"colors_256_plain", [](const QImage& p) { return setColorResolution(p, 8, palette::kOptimized, dither::kNone, 256); },
         {},
         [](Magick::Image& m) {
             m.quantizeColors(256);
             m.quantizeDither(false);
             m.quantize();
         },
         true},
        {"ordered_8x8", [](const QImage& p) { return setColorResolution(p, 8, palette::kFixed, dither::kOrdered, 256); },
         {}, [](Magick::Image& m) { m.orderedDither("o8x8,6"); }},
    };
    // Every median size: OpenCV takes the odd ones, ImageMagick the ones the
    // earlier rows had.
    for (int n = 2; n <= 25; ++n) {
        Row row{"median_" + std::to_string(n), [n](const QImage& p) { return median(p, n); }, {}, {}, n == 3 || n == 25};
        if (n % 2)
            row.opencv = [n](const cv::Mat& m, cv::Mat& o) { cv::medianBlur(m, o, n); };
        if (n == 3 || n == 25)
            row.magick = [n](Magick::Image& m) { medianFilter(m, n); };
        rows.push_back(row);
    }

    const double pictureMb = static_cast<double>(picture.sizeInBytes()) / (1024.0 * 1024.0);
    for (const Row& row : rows) {
        const QString name = QString::fromStdString(row.name);
        if ((!only.isEmpty() && !name.contains(only)) || (!skip.isEmpty() && name.contains(skip)))
            continue;
        EditResult result;
        Side ours{[&] { result = {}; }, [&] { result = row.ours(picture); }, {}, {}};
        cv::Mat out;
        Side opencv{[&] { out.release(); }, [&] { row.opencv(mat, out); }, {}, {}};
        Magick::Image copy;
        Side magick{[&] {
                        copy = source;
                        copy.modifyImage(); // its own pixels, made before the clock starts
                    },
                    [&] { row.magick(copy); }, {}, {}};
        std::vector<Side*> sides{&ours};
        const bool cv = withOpenCv && row.opencv;
        const bool im = withMagick && row.magick;
        if (cv)
            sides.push_back(&opencv);
        alternate(sides);
        if (!result.ok()) {
            std::fprintf(stderr, "%s failed: %s\n", row.name.c_str(), qPrintable(errorText(result.error)));
            return 1;
        }
        if (im) // alone after ours: its runs take seconds
            alternate({&magick}, 3);
        const QString figure = QStringLiteral("editor_") + name;
        if (cv)
            marlo::bench::printFigure(figure + QStringLiteral("_opencv"), ours.median(), opencv.median());
        if (im)
            marlo::bench::printFigure(figure + QStringLiteral("_magick"), ours.median(), magick.median());
        if (row.name == "median_3" || row.name == "median_5")
            marlo::bench::printFigure(figure + QStringLiteral("_frame"), ours.median(), 1000.0 / 60.0);
        if (row.name.rfind("median_", 0) == 0 || row.name.rfind("oilpaint_", 0) == 0)
            marlo::bench::printFigure(figure + QStringLiteral("_limit"), ours.median(), 150.0);
        std::printf("# threads %s: ours %s", qPrintable(figure), ours.use.text().c_str());
        if (cv)
            std::printf(", opencv %s", opencv.use.text().c_str());
        if (im)
            std::printf(", magick %s", magick.use.text().c_str());
        std::printf("\n");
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
    std::printf("# load average %s\n", loadAverage().c_str());
    return 0;
}
