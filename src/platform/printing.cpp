/*
 * Answers questions to the CUPS print server through libcups and submits PDF jobs. Each public
 * call hands an ask function to `within`, which runs it on a detached thread only after `silence`
 * has found the server answering, and waits at most a time limit. Every answer type (PrinterList,
 * SetAnswer, PageAnswer, PrintResult) carries its failure in `error`, so a timeout or a silent
 * server is reported the same way as a libcups error. runOffInterfaceThread runs work on its own
 * thread and posts the delivery it returns back to the application's thread.
 */
#include "platform/printing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTextStream>

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

namespace marlo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// libcups keeps the server per thread once asked; forgetting it makes each
// call follow CUPS_SERVER as it is now.
void freshServer()
{
    cupsSetServer(nullptr);
}

// The print server as the messages name it: its socket, or host and port.
QString serverName()
{
    // A server starting with '/' is a local socket path and is shown as it is; otherwise the port
    // is appended, so with ippPort() at 631 a host of localhost reads "localhost:631".
    const char* server = cupsServer();
    const QString name = QString::fromUtf8(server != nullptr ? server : "");
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("%1:%2").arg(name).arg(ippPort());
}

QString cannotReach()
{
    return QStringLiteral("The print system (CUPS at %1) cannot be reached.").arg(serverName());
}

QString doesNotAnswer()
{
    return QStringLiteral("The print system (CUPS at %1) does not answer.").arg(serverName());
}

QString lastError()
{
    // A service-unavailable status is turned into the message that names the server; an empty or
    // null libcups text gets a fixed fallback.
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return cannotReach();
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? QString::fromUtf8(text) : QStringLiteral("unknown print system error");
}

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The result is never below 1 ms, even for a deadline already passed, and never above a day. A
    // deadline 250 ms ahead gives 250; one 3 s past gives 1.
    return static_cast<int>(std::clamp<long long>(left, 1, 24 * 3600 * 1000));
}

// Why the print server cannot be asked now; "" when it answers. It is
// connected to and asked for its default printer, which a scheduler answers
// at once, and given until `limit` is over. libcups would wait far longer
// and then often report a missing printer instead of the silent server.
QString silence(Clock::duration limit)
{
    // The connect and the request share one deadline, so together they stay within `limit`.
    const Clock::time_point deadline = Clock::now() + limit;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                millisecondsLeft(deadline), nullptr);
    // A failed connect means nothing listens, not a slow server.
    if (http == nullptr)
        return cannotReach();
    bool timedOut = false;
    // libcups calls this when the timeout expires; returning 0 tells it to stop waiting. The flag
    // records that the timeout, not a refusal, ended the request.
    const auto giveUp = [](http_t*, void* flag) -> int {
        *static_cast<bool*>(flag) = true;
        return 0;
    };
    // httpSetTimeout takes seconds, so 1500 ms left becomes 1.5.
    httpSetTimeout(http, millisecondsLeft(deadline) / 1000.0, giveUp, &timedOut);
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = response != nullptr;
    ippDelete(response);
    httpClose(http);
    if (answered)
        return {};
    // Only an expired timeout counts as "does not answer"; any other failure counts as
    // unreachable.
    return timedOut ? doesNotAnswer() : cannotReach();
}

// Every call to the print system: `work` runs on a thread of its own, once
// the server has been found to answer, and is waited for until `limit` is
// over. Then the print system counts as not answering and the work is left to
// end by itself (libcups gives up in the end). T carries the reason in
// `error`.
std::atomic<int> interfaceThreadCalls{0};

template <typename T>
T within(Clock::duration limit, std::function<T()> work)
{
    // Only calls made on the application's own thread are counted; without an application instance
    // nothing is counted.
    if (const QCoreApplication* app = QCoreApplication::instance(); app != nullptr && QThread::currentThread() == app->thread())
        ++interfaceThreadCalls;
    // The task is shared with the detached thread, so it and its promise stay alive after `within`
    // has returned on a timeout.
    auto task = std::make_shared<std::packaged_task<T()>>([work = std::move(work)] {
        // The server is forgotten on the worker thread, because libcups keeps it per thread.
        freshServer();
        T silent{};
        // The probe always gets kAnswerWithin, even when `limit` is longer. Its time counts
        // against `limit`, so a slow probe can use up a 10 s limit before `work` starts. T must be
        // default-constructible and have a QString `error`.
        silent.error = silence(kAnswerWithin);
        return silent.error.isEmpty() ? work() : silent;
    });
    std::future<T> answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    // On a timeout the worker keeps running, and its result is dropped with the future.
    if (answer.wait_for(limit) == std::future_status::ready)
        return answer.get();
    // The calling thread also drops any server it holds, so its next call follows CUPS_SERVER
    // afresh.
    freshServer();
    T late{};
    late.error = doesNotAnswer();
    return late;
}

