#pragma once

// The real print system in tests: the scheduler, the "PDF" queue on the
// cups-pdf driver that scripts/test.sh sets up, and the pages it writes.

#include "cupsfiles.h"

#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

// Skips the test, saying why, only where no print scheduler runs; a running
// scheduler without the queue is a failure.
#define MARLO_REQUIRE_PDF_QUEUE()                                                                                  \
    do {                                                                                                           \
        if (!::marlo::test::cupsRunning())                                                                         \
            GTEST_SKIP() << "needs a running CUPS scheduler with the PDF queue (scripts/test.sh sets both up)";    \
        ASSERT_TRUE(::marlo::test::queueExists(QString::fromLatin1(::marlo::test::kPdfQueue)))                     \
            << "CUPS runs but has no PDF queue; scripts/test.sh creates it";                                       \
    } while (false)

namespace marlo::test {

// A print server that takes connections and never answers, like a scheduler
// that has been stopped: a listening Unix socket that nobody serves (the
// system completes the connections, the requests wait in them unread).
// CUPS_SERVER points at it while it lives; the shared scheduler is left alone.
class SilentPrintServer {
public:
    SilentPrintServer()
    {
        if (const char* before = std::getenv("CUPS_SERVER"))
            before_ = before;
        path_ = dir_.filePath(QStringLiteral("silent.sock")).toStdString();
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        listening_ = fd_ >= 0 && path_.size() < sizeof address.sun_path
                     && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                     && listen(fd_, SOMAXCONN) == 0;
        setenv("CUPS_SERVER", path_.c_str(), 1);
    }
    ~SilentPrintServer()
    {
        if (before_)
            setenv("CUPS_SERVER", before_->c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
        // The connections still waiting are reset, so what waits on them ends.
        if (fd_ >= 0)
            close(fd_);
    }
    SilentPrintServer(const SilentPrintServer&) = delete;
    SilentPrintServer& operator=(const SilentPrintServer&) = delete;

    bool listening() const { return listening_; }
    QString path() const { return QString::fromStdString(path_); }

private:
    QTemporaryDir dir_;
    std::string path_;
    std::optional<std::string> before_;
    int fd_ = -1;
    bool listening_ = false;
};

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
