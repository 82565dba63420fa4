#pragma once

#include "platform/printing.h"
#include "shell/appstate.h"

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace marlo::captures {

// Where the picture sits on the page, row by row.
enum PageAlignment : std::int32_t {
    TopLeft = 0,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

// The paper sizes.
enum PaperSizeKind : std::int32_t {
    PaperCustom = 0, // PaperWidth x PaperHeight
    PaperA5,
    PaperA4,
    PaperA3,
    PaperB4,
    PaperB5,         // JIS B5
    PaperQuarto,
};

namespace page {
// The picture keeps the size its pixels have on the screen: 96 pixels an inch.
inline constexpr double kScreenDpi = 96.0;
inline constexpr double kMmPerPixel = 25.4 / kScreenDpi;
// The preview's page is this much narrower and lower than the printed one.
inline constexpr QSize kPreviewShrink{420, 780};
} // namespace page

// The paper of a `PaperSizeKind` in millimetres; nothing for a value outside
// 0..6. Custom paper is `width` x `height`.
std::optional<QSize> paperMillimetres(std::int32_t paperSize, std::int16_t width, std::int16_t height);

// The paper a page is laid out on: a size outside 0..6 counts as A4.
QSize pagePaperMillimetres(std::int32_t paperSize, std::int16_t width, std::int16_t height);

// The page canvas in screen pixels: the printable part of the paper (paper
// less the printer's margins), shrunk for a preview. At least 1 x 1.
QSize canvasSize(QSizeF paperMm, QMarginsF marginsMm, bool preview);

// The picture's top left corner on the canvas for an alignment (any other
// value is the top left corner). Halves of an odd difference round down.
QPoint picturePlace(std::int32_t align, QSize canvas, QSize picture);

// Where the picture is painted on the canvas: its place at its own size, or
// the whole canvas with `stretch`. The canvas cuts what lies outside it.
QRect pictureRect(std::int32_t align, QSize canvas, QSize picture, bool stretch);

// The picture in grey, by the usual weights of red, green and blue.
QImage greyPicture(const QImage& picture);

// Everything a print needs, taken on the user-interface thread.
struct PageJob {
    QImage picture;
    std::int32_t align = MiddleCenter;
    bool stretch = false;
    QSize paperMm;
    bool highQuality = true;
    bool monochrome = false;
    QString title;
};

// The page as a PDF: the paper of `page`, the picture placed on its printable
// part and cut at its edges, embedded at its own pixels. Safe off the
// user-interface thread.
QByteArray pagePdf(const PageJob& job, const platform::PrinterPage& page);

// Lays the page out on the default printer's paper, draws it and sends it.
// Runs off the user-interface thread.
platform::PrintResult printPage(const PageJob& job);

// `AAPrintPicture`: places one picture on a page of a chosen paper size, and
// prints that page on the default printer or hands back its preview. The host
// sets `Align`, `Picture` and `Stretch` and then calls GetPreview or
// PrintPicture; setting a property lays nothing out.
class AAPrintPicture : public QObject {
    Q_OBJECT
public:
    explicit AAPrintPicture(shell::AppState& state, QObject* parent = nullptr);

    std::int32_t Align() const { return align_; }
    void setAlign(std::int32_t value) { align_ = value; }
    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& value) { picture_ = value; }
    // Kept and handed back only; printing always goes to the default printer.
    const QString& DefultPrinter() const { return printerName_; }
    void setDefultPrinter(const QString& value) { printerName_ = value; }
    std::int32_t PaperSize() const { return paperSize_; }
    void setPaperSize(std::int32_t value) { paperSize_ = value; }
    std::int16_t PaperWidth() const { return paperWidth_; }
    void setPaperWidth(std::int16_t value) { paperWidth_ = value; }
    std::int16_t PaperHeight() const { return paperHeight_; }
    void setPaperHeight(std::int16_t value) { paperHeight_ = value; }
    bool Stretch() const { return stretch_; }
    void setStretch(bool value) { stretch_ = value; }

    // The paper of `PaperSize` in millimetres; left as they are for a value
    // outside 0..6.
    void GetPaperWH(std::int16_t& width, std::int16_t& height) const;

    // Asks the default printer for its paper and unprintable margins, off the
    // user-interface thread. When the answer comes, the margins are kept and
    // MarginReaded is raised; without a printer or a print system the margins
    // keep their values and MarginNotRead says why. Nothing is raised once
    // this object has gone.
    void GetPrinterMargin();
    QMarginsF margins() const { return margins_; }

    // Lays the page out and returns the canvas: the picture at its place (or
    // stretched) on the printable part of the page, with the margins last
    // measured (GetPrinterMargin), shrunk for the preview unless PrintingNow
    // is set. Clears PrintingNow. Asks no printer, so a host lays out as
    // often as it needs and again once the margins have come.
    QImage GetPreview();

    // Prints the page on the default printer with HighQ and BW, off the
    // user-interface thread. `done` runs on the user-interface thread with
    // the outcome, unless `context` (when given) has gone by then. Clears
    // PrintingNow.
    void PrintPicture(QObject* context, std::function<void(const platform::PrintResult&)> done);

signals:
    void MarginReaded(QMarginsF marginsMm);
    void MarginNotRead(const QString& why);

private:
    shell::AppState& state_;
    QString printerName_;
    std::int32_t align_ = MiddleCenter;
    std::int32_t paperSize_ = PaperA4;
    std::int16_t paperWidth_ = 210;
    std::int16_t paperHeight_ = 297;
    bool stretch_ = false;
    QMarginsF margins_;
    QImage picture_;
};

} // namespace marlo::captures
