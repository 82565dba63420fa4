#pragma once

#include <QString>

namespace marlo::shell {

// Seconds after midnight as "hh:mm:ss", hours 00 to 23 (a whole day wraps to
// "00:00:00").
QString SecondsToTime(double dSeconds);

// A player position in seconds as "hh:mm:ss": rounded to the nearest second
// (halves to even); hours of three or more digits are written whole.
QString FormatPosition(double ts);

} // namespace marlo::shell
