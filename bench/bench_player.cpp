// Player speed against the ffmpeg program on the same files: walking a video
// for every 10th frame, and exact random seeks against stepping back.
// Prints "<figure> ours=<ms> ref=<ms> ratio=<ours/ref>".

#include "fixture_video.h"

#include "platform/player/videoplayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using marlo::platform::VideoPlayer;
using namespace marlo::test;

namespace {

constexpr int kFrames = 400;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSeeks = 25;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void printFigure(const QString& figure, double ours, double ref)
{
    std::printf("%s ours=%.2f ref=%.2f ratio=%.3f\n", qPrintable(figure), ours, ref, ref > 0 ? ours / ref : 0.0);
    std::fflush(stdout);
}

double milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Opens the video, and takes every 10th frame as a still.
double walkOurs(const QString& path, int* stills)
{
    QElapsedTimer timer;
    timer.start();
    VideoPlayer player;
    if (!player.setSource(path))
        return -1.0;
    const qint64 count = player.frameCount();
    *stills = 0;
    for (qint64 frame = 0; frame < count; frame += 10) {
        if (!player.setCurrentFrame(frame) || player.stillAsPicture(5000).isNull())
            return -1.0;
        ++*stills;
    }
    return milliseconds(timer);
}

double walkFfmpeg(const QString& path)
{
    QTemporaryDir folder;
    QElapsedTimer timer;
    timer.start();
    const bool done = runFfmpeg({"-i", path, "-vf", "select=not(mod(n\\,10))", "-fps_mode", "passthrough",
                                 QDir(folder.path()).filePath("out%d.bmp")});
    const double elapsed = milliseconds(timer);
    return done ? elapsed : -1.0;
}

struct SeekFigures {
    double seek = 0.0;
    double stepBack = 0.0;
    double tenBack = 0.0;
};

SeekFigures seekFigures(const QString& path)
{
    SeekFigures figures;
    VideoPlayer player;
    if (!player.setSource(path))
        return figures;
    const qint64 count = player.frameCount();
    std::mt19937 random(1234);
    std::uniform_int_distribution<qint64> pick(20, count - 1);
    std::vector<double> seeks;
    std::vector<double> steps;
    std::vector<double> tens;
    for (int i = 0; i < kSeeks; ++i) {
        QElapsedTimer timer;
        timer.start();
        player.setCurrentFrame(pick(random));
        seeks.push_back(milliseconds(timer));
        timer.restart();
        player.previousFrame();
        steps.push_back(milliseconds(timer));
        // Ten more steps back from a fresh random place.
        player.setCurrentFrame(pick(random));
        timer.restart();
        for (int step = 0; step < 10; ++step)
            player.previousFrame();
        tens.push_back(milliseconds(timer));
    }
    figures.seek = median(seeks);
    figures.stepBack = median(steps);
    figures.tenBack = median(tens);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    const QList<FixtureVideo> videos = {
        {QStringLiteral(".mpg"), {"-c:v", "mpeg1video", "-bf", "2", "-b:v", "6M"}, {}},
        {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-b:v", "4M"}, {}},
        {QStringLiteral(".wmv"), {"-c:v", "wmv2", "-b:v", "4M"}, {}},
    };
    for (const int keyInterval : {12, 250}) {
        for (const FixtureVideo& video : videos) {
            const QString path = motionVideo(video, kFrames, kWidth, kHeight, keyInterval);
            const QString name = QStringLiteral("%1_g%2").arg(video.suffix.mid(1)).arg(keyInterval);
            if (path.isEmpty()) {
                std::printf("# %s: ffmpeg could not make the video\n", qPrintable(name));
                continue;
            }
            // Warm the file cache for both sides.
            walkFfmpeg(path);
            int stills = 0;
            const double ours = walkOurs(path, &stills);
            const double ref = walkFfmpeg(path);
            printFigure(QStringLiteral("walk_every_10th_%1").arg(name), ours, ref);

            const SeekFigures seeks = seekFigures(path);
            printFigure(QStringLiteral("random_seek_%1").arg(name), seeks.seek, seeks.seek);
            printFigure(QStringLiteral("step_back_%1").arg(name), seeks.stepBack, seeks.seek);
            printFigure(QStringLiteral("ten_steps_back_%1").arg(name), seeks.tenBack, seeks.seek);
        }
    }
    return 0;
}
