#include "platform/printing.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cups/cups.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace marlo::platform {

namespace {

// libcups keeps the server per thread once asked; forgetting it makes each
// call follow CUPS_SERVER as it is now.
void freshServer()
{
    cupsSetServer(nullptr);
}

QString lastError()
{
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? QString::fromUtf8(text) : QStringLiteral("unknown print system error");
}

struct DestsDeleter {
    int count;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

struct InfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

QString destName(const cups_dest_t& dest)
{
    QString name = QString::fromUtf8(dest.name);
    if (dest.instance != nullptr)
        name += QLatin1Char('/') + QString::fromUtf8(dest.instance);
    return name;
}

// Why printing finds no default printer: none is set, or the environment
// names one the print system does not know.
QString noDefaultReason()
{
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const QString named = qEnvironmentVariable(variable);
        if (!named.isEmpty() && named != QLatin1String("lp"))
            return QStringLiteral("There is no default printer: %1 names the printer %2, which the print system "
                                  "does not know.")
                .arg(QString::fromLatin1(variable), named);
    }
    return QStringLiteral("There is no default printer.");
}

// The printer by name ("" the default), or null with the reason.
DestPtr findDest(const QString& printer, QString* error)
{
    const QByteArray name = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = printer.section(QLatin1Char('/'), 1).toUtf8();
    DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.isEmpty() ? nullptr : name.constData(),
                                  instance.isEmpty() ? nullptr : instance.constData()));
    if (!dest && error != nullptr) {
        const ipp_status_t status = cupsLastError();
        if (printer.isEmpty() && (status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND))
            *error = noDefaultReason();
        else if (status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND)
            *error = QStringLiteral("There is no printer named %1.").arg(printer);
        else
            *error = lastError();
    }
    return dest;
}

QString lpoptionsPath()
{
    // libcups keeps the per-user file in the home folder whenever HOME is
    // set (root included), else with the server's configuration.
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home + "/.cups/lpoptions";
    const QString root = qEnvironmentVariable("CUPS_SERVERROOT");
    return (root.isEmpty() ? QStringLiteral("/etc/cups") : root) + "/lpoptions";
}

double hundredthsToMm(int value)
{
    return value / 100.0;
}

} // namespace

QStringList printerNames()
{
    freshServer();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::unique_ptr<cups_dest_t, DestsDeleter> owner(dests, DestsDeleter{count});
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << destName(dests[i]);
    return names;
}

QString defaultPrinter()
{
    freshServer();
    DestPtr dest = findDest({}, nullptr);
    return dest ? destName(*dest) : QString();
}

QString userDefaultPrinter()
{
    QFile file(lpoptionsPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    QString found;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1String("Default "), Qt::CaseInsensitive))
            found = line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
    }
    return found;
}

bool setUserDefaultPrinter(const QString& name, QString* error)
{
    freshServer();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::unique_ptr<cups_dest_t, DestsDeleter> owner(dests, DestsDeleter{count});
    bool found = name.isEmpty();
    for (int i = 0; i < count; ++i) {
        dests[i].is_default = !name.isEmpty() && destName(dests[i]) == name;
        found = found || dests[i].is_default != 0;
    }
    if (!found) {
        if (error != nullptr)
            *error = count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE
                         ? lastError()
                         : QStringLiteral("There is no printer named %1.").arg(name);
        return false;
    }
    if (cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests) != 0) {
        if (error != nullptr)
            *error = QStringLiteral("Cannot write %1.").arg(lpoptionsPath());
        return false;
    }
    return true;
}

std::optional<PrinterPage> printerPage(const QString& printer, QSizeF paperMm, QString* error)
{
    freshServer();
    DestPtr dest = findDest(printer, error);
    if (!dest)
        return std::nullopt;
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info) {
        if (error != nullptr)
            *error = lastError();
        return std::nullopt;
    }
    cups_size_t size{};
    const int width = static_cast<int>(std::lround(paperMm.width() * 100));
    const int length = static_cast<int>(std::lround(paperMm.height() * 100));
    if (!cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest.get(), info.get(), width, length, CUPS_MEDIA_FLAGS_DEFAULT,
                                &size)
        && !cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        if (error != nullptr)
            *error = QStringLiteral("The printer %1 names no paper size.").arg(destName(*dest));
        return std::nullopt;
    }
    PrinterPage page;
    page.printer = destName(*dest);
    page.media = QString::fromUtf8(size.media);
    page.paperMm = QSizeF(hundredthsToMm(size.width), hundredthsToMm(size.length));
    page.marginsMm = QMarginsF(hundredthsToMm(size.left), hundredthsToMm(size.top), hundredthsToMm(size.right),
                               hundredthsToMm(size.bottom));
    return page;
}

PrintResult submitPrintJob(const PrintJob& job)
{
    freshServer();
    PrintResult result;
    DestPtr dest = findDest(job.printer, &result.error);
    if (!dest)
        return result;
    result.printer = destName(*dest);
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info) {
        result.error = lastError();
        return result;
    }

    cups_option_t* options = nullptr;
    int count = 0;
    if (!job.media.isEmpty())
        count = cupsAddOption(CUPS_MEDIA, job.media.toUtf8().constData(), count, &options);
    count = cupsAddOption(CUPS_PRINT_QUALITY, job.highQuality ? CUPS_PRINT_QUALITY_HIGH : CUPS_PRINT_QUALITY_NORMAL,
                          count, &options);
    count = cupsAddOption(CUPS_PRINT_COLOR_MODE,
                          job.monochrome ? CUPS_PRINT_COLOR_MODE_MONOCHROME : CUPS_PRINT_COLOR_MODE_COLOR, count,
                          &options);
    struct OptionsDeleter {
        int& count;
        cups_option_t*& options;
        ~OptionsDeleter() { cupsFreeOptions(count, options); }
    } freeOptions{count, options};

    const QByteArray title = job.title.toUtf8();
    int jobId = 0;
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &jobId, title.constData(), count, options)
        > IPP_STATUS_OK_EVENTS_COMPLETE) {
        result.error = lastError();
        return result;
    }
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), jobId, title.constData(), CUPS_FORMAT_PDF, 0,
                              nullptr, 1)
        != HTTP_STATUS_CONTINUE) {
        result.error = lastError();
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), jobId);
        return result;
    }
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.pdf.constData(),
                                              static_cast<size_t>(job.pdf.size()))
                         == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        result.error = lastError();
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), jobId);
        return result;
    }
    result.ok = true;
    result.jobId = jobId;
    return result;
}

} // namespace marlo::platform
