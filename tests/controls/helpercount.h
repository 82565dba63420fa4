#pragma once

#include "controls/helperwindows.h"

#include <QApplication>

namespace marlo::controls::test {

// Helper windows that exist (visible or not) once pending deletions ran;
// with `shownOnly` only those on screen.
inline int helperWindowCount(bool shownOnly = false)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<HelperWindow*>(w) != nullptr && (!shownOnly || !w->isHidden()))
            ++count;
    }
    return count;
}

} // namespace marlo::controls::test
