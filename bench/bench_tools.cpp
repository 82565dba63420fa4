// The graphic tools window on a 1920x1080 capture, on the offscreen platform,
// with the real capture windows and the real tools window.
//
// Prints:
//   tools_<button>_1080p ours=<ms> ref=<ms> ratio=<ours/ref>
//     ours: the click on the button until the capture window has painted
//           the new picture;
//     ref:  the floor of that: the picture operation alone, called directly,
//           and its result painted once into a bare imaging control of the
//           capture's visible size (Undo computes nothing: its floor is the
//           paint alone).
//   tools_<button>_vs_operation_1080p: the same ours against the operation
//     alone, without the paint.
//   tools_resize_1080p: the same from the click on Accept (half size,
//     resampled, OpThumb 2) until the new capture window has painted it;
//     ref: the resize alone and its paint.
//   tools_brightness_1080p, tools_contrast_1080p: one step of a slider (a key
//     press) until the capture window has painted; ref: the gamma or contrast
//     alone on the same picture and its paint.
//   tools_slider_drag_waiting ours=<most> ref=1: the slider dragged end to end
//     by the mouse; the most recomputations that waited at any moment behind
//     the one under way, against the one allowed.

#include "benchfigures.h"
#include "benchstill.h"
#include "captures/ui/capturecommands.h"
#include "captures/ui/viewerwindow.h"
#include "controls/boxcontrols.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "controls/windowdrag.h"
#include "editor/operations.h"
#include "editor/ui/toolswindow.h"
#include "platform/imaging/imagingcontrol.h"
#include "shell/startup.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace marlo;

namespace {

constexpr int kRounds = 15;
constexpr qint64 kDeadlineMs = 30000;

// Remembers which widgets painted since the last clear.
class PaintLog : public QObject {
public:
    QSet<QObject*> painted;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.insert(watched);
        return false;
    }
};

PaintLog* paintLog = nullptr;

