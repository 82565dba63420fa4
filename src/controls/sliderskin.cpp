/*
 * Gives a QSlider the program's look through a style sheet.
 */
#include "controls/sliderskin.h"

#include <QSlider>

namespace marlo::controls {

void skinSlider(QSlider* slider)
{
    // A null slider is ignored.
    if (slider == nullptr)
        return;
    // The groove is 4 px high, and the handle's −6 px vertical margin lets it stand out above and
    // below the groove. `sub-page` is the part of the groove before the handle. The disabled rules
    // grey both the filled part and the handle.
    slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: #15161a; border: 1px solid #4a4d53; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #cd951f; border-radius: 2px; }"
        "QSlider::handle:horizontal { width: 10px; margin: -6px 0; border-radius: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f0f0f0, stop:1 #9a9a9a);"
        " border: 1px solid #202020; }"
        "QSlider::sub-page:horizontal:disabled { background: #6a6a6a; }"
        "QSlider::handle:horizontal:disabled { background: #8a8a8a; border: 1px solid #404040; }"));
}

} // namespace marlo::controls
