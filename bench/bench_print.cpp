// "Print Frame" of a 1080p capture, from the command until the PDF queue's
// file exists, against `lp -d PDF capture.png` timed the same way; and the
// longest gap between two turns of the user-interface thread's event loop
// while a print runs (the limit is 100 ms).

#include "benchfigures.h"
#include "benchstill.h"
#include "cupsfiles.h"

#include "captures/viewer.h"
#include "shell/appstate.h"
#include "shell/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

using namespace marlo;

namespace {

// A main host whose status slot 0 keeps its last text and whose other slots are ignored; the loop
// below clears it before each print and treats any new text as the print's end, then reads the job
// number from it. It has no window and no client area.
struct StatusLine : shell::MainHost {
    QString text;
    void setStatus(int index, const QString& value) override
    {
        if (index == 0)
            text = value;
    }
    QString status(int) const override { return text; }
    void setCmdsEnabled(int, bool) override {}
    void setCmd2Enabled(int, bool) override {}
    void setCmd3Enabled(int, bool) override {}
    QWidget* window() override { return nullptr; }
    QMdiArea* mdiArea() override { return nullptr; }
};

// Gives the first capture group as a number, and 0 when the pattern does not match (or the group
// is not a number). For example, "... job 17" with `ours` gives 17.
int jobFrom(const QString& text, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessAsked();
    QApplication app(argc, argv);
    // Without CUPS or the PDF queue the benchmark prints why and exits with 0, so a machine
    // without printing does not count as a failure.
    if (!test::cupsRunning() || !test::queueExists(test::kPdfQueue)) {
        std::printf("bench_print: needs a running CUPS scheduler with the PDF queue (scripts/print-queues.sh)\n");
        return 0;
    }
    // LPDEST names the default CUPS destination, so prints that name no printer go to the PDF
    // queue.
    setenv("LPDEST", test::kPdfQueue, 1);
    const int runs = bench::runCount(argc, argv, 5);

    QTemporaryDir dir;
    shell::AppState state = shell::makeAppState(dir.filePath("program"), dir.filePath("settings.conf"));
    shell::LoadSettings(state);
    StatusLine main;
    state.services.main = &main;
    shell::CaptureServices services;
    const QImage still = bench::makeStill();
    captures::ViewerLogic viewer(state, services, 1);
    viewer.Load(shell::CaptureOrigin::Player, still);
    const QString png = dir.filePath("capture.png");
    still.save(png);

    // The longest the event loop waited between two turns while printing.
    double longestGap = 0;
    // The ticker fires every 1 ms while a print runs, and each tick records the time since the
    // previous one. A long gap means the loop could not turn, and each gap includes the 1 ms
    // interval itself.
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, bench::milliseconds(sinceTurn));
        sinceTurn.restart();
    });

    const QRegularExpression ours(QStringLiteral("job (\\d+)$"));
    const QRegularExpression theirs(QStringLiteral("request id is \\S+-(\\d+) "));
    std::vector<double> oursMs;
    std::vector<double> refMs;
    std::vector<double> gaps;
    for (int run = 0; run < runs; ++run) {
        main.text.clear();
        longestGap = 0;
        QElapsedTimer timer;
        timer.start();
        sinceTurn.start();
        ticker.start();
        viewer.PrintMe(nullptr);
        // No tick can run while PrintMe blocks the thread, so the time from the start until it
        // returns also counts as a gap.
        longestGap = std::max(longestGap, bench::milliseconds(sinceTurn));
        // qWaitFor runs events while it waits, so the ticker keeps measuring until the status text
        // appears, for at most 60 s.
        if (!QTest::qWaitFor([&] { return !main.text.isEmpty(); }, 60000)) {
            std::printf("bench_print: the print did not finish\n");
            return 1;
        }
        // The print's own part ends here; the polling below is the benchmark's.
        ticker.stop();
        gaps.push_back(longestGap);
        // The time for our print runs from the command until the job's PDF exists, so it includes
        // the time to find the job's file.
        const QString pdf = test::waitForJobPdf(jobFrom(main.text, ours), 60000);
        oursMs.push_back(bench::milliseconds(timer));
        if (pdf.isEmpty()) {
            std::printf("bench_print: no PDF for \"%s\"\n", qPrintable(main.text));
            return 1;
        }

        // The reference is timed the same way: starting lp, then waiting for the PDF of the job
        // number that lp reports.
        timer.restart();
        const QString answer = test::runTool(QStringLiteral("lp"), {QStringLiteral("-d"), test::kPdfQueue, png});
        const QString refPdf = test::waitForJobPdf(jobFrom(answer, theirs), 60000);
        refMs.push_back(bench::milliseconds(timer));
        if (refPdf.isEmpty()) {
            std::printf("bench_print: no PDF from lp (%s)\n", qPrintable(answer.trimmed()));
            return 1;
        }
    }
    bench::printFigure(QStringLiteral("print_1080p_until_pdf_ms"), bench::median(oursMs), bench::median(refMs));
    // The worst gap over all runs is set against the 100 ms limit, so a ratio above 1 means over
    // the limit. `gaps` is never empty, because runCount gives at least one run.
    bench::printFigure(QStringLiteral("print_ui_thread_longest_wait_ms"), *std::max_element(gaps.begin(), gaps.end()),
                       100.0);
    return 0;
}
