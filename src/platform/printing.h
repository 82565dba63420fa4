#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The print system (CUPS through libcups): the printers, the default printer,
// the paper a printer gives and the submission of a finished page.
//
// Every call talks to the print server named by CUPS_SERVER or client.conf,
// else the local scheduler. The calls are safe on any thread; each one asks
// the server afresh, so a change of CUPS_SERVER between calls is honoured.

namespace marlo::platform {

// The printers the print system lists, in its order (instances as
// "name/instance"). Empty when there are none or the server cannot be reached.
QStringList printerNames();

// The default printer as printing resolves it for this user: LPDEST, then
// PRINTER, then the per-user default, then the server's default. "" for none.
QString defaultPrinter();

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
    QString error;    // why it failed
};

// Sends the document to the printer as one job, waiting until the server has
// taken it. Never writes a file anywhere else on failure.
PrintResult submitPrintJob(const PrintJob& job);

} // namespace marlo::platform
