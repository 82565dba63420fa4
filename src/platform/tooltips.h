#pragma once

#include <QString>

class QWidget;

namespace marlo::platform {

// Each control keeps its tooltip text in its tag; a window that loads copies
// the tags into the tooltips when tooltips are on and clears them when off.
void setTag(QWidget& control, const QString& tag);
QString tag(const QWidget& control);

// The tooltip pass over a window's controls (the window and all its children).
void applyToolTips(QWidget& window, bool toolTipsOn);

} // namespace marlo::platform
