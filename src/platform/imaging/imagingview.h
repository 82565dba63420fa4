#pragma once

#include <QRectF>
#include <QSize>

// Where and how the imaging control paints its picture: the pure geometry,
// free of any widget.

namespace marlo::platform {

// Units of the control's sizes, positions and mouse events.
enum class ScaleMode : int { Twips = 1, Pixels = 3 };

// Normal: the picture goes into the display rectangle (by default its own
// size at the top left). Fit: stretched over the whole control. Zoom: its own
// size times the zoom factor, at the top left.
enum class PaintMode : int { Normal = 0, Fit = 1, Zoom = 4 };

struct ImagingView {
    ScaleMode scaleMode = ScaleMode::Pixels;
    PaintMode paintMode = PaintMode::Normal;
    int zoomPercent = 100;
    // All in pixels; an empty rectangle means "not set".
    QRectF sourceRect;  // part of the bitmap shown; default the whole bitmap
    QRectF displayRect; // where it goes in the control (Normal mode)
    QRectF sourceClip;  // only this part of the source is painted
    QRectF displayClip; // only this part of the control is painted
};

// Between pixels and the scale units (15 twips make a pixel).
double toScaleUnits(ScaleMode mode, double pixels);
double fromScaleUnits(ScaleMode mode, double units);
QRectF rectFromScaleUnits(ScaleMode mode, const QRectF& units);

// The part of the bitmap that is shown, in bitmap pixels.
QRectF shownSource(const ImagingView& view, QSize bitmapSize);

// Where that part is drawn in the control, in control pixels.
QRectF destinationRect(const ImagingView& view, QSize bitmapSize, QSize controlSize);

} // namespace marlo::platform
