// The video window's slider and frame steps against the player engine's own
// seek and step on the same files: from a slider release (or a step press)
// through the window's commands to the new frame painted, against the same
// seek (or step) called on the engine and painted.
// Prints "<figure> ours=<ms> ref=<ms> ratio=<ours/ref>".

#include "benchfigures.h"
#include "fixture_video.h"

#include "platform/player/videoplayer.h"
#include "shell/appstate.h"
#include "shell/services.h"
#include "video/ui/videowindow.h"
#include "video/ui/videowindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace marlo;
using namespace marlo::test;

namespace {

using marlo::bench::median;
using marlo::bench::printFigure;
using marlo::bench::milliseconds;

// Each fixture is 400 frames at 1280x720, and each file gets 25 trials.
constexpr int kFrames = 400;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTrials = 25;

// A main window with a client area and nothing else.
class BenchHost final : public shell::MainHost {
public:
    // The window is shown so that the video window can open inside its client area.
    BenchHost()
        : area_(new QMdiArea(&window_))
    {
        window_.resize(1400, 900);
        area_->resize(1400, 900);
        window_.show();
    }
    void setStatus(int, const QString&) override {}
    QString status(int) const override { return {}; }
    void setCmdsEnabled(int, bool) override {}
    void setCmd2Enabled(int, bool) override {}
    void setCmd3Enabled(int, bool) override {}
    QWidget* window() override { return &window_; }
    QMdiArea* mdiArea() override { return area_; }

private:
    QWidget window_;
    QMdiArea* area_;
};

// Each file gets a new state in a temporary folder and its own host and video interface. Services
// are reset to empty at the end, before the locals are destroyed.
void measure(const QString& name, const QString& path)
{
    QTemporaryDir dir;
    shell::AppState state = shell::makeAppState(dir.path(), dir.filePath(QStringLiteral("m.conf")));
    BenchHost host;
    state.services.main = &host;
    state.CurrentFolder = QFileInfo(path).absolutePath();
    video::VideoUi ui(state);
    // The open dialog is replaced so that it selects the file by name alone. This relies on
    // CurrentFolder being set to the file's folder above.
    ui.commands().openVideosDialog = [&path](shell::AppState& s) {
        s.SelectedFiles = QStringList{QFileInfo(path).fileName()};
        s.SelectedFileCount = 1;
    };
    ui.commands().OpenVideoNow_Click();
    platform::VideoPlayer& player = ui.videoWindowWidget()->ltmmPlay();
    player.pause();
    const qint64 count = player.frameCount();

    // A fixed seed makes every file draw the same sequence of targets and start frames.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> tracking(0, player.trackingRange());
    // Start frames lie in 1..count-1, so a step back always has a frame before it. The
    // distribution needs a count of at least 2.
    std::uniform_int_distribution<qint64> frame(1, count - 1);
    std::vector<double> sliderOurs, sliderRef, stepOurs, stepRef;
    QElapsedTimer timer;
    // Before each timed action the player jumps untimed to a random frame, so the seek or step
    // never starts from where the last one ended.
    for (int trial = 0; trial < kTrials; ++trial) {
        const int target = tracking(random);
        player.setCurrentFrame(frame(random));
        timer.start();
        // Our slider path also runs pending events before the repaint, so work the window queues
        // is counted. The reference calls the engine's tracking seek directly.
        ui.sliderMoved(target);
        QCoreApplication::processEvents();
        player.repaint();
        sliderOurs.push_back(milliseconds(timer));

        player.setCurrentFrame(frame(random));
        timer.start();
        player.setTrackingPosition(tracking(random));
        player.repaint();
        sliderRef.push_back(milliseconds(timer));

        player.setCurrentFrame(frame(random));
        timer.start();
        // The window's command 2 is timed against the engine's previousFrame, matching the
        // figure's name.
        ui.commands().cmd2Click(2);
        player.repaint();
        stepOurs.push_back(milliseconds(timer));

        player.setCurrentFrame(frame(random));
        timer.start();
        player.previousFrame();
        player.repaint();
        stepRef.push_back(milliseconds(timer));
    }
    printFigure(QStringLiteral("slider_release_to_frame_%1").arg(name), median(sliderOurs), median(sliderRef));
    printFigure(QStringLiteral("step_back_press_to_frame_%1").arg(name), median(stepOurs), median(stepRef));
    state.services = {};
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessAsked();
    QApplication app(argc, argv);

    // ffmpeg arguments for an MPEG-1 and an MPEG-4 file, each with two B-frames and a fixed
    // bitrate.
    const QList<FixtureVideo> videos = {
        {QStringLiteral(".mpg"), {"-c:v", "mpeg1video", "-bf", "2", "-b:v", "6M"}, {}},
        {QStringLiteral(".avi"), {"-c:v", "mpeg4", "-bf", "2", "-b:v", "4M"}, {}},
    };
    for (const FixtureVideo& video : videos) {
        const QString path = motionVideo(video, kFrames, kWidth, kHeight, 12);
        // The name drops the suffix's dot, so ".mpg" becomes "mpg_g12".
        const QString name = QStringLiteral("%1_g12").arg(video.suffix.mid(1));
        // When ffmpeg fails, the format is skipped with a note and the program still exits with 0.
        if (path.isEmpty()) {
            std::printf("# %s: ffmpeg could not make the video\n", qPrintable(name));
            continue;
        }
        measure(name, path);
    }
    return 0;
}
