// What a user does with captures beyond saving one, against outside tools
// doing the same work:
//   desktop_wallpaper_4k   a 3840x2160 capture made the GNOME wallpaper
//                          (written, set through dconf, read back, the old
//                          file removed) against convert of that picture to a
//                          bitmap plus `gsettings set`;
//   fullscreen_first_paint_8k  the full-screen view's first paint of a
//                          7680x4320 picture on a 1920x1080 screen against
//                          `convert -resize 1920x1080`;
//   fullscreen_repaint     a later repaint against the 5 ms it may take;
//   saveall_20x1080p_<fmt> saving 20 watermarked 1080p thumbnails against a
//                          serial loop of `convert -annotate`;
//   saveall_ui_stall       the longest the interface thread went without
//                          running its timer meanwhile, against 100 ms;
//   saveall_ui_stall_own   the same less the time the thread only waited
//                          for a processor (a machine loaded by other
//                          programs), against 100 ms.
//
// The wallpaper figure needs a session bus with dconf: the benchmark runs
// itself again through scripts/with-session-bus.sh when it has none.

#include "benchfigures.h"
#include "benchstill.h"

#include "captures/saveall.h"
#include "captures/ui/fullscreenwindow.h"
#include "captures/wallpaper.h"
#include "platform/imaging/picturefile.h"
#include "shell/appstate.h"
#include "shell/settingsvalues.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace marlo;
using bench::median;
using bench::milliseconds;
using bench::printFigure;

namespace {

constexpr int kRounds = 5;

double runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        std::exit(1);
    }
    return milliseconds(timer);
}

// How long this thread has waited in the run queue for a processor, in ms
// (0 where the statistics are missing)
// (field 1 of the kernel's scheduler statistics; field 0 gives the time on
// a processor instead).
double schedstatMs(int field = 1)
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() > field ? fields[field].toDouble() / 1e6 : 0;
}

// The interface thread's pulse: a 5 ms timer and the longest gap between
// its beats; also the longest gap less the time the thread only waited for a
// processor, which is what the program itself held it up (its own work and
// what it waited for), apart from a machine busy with other programs.
class Pulse {
public:
    Pulse()
    {
        tick_.setInterval(5);
        QObject::connect(&tick_, &QTimer::timeout, [this] { beat(); });
        waited_ = schedstatMs();
        ran_ = schedstatMs(0);
        since_.start();
        tick_.start();
    }
    void beat()
    {
        const double gap = milliseconds(since_);
        since_.restart();
        const double waited = schedstatMs();
        const double ran = schedstatMs(0);
        longest_ = std::max(longest_, gap);
        if (gap - (waited - waited_) > longestOwn_) {
            longestOwn_ = gap - (waited - waited_);
            ranInLongestOwn_ = ran - ran_;
        }
        waited_ = waited;
        ran_ = ran;
    }
    double longest() const { return longest_; }
    double longestOwn() const { return longestOwn_; }
    // Of that, the time the thread ran (the rest it was blocked).
    double ranInLongestOwn() const { return ranInLongestOwn_; }

private:
    QTimer tick_;
    QElapsedTimer since_;
    double waited_ = 0;
    double ran_ = 0;
    double longest_ = 0;
    double longestOwn_ = 0;
    double ranInLongestOwn_ = 0;
};

// A state with its folders and settings in `dir`.
shell::AppState makeState(const QTemporaryDir& dir)
{
    shell::AppState state = shell::makeAppState(dir.filePath(QStringLiteral("program")),
                                                dir.filePath(QStringLiteral("settings.conf")));
    shell::LoadSettings(state);
    for (const char* folder : {"AutoSave", "WallPaper"})
        QDir().mkpath(state.ProgramFolder + QLatin1Char('/') + QLatin1String(folder));
    return state;
}

