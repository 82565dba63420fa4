// The visual editor on a 1920x1080 capture.
//
//   visual_open_first_paint  building the editor and its first paint, against
//                            convert making the same view-sized picture from
//                            the capture (the one piece of real work a first
//                            paint does)
//   visual_row_<name>        a row's apply button, from the click to the new
//                            picture painted in the view, against the row's
//                            operation alone on the same picture and value
//   visual_filter_<name>     the same for the four edge filters
//   visual_apply_overhead    the median of (click to paint - operation alone)
//                            over all of them, against a 16 ms frame
//   visual_repaint           a repaint of the working view, against a 16 ms
//                            frame (it should stay under 5 ms)

#include "benchfigures.h"
#include "benchstill.h"
#include "editor/ui/visualwindow.h"
#include "shell/appstate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace marlo;
using bench::median;
using bench::milliseconds;
using bench::printFigure;

namespace {

constexpr int kRounds = 5;

// Values that make each row do real work (the start values of some rows, 0
// contrast say, change nothing).
constexpr int kRowValues[editor::kAdjustmentRows] = {300, 200, 45, 300, 150, 300, 5, 2, 8, 4, 5, 128};

double runConvert(const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(bench::convertProgram(), arguments);
    return milliseconds(timer);
}

// Clicks `button` and waits for the new picture painted in the view.
double clickToPaint(editor::Visual& visual, QPushButton* button)
{
    QElapsedTimer timer;
    timer.start();
    button->click();
    while (visual.session().busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    visual.effectView()->repaint();
    return milliseconds(timer);
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    shell::AppState state = shell::makeAppState(dir.filePath(QStringLiteral("program")),
                                                dir.filePath(QStringLiteral("settings.conf")));
    const QImage capture = bench::makeStill();

    // Opening to the first paint.
    std::vector<double> open;
    for (int round = 0; round <= kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto* visual = new editor::Visual(state, capture);
        visual->show();
        visual->repaint();
        if (round > 0)
            open.push_back(milliseconds(timer));
        delete visual;
    }
    const QString source = dir.filePath(QStringLiteral("capture.bmp"));
    capture.save(source);
    const QSize view = editor::Visual(state, capture).effectView()->size();
    std::vector<double> openRef;
    for (int round = 0; round <= kRounds; ++round) {
        const double ms = runConvert({source, QStringLiteral("-resize"),
                                      QStringLiteral("%1x%2!").arg(view.width()).arg(view.height()),
                                      dir.filePath(QStringLiteral("view.bmp"))});
        if (round > 0)
            openRef.push_back(ms);
    }
    printFigure(QStringLiteral("visual_open_first_paint"), median(open), median(openRef));

    editor::Visual visual(state, capture);
    visual.show();
    visual.repaint();
    editor::VisualSession& session = visual.session();

    // Each round starts again from the capture (Undo To the original).
    std::vector<double> overheads;
    const auto measure = [&](const QString& figure, const std::function<QPushButton*()>& prepare,
                             const std::function<editor::EditResult()>& alone) {
        std::vector<double> ours;
        std::vector<double> ref;
        for (int round = 0; round <= kRounds; ++round) {
            session.checkpoint(&editor::VisualPictures::undoTo);
            const double click = clickToPaint(visual, prepare());
            QElapsedTimer timer;
            timer.start();
            const editor::EditResult result = alone();
            const double ms = milliseconds(timer);
            if (!result.ok())
                std::exit(1);
            if (round > 0) {
                ours.push_back(click);
                ref.push_back(ms);
                overheads.push_back(click - ms);
            }
        }
        printFigure(figure, median(ours), median(ref));
    };
    for (int row = 0; row < editor::kAdjustmentRows; ++row) {
        measure(QStringLiteral("visual_row_%1").arg(QString::fromLatin1(editor::kRows[row].caption).toLower()),
                [&] {
                    visual.slider(row)->setValue(kRowValues[row]);
                    return visual.applyButton(row);
                },
                [&] { return editor::applyRow(row, capture, kRowValues[row], session.FilterCompass, {}); });
    }
    const char* filters[4] = {"sobel", "prewitt", "shift", "edge"};
    for (int index = 0; index < 4; ++index) {
        measure(QStringLiteral("visual_filter_%1").arg(QString::fromLatin1(filters[index])),
                [&] { return visual.filterButton(index); },
                [&] {
                    return editor::spatialFilter(
                        capture, editor::VisualSession::filterCode(index, session.FilterDirection, session.FilterCompass),
                        {});
                });
    }

    // What a click costs beyond its operation (the hand-over to the worker
    // and back, the busy state, scaling the new picture to the view and
    // painting it), against one 16 ms frame.
    printFigure(QStringLiteral("visual_apply_overhead"), median(overheads), 16.0);

    // Repaints of the working view once its picture is scaled.
    std::vector<double> repaints;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer timer;
        timer.start();
        visual.effectView()->repaint();
        repaints.push_back(milliseconds(timer));
    }
    printFigure(QStringLiteral("visual_repaint"), median(repaints), 16.0);
    return 0;
}
