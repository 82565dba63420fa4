#pragma once

class QLineEdit;

namespace marlo::platform {

// Gives a text box the digits-only edit style: keys other than digits are
// refused. Applying it twice changes nothing.
void SetNumbersOnly(QLineEdit& box);

} // namespace marlo::platform
