#include "platform/textconv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace marlo::platform {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

QStringView trimmed(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// Reads "&H..." or "&O..." digits; returns the number of characters used
// (0 when the text does not start with such a prefix and at least one digit).
qsizetype readRadixNumber(QStringView text, double& out)
{
    if (text.size() < 3 || text[0] != QLatin1Char('&'))
        return 0;
    const QChar kind = text[1].toUpper();
    int base = 0;
    if (kind == QLatin1Char('H'))
        base = 16;
    else if (kind == QLatin1Char('O'))
        base = 8;
    else
        return 0;
    std::uint64_t value = 0;
    qsizetype i = 2;
    for (; i < text.size(); ++i) {
        const char16_t u = QChar(text[i]).toUpper().unicode();
        int d = -1;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'A' && u <= u'F')
            d = 10 + (u - u'A');
        if (d < 0 || d >= base)
            break;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    if (i == 2)
        return 0;
    // Like the 32-bit forms: &HFFFF is -1 as a 16-bit literal; keep the
    // 32-bit reading, which is what settings and colours use.
    if (value > 0x7FFFFFFFull)
        out = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    else
        out = static_cast<double>(value);
    return i;
}

// The power of ten of a decimal text's leading digit, plus one: "123" gives 3,
// "0.01" gives -1, "5e400" gives 401. Only used to tell overflow from underflow.
long long decimalMagnitude(const std::string& s)
{
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    bool seenNonZero = false;
    bool afterDot = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        const char c = s[i];
        if (c == '.') {
            afterDot = true;
        } else if (!afterDot) {
            if (seenNonZero || c != '0') {
                seenNonZero = true;
                ++integerDigits;
            }
        } else if (!seenNonZero) {
            if (c == '0')
                ++leadingFractionZeros;
            else
                seenNonZero = true;
        }
    }
    // An exponent of any length is read up to a bound far beyond every
    // double and every text that fits in memory, so the sum below cannot
    // overflow: "1e9223372036854775807" is an overflow, as "1e400" is.
    constexpr long long kExponentBound = 1'000'000'000'000'000LL;
    long long exponent = 0;
    if (i < s.size()) {
        std::size_t j = i + 1;
        const bool negative = j < s.size() && s[j] == '-';
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j)
            exponent = std::min(kExponentBound, exponent * 10 + (s[j] - '0'));
        if (negative)
            exponent = -exponent;
    }
    const long long lead = integerDigits > 0 ? integerDigits : -leadingFractionZeros;
    return lead + exponent;
}

std::optional<double> parseDecimal(const std::string& s)
{
    // Only digits, one sign at the front, ".", and an exponent are allowed;
    // from_chars alone would also take "inf" and "nan".
    if (s.empty())
        return std::nullopt;
    std::size_t start = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        start = 1;
    }
    bool digits = false;
    bool dot = false;
    std::size_t i = start;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !dot)
            dot = true;
        else
            break;
    }
    if (!digits)
        return std::nullopt;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E')
            return std::nullopt;
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        const std::size_t expDigits = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j;
        if (j == expDigits || j != s.size())
            return std::nullopt;
    }
    double value = 0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ptr != last)
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no number.
        if (decimalMagnitude(s.substr(start)) > 0)
            return std::nullopt;
        value = 0;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

template <typename Int>
std::optional<Int> roundToInteger(std::optional<double> number)
{
    if (!number)
        return std::nullopt;
    const double r = std::nearbyint(*number); // halves to even
    if (r < static_cast<double>(std::numeric_limits<Int>::min())
        || r > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}

QString formatGeneral(double value, int precision)
{
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    if (ec != std::errc())
        return QStringLiteral("0");
    QString text = QString::fromLatin1(buf, ptr - buf);
    // "1e+15" -> "1E+15"; to_chars trims trailing zeros already.
    return text.toUpper();
}

} // namespace

std::optional<bool> textToBoolean(QStringView text)
{
    const QStringView t = trimmed(text);
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (auto number = textToDouble(t))
        return *number != 0.0;
    return std::nullopt;
}

std::optional<double> textToDouble(QStringView text)
{
    const QStringView t = trimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    double radix = 0;
    if (const qsizetype used = readRadixNumber(t, radix)) {
        if (used == t.size())
            return radix;
        return std::nullopt;
    }
    for (QChar c : t) {
        if (c.unicode() >= 128)
            return std::nullopt;
    }
    return parseDecimal(t.toString().toStdString());
}

std::optional<std::int16_t> textToInteger(QStringView text)
{
    return roundToInteger<std::int16_t>(textToDouble(text));
}

std::optional<std::int32_t> textToLong(QStringView text)
{
    return roundToInteger<std::int32_t>(textToDouble(text));
}

std::optional<float> textToSingle(QStringView text)
{
    const auto number = textToDouble(text);
    if (!number || std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*number);
}

double Val(QStringView text)
{
    // Drop the blanks first: "1 2 3" reads as 123.
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (!isBlank(c))
            compact.append(c);
    }
    double radix = 0;
    if (readRadixNumber(compact, radix) > 0)
        return radix;

    std::string s;
    qsizetype i = 0;
    if (i < compact.size() && (compact[i] == QLatin1Char('+') || compact[i] == QLatin1Char('-')))
        s.push_back(static_cast<char>(compact[i++].unicode()));
    bool digits = false;
    bool dot = false;
    for (; i < compact.size(); ++i) {
        const char16_t c = compact[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digits = true;
            s.push_back(static_cast<char>(c));
        } else if (c == u'.' && !dot) {
            dot = true;
            s.push_back('.');
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    // An exponent counts only when digits follow it.
    if (i < compact.size()) {
        const char16_t e = compact[i].toUpper().unicode();
        if (e == u'E' || e == u'D') {
            std::string exponent = "e";
            qsizetype j = i + 1;
            if (j < compact.size() && (compact[j] == QLatin1Char('+') || compact[j] == QLatin1Char('-')))
                exponent.push_back(static_cast<char>(compact[j++].unicode()));
            bool expDigits = false;
            while (j < compact.size() && compact[j].unicode() >= u'0' && compact[j].unicode() <= u'9') {
                exponent.push_back(static_cast<char>(compact[j++].unicode()));
                expDigits = true;
            }
            if (expDigits)
                s += exponent;
        }
    }
    if (const auto value = parseDecimal(s))
        return *value;
    // Digits that no double holds (an exponent or a run of digits too long):
    // the number saturates at the largest of its sign.
    const double largest = std::numeric_limits<double>::max();
    return s.front() == '-' ? -largest : largest;
}

QString numberToText(double value)
{
    return formatGeneral(value, 15);
}

QString numberToText(float value)
{
    return formatGeneral(static_cast<double>(value), 7);
}

QString numberToText(long long value)
{
    return QString::number(value);
}

QString booleanToText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace marlo::platform
