// A frame-step run (every 10th frame written as JPEG) over a 1280x720 video,
// with the program's player and automatic-capture run on the event loop,
// against the ffmpeg program writing the same frames:
//     ffmpeg -i V -vf "select=not(mod(n\,10))" -fps_mode passthrough -q:v 2 out%d.jpg
// Two-minute .mpg (MPEG-1) and .avi (MPEG-4) files, key frames every 12;
// with --long also the twenty-minute ones, to show the cost grows with the
// length and not with the position in the file.
// Prints "<figure> ours=<ms> ref=<ms> ratio=<ours/ref>", the medians of
// --runs N runs of each (3 unless given).

#include "benchfigures.h"
#include "fixture_video.h"

#include "platform/player/videoplayer.h"
#include "shell/startup.h"
#include "video/autocapture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace marlo;
using namespace marlo::test;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 25;

class NoView final : public video::CaptureView {
public:
    void showProgress() override {}
    void setProgress(const QString&) override {}
    void setModeLabel(const QString&) override {}
    void hideModeLabel() override {}
    void flashModeLabel() override {}
    void setStatus(const QString&) override {}
    void enablePause() override {}
    void enableSound() override {}
    void sizeToVideo() override {}
    void resetSlider(int) override {}
    void updateTitle() override {}
    void showMessage(const QString& title, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(title));
    }
};

// Our run over one video; milliseconds from the open to the last file.
double ourRun(const QString& video, int* files)
{
    QTemporaryDir folder;
    shell::AppState state = shell::makeAppState(folder.path(), folder.filePath("settings.conf"));
    shell::LoadSettings(state);
    state.Settings->SaveSetting(state.SettingsSection, QStringLiteral("Ext"), QStringLiteral(".jpg"));
    state.Settings->SaveSetting(state.SettingsSection, QStringLiteral("AutoNumber"), QStringLiteral("10"));
    state.SelectedFiles = {video};
    state.SelectedFileCount = 1;

    platform::VideoPlayer player;
    player.resize(kWidth / 4, kHeight / 4);
    player.show();
    video::VideoPlayerCapture capturePlayer(player);
    NoView view;
    video::AutoCapture run(state, capturePlayer, view);
    QEventLoop loop;
    QObject::connect(&run, &video::AutoCapture::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    run.startFrames();
    loop.exec();
    const double ms = bench::milliseconds(clock);
    *files = static_cast<int>(QDir(folder.filePath("AutoFrame")).entryList({"auto*.jpg"}, QDir::Files).size());
    return ms;
}

double ffmpegRun(const QString& video, int* files)
{
    QTemporaryDir folder;
    QElapsedTimer clock;
    clock.start();
    runFfmpeg({"-v", "error", "-i", video, "-vf", "select=not(mod(n\\,10))", "-fps_mode", "passthrough", "-q:v", "2",
               folder.filePath("out%d.jpg")},
              3600 * 1000);
    const double ms = bench::milliseconds(clock);
    *files = static_cast<int>(QDir(folder.path()).entryList({"out*.jpg"}, QDir::Files).size());
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessAsked();
    QApplication app(argc, argv);
    bool longToo = false;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--long") == 0)
            longToo = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    const QList<FixtureVideo> videos = {
        {QStringLiteral(".mpg"), {"-c:v", "mpeg1video", "-bf", "2", "-b:v", "6M"}, {}},
        {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-b:v", "4M"}, {}},
    };
    QList<int> minutes = {2};
    if (longToo)
        minutes << 20;
    for (int length : minutes) {
        for (const FixtureVideo& video : videos) {
            const QString path = motionVideo(video, length * 60 * kFps, kWidth, kHeight, 12);
            if (path.isEmpty()) {
                std::fprintf(stderr, "ffmpeg could not make the %d-minute %s file\n", length, qPrintable(video.suffix));
                return 1;
            }
            // Ours and ffmpeg's in turn, so that a busy spell of the machine
            // weighs on both; the medians are compared.
            int ours = 0;
            int theirs = 0;
            std::vector<double> refs;
            std::vector<double> mine;
            for (int run = 0; run < runs; ++run) {
                refs.push_back(ffmpegRun(path, &theirs));
                mine.push_back(ourRun(path, &ours));
            }
            const double ref = bench::median(refs);
            std::printf("framestep_%dmin_%s_files ours=%d ref=%d ratio=%.3f\n", length, qPrintable(video.suffix.mid(1)),
                        ours, theirs, theirs > 0 ? static_cast<double>(ours) / theirs : 0.0);
            bench::printFigure(QStringLiteral("framestep_%1min_%2").arg(length).arg(video.suffix.mid(1)),
                               bench::median(mine), ref);
            std::fflush(stdout);
        }
    }
    return 0;
}
