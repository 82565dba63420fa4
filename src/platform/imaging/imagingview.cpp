/*
 * Pure geometry: conversion between scale units and pixels, and which part of the bitmap is shown
 * and where it lands, with an empty rectangle standing for an unset one.
 */
#include "platform/imaging/imagingview.h"

#include "platform/twips.h"

#include <cmath>

namespace marlo::platform {

double toScaleUnits(ScaleMode mode, double pixels)
{
    // Pixel mode passes values through; twips mode rounds to whole pixels first, so fractions are
    // lost.
    if (mode != ScaleMode::Twips)
        return pixels;
    return pixelsToTwips(static_cast<int>(std::lround(pixels)));
}

double fromScaleUnits(ScaleMode mode, double units)
{
    if (mode != ScaleMode::Twips)
        return units;
    return twipsToPixels(static_cast<int>(std::lround(units)));
}

QRectF rectFromScaleUnits(ScaleMode mode, const QRectF& units)
{
    return {fromScaleUnits(mode, units.left()), fromScaleUnits(mode, units.top()),
            fromScaleUnits(mode, units.width()), fromScaleUnits(mode, units.height())};
}

QRectF shownSource(const ImagingView& view, QSize bitmapSize)
{
    const QRectF whole(QPointF(0, 0), QSizeF(bitmapSize));
    // An unset source rectangle shows the whole bitmap.
    return view.sourceRect.isEmpty() ? whole : view.sourceRect;
}

QRectF destinationRect(const ImagingView& view, QSize bitmapSize, QSize controlSize)
{
    switch (view.paintMode) {
    case PaintMode::Fit:
        // Fit ignores the source and display rectangles for placement and stretches over the
        // control.
        return {QPointF(0, 0), QSizeF(controlSize)};
    case PaintMode::Zoom: {
        const QSizeF shown = shownSource(view, bitmapSize).size();
        // Example: a 200x100 source at 150 percent is drawn 300x150 at the origin; the display
        // rectangle is ignored.
        return {QPointF(0, 0), shown * (view.zoomPercent / 100.0)};
    }
    case PaintMode::Normal:
    default:
        if (!view.displayRect.isEmpty())
            return view.displayRect;
        return {QPointF(0, 0), shownSource(view, bitmapSize).size()};
    }
}

} // namespace marlo::platform
