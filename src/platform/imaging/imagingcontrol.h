#pragma once

#include "platform/imaging/imagingview.h"
#include "platform/olecolor.h"
#include "platform/imaging/picturefile.h"
#include "platform/imaging/textdraw.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

class QScrollBar;

#include <optional>
#include <vector>

namespace marlo::platform {

// A widget that holds one picture, shows it, and loads, saves, pastes and
// writes text into it. Windows place one wherever a picture is shown or held
// (the capture window's `Lead1`, the main window's `ThumbHold`, ...).
//
// Sizes, positions and mouse coordinates are in the control's scale units
// (pixels or twips); bitmap sizes are always pixels.
class ImagingControl : public QWidget {
    Q_OBJECT

public:
    // Paste only answers whether the clipboard holds a picture.
    static constexpr int kPasteTestOnly = 0x4000;

    explicit ImagingControl(QWidget* parent = nullptr);

    // The picture as a value. Setting one keeps an independent copy (the
    // source keeps its own); an empty image releases the picture.
    QImage bitmap() const { return bitmap_; }
    void setBitmap(const QImage& bitmap);
    void releaseBitmap() { setBitmap(QImage()); }
    bool hasBitmap() const { return !bitmap_.isNull(); }
    int bitmapWidth() const { return bitmap_.width(); }
    int bitmapHeight() const { return bitmap_.height(); }
    int bitmapBits() const;

    // The picture as a picture object for other widgets; setting a null
    // pixmap releases the picture.
    QPixmap picture() const;
    void setPicture(const QPixmap& picture);

    // With kPasteTestOnly: nonzero when the clipboard holds a picture, and
    // nothing changes. With 0: the clipboard's picture replaces this one;
    // nonzero when it did, 0 (picture unchanged) when there was none.
    int paste(int flags);
    // Puts the picture on the clipboard; false without a picture.
    bool copy() const;

    // Loads a picture file. `bits` 0 keeps the file's own depth (8, 24 or 32
    // converts); `page` 0 or 1 is the first page; `pages` 1 loads one, -1
    // every page from `page` on (the frames of an animation). The bitmap is
    // the first page loaded. False, with errorText(), when the file cannot be
    // loaded; the picture is then unchanged.
    bool load(const QString& path, int bits = 0, int page = 0, int pages = 1);
    // Saves with a file-format code, bits per pixel and quality factor; only
    // single-page files are written. False, with errorText(), on failure, and
    // an existing file is then left as it was.
    bool save(const QString& path, int formatCode, int bits, int quality,
              bool multipage = false);
    QString errorText() const { return errorText_; }

    // Pages of the last load.
    int frameCount() const { return static_cast<int>(frames_.size()); }
    QImage frame(int index) const;
    int frameDelayMs(int index) const;

    // Reads what a file holds without loading it; animated() tells the result.
    bool queryFile(const QString& path);
    const PictureFileInfo& fileInfo() const { return fileInfo_; }
    bool animated() const { return fileInfo_.animated; }

    ScaleMode scaleMode() const { return view_.scaleMode; }
    void setScaleMode(ScaleMode mode) { view_.scaleMode = mode; }
    PaintMode paintMode() const { return view_.paintMode; }
    void setPaintMode(PaintMode mode);
    int zoomFactor() const { return view_.zoomPercent; }
    // Percent; values below 1 are refused (false, nothing changes).
    bool setZoomFactor(int percent);

    // A frame of this colour around the picture; none by default.
    std::optional<OleColor> frameColor() const { return frameColor_; }
    void setFrameColor(std::optional<OleColor> color);

    bool autoRepaint() const { return autoRepaint_; }
    void setAutoRepaint(bool on) { autoRepaint_ = on; }
    bool backErase() const { return backErase_; }
    void setBackErase(bool on) { backErase_ = on; }
    // With auto scroll on, scroll bars appear while the picture is drawn
    // larger than the control.
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool on);
    QPoint scrollPosition() const;
    // Paints now.
    void forceRepaint();

    // The control's inner size.
    double displayWidth() const;
    double displayHeight() const;
    // Rectangles, left, top, width, height; setting a bitmap resets them.
    void setDisplayRect(double left, double top, double width, double height);
    void setSourceRect(double left, double top, double width, double height);
    void setDisplayClipRect(double left, double top, double width, double height);
    void setSourceClipRect(double left, double top, double width, double height);
    // The size the picture is drawn at.
    double destinationWidth() const;
    double destinationHeight() const;

    // Draws styled text into the picture; the drawing's rectangle is in scale
    // units. Each call takes every text value it uses from `drawing`. False
    // without a picture.
    bool drawText(const QString& text, const TextDrawing& drawing);

    QSize sizeHint() const override;

signals:
    // Button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt;
    // x and y in scale units.
    void mousePressed(int button, int shift, double x, double y);
    void mouseMoved(int button, int shift, double x, double y);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pictureChanged();
    void changed();
    QRectF scaledRect(double left, double top, double width, double height) const;
    QRectF destination() const;
    void updateScrollBars();

    QImage bitmap_;
    std::vector<QImage> frames_;
    std::vector<int> frameDelays_;
    PictureFileInfo fileInfo_;
    ImagingView view_;
    std::optional<OleColor> frameColor_;
    bool autoRepaint_ = true;
    bool backErase_ = true;
    bool autoScroll_ = true;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    QString errorText_;
};

} // namespace marlo::platform
