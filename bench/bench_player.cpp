// Player speed against the ffmpeg tools and the decoder's own floor on the
// same 1280x720 files (.mpg, MPEG-4 .avi, .wmv, H.264 .mp4, H.265 .mp4 named
// mp4_h265; key frames every 12 and every 250 frames), 2 minutes (3000
// frames) and 20 minutes (30000):
// - walking a 2-minute video for every 10th frame against ffmpeg;
// - opening to the first frame on screen and to the frame count known,
//   against counting the packets with ffprobe;
// - exact random seeks, per file and per tenth of the file (first, middle,
//   last), against the time the same decoder takes from the key frame before
//   each target to the target with the packets in memory (the picture shown
//   is checked against that decoder's frame, and the slowest seek of each
//   tenth and the processor time of its seeks, with the frames they leave
//   to be made once the frame is shown, and of their floors are printed as
//   comments); one step back after a seek and ten steps back in a row,
//   against one random seek: the steps start once the frame is on screen
//   and the player has made what it makes meanwhile, as a user sees the
//   frame before stepping back (ten_steps_back_at_once: right after the
//   seek, with nothing made meanwhile);
// - playback with sound at normal speed (late frames, picture behind the
//   sound clock, processor time against decoding with the ffmpeg program);
// - sound H.265 of 30 frames a second at 1920x1080 and at 3840x2160 (12 s,
//   a key frame every 2 s): frames shown while playing 10 s against the
//   frames due, every 10th frame against ffmpeg, and random exact jumps
//   against the same decoder with its threads from the key frame before
//   (MARLO_BENCH_MATCH=p30 for just these).
// Prints "<figure> ours=<ms> ref=<ms> ratio=<ours/ref>".
// The 20-minute files take 0.6-0.9 GB each and are made and measured only
// with MARLO_BENCH_LONG=1 (MARLO_BENCH_LONG=only: just their open and seek
// figures); the 2-minute ones always.
// MARLO_BENCH_MATCH=<text> measures only the files whose figure names hold
// the text (mp4_g250, _30000 ...).
// MARLO_BENCH_VERBOSE prints every seek's times as comment lines.
// MARLO_BENCH_PLAY_SECONDS sets how long each playback runs (60);
// MARLO_BENCH_PLAYBACK_ONLY runs only the playback figures;
// MARLO_BENCH_WALK_ONLY only the walks over every 10th frame.

#include "benchfigures.h"
#include "fixture_video.h"
#include "player_wait.h"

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
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

using marlo::platform::VideoPlayer;
namespace mp = marlo::platform;
using namespace marlo::test;

namespace {

using marlo::bench::median;
using marlo::bench::printFigure;
using marlo::bench::milliseconds;

constexpr int kShortFrames = 3000;  // 2 minutes at 25 frames a second
constexpr int kLongFrames = 30000;  // 20 minutes
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// On a shared machine whose speed wanders by half within seconds, the
// median of nine seeks moved a tenth's ratio by up to 0.6 from run to run
// on the same frames: more seeks steady it.
constexpr int kSeeksPerBand = 25;
// A seek shows the wrong picture when more of its pixels than this differ
// from the decoder's own frame.
constexpr double kWrongPicturePercent = 1.0;

// Opens a local file and waits for its frame count; -1 on failure.
qint64 openedFrameCount(VideoPlayer& player, const QString& path)
{
    return openCounted(player, path, 120000) ? player.frameCount() : -1;
}

// Opens the video, and takes every 10th frame as a still.
double walkOurs(const QString& path, int* stills)
{
    QElapsedTimer timer;
    timer.start();
    VideoPlayer player;
    const qint64 count = openedFrameCount(player, path);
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

// A decoded picture as 32-bit RGB; null when there is none.
QImage toImage(const AVFrame* frame)
{
    if (frame == nullptr || frame->width <= 0 || frame->height <= 0 || frame->data[0] == nullptr)
        return {};
    mp::SwsContextPtr scaler(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                            frame->width, frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr,
                                            nullptr, nullptr));
    if (!scaler)
        return {};
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return image;
}

// Percent of the pixels of two pictures of one size that differ by more
// than a colour conversion would (100 when the sizes differ).
double differingPercent(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 100.0;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const int most = std::max({std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                                       std::abs(qBlue(l[x]) - qBlue(r[x]))});
            differing += most > 48;
        }
    }
    return 100.0 * static_cast<double>(differing) / (static_cast<double>(left.width()) * left.height());
}