// cupsFreeDests needs the array's length, so the deleter carries the count cupsGetDests2 returned.
struct DestsDeleter {
    int count;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

// cupsGetNamedDest yields a single destination, freed as an array of one.
struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

struct InfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

// A destination "office" with instance "duplex" gives "office/duplex"; without an instance just
// "office".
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
    // LPDEST is checked before PRINTER. A value of "lp" counts as naming nothing, so then the
    // plain message is used.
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
    // "office/duplex" splits into name "office" and instance "duplex". For "office" the instance
    // is empty and is passed as null. For "" the name is null, which asks for the default.
    const QByteArray name = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = printer.section(QLatin1Char('/'), 1).toUtf8();
    DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.isEmpty() ? nullptr : name.constData(),
                                  instance.isEmpty() ? nullptr : instance.constData()));
    if (!dest && error != nullptr) {
        const ipp_status_t status = cupsLastError();
        // OK or not-found means the server answered but knows no such destination; any other
        // status is passed on from libcups.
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

// libcups sizes are in hundredths of a millimetre: 21000 gives 210 mm.
double hundredthsToMm(int value)
{
    return value / 100.0;
}

// The answers of the calls below, made on a thread of their own.
struct SetAnswer {
    bool ok = false;
    QString error;
};

// What a PrinterList is asked for.
enum Asked { Names = 1, Current = 2 };

// `asked` is a mask of Asked, so Names | Current (3) fills both parts.
PrinterList askPrinters(int asked)
{
    PrinterList list;
    if ((asked & Names) != 0) {
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        // The owner frees the array even when the count is 0.
        std::unique_ptr<cups_dest_t, DestsDeleter> owner(dests, DestsDeleter{count});
        // An empty list is an error only for a failing status that is not not-found; a server that
        // simply has no printers leaves `error` empty.
        if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE
            && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
            list.error = lastError();
        for (int i = 0; i < count; ++i)
            list.names << destName(dests[i]);
    }
    if ((asked & Current) != 0) {
        // No default printer is no failure here; a server gone meanwhile is.
        QString why;
        if (DestPtr dest = findDest({}, &why))
            list.current = destName(*dest);
        else if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
            list.error = why;
    }
    return list;
}

// Every listed destination's is_default is rewritten: set on the match, cleared on all others.
// cupsSetDests2 then saves the list as the user's defaults. With an empty name all are cleared and
// `found` starts true, so the empty list is still written.
SetAnswer askSetUserDefault(const QString& name)
{
    SetAnswer answer;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::unique_ptr<cups_dest_t, DestsDeleter> owner(dests, DestsDeleter{count});
    bool found = name.isEmpty();
    for (int i = 0; i < count; ++i) {
        dests[i].is_default = !name.isEmpty() && destName(dests[i]) == name;
        found = found || dests[i].is_default != 0;
    }
    if (!found) {
        // With no destinations and a failing status the server's error is given; otherwise the
        // name simply matched nothing.
        answer.error = count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE
                           ? lastError()
                           : QStringLiteral("There is no printer named %1.").arg(name);
        return answer;
    }
    // A nonzero return is a failure, reported with the lpoptions path it writes.
    if (cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests) != 0) {
        answer.error = QStringLiteral("Cannot write %1.").arg(lpoptionsPath());
        return answer;
    }
    answer.ok = true;
    return answer;
}

PageAnswer askPrinterPage(const QString& printer, QSizeF paperMm)
{
    PageAnswer answer;
    DestPtr dest = findDest(printer, &answer.error);
    if (!dest)
        return answer;
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info) {
        answer.error = lastError();
        return answer;
    }
    cups_size_t size{};
    // Millimetres become hundredths, rounded: 210 × 297 gives 21000 × 29700, and 209.996 still
    // rounds to 21000.
    const int width = static_cast<int>(std::lround(paperMm.width() * 100));
    const int length = static_cast<int>(std::lround(paperMm.height() * 100));
    // A medium of the asked size is tried first, then the printer's default. Only when both fail
    // is there no page.
    if (!cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest.get(), info.get(), width, length, CUPS_MEDIA_FLAGS_DEFAULT,
                                &size)
        && !cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        answer.error = QStringLiteral("The printer %1 names no paper size.").arg(destName(*dest));
        return answer;
    }
    PrinterPage page;
    page.printer = destName(*dest);
    page.media = QString::fromUtf8(size.media);
    page.paperMm = QSizeF(hundredthsToMm(size.width), hundredthsToMm(size.length));
    page.marginsMm = QMarginsF(hundredthsToMm(size.left), hundredthsToMm(size.top), hundredthsToMm(size.right),
                               hundredthsToMm(size.bottom));
    answer.page = page;
    return answer;
}

// Whether the printer holds its jobs: stopped (disabled), as it was found.
bool stopped(const cups_dest_t& dest)
{
    // The state is kept as a decimal string among the destination's options, as found when it was
    // looked up.
    const char* state = cupsGetOption("printer-state", dest.num_options, dest.options);
    return state != nullptr && std::atoi(state) == IPP_PSTATE_STOPPED;
}

