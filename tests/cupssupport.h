#pragma once

// The real print system in tests: the scheduler, the "PDF" queue on the
// cups-pdf driver that scripts/test.sh sets up, and the files it writes.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace marlo::test {

inline constexpr const char* kPdfQueue = "PDF";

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

// Skips the test, saying why, only where no print scheduler runs; a running
// scheduler without the queue is a failure.
#define MARLO_REQUIRE_PDF_QUEUE()                                                                                  \
    do {                                                                                                           \
        if (!::marlo::test::cupsRunning())                                                                         \
            GTEST_SKIP() << "needs a running CUPS scheduler with the PDF queue (scripts/test.sh sets both up)";    \
        ASSERT_TRUE(::marlo::test::queueExists(QString::fromLatin1(::marlo::test::kPdfQueue)))                     \
            << "CUPS runs but has no PDF queue; scripts/test.sh creates it";                                       \
    } while (false)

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

// The page of a PDF as a picture at 96 pixels an inch.
inline QImage renderPdf(const QString& pdf, const QString& folder)
{
    const QString stem = QDir(folder).filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

// The box of the pixels that are not white.
inline QRect inkBox(const QImage& image)
{
    QRect box;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (qRed(line[x]) < 230 || qGreen(line[x]) < 230 || qBlue(line[x]) < 230)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace marlo::test