// The physical floor of one exact seek: the same decoder, kept open and fed
// from memory with the packets from the key frame before the target up to
// the packet of the target, then drained, with nothing else to do. Holds
// every video packet of the file: keep one at a time.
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
        const int stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            return;
        for (;;) {
            mp::PacketPtr packet(av_packet_alloc());
            if (av_read_frame(raw, packet.get()) < 0)
                break;
            if (packet->stream_index == stream)
                packets_.push_back(std::move(packet));
        }
        const AVCodecParameters* parameters = raw->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (codec == nullptr || packets_.empty())
            return;
        context_.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(context_.get(), parameters);
        context_->thread_count = 0;
        context_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(context_.get(), codec, nullptr) < 0) {
            context_.reset();
            return;
        }
        orderForDisplay(parameters);
    }

    bool valid() const { return context_ != nullptr; }
    std::size_t frames() const { return packets_.size(); }
    // How the display order was found ("stamps", "picture types", "decode order").
    const char* orderSource() const { return orderSource_; }

    // Decodes display frame `frame` from the key frame before it;
    // milliseconds, -1 on failure. `picture`, when given, receives the frame.
    double decode(std::size_t frame, QImage* picture = nullptr) const
    {
        if (!valid() || frame >= byDisplay_.size())
            return -1.0;
        const std::size_t target = byDisplay_[frame];
        // The key frame in decode order before the target that is not shown after it.
        std::size_t key = target;
        while (key > 0 && ((packets_[key]->flags & AV_PKT_FLAG_KEY) == 0 || rank_[key] > frame))
            --key;
        mp::FramePtr decoded(av_frame_alloc());
        mp::FramePtr kept(av_frame_alloc());
        const auto keep = [&] {
            if (picture != nullptr && decoded->reordered_opaque == static_cast<std::int64_t>(target))
                av_frame_move_ref(kept.get(), decoded.get());
            av_frame_unref(decoded.get());
        };
        QElapsedTimer timer;
        timer.start();
        avcodec_flush_buffers(context_.get());
        for (std::size_t i = key; i <= target; ++i) {
            context_->reordered_opaque = static_cast<std::int64_t>(i); // tells which packet made a frame
            avcodec_send_packet(context_.get(), packets_[i].get());
            while (avcodec_receive_frame(context_.get(), decoded.get()) == 0)
                keep();
        }
        avcodec_send_packet(context_.get(), nullptr);
        while (avcodec_receive_frame(context_.get(), decoded.get()) == 0)
            keep();
        const double elapsed = milliseconds(timer);
        if (picture != nullptr)
            *picture = toImage(kept.get());
        return elapsed;
    }

private:
    // The display rank of every packet: by presentation stamp when every
    // packet has one; otherwise from the picture types (an I or P picture is
    // shown when the next one arrives, a B picture at once); otherwise the
    // decode order.
    void orderForDisplay(const AVCodecParameters* parameters)
    {
        const std::size_t count = packets_.size();
        byDisplay_.resize(count);
        std::iota(byDisplay_.begin(), byDisplay_.end(), std::size_t{0});
        const bool stamped = std::all_of(packets_.begin(), packets_.end(),
                                         [](const mp::PacketPtr& packet) { return packet->pts != AV_NOPTS_VALUE; });
        if (stamped) {
            std::stable_sort(byDisplay_.begin(), byDisplay_.end(),
                             [this](std::size_t a, std::size_t b) { return packets_[a]->pts < packets_[b]->pts; });
            orderSource_ = "stamps";
        } else if (const std::vector<int> types = pictureTypes(parameters); !types.empty()) {
            byDisplay_.clear();
            std::optional<std::size_t> anchor;
            for (std::size_t i = 0; i < count; ++i) {
                if (types[i] == AV_PICTURE_TYPE_B) {
                    byDisplay_.push_back(i);
                    continue;
                }
                if (anchor)
                    byDisplay_.push_back(*anchor);
                anchor = i;
            }
            if (anchor)
                byDisplay_.push_back(*anchor);
            orderSource_ = "picture types";
        }
        rank_.resize(count);
        for (std::size_t shown = 0; shown < count; ++shown)
            rank_[byDisplay_[shown]] = shown;
    }

    // Each packet's picture type as the codec's parser reads it; empty when
    // there is no parser.
    std::vector<int> pictureTypes(const AVCodecParameters* parameters) const
    {
        std::unique_ptr<AVCodecParserContext, decltype(&av_parser_close)> parser(
            av_parser_init(parameters->codec_id), &av_parser_close);
        if (!parser)
            return {};
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        mp::CodecContextPtr context(avcodec_alloc_context3(nullptr));
        avcodec_parameters_to_context(context.get(), parameters);
        std::vector<int> types;
        types.reserve(packets_.size());
        for (const mp::PacketPtr& packet : packets_) {
            uint8_t* out = nullptr;
            int outSize = 0;
            av_parser_parse2(parser.get(), context.get(), &out, &outSize, packet->data, packet->size, packet->pts,
                             packet->dts, packet->pos);
            types.push_back(parser->pict_type);
        }
        return types;
    }

    mp::FormatContextPtr format_;
    mp::CodecContextPtr context_;
    std::vector<mp::PacketPtr> packets_;
    std::vector<std::size_t> byDisplay_; // display frame -> packet
    std::vector<std::size_t> rank_;      // packet -> display frame
    const char* orderSource_ = "decode order";
};