void desktopWallpaper(const QTemporaryDir& dir)
{
    shell::AppState state = makeState(dir);
    const QImage capture = bench::makeStill().scaled(3840, 2160);
    captures::WallpaperCommands commands(state, platform::systemProgramRunner());
    commands.desktopName = QStringLiteral("GNOME");
    std::vector<double> ours;
    for (int round = 0; round <= kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!commands.SetAsSystemWallpaper(capture)) {
            std::fprintf(stderr, "the wallpaper was not set\n");
            std::exit(1);
        }
        if (round > 0)
            ours.push_back(milliseconds(timer));
    }
    // The reference starts from the capture as a file the quickest to read.
    const QString source = dir.filePath(QStringLiteral("capture.bmp"));
    platform::savePicture(capture, source, platform::format::kBmp, 24);
    const QString target = dir.filePath(QStringLiteral("ref wallpaper.bmp"));
    std::vector<double> ref;
    for (int round = 0; round <= kRounds; ++round) {
        const double ms = runProgram(bench::convertProgram(), {source, QStringLiteral("BMP3:") + target}) +
                          runProgram(QStringLiteral("gsettings"),
                                     {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                      QStringLiteral("picture-uri"), QUrl::fromLocalFile(target).toString()});
        if (round > 0)
            ref.push_back(ms);
    }
    printFigure(QStringLiteral("desktop_wallpaper_4k"), median(ours), median(ref));
}

void fullScreen(const QTemporaryDir& dir)
{
    const QImage picture = bench::makeStill().scaled(7680, 4320);
    std::vector<double> first;
    std::vector<double> later;
    for (int round = 0; round <= kRounds; ++round) {
        auto* view = new captures::FullS(picture);
        view->resize(1920, 1080);
        QElapsedTimer timer;
        timer.start();
        const QPixmap shown = view->grab();
        const double firstMs = milliseconds(timer);
        for (int again = 0; again < 5; ++again) {
            timer.restart();
            view->grab();
            if (round > 0)
                later.push_back(milliseconds(timer));
        }
        if (round > 0)
            first.push_back(firstMs);
        delete view;
    }
    const QString source = dir.filePath(QStringLiteral("8k.bmp"));
    platform::savePicture(picture, source, platform::format::kBmp, 24);
    std::vector<double> ref;
    for (int round = 0; round <= kRounds; ++round) {
        const double ms = runProgram(bench::convertProgram(), {source, QStringLiteral("-resize"),
                                                               QStringLiteral("1920x1080"),
                                                               QStringLiteral("BMP3:") + dir.filePath("8k-small.bmp")});
        if (round > 0)
            ref.push_back(ms);
    }
    printFigure(QStringLiteral("fullscreen_first_paint_8k"), median(first), median(ref));
    double worst = 0;
    for (double ms : later)
        worst = std::max(worst, ms);
    printFigure(QStringLiteral("fullscreen_repaint"), median(later), 5.0);
    printFigure(QStringLiteral("fullscreen_repaint_worst"), worst, 5.0);
}

