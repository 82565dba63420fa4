// A manual capture and "Save Capture" of a 1920x1080 frame, on the offscreen
// platform.
//
// Prints:
//   capture_to_screen_1080p ours=<ms> ref=<ms> ratio=<ours/ref>
//     ours: "Capture" until the capture window and the thumbnail are painted;
//     ref:  the floor of that work: the frame put on the clipboard and painted
//           once in one imaging control.
//   save_capture_<fmt>_1080p ours=<ms> ref=<ms> ratio=<ours/ref>
//     ours: "Save Capture" with an automatic name and the watermark on, until
//           the file is complete;
//     ref:  the imaging layer's plain save of the same picture in that format.

#include "benchfigures.h"
#include "benchstill.h"
#include "captures/ui/capturecommands.h"
#include "captures/ui/quickshotswindow.h"
#include "captures/ui/viewerwindow.h"
#include "platform/imaging/clipboard.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/imaging/picturefile.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace marlo;
using bench::median;

namespace {

constexpr int kRounds = 5;

struct FixedFrame : shell::FrameSource {
    QImage frame;
    QImage stillAsPicture(int) override { return frame; }
};

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    shell::AppState state = shell::makeAppState(dir.path() + QStringLiteral("/program"),
                                                dir.path() + QStringLiteral("/settings.conf"));
    shell::LoadSettings(state);

    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    captures::CaptureCommands commands(state, &area);
    FixedFrame frames;
    frames.frame = bench::makeStill();
    commands.services().frames = &frames;
    commands.capture().setPost([](std::function<void()> work) { work(); });

    // Capture to screen.
    std::vector<double> ours, ref;
    state.Settings->SaveSetting(state.SettingsSection, QStringLiteral("OpThumb"), QStringLiteral("1"));
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        commands.CaptureStill();
        captures::Viewer* viewer = commands.desk().viewers().back();
        viewer->grab();
        commands.desk().gallery()->grab();
        ours.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        platform::putPictureOnClipboard(frames.frame);
        platform::ImagingControl control;
        control.resize(viewer->lead1()->size());
        control.setBitmap(frames.frame);
        control.grab();
        ref.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        area.closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bench::printFigure(QStringLiteral("capture_to_screen_1080p"), median(ours), median(ref));

    // Save Capture in each format, watermark on.
    commands.CaptureStill();
    state.AutoSave = true;
    state.AutoDir = true;
    state.UseWatermark = true;
    state.WatermarkBATCH = true;
    state.sFontText = QStringLiteral("Marlo capture");
    state.SFontName = QStringLiteral("DejaVu Sans");
    state.SFontSize = 24;
    state.sFontColor = 0xFFFFFF;
    state.PositionX = 40;
    state.PositionY = 40;
    const QString autoSave = state.ProgramFolder + QStringLiteral("/AutoSave");
    struct Format {
        const char* ext;
        int code, bits, quality;
    };
    const Format formats[] = {{"bmp", 6, 24, 0}, {"jpg", 10, 24, 2}, {"tga", 4, 32, 0}, {"gif", 2, 8, 0},
                              {"tif", 3, 32, 0}, {"png", 75, 24, 0}, {"psd", 76, 24, 0}};
    for (const Format& format : formats) {
        const QString ext = QStringLiteral(".") + QString::fromLatin1(format.ext);
        state.Settings->SaveSetting(state.SettingsSection, QStringLiteral("Ext"), ext);
        ours.clear();
        ref.clear();
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            commands.SaveCapture();
            ours.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

            timer.restart();
            platform::savePicture(frames.frame, dir.path() + QStringLiteral("/plain") + ext, format.code, format.bits,
                                  format.quality);
            ref.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            QDir(autoSave).removeRecursively();
            QDir().mkpath(autoSave);
        }
        const QByteArray figure = QByteArrayLiteral("save_capture_") + format.ext + QByteArrayLiteral("_1080p");
        bench::printFigure(QString::fromLatin1(figure), median(ours), median(ref));
    }
    area.closeAllSubWindows();
    return 0;
}