// Processor time of the whole process (every thread), milliseconds: on a
// busy machine it tells the work done apart from the time spent waiting
// for a processor.
double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Seeks to `frame` and waits for it on screen; milliseconds, -1 when the
// player did not land on it.
double timedSeek(VideoPlayer& player, qint64 frame)
{
    QElapsedTimer timer;
    timer.start();
    const bool shown = player.setCurrentFrame(frame) && !player.stillAsPicture(30000).isNull();
    const double elapsed = milliseconds(timer);
    return shown && player.currentFrame() == frame ? elapsed : -1.0;
}

// Steps back `steps` frames one by one, each waited for on screen;
// milliseconds, -1 when the player did not land on the frame expected.
double timedStepsBack(VideoPlayer& player, int steps)
{
    const qint64 from = player.currentFrame();
    QElapsedTimer timer;
    timer.start();
    for (int step = 0; step < steps; ++step) {
        if (!player.previousFrame() || player.stillAsPicture(30000).isNull())
            return -1.0;
    }
    const double elapsed = milliseconds(timer);
    return player.currentFrame() == from - steps ? elapsed : -1.0;
}

// A tenth of the file where random seeks land.
struct Band {
    const char* name;
    double from;
    double to;
};
constexpr Band kBands[] = {{"first", 0.0, 0.1}, {"middle", 0.45, 0.55}, {"last", 0.9, 1.0}};

// The random frames of each band, the same on every run.
std::vector<std::vector<qint64>> bandTargets(qint64 count)
{
    std::vector<std::vector<qint64>> targets;
    for (std::size_t b = 0; b < std::size(kBands); ++b) {
        const Band& band = kBands[b];
        const qint64 low = std::max<qint64>(1, static_cast<qint64>(band.from * static_cast<double>(count)));
        const qint64 high = std::max(low, static_cast<qint64>(band.to * static_cast<double>(count)) - 1);
        std::mt19937 random(static_cast<unsigned>(1234 + b));
        std::uniform_int_distribution<qint64> pick(low, high);
        std::vector<qint64>& frames = targets.emplace_back();
        for (int i = 0; i < kSeeksPerBand; ++i)
            frames.push_back(pick(random));
    }
    return targets;
}

