#pragma once

#include "controls/ucshadow.h"

#include <QPixmap>

namespace marlo::test {

// A desktop with per-pixel alpha whose screen copies are plain grey, for the
// fades of a window's Shadow control (setEnvironment).
inline controls::ShadowEnvironment layeredDesktop()
{
    controls::ShadowEnvironment env;
    env.perPixelAlpha = [](const QScreen*) { return true; };
    env.grabScreen = [](QScreen*, const QRect& area) {
        QPixmap copy(area.size());
        copy.fill(Qt::gray);
        return copy;
    };
    return env;
}

} // namespace marlo::test
