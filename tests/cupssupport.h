#pragma once

// The real print system in tests: the scheduler, the "PDF" queue on the
// cups-pdf driver that scripts/test.sh sets up, and the pages it writes.

#include "cupsfiles.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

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