// Random exact seeks per band against the decode floor of the same frames,
// one step back after each, and ten steps back from a fresh random place.
void seekFigures(const QString& name, const QString& path)
{
    // The floor of each seek is taken right before and right after it, the
    // better of the two: both sides see the same load on a shared machine.
    const DecodeFloor floor(path);
    if (!floor.valid()) {
        std::printf("# %s: the decode floor cannot read the file\n", qPrintable(name));
        return;
    }
    const auto packets = static_cast<qint64>(floor.frames());
    const std::vector<std::vector<qint64>> targets = bandTargets(packets);
    floor.decode(static_cast<std::size_t>(targets.front().front())); // a warm decoder, as the player's
    VideoPlayer player;
    const qint64 count = openedFrameCount(player, path);
    if (count < 20) {
        std::printf("# %s: the player did not count the frames (%lld)\n", qPrintable(name), static_cast<long long>(count));
        return;
    }
    std::printf("# %s: %lld frames counted, %lld video packets, display order by %s\n", qPrintable(name),
                static_cast<long long>(count), static_cast<long long>(packets), floor.orderSource());
    std::vector<double> seeks;
    std::vector<double> seekFloors;
    std::vector<double> steps;
    std::vector<double> tens;
    std::vector<double> tensAtOnce;
    int missedSteps = 0;
    int wrongPictures = 0;
    const bool verbose = qEnvironmentVariableIsSet("MARLO_BENCH_VERBOSE");
    std::mt19937 fresh(4321);
    std::uniform_int_distribution<qint64> anywhere(10, count - 1);
    for (std::size_t b = 0; b < targets.size(); ++b) {
        std::vector<double> ours;
        std::vector<double> refs;
        double oursProcessor = 0.0;
        double floorProcessor = 0.0;
        for (std::size_t i = 0; i < targets[b].size(); ++i) {
            const auto frame = static_cast<std::size_t>(targets[b][i]);
            const double start = processorMs();
            const double before = floor.decode(frame);
            const double floorDone = processorMs();
            const double seek = timedSeek(player, targets[b][i]);
            player.settle(); // the floor after it has the processors to itself
            const double seekDone = processorMs();
            oursProcessor += seekDone - floorDone;
            floorProcessor += floorDone - start;
            QImage expected;
            const double floorMs = std::min(before, floor.decode(frame, &expected));
            const double differing = seek >= 0.0 ? differingPercent(player.stillAsPicture(1000), expected) : 0.0;
            if (differing > kWrongPicturePercent) {
                ++wrongPictures;
                std::printf("# %s_%s frame %lld: the picture shown differs from the decoder's frame (%.1f %% of the "
                            "pixels)\n",
                            qPrintable(name), kBands[b].name, static_cast<long long>(targets[b][i]), differing);
            }
            const double step = seek >= 0.0 ? timedStepsBack(player, 1) : -1.0;
            const qint64 tenFrom = anywhere(fresh);
            const double tenAtOnce = timedSeek(player, tenFrom) >= 0.0 ? timedStepsBack(player, 10) : -1.0;
            double ten = -1.0;
            // Elsewhere: neither read on to nor found in the cache of the steps just taken.
            if (timedSeek(player, tenFrom >= 50 ? tenFrom - 40 : tenFrom + 40) >= 0.0) {
                player.settle();
                ten = timedStepsBack(player, 10);
            }
            if (verbose)
                std::printf("# %s_%s frame %lld: seek %.2f floor %.2f step back %.2f ten steps back %.2f "
                            "(at once %.2f), %.2f %% of the pixels differ\n",
                            qPrintable(name), kBands[b].name, static_cast<long long>(targets[b][i]), seek, floorMs,
                            step, ten, tenAtOnce, differing);
            if (seek >= 0.0 && floorMs >= 0.0) {
                ours.push_back(seek);
                refs.push_back(floorMs);
            }
            if (step >= 0.0)
                steps.push_back(step);
            if (ten >= 0.0)
                tens.push_back(ten);
            if (tenAtOnce >= 0.0)
                tensAtOnce.push_back(tenAtOnce);
            missedSteps += (step < 0.0) + (ten < 0.0) + (tenAtOnce < 0.0);
        }
        const char* band = kBands[b].name;
        if (ours.size() < targets[b].size())
            std::printf("# %s_%s: %zu of %zu seeks did not land on their frame\n", qPrintable(name), band,
                        targets[b].size() - ours.size(), targets[b].size());
        printFigure(QStringLiteral("random_seek_%1_%2").arg(name, QLatin1String(band)), median(ours), median(refs));
        std::printf("# %s_%s: processor time of the seeks %.1f ms, of their floors %.1f ms (%.2f)\n", qPrintable(name),
                    band, oursProcessor, floorProcessor, floorProcessor > 0.0 ? oursProcessor / floorProcessor : 0.0);
        if (!ours.empty()) {
            // The median hides a seek that reads far more than it should.
            const auto slowest = std::max_element(ours.begin(), ours.end()) - ours.begin();
            std::printf("# %s_%s: slowest seek %.2f ms, its floor %.2f ms\n", qPrintable(name), band, ours[slowest],
                        refs[slowest]);
        }
        seeks.insert(seeks.end(), ours.begin(), ours.end());
        seekFloors.insert(seekFloors.end(), refs.begin(), refs.end());
    }
    const double seek = median(seeks);
    printFigure(QStringLiteral("random_seek_%1").arg(name), seek, median(seekFloors));
    if (wrongPictures > 0)
        std::printf("# %s: %d of %zu seeks showed another picture than the decoder's frame\n", qPrintable(name),
                    wrongPictures, seeks.size());
    if (missedSteps > 0)
        std::printf("# %s: %d step runs did not land on their frame\n", qPrintable(name), missedSteps);
    printFigure(QStringLiteral("step_back_%1").arg(name), median(steps), seek);
    printFigure(QStringLiteral("ten_steps_back_%1").arg(name), median(tens), seek);
    printFigure(QStringLiteral("ten_steps_back_at_once_%1").arg(name), median(tensAtOnce), seek);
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
QString soundVideo(const QString& name, const QString& size, const QStringList& codecs, int seconds, int rate = 25)
{
    const QString path = QDir(fixtureFolder()).filePath(QStringLiteral("%1_%2s").arg(name).arg(seconds) +
                                                         name.mid(name.lastIndexOf(QLatin1Char('.'))));
    if (QFile::exists(path))
        return path;
    const QString length = QString::number(seconds);
    QStringList args = {"-y", "-f", "lavfi", "-i",
                        QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(length),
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
    waitCounted(player, 60000);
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

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return cpuSeconds(usage);
}

// Every 10th frame of `path` as a still, against ffmpeg writing them; a
// comment line gives the processor time of both sides, which a busy
// machine does not stretch.
void walkFigure(const QString& name, const QString& path)
{
    walkFfmpeg(path); // warm the file cache for both sides
    int stills = 0;
    const double ownBefore = ownCpuSeconds();
    const double ours = walkOurs(path, &stills);
    const double ownCpu = ownCpuSeconds() - ownBefore;
    const double childrenBefore = childrenCpuSeconds();
    const double ref = walkFfmpeg(path);
    const double refCpu = childrenCpuSeconds() - childrenBefore;
    printFigure(QStringLiteral("walk_every_10th_%1").arg(name), ours, ref);
    std::printf("# walk_every_10th_%s: processor time %.0f ms, ffmpeg's %.0f ms (%.2f)\n", qPrintable(name),
                ownCpu * 1000.0, refCpu * 1000.0, refCpu > 0.0 ? ownCpu / refCpu : 0.0);
}

// Plays `path` at rate 1 with sound for `seconds` and prints the frames
// that came on screen against the frames due on the clock meanwhile.
void framesShownFigure(const QString& name, const QString& path, int seconds)
{
    VideoPlayer player;
    player.resize(640, 360);
    if (!player.setSource(path)) {
        std::printf("# %s: %s\n", qPrintable(name), qPrintable(player.lastErrorDetail()));
        return;
    }
    if (!waitCounted(player, 60000) || player.frameCount() <= 0 || player.duration() <= 0.0) {
        std::printf("# %s: the player did not count the frames\n", qPrintable(name));
        return;
    }
    const double rate = static_cast<double>(player.frameCount()) / player.duration();
    ffmpegDecodeCpuSeconds(path); // warm the file cache
    player.run();
    // A frame is shown when the player's current frame is it at one of the
    // looks every 5 ms, well within a frame's time (one passed over between
    // two looks never was on screen). The event loop waits meanwhile, as it
    // does in the program.
    qint64 shown = 0;
    qint64 last = -1;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const qint64 frame = player.currentFrame();
        if (frame != last) {
            ++shown;
            last = frame;
        }
    });
    look.start(5);
    QEventLoop wait;
    QTimer::singleShot(seconds * 1000, &wait, &QEventLoop::quit);
    wait.exec();
    look.stop();
    const double due = std::floor(player.clockPosition() * rate) + 1.0;
    player.stop();
    std::printf("# %s: %.0f frames a second, %.1f s on the clock, last frame shown %lld\n", qPrintable(name), rate,
                due / rate, static_cast<long long>(last));
    printFigure(QStringLiteral("play_frames_shown_%1").arg(name), static_cast<double>(shown), due);
}