// `stallOnly` leaves out the timed comparison with convert, for the figures
// of the interface thread alone.
void saveAll(const QTemporaryDir& dir, bool stallOnly)
{
    shell::AppState state = makeState(dir);
    state.UseWatermark = true;
    state.sFontText = QStringLiteral("MARLO v2.1");
    state.SFontName = QStringLiteral("DejaVu Sans");
    state.SFontSize = 24;
    state.sFontColor = 0xFFFFFF;
    state.PositionX = 100;
    state.PositionY = 100;
    const QImage still = bench::makeStill();
    std::vector<QImage> thumbs;
    for (int i = 0; i < 20; ++i) {
        QImage thumb = still.copy();
        thumb.setPixel(i, i, qRgb(i, i, i)); // twenty distinct pictures
        thumbs.push_back(thumb);
    }
    const QString source = dir.filePath(QStringLiteral("still.bmp"));
    platform::savePicture(still, source, platform::format::kBmp, 24);
    const QString autoSave = state.ProgramFolder + QStringLiteral("/AutoSave");
    {
        // The same pulse with nothing saving: what the machine itself costs.
        Pulse pulse;
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        std::fprintf(stderr, "idle: longest interface gap %.1f ms (%.1f ms not waiting for a processor)\n",
                     pulse.longest(), pulse.longestOwn());
    }
    double worstStall = 0;
    double worstOwn = 0;
    for (const char* ext : {"jpg", "png", "gif"}) {
        state.Settings->SaveSetting(state.SettingsSection, QStringLiteral("Ext"), QStringLiteral(".") + QLatin1String(ext));
        std::vector<double> ours;
        for (int round = 0; round <= 3; ++round) {
            QDir(autoSave).removeRecursively();
            QDir().mkpath(autoSave);
            captures::SaveAllThumbs command(state);
            QEventLoop loop;
            QObject::connect(&command, &captures::SaveAllThumbs::finished, &loop, &QEventLoop::quit);
            QElapsedTimer timer;
            timer.start();
            Pulse pulse;
            command.SaveAll(thumbs);
            pulse.beat();
            loop.exec();
            const double ms = milliseconds(timer);
            const double stall = pulse.longest();
            if (round > 0) {
                ours.push_back(ms);
                worstStall = std::max(worstStall, stall);
                worstOwn = std::max(worstOwn, pulse.longestOwn());
                std::fprintf(stderr,
                             "saveall %s: longest interface gap %.1f ms (%.1f ms not waiting for a processor, %.1f ms "
                             "of it running)\n",
                             ext, stall, pulse.longestOwn(), pulse.ranInLongestOwn());
            }
            if (QDir(autoSave).entryList(QDir::Files).size() != 20) {
                std::fprintf(stderr, "save-all wrote %lld files\n",
                             static_cast<long long>(QDir(autoSave).entryList(QDir::Files).size()));
                std::exit(1);
            }
        }
        if (stallOnly)
            continue;
        std::vector<double> ref;
        for (int round = 0; round <= 2; ++round) {
            double ms = 0;
            for (int i = 0; i < 20; ++i)
                ms += runProgram(bench::convertProgram(),
                                 {source, QStringLiteral("-font"), QStringLiteral("DejaVu-Sans"), QStringLiteral("-pointsize"),
                                  QStringLiteral("24"), QStringLiteral("-fill"), QStringLiteral("white"),
                                  QStringLiteral("-annotate"), QStringLiteral("+100+100"), QStringLiteral("MARLO v2.1"),
                                  dir.filePath(QStringLiteral("ref%1.%2").arg(i).arg(QLatin1String(ext)))});
            if (round > 0)
                ref.push_back(ms);
        }
        printFigure(QStringLiteral("saveall_20x1080p_") + QLatin1String(ext), median(ours), median(ref));
    }
    printFigure(QStringLiteral("saveall_ui_stall"), worstStall, 100.0);
    printFigure(QStringLiteral("saveall_ui_stall_own"), worstOwn, 100.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariable("GSETTINGS_BACKEND") != QLatin1String("dconf")) {
        // Again on a private session bus with dconf, so the wallpaper figure
        // measures what a desktop does.
        const QByteArray script = MARLO_SOURCE_DIR "/scripts/with-session-bus.sh";
        std::vector<char*> arguments{const_cast<char*>(script.constData())};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv(script.constData(), arguments.data());
        std::perror("with-session-bus.sh");
        return 1;
    }
    bench::offscreenUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Arguments name the groups to run (wallpaper, fullscreen, saveall, or
    // saveall_stall for the interface-thread figures of saveall alone); none
    // runs all. Options meant for the other benchmarks (--long) are passed over.
    QStringList groups;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (!argument.startsWith(QLatin1Char('-')))
            groups.append(argument);
    }
    const auto wanted = [&](const char* group) { return groups.isEmpty() || groups.contains(QLatin1String(group)); };
    if (wanted("wallpaper"))
        desktopWallpaper(dir);
    if (wanted("fullscreen"))
        fullScreen(dir);
    if (wanted("saveall"))
        saveAll(dir, false);
    else if (groups.contains(QStringLiteral("saveall_stall")))
        saveAll(dir, true);
    return 0;
}