// Runs events until `done` holds and `shown()` has painted since; false at
// the deadline.
bool runUntilShown(const std::function<bool()>& done, const std::function<QObject*()>& shown)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kDeadlineMs) {
        if (done()) {
            QObject* target = shown();
            if (target != nullptr && paintLog->painted.contains(target))
                return true;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return false;
}

void settle(editor::ToolsLogic& logic)
{
    QElapsedTimer clock;
    clock.start();
    while (logic.busy() && clock.elapsed() < kDeadlineMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return bench::milliseconds(timer);
}

// A bare imaging control of the picture's size in a window of its own, as
// large as what the capture window shows of it: the floor of putting a
// picture on screen.
struct BareScreen {
    QWidget window;
    platform::ImagingControl control{&window};
    BareScreen(QSize picture, QSize shown)
    {
        window.resize(shown);
        control.resize(picture);
        window.show();
        QCoreApplication::processEvents();
    }
    void show(const QImage& picture)
    {
        control.setBitmap(picture);
        control.repaint();
    }
};

// The timings of one row. Each round times ours and then, right after it,
// the floor, so that a busy machine weighs on both alike.
struct Samples {
    std::vector<double> ours, alone, shown;

    // One run of `work` alone and one with its picture painted.
    void floor(BareScreen& screen, const std::function<QImage()>& work)
    {
        screen.show(QImage());
        alone.push_back(timed([&] { work(); }));
        shown.push_back(timed([&] { screen.show(work()); }));
    }
    void print(const QString& figure) const
    {
        bench::printFigure(figure + QStringLiteral("_1080p"), bench::median(ours), bench::median(shown));
        bench::printFigure(figure + QStringLiteral("_vs_operation_1080p"), bench::median(ours), bench::median(alone));
    }
};

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessAsked();
    QApplication app(argc, argv);
    PaintLog log;
    paintLog = &log;
    app.installEventFilter(&log);
    // Wakes the waiting loops now and then, so that deadlines are seen.
    QTimer tick;
    tick.start(20);

    QTemporaryDir dir;
    shell::AppState state = shell::makeAppState(dir.path() + QStringLiteral("/program"),
                                                dir.path() + QStringLiteral("/settings.conf"));
    shell::LoadSettings(state);
    state.FadeOuts = false;
    state.Settings->SaveSetting(state.SettingsSection, QStringLiteral("OpThumb"), QStringLiteral("2"));

    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    captures::CaptureCommands commands(state, &area);
    editor::EditorWindowsImpl editorWindows(state, nullptr);
    state.services.editor = &editorWindows;

    const QImage still = bench::makeStill();
    commands.desk().openCaptureWindow(shell::CaptureOrigin::Player, still);
    captures::Viewer* viewer = commands.desk().viewers().back();
    auto* tools = qobject_cast<editor::Tools*>(editorWindows.Tools());
    if (tools == nullptr) {
        std::fprintf(stderr, "the tools window did not open\n");
        return 1;
    }
    editor::ToolsLogic& logic = tools->logic();
    settle(logic);
    BareScreen screen(viewer->lead1()->size(), viewer->lead1()->visibleRegion().boundingRect().size());

    // The four picture commands and Undo.
    struct Row {
        const char* name;
        editor::ToolCommand command;
        std::function<editor::EditResult(const QImage&)> alone;
    };
    const Row rows[] = {
        {"tools_flip", editor::ToolCommand::Flip, [](const QImage& p) { return editor::flip(p); }},
        {"tools_rotate", editor::ToolCommand::Rotate,
         [](const QImage& p) { return editor::rotate(p, 9000, true, qRgb(255, 255, 255)); }},
        {"tools_reverse", editor::ToolCommand::Reverse, [](const QImage& p) { return editor::reverse(p); }},
        {"tools_bw", editor::ToolCommand::Grayscale, [](const QImage& p) { return editor::grayscale(p); }},
    };
    Samples undo;
    bool ok = true;
    for (const Row& row : rows) {
        Samples samples;
        for (int round = 0; round < kRounds; ++round) {
            viewer->setPicture(still);
            settle(logic);
            const QImage before = viewer->picture();
            log.painted.clear();
            samples.ours.push_back(timed([&] {
                click(tools->button(static_cast<int>(row.command)));
                ok &= runUntilShown([&] { return !logic.busy() && viewer->picture().cacheKey() != before.cacheKey(); },
                                    [&] { return viewer->lead1(); });
            }));
            // Undo puts the picture back.
            log.painted.clear();
            undo.ours.push_back(timed([&] {
                click(tools->button(static_cast<int>(editor::ToolCommand::Undo)));
                ok &= runUntilShown([&] { return viewer->picture().cacheKey() == before.cacheKey(); },
                                    [&] { return viewer->lead1(); });
            }));
            samples.floor(screen, [&] { return row.alone(still).picture; });
            undo.floor(screen, [&] { return still; });
        }
        samples.print(QString::fromLatin1(row.name));
    }
    // Undo computes nothing: its floor is the paint alone.
    bench::printFigure(QStringLiteral("tools_undo_1080p"), bench::median(undo.ours), bench::median(undo.shown));

    // Resize to half size with Resample, from the click on Accept.
    {
        Samples samples;
        BareScreen half(QSize(960, 540), QSize(960, 540));
        QMdiSubWindow* home = controls::subWindow(viewer);
        for (int round = 0; round < kRounds; ++round) {
            area.setActiveSubWindow(home);
            settle(logic);
            click(tools->button(static_cast<int>(editor::ToolCommand::Resize)));
            editor::ResizeDialog* dialog = tools->resizeDialog();
            if (dialog == nullptr) {
                std::fprintf(stderr, "the resize dialog did not open\n");
                return 1;
            }
            dialog->box(0)->setFocus();
            dialog->box(0)->selectAll();
            QTest::keyClicks(dialog->box(0), QStringLiteral("960"));
            click(dialog->check(1));
            const std::size_t windows = commands.desk().viewers().size();
            log.painted.clear();
            samples.ours.push_back(timed([&] {
                click(dialog->acceptButton());
                ok &= runUntilShown(
                    [&] { return !logic.busy() && commands.desk().viewers().size() == windows + 1; },
                    [&]() -> QObject* { return commands.desk().viewers().back()->lead1(); });
            }));
            captures::Viewer* made = commands.desk().viewers().back();
            ok &= made->picture().size() == QSize(960, 540);
            made->closeWindow();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            samples.floor(half, [&] { return editor::resizeBitmap(still, 960, 540, true).picture; });
        }
        area.setActiveSubWindow(home);
        samples.print(QStringLiteral("tools_resize"));
    }

    // One slider step at a time, by the keyboard.
    for (int index : {0, 1}) {
        viewer->setPicture(still);
        settle(logic);
        QSlider* slider = tools->slider(index);
        slider->setFocus();
        Samples samples;
        // The first step also takes the undo step and is not counted; then
        // brightness goes between 98% and 99%, contrast between 2% and 1%.
        for (int round = 0; round <= kRounds * 2; ++round) {
            const bool away = round % 2 == 0;
            const Qt::Key key = (index == 0) == away ? Qt::Key_Left : Qt::Key_Right;
            const QImage before = viewer->picture();
            log.painted.clear();
            const double ms = timed([&] {
                QTest::keyClick(slider, key);
                ok &= runUntilShown([&] { return !logic.busy() && viewer->picture().cacheKey() != before.cacheKey(); },
                                    [&] { return viewer->lead1(); });
            });
            if (round > 0) {
                samples.ours.push_back(ms);
                samples.floor(screen, [&] {
                    return (index == 0 ? editor::gamma(still, 98) : editor::contrast(still, 20)).picture;
                });
            }
            if (round == 0) {
                // From here on the steps go between two values off neutral.
                QTest::keyClick(slider, key);
                settle(logic);
            }
        }
        samples.print(QString::fromLatin1(index == 0 ? "tools_brightness" : "tools_contrast"));
        click(tools->button(static_cast<int>(editor::ToolCommand::Undo)));
        settle(logic);
    }

    // The contrast slider dragged end to end by the mouse, without pauses.
    {
        viewer->setPicture(still);
        settle(logic);
        QSlider* slider = tools->slider(1);
        const int y = slider->height() / 2;
        int most = 0;
        mouse(slider, QEvent::MouseButtonPress, QPoint(4, y), Qt::LeftButton);
        for (int x = 4; x < slider->width(); ++x) {
            mouse(slider, QEvent::MouseMove, QPoint(x, y), Qt::LeftButton);
            QCoreApplication::processEvents();
            most = std::max(most, logic.slidersWaiting());
        }
        mouse(slider, QEvent::MouseButtonRelease, QPoint(slider->width() - 1, y), Qt::NoButton);
        settle(logic);
        ok &= slider->value() == slider->maximum();
        ok &= viewer->picture() == editor::contrast(still, slider->maximum() * 10).picture;
        bench::printFigure(QStringLiteral("tools_slider_drag_waiting"), most, 1);
    }

    if (!ok) {
        std::fprintf(stderr, "a step did not reach the screen in time or gave the wrong picture\n");
        return 1;
    }
    return 0;
}