// Random exact jumps over the whole file against the decode floor of the
// same frames (see seekFigures, which measures more on longer files).
void jumpFigure(const QString& name, const QString& path, int jumps)
{
    const DecodeFloor floor(path);
    VideoPlayer player;
    const qint64 count = openedFrameCount(player, path);
    if (!floor.valid() || count < 20) {
        std::printf("# %s: no jumps measured (%lld frames)\n", qPrintable(name), static_cast<long long>(count));
        return;
    }
    std::mt19937 random(2718);
    std::uniform_int_distribution<qint64> anywhere(1, count - 1);
    std::vector<double> ours;
    std::vector<double> refs;
    for (int i = 0; i < jumps; ++i) {
        const qint64 frame = anywhere(random);
        const double before = floor.decode(static_cast<std::size_t>(frame));
        const double jump = timedSeek(player, frame);
        player.settle();
        const double after = floor.decode(static_cast<std::size_t>(frame));
        if (jump < 0.0) {
            std::printf("# %s: the jump to frame %lld did not land\n", qPrintable(name), static_cast<long long>(frame));
            continue;
        }
        ours.push_back(jump);
        refs.push_back(std::min(before, after));
    }
    printFigure(QStringLiteral("random_seek_%1").arg(name), median(ours), median(refs));
}

