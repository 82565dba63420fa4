// Saves one 1920x1080 still in each capture format, ours against ImageMagick's
// convert doing the same work: read the same source file, write the format.
//
// Prints: save_<fmt>_1080p ours=<ms> ref=<ms> ratio=<ours/ref>

#include "benchfigures.h"
#include "benchstill.h"
#include "platform/imaging/picturefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace marlo::platform;

namespace {

constexpr int kRounds = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Format {
    const char* name;
    int code;
    int bits;
    int quality;
    QStringList convertOptions; // before the output name
    const char* convertPrefix;  // output format forced the same way
};

} // namespace

int main(int argc, char** argv)
{
    marlo::bench::offscreenUnlessAsked();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bmp"));
    if (!savePicture(marlo::bench::makeStill(), source, format::kBmp, 24, 0).isEmpty()) {
        std::fprintf(stderr, "cannot write the source picture\n");
        return 1;
    }
    const QString convert = marlo::bench::convertProgram();
    const std::vector<Format> formats = {
        {"bmp", format::kBmp, 24, 0, {}, "BMP3:"},
        {"jpg", format::kJpeg, 24, 2, {QStringLiteral("-quality"), QStringLiteral("95")}, ""},
        {"tga", format::kTarga, 32, 0, {QStringLiteral("-alpha"), QStringLiteral("on")}, ""},
        {"gif", format::kGif, 8, 0, {}, ""},
        {"tif", format::kTiff, 32, 0, {QStringLiteral("-alpha"), QStringLiteral("on")}, ""},
        {"png", format::kPng, 24, 0, {}, "PNG24:"},
        {"psd", format::kPsd, 24, 0, {}, ""},
    };

    for (const Format& f : formats) {
        const QString ours = dir.filePath(QStringLiteral("ours.") + QLatin1String(f.name));
        const QString ref = dir.filePath(QStringLiteral("ref.") + QLatin1String(f.name));
        // Each side runs its rounds together after one untimed round, so both
        // are measured warm; starting convert forks this process, which
        // would otherwise charge copy-on-write faults to our next round.
        std::vector<double> oursMs;
        for (int round = 0; round <= kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const PictureLoad loaded = loadPicture(source);
            const QString error = savePicture(loaded.picture, ours, f.code, f.bits, f.quality);
            if (round > 0)
                oursMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (!loaded.ok() || !error.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", f.name, qPrintable(loaded.error + error));
                return 1;
            }
        }
        std::vector<double> refMs;
        for (int round = 0; round <= kRounds; ++round) {
            QProcess process;
            QStringList arguments{source};
            arguments << f.convertOptions << QLatin1String(f.convertPrefix) + ref;
            QElapsedTimer timer;
            timer.start();
            process.start(convert, arguments);
            const bool finished = process.waitForFinished(120000);
            if (round > 0)
                refMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (!finished || process.exitCode() != 0) {
                std::fprintf(stderr, "%s: convert failed\n", f.name);
                return 1;
            }
        }
        const double o = median(oursMs);
        const double r = median(refMs);
        std::printf("save_%s_1080p ours=%.1f ref=%.1f ratio=%.2f\n", f.name, o, r, o / r);
        std::fflush(stdout);
    }
    return 0;
}
