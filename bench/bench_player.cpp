// Player speed against the ffmpeg program on the same files: walking a video
// for every 10th frame, exact random seeks against stepping back, and
// playback with sound at normal speed (late frames, picture behind the sound
// clock, processor time against decoding with the ffmpeg program).
// Prints "<figure> ours=<ms> ref=<ms> ratio=<ours/ref>".
// MARLO_BENCH_PLAY_SECONDS sets how long each playback runs (60).

#include "fixture_video.h"

#include "platform/player/videoplayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

double cpuSeconds(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Processor time of `ffmpeg -i V -f null -` decoding the whole file.
double ffmpegDecodeCpuSeconds(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", file.constData(), "-f",
               "null", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0)
        return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return cpuSeconds(usage);
}

// A video with a tone of `seconds` seconds, made once.
QString soundVideo(const QString& name, const QString& size, const QStringList& codecs, int seconds)
{
    const QString path = QDir(fixtureFolder()).filePath(QStringLiteral("%1_%2s").arg(name).arg(seconds) +
                                                         name.mid(name.lastIndexOf(QLatin1Char('.'))));
    if (QFile::exists(path))
        return path;
    const QString length = QString::number(seconds);
    QStringList args = {"-y", "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size, length),
                        "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(length)};
    args += codecs;
    args += {"-shortest", path};
    return runFfmpeg(args, 600000) ? path : QString();
}

// Plays `path` at rate 1 with sound for `seconds` and prints the figures.
void playbackFigures(const QString& name, const QString& path, int seconds)
{
    VideoPlayer player;
    player.resize(640, 360);
    if (!player.setSource(path)) {
        std::printf("# %s: %s\n", qPrintable(name), qPrintable(player.lastErrorDetail()));
        return;
    }
    player.frameCount(); // counted before the clock runs, as after opening in the program
    ffmpegDecodeCpuSeconds(path); // warm the file cache for both sides
    const double cpuBefore = ownCpuSeconds();
    player.run();
    QEventLoop wait;
    QTimer::singleShot(seconds * 1000, &wait, &QEventLoop::quit);
    wait.exec();
    const VideoPlayer::PlaybackStats stats = player.playbackStats();
    const double played = player.position();
    const double cpu = ownCpuSeconds() - cpuBefore;
    player.stop();
    const double refCpu = ffmpegDecodeCpuSeconds(path);
    const double duration = player.duration();
    if (stats.frames == 0 || played <= 0.0 || refCpu < 0.0 || duration <= 0.0) {
        std::printf("# %s: playback gave no figures\n", qPrintable(name));
        return;
    }
    std::printf("# %s: %s sound device, %lld frames, %.1f s played\n", qPrintable(name),
                player.soundFollowsDevice() ? "with" : "without", static_cast<long long>(stats.frames), played);
    // Late frames in percent: the floor is none.
    printFigure(QStringLiteral("play_late_frames_percent_%1").arg(name),
                100.0 * static_cast<double>(stats.lateFrames) / static_cast<double>(stats.frames), 0.0);
    // Picture behind the sound clock at the end, against one frame.
    printFigure(QStringLiteral("play_av_drift_%1").arg(name), std::abs(stats.lag) * 1000.0, 40.0);
    printFigure(QStringLiteral("play_cpu_per_video_second_%1").arg(name), cpu / played * 1000.0,
                refCpu / duration * 1000.0);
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

    const char* playSetting = std::getenv("MARLO_BENCH_PLAY_SECONDS");
    const int playSeconds = std::max(1, playSetting != nullptr ? std::atoi(playSetting) : 60);
    const QString h264 = soundVideo(QStringLiteral("play1080.mp4"), QStringLiteral("1920x1080"),
                                    {"-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-c:a", "aac"}, playSeconds + 3);
    const QString mpeg1 = soundVideo(QStringLiteral("play720.mpg"), QStringLiteral("1280x720"),
                                     {"-c:v", "mpeg1video", "-b:v", "6M", "-c:a", "mp2"}, playSeconds + 3);
    for (const auto& [name, path] : {std::pair{QStringLiteral("1080p25_h264"), h264},
                                     std::pair{QStringLiteral("720p_mpeg1"), mpeg1}}) {
        if (path.isEmpty())
            std::printf("# %s: ffmpeg could not make the video\n", qPrintable(name));
        else
            playbackFigures(name, path, playSeconds);
    }
    return 0;
}
