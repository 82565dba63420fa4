#include "platform/textbox.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace marlo::platform {

void SetNumbersOnly(QLineEdit& box)
{
    static const char* const kMarker = "marloDigitsOnly";
    if (box.property(kMarker).toBool())
        return;
    box.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &box));
    box.setProperty(kMarker, true);
}

} // namespace marlo::platform
