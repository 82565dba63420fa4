/*
 * Keeps each control's tooltip text in a dynamic Qt property and, on demand, copies it into or
 * clears it from the tooltips of a window's descendants.
 */
#include "platform/tooltips.h"

#include <QVariant>
#include <QWidget>

namespace marlo::platform {

namespace {
constexpr const char* kTagProperty = "marloTag";
}

void setTag(QWidget& control, const QString& tag)
{
    control.setProperty(kTagProperty, tag);
}

QString tag(const QWidget& control)
{
    // A control whose tag was never set gives an empty string, so turning tooltips on leaves it
    // with none.
    return control.property(kTagProperty).toString();
}

void applyToolTips(QWidget& window, bool toolTipsOn)
{
    const auto controls = window.findChildren<QWidget*>();
    for (QWidget* control : controls)
        control->setToolTip(toolTipsOn ? tag(*control) : QString());
}

} // namespace marlo::platform
