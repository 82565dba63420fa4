#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Conversions between stored text and typed values. They never depend on the
// user's locale: the decimal separator is always ".", and "10,5" is not a
// number.
namespace marlo::platform {

// "True"/"False" in any letter case, or a number (0 is False, any other number
// True). Blanks around the text are ignored. Anything else is rejected.
std::optional<bool> textToBoolean(QStringView text);

// A whole text that is a decimal number (optional sign, digits, one ".",
// optional exponent) or a "&H" hexadecimal / "&O" octal number, blanks around
// it ignored.
std::optional<double> textToDouble(QStringView text);

// 16-bit and 32-bit integers: the number rounded to the nearest whole number,
// halves to even; a number out of range is rejected.
std::optional<std::int16_t> textToInteger(QStringView text);
std::optional<std::int32_t> textToLong(QStringView text);

// A 32-bit float; a number beyond the float range is rejected.
std::optional<float> textToSingle(QStringView text);

// The leading number of a text, as far as it reads as one: blanks anywhere are
// skipped, "&H"/"&O" prefixes are understood, and a text that starts with no
// number gives 0. A number too large for a double saturates at the largest
// double of its sign, so a caller's range check takes it as above its maximum
// (or below its minimum).
double Val(QStringView text);

// Number to text the way settings store them: whole numbers without a decimal
// point ("40"), at most 15 significant digits for a double and 7 for a float,
// an exponent ("1E+15") only for very large or small magnitudes.
QString numberToText(double value);
QString numberToText(float value);
QString numberToText(long long value);
inline QString numberToText(int value) { return numberToText(static_cast<long long>(value)); }

// "True" or "False".
QString booleanToText(bool value);

} // namespace marlo::platform
