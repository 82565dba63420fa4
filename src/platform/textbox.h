#pragma once

class QLineEdit;

namespace marlo::platform {

// Gives a text box the digits-only edit style: what the user enters (keys,
// input-method text, a paste, a drop) is refused unless it is all digits.
// Text the program sets is not filtered, so a box may still show a sign or a
// blank it was given, and typing digits around them works. Applying it twice
// changes nothing.
void SetNumbersOnly(QLineEdit& box);

} // namespace marlo::platform
