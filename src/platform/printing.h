#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <utility>

// The print system (CUPS through libcups): the printers, the default printer,
// the paper a printer gives and the submission of a finished page.
//
// Every call talks to the print server named by CUPS_SERVER or client.conf,
// else the local scheduler. Each one asks the server afresh, so a change of
// CUPS_SERVER between calls is honoured. A call first makes sure the server
// answers at all, and gives up once its time is over (kAnswerWithin, a print
// job kJobWithin), saying so: "The print system (CUPS at <server>) cannot be
// reached." or "... does not answer.". The calls block their caller that
// long, so the interface thread never makes them: it asks through
// askPrintSystem below.

namespace marlo::platform {

// How long the print system may take over one question, and over a print job.
inline constexpr std::chrono::seconds kAnswerWithin{10};
inline constexpr std::chrono::seconds kJobWithin{60};

// The printers the print system lists, in its order (instances as
// "name/instance"). Empty when there are none or the server cannot be reached
// (then `error` says why).
QStringList printerNames(QString* error = nullptr);

// The default printer as printing resolves it for this user: LPDEST, then
// PRINTER, then the per-user default, then the server's default. "" for none,
// and when the server cannot be reached (then `error` says why).
QString defaultPrinter(QString* error = nullptr);

// The printers and the default printer, asked in one go.
struct PrinterList {
    QStringList names;
    QString current; // the default printer, "" for none
    QString error;   // why the print system could not be asked; "" when it could
};
PrinterList printerList();

// The per-user default printer, what `lpoptions -d` sets: the "Default" line
// of ~/.cups/lpoptions (without HOME, of the one in CUPS_SERVERROOT). "" when
// there is none.
QString userDefaultPrinter();

// Makes `name` the per-user default printer, or takes the per-user default
// away when `name` is empty. Never changes the server's own default. False,
// with the reason in `error`, when it failed.
bool setUserDefaultPrinter(const QString& name, QString* error = nullptr);

// A page as a printer lays it out: its medium, the paper size and the
// unprintable margins, all in millimetres.
struct PrinterPage {
    QString printer;
    QString media;       // the medium's name, as a job asks for it
    QSizeF paperMm;
    QMarginsF marginsMm; // left, top, right, bottom
};

// The page `printer` ("" the default printer) gives for paper of `paperMm`:
// the queue's own medium of that size, else its default medium. Nothing, with
// the reason in `error`, without a printer or a server.
std::optional<PrinterPage> printerPage(const QString& printer, QSizeF paperMm, QString* error = nullptr);

// A page, or why there is none: printerPage as one value.
struct PageAnswer {
    std::optional<PrinterPage> page;
    QString error;
};

// One finished page, ready for the printer.
struct PrintJob {
    QString printer;  // "" the default printer
    QString title;
    QString media;    // the medium asked for; "" the printer's own choice
    QByteArray pdf;   // the document, a PDF
    bool highQuality = true; // print-quality high, else normal
    bool monochrome = false; // print-color-mode monochrome, else color
};

struct PrintResult {
    bool ok = false;
    int jobId = 0;
    QString printer;  // the printer the job went to
    bool printerStopped = false; // the job waits: the printer is stopped (disabled)
    QString error;    // why it failed
};

// Sends the document to the printer as one job, waiting until the server has
// taken it. Never writes a file anywhere else on failure.
PrintResult submitPrintJob(const PrintJob& job);

// How many of the calls above that ask the server the interface thread has
// made. It makes none, so this stays 0 (the tests hold it to that): each would
// stop the interface for as long as the print system takes.
int callsOnInterfaceThread();

namespace detail {
// Runs `work` on a thread of its own; the delivery it returns runs on the
// interface thread, unless `context` (when given) has gone by then. The
// future is ready once `work` has returned.
std::shared_future<void> runOffInterfaceThread(QObject* context, std::function<std::function<void()>()> work);
} // namespace detail

// The one way the interface thread talks to the print system: `ask` (one of
// the calls above, or several) runs on a thread of its own and `answer` gets
// what it returned, later, on the interface thread. With a `context`, an
// answer that comes after the context has gone is dropped, so a window may
// close while its question is out. The future is ready once `ask` has
// returned (for those that must wait for it, such as the end of the program).
template <typename T>
std::shared_future<void> askPrintSystem(QObject* context, std::function<T()> ask, std::function<void(const T&)> answer)
{
    return detail::runOffInterfaceThread(
        context, [ask = std::move(ask), answer = std::move(answer)]() mutable -> std::function<void()> {
            return [answer = std::move(answer), value = ask()] {
                if (answer)
                    answer(value);
            };
        });
}

} // namespace marlo::platform