PrintResult askSubmit(const PrintJob& job)
{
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
    // The media option is only added when the job names one; otherwise the printer picks.
    if (!job.media.isEmpty())
        count = cupsAddOption(CUPS_MEDIA, job.media.toUtf8().constData(), count, &options);
    count = cupsAddOption(CUPS_PRINT_QUALITY, job.highQuality ? CUPS_PRINT_QUALITY_HIGH : CUPS_PRINT_QUALITY_NORMAL,
                          count, &options);
    count = cupsAddOption(CUPS_PRINT_COLOR_MODE,
                          job.monochrome ? CUPS_PRINT_COLOR_MODE_MONOCHROME : CUPS_PRINT_COLOR_MODE_COLOR, count,
                          &options);
    // The guard holds references, so it frees the final count and array on every return below.
    struct OptionsDeleter {
        int& count;
        cups_option_t*& options;
        ~OptionsDeleter() { cupsFreeOptions(count, options); }
    } freeOptions{count, options};

    const QByteArray title = job.title.toUtf8();
    int jobId = 0;
    // Any status above OK_EVENTS_COMPLETE is a failure; no job exists to cancel then.
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &jobId, title.constData(), count, options)
        > IPP_STATUS_OK_EVENTS_COMPLETE) {
        result.error = lastError();
        return result;
    }
    // CONTINUE means the server waits for the document's data. The last argument marks this as the
    // job's only and last document.
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), jobId, title.constData(), CUPS_FORMAT_PDF, 0,
                              nullptr, 1)
        != HTTP_STATUS_CONTINUE) {
        result.error = lastError();
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), jobId);
        return result;
    }
    // The whole PDF is written in one call.
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.pdf.constData(),
                                              static_cast<size_t>(job.pdf.size()))
                         == HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write, so the request is closed before the job
    // is cancelled.
    const ipp_status_t finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        result.error = lastError();
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), jobId);
        return result;
    }
    result.ok = true;
    result.jobId = jobId;
    // The stopped state is that of the lookup, not of the moment the job was taken.
    result.printerStopped = stopped(*dest);
    return result;
}

} // namespace

QStringList printerNames(QString* error)
{
    // Each public call passes its answer's `error` on even when it is empty, so a caller's string
    // is always overwritten.
    const PrinterList list = within<PrinterList>(kAnswerWithin, [] { return askPrinters(Names); });
    if (error != nullptr)
        *error = list.error;
    return list.names;
}

QString defaultPrinter(QString* error)
{
    const PrinterList list = within<PrinterList>(kAnswerWithin, [] { return askPrinters(Current); });
    if (error != nullptr)
        *error = list.error;
    return list.current;
}

PrinterList printerList()
{
    return within<PrinterList>(kAnswerWithin, [] { return askPrinters(Names | Current); });
}

QString userDefaultPrinter()
{
    // The file is read directly, with no server and no thread, so this call is not counted.
    QFile file(lpoptionsPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    QString found;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // "Default" is matched case-insensitively, and the last such line wins. "Default
        // office/duplex" yields "office/duplex".
        if (line.startsWith(QLatin1String("Default "), Qt::CaseInsensitive))
            found = line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
    }
    return found;
}

bool setUserDefaultPrinter(const QString& name, QString* error)
{
    // The name is captured by value, because the worker can outlive this call.
    const SetAnswer answer = within<SetAnswer>(kAnswerWithin, [name] { return askSetUserDefault(name); });
    if (error != nullptr)
        *error = answer.error;
    return answer.ok;
}

std::optional<PrinterPage> printerPage(const QString& printer, QSizeF paperMm, QString* error)
{
    const PageAnswer answer = within<PageAnswer>(kAnswerWithin, [printer, paperMm] { return askPrinterPage(printer, paperMm); });
    if (error != nullptr)
        *error = answer.error;
    return answer.page;
}

PrintResult submitPrintJob(const PrintJob& job)
{
    // The job is captured by value, so the worker keeps its own copy after a timeout.
    return within<PrintResult>(kJobWithin, [job] { return askSubmit(job); });
}

int callsOnInterfaceThread()
{
    return interfaceThreadCalls.load();
}

std::shared_future<void> detail::runOffInterfaceThread(QObject* context, std::function<std::function<void()>()> work)
{
    auto finished = std::make_shared<std::promise<void>>();
    std::shared_future<void> done = finished->get_future().share();
    // `guarded` tells "no context given" apart from "context destroyed", which QPointer alone
    // shows the same way.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    std::thread([work = std::move(work), finished, guarded, guard]() mutable {
        std::function<void()> deliver = work();
        work = nullptr; // what the question held goes here, off the interface thread
        // The future is ready before the delivery is posted, so waiting on it does not wait for
        // the application's thread.
        finished->set_value();
        // Without an application instance the delivery never runs.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [deliver = std::move(deliver), guarded, guard] {
                    // The check runs on the application's thread when the queued call arrives, so
                    // a context destroyed meanwhile drops the answer.
                    if (!guarded || !guard.isNull())
                        deliver();
                },
                Qt::QueuedConnection);
        }
    }).detach();
    return done;
}

} // namespace marlo::platform
