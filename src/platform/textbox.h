#pragma once

class QLineEdit;

namespace marlo::platform {

// What a paste or a drop may bring into a digits-only box: digits only, or
// also a whole number with its sign ("-5"), for a box whose own check on
// every change corrects a number out of its range.
enum class PastedText { Digits, WholeNumbers };

// Gives a text box the digits-only edit style: what the user enters (keys,
// input-method text, a paste, a drop) is refused unless it is all digits,
// or for a paste or a drop what `pasted` lets in. Text the program sets is
// not filtered, so a box may still show a sign or a blank it was given, and
// typing digits around them works. Applying it twice changes nothing.
void SetNumbersOnly(QLineEdit& box, PastedText pasted = PastedText::Digits);

} // namespace marlo::platform
