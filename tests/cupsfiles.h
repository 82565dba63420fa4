#pragma once

// The print system's side of the tests and benchmarks: whether the scheduler
// and the PDF queue are there, and the files the cups-pdf driver writes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <utility>

namespace marlo::test {

inline constexpr const char* kPdfQueue = "PDF";
// A queue on the same driver that scripts/print-queues.sh keeps stopped.
inline constexpr const char* kStoppedQueue = "PDFSTOPPED";

// Output of a command line tool; "" when it cannot run.
inline QString runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        if (exitCode != nullptr)
            *exitCode = -1;
        return {};
    }
    if (exitCode != nullptr)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool cupsRunning()
{
    return runTool(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains(QLatin1String("is running"));
}

inline bool queueExists(const QString& name)
{
    int code = 0;
    runTool(QStringLiteral("lpstat"), {QStringLiteral("-v"), name}, &code);
    return code == 0;
}

// A print queue of the caller's own on the cups-pdf driver, as
// scripts/print-queues.sh makes "PDF", taken away again (with its jobs) when
// this goes. Making a queue needs root; without it `made()` is false.
class OwnQueue {
public:
    explicit OwnQueue(QString name)
        : name_(std::move(name))
    {
        int code = 0;
        runTool(QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), name_, QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-E"),
                 QStringLiteral("-m"), QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")},
                &code);
        made_ = code == 0;
    }
    ~OwnQueue()
    {
        if (made_)
            runTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name_});
    }
    OwnQueue(const OwnQueue&) = delete;
    OwnQueue& operator=(const OwnQueue&) = delete;

    const QString& name() const { return name_; }
    bool made() const { return made_; }

private:
    QString name_;
    bool made_ = false;
};

// The folder cups-pdf writes this user's files to, from cups-pdf.conf.
inline QString pdfOutputFolder()
{
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QString& line : QString::fromUtf8(conf.readAll()).split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1String("Out ")))
                out = trimmed.mid(4).trimmed();
        }
    }
    // cups-pdf takes the home folder of the job's owner from the user database.
    const passwd* user = getpwuid(getuid());
    out.replace(QLatin1String("${HOME}"), QString::fromLocal8Bit(user != nullptr ? user->pw_dir : ""));
    out.replace(QLatin1String("${USER}"), QString::fromLocal8Bit(user != nullptr ? user->pw_name : ""));
    return out;
}

// The PDF cups-pdf wrote for a job (its name ends in "job_<id>.pdf"), once it
// is complete; "" when it has not come within the deadline.
inline QString waitForJobPdf(int jobId, int timeoutMs = 20000)
{
    const QString suffix = QStringLiteral("job_%1.pdf").arg(jobId);
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            const QDir folder(pdfOutputFolder());
            for (const QString& name : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
                if (name.endsWith(suffix))
                    found = folder.filePath(name);
            }
            if (found.isEmpty())
                return false;
            // Complete once the job is no longer listed as pending.
            return !runTool(QStringLiteral("lpstat"), {QStringLiteral("-o")})
                        .contains(QStringLiteral("-%1 ").arg(jobId));
        },
        timeoutMs);
    return found;
}

} // namespace marlo::test
