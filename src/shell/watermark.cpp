/*
 * Turns the shared state's watermark settings into one look and draws the watermark text onto a
 * picture with it. The state-taking DrawWatermark checks UseWatermark, builds the look through
 * watermarkLook and hands it to the look-taking overload. That overload does the drawing through
 * the platform text drawer, scaled to the size the picture is shown at.
 */
#include "shell/watermark.h"

namespace marlo::shell {

platform::WatermarkLook watermarkLook(const AppState& state)
{
    platform::WatermarkLook look;
    look.fontName = state.SFontName;
    look.fontSize = static_cast<double>(state.SFontSize);
    look.bold = state.SFontBold;
    look.italic = state.SFontItalic;
    look.color = static_cast<platform::OleColor>(state.sFontColor);
    look.left = static_cast<double>(state.PositionX);
    look.top = static_cast<double>(state.PositionY);
    look.wordWrap = state.WordWrap;
    look.useShadows = state.UseShadows;
    look.angleDegrees = state.sFontWatermarkTextAngle;
    look.borderColor = static_cast<platform::OleColor>(state.sFontBorderColor);
    look.style = state.WatermarkTextStyle;
    look.shadowColor = static_cast<platform::OleColor>(state.sFontShadowColor);
    look.shadowX = state.TextShadowPosX;
    look.shadowY = state.TextShadowPosY;
    return look;
}

bool DrawWatermark(const AppState& state, QImage& picture, QSizeF destinationSize)
{
    // The && short-circuits: with UseWatermark off, no look is built, the picture is left
    // untouched and false comes back.
    return state.UseWatermark && DrawWatermark(watermarkLook(state), state.sFontText, picture, destinationSize);
}

bool DrawWatermark(const platform::WatermarkLook& look, const QString& text, QImage& picture,
                   QSizeF destinationSize)
{
    if (picture.isNull() || text.isEmpty())
        return false;
    // QSizeF::isEmpty is true for a zero or negative width or height, so an unknown display size
    // falls back to the picture's own pixel size; for example, a 640x480 image with QSizeF() is
    // drawn as if shown at 640x480.
    if (destinationSize.isEmpty())
        destinationSize = QSizeF(picture.size());
    platform::drawStyledText(picture, text, platform::watermarkDrawing(look, destinationSize));
    return true;
}

} // namespace marlo::shell
