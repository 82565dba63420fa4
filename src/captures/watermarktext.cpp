/*
 * Keeps the watermark dialog's state: Save is enabled for any non-empty text, and save stores the
 * text in AppState.sFontText.
 */
#include "captures/watermarktext.h"

#include "platform/cursors.h"

namespace marlo::captures {

QString watermarkDialogTitle()
{
    // Forty-one spaces separate the two parts of the title.
    return QStringLiteral("Enter Watermark Text") + QString(41, QLatin1Char(' ')) +
           QStringLiteral("Using saved font options.");
}

WatermarkTextLogic::WatermarkTextLogic(shell::AppState& state)
    : state_(state)
{
}

void WatermarkTextLogic::textChanged(const QString& text)
{
    saveEnabled_ = !text.isEmpty();
}

void WatermarkTextLogic::save(const QString& text)
{
    shell::MainHost* main = state_.services.main;
    // Trimming makes a text of blanks only a cancel, though textChanged enables Save for it; a
    // kept text is stored untrimmed.
    if (text.trimmed().isEmpty()) {
        if (main != nullptr)
            main->setStatus(0, QStringLiteral("Cancelled"));
    } else {
        if (main != nullptr)
            main->setStatus(0, QStringLiteral("Enter watermark text."));
        state_.sFontText = text;
    }
    platform::DefaultCursor();
}

} // namespace marlo::captures