// Sound H.265 at 30 frames a second: playback, every 10th frame, jumps.
void h265Bench(const QString& match, bool walkOnly)
{
    const char* playSetting = std::getenv("MARLO_BENCH_PLAY_SECONDS");
    const int playSeconds = playSetting != nullptr ? std::max(1, std::atoi(playSetting)) : 10;
    for (const auto& [name, size] : {std::pair{QStringLiteral("h265_1080p30"), QStringLiteral("1920x1080")},
                                     std::pair{QStringLiteral("h265_2160p30"), QStringLiteral("3840x2160")}}) {
        if (!match.isEmpty() && !name.contains(match))
            continue;
        const QString path = soundVideo(name + QStringLiteral(".mp4"), size,
                                        {"-c:v", "libx265", "-preset", "ultrafast", "-g", "60", "-tag:v", "hvc1",
                                         "-x265-params", "log-level=error", "-c:a", "aac"},
                                        playSeconds + 2, 30);
        if (path.isEmpty()) {
            std::printf("# %s: ffmpeg could not make the video\n", qPrintable(name));
            continue;
        }
        if (!walkOnly)
            framesShownFigure(name, path, playSeconds);
        walkFigure(name, path);
        if (!walkOnly)
            jumpFigure(name, path, 15);
    }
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
    marlo::bench::offscreenUnlessAsked();
    QApplication app(argc, argv);
    if (std::getenv("MARLO_BENCH_PLAYBACK_ONLY") != nullptr) {
        playbackBench();
        return 0;
    }
    const QByteArray longSetting = qgetenv("MARLO_BENCH_LONG");
    const bool longOnly = longSetting == "only";
    const QString match = qEnvironmentVariable("MARLO_BENCH_MATCH");
    const bool walkOnly = qEnvironmentVariableIsSet("MARLO_BENCH_WALK_ONLY");
    std::vector<int> lengths;
    if (!longOnly)
        lengths.push_back(kShortFrames);
    if (longOnly || longSetting == "1")
        lengths.push_back(kLongFrames);

    const QList<FixtureVideo> videos = {
        {QStringLiteral(".mpg"), {"-c:v", "mpeg1video", "-bf", "2", "-b:v", "6M"}, {}},
        {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-b:v", "4M"}, {}},
        {QStringLiteral(".wmv"), {"-c:v", "wmv2", "-b:v", "4M"}, {}},
        {QStringLiteral(".mp4"), {"-c:v", "libx264", "-preset", "veryfast", "-b:v", "4M"}, {}},
        {QStringLiteral(".mp4"),
         {"-c:v", "libx265", "-preset", "veryfast", "-b:v", "4M", "-tag:v", "hvc1", "-x265-params", "log-level=error"},
         QStringLiteral("_h265")},
    };
    for (const int frames : lengths) {
        for (const int keyInterval : {12, 250}) {
            for (const FixtureVideo& video : videos) {
                const QString name =
                    QStringLiteral("%1%2_g%3_%4").arg(video.suffix.mid(1), video.tag).arg(keyInterval).arg(frames);
                if (!match.isEmpty() && !name.contains(match))
                    continue;
                const QString path = motionVideo(video, frames, kWidth, kHeight, keyInterval);
                if (path.isEmpty()) {
                    std::printf("# %s: ffmpeg could not make the video\n", qPrintable(name));
                    continue;
                }
                if (frames == kShortFrames) {
                    walkFigure(name, path);
                }
                if (walkOnly)
                    continue;

                countPacketsFfprobe(path); // warm the file cache for both sides
                const OpenFigures open = openFigures(path);
                const double probe = countPacketsFfprobe(path);
                printFigure(QStringLiteral("open_to_first_frame_%1").arg(name), open.firstFrame, probe);
                printFigure(QStringLiteral("open_to_count_known_%1").arg(name), open.counted, probe);

                seekFigures(name, path);
            }
        }
    }

    if (!longOnly)
        h265Bench(match, walkOnly);
    if (!longOnly && match.isEmpty() && !walkOnly)
        playbackBench();
    return 0;
}
