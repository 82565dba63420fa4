/*
 * Formats a count of seconds as "hh:mm:ss" in two ways. One wraps the count into a single day for
 * clock times. The other writes a clamped, rounded player position whose hours may run past 23.
 */
#include "shell/timeformat.h"

#include <algorithm>
#include <cmath>

namespace marlo::shell {

namespace {

QString twoDigits(long long n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString hms(long long hours, long long minutes, long long seconds)
{
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

} // namespace

QString SecondsToTime(double dSeconds)
{
    if (!std::isfinite(dSeconds))
        return hms(0, 0, 0);
    constexpr long long kDay = 24 * 3600;
    long long s = std::llround(std::fmod(dSeconds, static_cast<double>(kDay)));
    // fmod keeps the input's sign, and llround can reach a whole day, so this folds both into
    // 0..86399: -1 gives 86399, "23:59:59", and 86399.6 rounds to 86400, giving 0.
    s = ((s % kDay) + kDay) % kDay;
    return hms(s / 3600, (s % 3600) / 60, s % 60);
}

QString FormatPosition(double ts)
{
    // Players report no negative or endless positions; keep the arithmetic
    // defined if one ever does.
    if (!std::isfinite(ts) || ts < 0)
        ts = 0;
    ts = std::min(ts, 1e15);
    const long long s = static_cast<long long>(std::nearbyint(ts));
    return hms(s / 3600, (s % 3600) / 60, s % 60);
}

} // namespace marlo::shell
