/*
 * Turns a captured picture into a printed page: paper sizes in millimetres, the printable canvas
 * in whole pixels after margins, the picture's place by a 0..8 alignment, and a one-page PDF for
 * the print service. AAPrintPicture keeps the picture, paper and margins. GetPrinterMargin asks
 * the print system for the margins and reports them through MarginReaded or MarginNotRead.
 * GetPreview draws a white canvas with the margins last read. PrintPicture copies the settings
 * into a PageJob and has printPage run through askPrintSystem, with the result going to `done`.
 */
#include "captures/printpicture.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace marlo::captures {

namespace {

// Int((a) / 2): halves round down, towards minus infinity.
int halfDown(int value)
{
    // Dividing by 2.0 before the floor matters when the picture is larger than the canvas: -3
    // gives -2 here, where integer division gives -1.
    return static_cast<int>(std::floor(value / 2.0));
}

// The page is drawn in millimetres at this device resolution.
constexpr int kPdfDpi = 1200;

} // namespace

// Custom paper takes the given width and height as millimetres. Any kind not listed gives nullopt.
std::optional<QSize> paperMillimetres(std::int32_t paperSize, std::int16_t width, std::int16_t height)
{
    switch (paperSize) {
    case PaperCustom:
        return QSize(width, height);
    case PaperA5:
        return QSize(148, 210);
    case PaperA4:
        return QSize(210, 297);
    case PaperA3:
        return QSize(297, 420);
    case PaperB4:
        return QSize(250, 354);
    case PaperB5:
        return QSize(182, 257);
    case PaperQuarto:
        return QSize(215, 275);
    default:
        return std::nullopt;
    }
}

QSize pagePaperMillimetres(std::int32_t paperSize, std::int16_t width, std::int16_t height)
{
    // Unknown paper falls back to A4, 210 by 297.
    return paperMillimetres(paperSize, width, height).value_or(QSize(210, 297));
}

QSize canvasSize(QSizeF paperMm, QMarginsF marginsMm, bool preview)
{
    const double widthMm = paperMm.width() - marginsMm.left() - marginsMm.right();
    const double heightMm = paperMm.height() - marginsMm.top() - marginsMm.bottom();
    // Whole pixels that fit on the printable part, never beyond it.
    int width = static_cast<int>(std::floor(widthMm / page::kMmPerPixel + 1e-6));
    int height = static_cast<int>(std::floor(heightMm / page::kMmPerPixel + 1e-6));
    if (preview) {
        width -= page::kPreviewShrink.width();
        height -= page::kPreviewShrink.height();
    }
    // The canvas is never smaller than 1 by 1, even when the margins or the preview shrink exceed
    // the paper.
    return {std::max(1, width), std::max(1, height)};
}

QPoint picturePlace(std::int32_t align, QSize canvas, QSize picture)
{
    const int dx = canvas.width() - picture.width();
    const int dy = canvas.height() - picture.height();
    // Any alignment outside the nine positions puts the picture at the top-left corner.
    if (align < TopLeft || align > BottomRight)
        return {0, 0};
    // For example, align 5 on a 100x80 canvas with a 40x30 picture: column 2 and row 1 give dx =
    // 60 and halfDown(50) = 25, so the picture sits at (60, 25), right and vertically centred.
    const int column = align % 3;
    const int row = align / 3;
    const int x = column == 0 ? 0 : column == 1 ? halfDown(dx) : dx;
    const int y = row == 0 ? 0 : row == 1 ? halfDown(dy) : dy;
    return {x, y};
}

QRect pictureRect(std::int32_t align, QSize canvas, QSize picture, bool stretch)
{
    // Stretch ignores the alignment and fills the whole canvas.
    if (stretch)
        return {QPoint(0, 0), canvas};
    return {picturePlace(align, canvas, picture), picture};
}

QImage greyPicture(const QImage& picture)
{
    // Converting to RGB32 lets every scanline be read as QRgb, whatever the input format. Below,
    // the +500 rounds the weighted sum to the nearest value, so white stays 255.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage grey(source.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < source.width(); ++x)
            out[x] = static_cast<uchar>((qRed(in[x]) * 299 + qGreen(in[x]) * 587 + qBlue(in[x]) * 114 + 500) / 1000);
    }
    return grey;
}

