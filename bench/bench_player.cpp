// Player speed against the ffmpeg program on the same files: walking a video
// for every 10th frame, exact random seeks against stepping back, and
// playback with sound at normal speed (late frames, picture behind the sound
// clock, processor time against decoding with the ffmpeg program).
// Prints "<figure> ours=<ms> ref=<ms> ratio=<ours/ref>".
// MARLO_BENCH_PLAY_SECONDS sets how long each playback runs (60);
// MARLO_BENCH_PLAYBACK_ONLY runs only the playback figures.

#include "benchfigures.h"
#include "fixture_video.h"

#include "platform/player/ffmpegptr.h"
#include "platform/player/videoplayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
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
namespace mp = marlo::platform;
using namespace marlo::test;

namespace {

using marlo::bench::median;
using marlo::bench::printFigure;
using marlo::bench::milliseconds;

constexpr int kFrames = 400;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSeeks = 25;

// Opens a local file and waits for its frame count; -1 on failure.
qint64 openCounted(VideoPlayer& player, const QString& path)
{
    bool counted = false;
    QObject::connect(&player, &VideoPlayer::framesCounted, [&counted] { counted = true; });
    if (!player.setSource(path))
        return -1;
    QElapsedTimer timer;
    timer.start();
    while (player.frameCount() < 0 && !counted && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return player.frameCount();
}

// Opens the video, and takes every 10th frame as a still.
double walkOurs(const QString& path, int* stills)
{
    QElapsedTimer timer;
    timer.start();
    VideoPlayer player;
    const qint64 count = openCounted(player, path);
    if (count < 0)
        return -1.0;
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

// The physical floor of one exact seek: the same decoder, fed from memory
// with the packets from the key frame before the target up to the target
// (plus the reorder delay), with nothing else to do.
class DecodeFloor {
public:
    explicit DecodeFloor(const QString& path)
    {
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
            return;
        format_.reset(raw);
        if (avformat_find_stream_info(raw, nullptr) < 0)
            return;
        stream_ = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0)
            return;
        for (;;) {
            mp::PacketPtr packet(av_packet_alloc());
            if (av_read_frame(raw, packet.get()) < 0)
                break;
            if (packet->stream_index == stream_)
                packets_.push_back(std::move(packet));
        }
    }
    // Decodes from the key packet before packet `target` through `target`
    // and `extra` more; milliseconds, -1 on failure.
    double decode(std::size_t target, std::size_t extra = 4) const
    {
        if (stream_ < 0 || target >= packets_.size())
            return -1.0;
        std::size_t key = target;
        while (key > 0 && (packets_[key]->flags & AV_PKT_FLAG_KEY) == 0)
            --key;
        QElapsedTimer timer;
        timer.start();
        const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        mp::CodecContextPtr context(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(context.get(), parameters);
        context->thread_count = 0;
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(context.get(), codec, nullptr) < 0)
            return -1.0;
        mp::FramePtr frame(av_frame_alloc());
        const std::size_t last = std::min(packets_.size() - 1, target + extra);
        for (std::size_t i = key; i <= last; ++i) {
            avcodec_send_packet(context.get(), packets_[i].get());
            while (avcodec_receive_frame(context.get(), frame.get()) == 0)
                av_frame_unref(frame.get());
        }
        avcodec_send_packet(context.get(), nullptr);
        while (avcodec_receive_frame(context.get(), frame.get()) == 0)
            av_frame_unref(frame.get());
        return milliseconds(timer);
    }

private:
    mp::FormatContextPtr format_;
    int stream_ = -1;
    std::vector<mp::PacketPtr> packets_;
};

struct SeekFigures {
    double floor = 0.0;
    double seek = 0.0;
    double stepBack = 0.0;
    double tenBack = 0.0;
};

SeekFigures seekFigures(const QString& path)
{
    const DecodeFloor floor(path);
    SeekFigures figures;
    VideoPlayer player;
    const qint64 count = openCounted(player, path);
    if (count < 0)
        return figures;
    std::mt19937 random(1234);
    std::uniform_int_distribution<qint64> pick(20, count - 1);
    std::vector<double> seeks;
    std::vector<double> floors;
    std::vector<double> steps;
    std::vector<double> tens;
    for (int i = 0; i < kSeeks; ++i) {
        QElapsedTimer timer;
        timer.start();
        const qint64 target = pick(random);
        player.setCurrentFrame(target);
        seeks.push_back(milliseconds(timer));
        floors.push_back(floor.decode(static_cast<std::size_t>(target)));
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
    figures.floor = median(floors);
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
    // Counted before the clock runs, as after opening in the program.
    bool counted = false;
    QObject::connect(&player, &VideoPlayer::framesCounted, [&] { counted = true; });
    QElapsedTimer counting;
    counting.start();
    while (!counted && counting.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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

// Time from opening to the first frame on screen, and to the frame count
// known (framesCounted), against the ffmpeg tools counting the packets.
struct OpenFigures {
    double firstFrame = -1.0;
    double counted = -1.0;
};

OpenFigures openFigures(const QString& path)
{
    OpenFigures figures;
    QElapsedTimer timer;
    timer.start();
    VideoPlayer player;
    bool counted = false;
    QObject::connect(&player, &VideoPlayer::framesCounted, [&] { counted = true; });
    if (!player.setSource(path) || player.stillAsPicture(5000).isNull())
        return figures;
    figures.firstFrame = milliseconds(timer);
    while (!counted && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    figures.counted = counted ? milliseconds(timer) : -1.0;
    return figures;
}

double countPacketsFfprobe(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_packets", "-select_streams", "v", "-show_entries",
                                            "stream=nb_read_packets", "-of", "csv=p=0", path});
    if (!probe.waitForFinished(120000) || probe.exitCode() != 0)
        return -1.0;
    return milliseconds(timer);
}

void playbackBench()
{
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
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (std::getenv("MARLO_BENCH_PLAYBACK_ONLY") != nullptr) {
        playbackBench();
        return 0;
    }

    const QList<FixtureVideo> videos = {
        {QStringLiteral(".mpg"), {"-c:v", "mpeg1video", "-bf", "2", "-b:v", "6M"}, {}},
        {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-b:v", "4M"}, {}},
        {QStringLiteral(".wmv"), {"-c:v", "wmv2", "-b:v", "4M"}, {}},
        {QStringLiteral(".mp4"), {"-c:v", "libx264", "-preset", "veryfast", "-b:v", "4M"}, {}},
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

            const OpenFigures open = openFigures(path);
            const double probe = countPacketsFfprobe(path);
            printFigure(QStringLiteral("open_to_first_frame_%1").arg(name), open.firstFrame, probe);
            printFigure(QStringLiteral("open_to_count_known_%1").arg(name), open.counted, probe);

            const SeekFigures seeks = seekFigures(path);
            printFigure(QStringLiteral("random_seek_%1").arg(name), seeks.seek, seeks.floor);
            printFigure(QStringLiteral("step_back_%1").arg(name), seeks.stepBack, seeks.seek);
            printFigure(QStringLiteral("ten_steps_back_%1").arg(name), seeks.tenBack, seeks.seek);
        }
    }

    playbackBench();
    return 0;
}
