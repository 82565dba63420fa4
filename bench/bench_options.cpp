// Opening the options dialog (every control filled from the settings, the
// printers listed and the page measured for the preview) until it shows
// with all of that filled in,
// with five print queues, against the two outside tools that list the same:
// `lpstat -e` and `lpoptions -p PDF -l`, one after the other. And an
// alignment change, from the list's choice until the preview has painted
// again, against one frame at 60 Hz (16 ms).

#include "benchfigures.h"
#include "cupsfiles.h"

#include "captures/printpicture.h"
#include "captures/ui/optionswindow.h"
#include "platform/printing.h"
#include "shell/appstate.h"
#include "shell/startup.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace marlo;

namespace {

constexpr int kQueues = 5;

// Queues the benchmark adds beside the test set-up's PDF and PDF2, on the
// same driver, and takes away again when it ends.
class ExtraQueues {
public:
    // "" when there are `count` queues, else why not.
    QString fillTo(int count)
    {
        if (!test::cupsRunning() || !test::queueExists(QString::fromLatin1(test::kPdfQueue)))
            return QStringLiteral("needs a running CUPS scheduler with the PDF queue (scripts/print-queues.sh)");
        for (int n = 1; platform::printerNames().size() < count && n <= count; ++n) {
            const QString name = QStringLiteral("MarloBench%1").arg(n);
            if (test::queueExists(name))
                continue;
            added_.push_back(std::make_unique<test::OwnQueue>(name));
            if (!added_.back()->made())
                break;
        }
        if (platform::printerNames().size() < count)
            return QStringLiteral("could not make %1 print queues (lpadmin needs root)").arg(count);
        return {};
    }

private:
    std::vector<std::unique_ptr<test::OwnQueue>> added_;
};

// Whether the dialog shows what the print system answered: the printers
// listed, the current one named and the page laid out on the printer's
// margins (`measured`, the preview's size then).
bool filledIn(captures::Options& dialog, QSize measured)
{
    const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("List1"));
    const auto* current = dialog.findChild<QLabel*>(QStringLiteral("Label9"));
    return list != nullptr && current != nullptr && list->count() >= kQueues
           && current->text() == QLatin1String(test::kPdfQueue) && dialog.logic().controls().preview.size() == measured;
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessAsked();
    QApplication app(argc, argv);
    ExtraQueues queues;
    if (const QString missing = queues.fillTo(kQueues); !missing.isEmpty()) {
        std::printf("bench_options: %s\n", qPrintable(missing));
        return 0;
    }
    setenv("LPDEST", test::kPdfQueue, 1);
    const int runs = bench::runCount(argc, argv, 15);

    QTemporaryDir dir;
    shell::AppState state = shell::makeAppState(dir.filePath("program"), dir.filePath("settings.conf"));
    shell::LoadSettings(state);
    state.FadeOuts = false; // the dialog shows at once, without fading in
    state.Settings->SaveSetting(state.SettingsSection, QStringLiteral("FadeOuts"), QStringLiteral("False"));
    QWidget owner;
    owner.resize(1000, 800);
    owner.show();
    if (!QTest::qWaitForWindowExposed(&owner))
        return 1;

    const std::optional<platform::PrinterPage> pdfPage =
        platform::printerPage(QString::fromLatin1(test::kPdfQueue), {210, 297});
    if (!pdfPage) {
        std::printf("bench_options: the PDF queue names no page\n");
        return 1;
    }
    const QSize measured = captures::canvasSize({210, 297}, pdfPage->marginsMm, true);

    std::vector<double> oursMs;
    std::vector<double> refMs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QPointer<captures::Options> dialog = new captures::Options(state, &owner);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog)) {
            std::printf("bench_options: the dialog did not show\n");
            return 1;
        }
        // Open means filled in: the print system's answers come after the
        // dialog shows.
        if (!bench::runUntil([&] { return filledIn(*dialog, measured); }, 30000)) {
            std::printf("bench_options: the printers and the page did not fill in\n");
            return 1;
        }
        oursMs.push_back(bench::milliseconds(timer));
        if (dialog->findChild<QComboBox*>() == nullptr) {
            std::printf("bench_options: no alignment list\n");
            return 1;
        }
        dialog->close();
        if (!QTest::qWaitFor([&] { return dialog.isNull(); }, 5000)) {
            std::printf("bench_options: the dialog did not close\n");
            return 1;
        }

        timer.restart();
        int listed = 0;
        int options = 0;
        const QString names = test::runTool(QStringLiteral("lpstat"), {QStringLiteral("-e")}, &listed);
        const QString page = test::runTool(QStringLiteral("lpoptions"),
                                           {QStringLiteral("-p"), QString::fromLatin1(test::kPdfQueue),
                                            QStringLiteral("-l")},
                                           &options);
        refMs.push_back(bench::milliseconds(timer));
        if (listed != 0 || options != 0 || names.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() < kQueues
            || !page.contains(QLatin1String("PageSize"))) {
            std::printf("bench_options: the outside tools did not list the queues and the page\n");
            return 1;
        }
    }
    bench::printFigure(QStringLiteral("options_open_5_queues"), bench::median(oursMs), bench::median(refMs));

    // The alignment list's choices, each until the preview has painted.
    auto* dialog = new captures::Options(state, &owner);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        return 1;
    auto* align = dialog->findChild<QComboBox*>(QStringLiteral("cmbAlign"));
    auto* preview = dialog->findChild<QLabel*>(QStringLiteral("picPreview"));
    if (align == nullptr || preview == nullptr) {
        std::printf("bench_options: no alignment list or preview\n");
        return 1;
    }
    std::vector<double> alignMs;
    for (int run = 0; run < runs; ++run) {
        for (int index = 0; index < align->count(); ++index) {
            const qint64 before = preview->pixmap().cacheKey();
            QElapsedTimer timer;
            timer.start();
            align->setCurrentIndex(index);
            emit align->activated(index);
            preview->repaint();
            alignMs.push_back(bench::milliseconds(timer));
            if (preview->pixmap().cacheKey() == before) {
                std::printf("bench_options: the preview did not change\n");
                return 1;
            }
        }
    }
    bench::printFigure(QStringLiteral("options_align_preview"), bench::median(alignMs), 16.0);
    dialog->close();
    return 0;
}