QByteArray pagePdf(const PageJob& job, const platform::PrinterPage& page)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(job.title);
        writer.setCreator(QStringLiteral("Marlo v2.1"));
        writer.setResolution(kPdfDpi);
        writer.setPageSize(QPageSize(page.paperMm, QPageSize::Millimeter, {}, QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);

        QPainter painter(&writer);
        // From here on, coordinates are millimetres. toMm moves a canvas rectangle in pixels past
        // the left and top margins.
        painter.scale(kPdfDpi / 25.4, kPdfDpi / 25.4); // one unit, one millimetre
        const QSize canvas = canvasSize(page.paperMm, page.marginsMm, false);
        const QPointF origin(page.marginsMm.left(), page.marginsMm.top());
        const auto toMm = [&origin](const QRect& pixels) {
            return QRectF(origin + QPointF(pixels.x(), pixels.y()) * page::kMmPerPixel,
                          QSizeF(pixels.size()) * page::kMmPerPixel);
        };
        if (!job.picture.isNull()) {
            // The clip keeps a picture larger than the canvas from spilling into the margins.
            painter.setClipRect(toMm(QRect(QPoint(0, 0), canvas)));
            const QImage picture = job.monochrome ? greyPicture(job.picture) : job.picture;
            painter.drawImage(toMm(pictureRect(job.align, canvas, picture.size(), job.stretch)), picture);
        }
    }
    return bytes;
}

platform::PrintResult printPage(const PageJob& job)
{
    platform::PrintResult result;
    const std::optional<platform::PrinterPage> page = platform::printerPage({}, job.paperMm, &result.error);
    // On failure, printerPage has already filled result.error, and result.printer stays empty.
    if (!page)
        return result;
    platform::PrintJob print;
    print.printer = page->printer;
    print.title = job.title;
    print.media = page->media;
    print.pdf = pagePdf(job, *page);
    print.highQuality = job.highQuality;
    print.monochrome = job.monochrome;
    if (print.pdf.isEmpty()) {
        result.printer = page->printer;
        result.error = QStringLiteral("The page could not be drawn.");
        return result;
    }
    return platform::submitPrintJob(print);
}

AAPrintPicture::AAPrintPicture(shell::AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

void AAPrintPicture::GetPaperWH(std::int16_t& width, std::int16_t& height) const
{
    // For unknown paper kinds, width and height are left as the caller passed them.
    if (const std::optional<QSize> paper = paperMillimetres(paperSize_, paperWidth_, paperHeight_)) {
        width = static_cast<std::int16_t>(paper->width());
        height = static_cast<std::int16_t>(paper->height());
    }
}

void AAPrintPicture::GetPrinterMargin()
{
    const QSize paper = pagePaperMillimetres(paperSize_, paperWidth_, paperHeight_);
    platform::askPrintSystem<platform::PageAnswer>(
        this,
        [paper] {
            platform::PageAnswer answer;
            answer.page = platform::printerPage({}, paper, &answer.error);
            return answer;
        },
        [this](const platform::PageAnswer& answer) {
            if (!answer.page) {
                emit MarginNotRead(answer.error);
                return;
            }
            margins_ = answer.page->marginsMm;
            emit MarginReaded(margins_);
        });
}

QImage AAPrintPicture::GetPreview()
{
    // PrintingNow is used up by one preview. While it is set, the canvas is drawn without the
    // preview shrink.
    const bool preview = !state_.PrintingNow;
    state_.PrintingNow = false;
    const QSize paper = pagePaperMillimetres(paperSize_, paperWidth_, paperHeight_);
    const QSize canvas = canvasSize(paper, margins_, preview);
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!picture_.isNull()) {
        QPainter painter(&image);
        painter.drawImage(pictureRect(align_, canvas, picture_.size(), stretch_), picture_);
    }
    return image;
}

void AAPrintPicture::PrintPicture(QObject* context, std::function<void(const platform::PrintResult&)> done)
{
    // Clearing the flag here keeps a stale value from affecting the next preview.
    state_.PrintingNow = false;
    PageJob job;
    job.picture = picture_;
    job.align = align_;
    job.stretch = stretch_;
    job.paperMm = pagePaperMillimetres(paperSize_, paperWidth_, paperHeight_);
    job.highQuality = state_.HighQ;
    job.monochrome = state_.BW;
    job.title = QStringLiteral("Marlo v2.1 capture");
    // The job is moved into the worker lambda, so later changes to the picture or alignment do not
    // reach a print already asked for.
    platform::askPrintSystem<platform::PrintResult>(context, [job = std::move(job)] { return printPage(job); },
                                                    std::move(done));
}

} // namespace marlo::captures
