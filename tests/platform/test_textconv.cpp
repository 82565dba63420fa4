/*
 * Tests text-to-number conversions and number-to-text formatting. The strict converters return an
 * empty optional unless the whole text is a number that fits the target type. Val reads only the
 * leading number and saturates at the largest double. Each table row goes through one converter,
 * and the input text is streamed into the failure message so a failing row names itself. The
 * round-trip test chains numberToText into textToSingle or textToDouble to show formatting keeps
 * enough digits.
 */
#include "platform/textconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace marlo::platform;

namespace {

// An empty expected value means the conversion must refuse the text.
struct BoolCase {
    const char* text;
    std::optional<bool> expected;
};

TEST(TextConv, Boolean)
{
    // Letter case and surrounding blanks do not matter for True and False. Any number is accepted,
    // and only zero is false, including hex "&H0". A comma, trailing letters or words like "yes"
    // are refused.
    const BoolCase cases[] = {
        {"True", true}, {"true", true}, {"TRUE", true}, {" False ", false}, {"fAlSe", false},
        {"0", false}, {"1", true}, {"-1", true}, {"0.0", false}, {"2.5", true}, {"&H0", false},
        {"maybe", std::nullopt}, {"", std::nullopt}, {"yes", std::nullopt}, {"1,5", std::nullopt},
        {"Truex", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textToBoolean(QString::fromUtf8(c.text)), c.expected) << c.text;
}

struct IntCase {
    const char* text;
    std::optional<long long> expected;
};

TEST(TextConv, IntegerHalvesToEvenAndRangeIsChecked)
{
    // Halves round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. The range is 16-bit, so
    // 32767.5 rounds to 32768 and is refused.
    const IntCase cases[] = {
        {"10", 10}, {" 40 ", 40}, {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"0.5", 0}, {"1.5", 2},
        {"32767", 32767}, {"-32768", -32768}, {"32767.5", std::nullopt}, {"32768", std::nullopt},
        {"-32769", std::nullopt}, {"1e3", 1000}, {"&HFF", 255}, {"&O17", 15}, {"+7", 7},
        {"abc", std::nullopt}, {"", std::nullopt}, {"10,5", std::nullopt}, {"1 0", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"12abc", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = textToInteger(QString::fromUtf8(c.text));
        // Expected values are held as long long and narrowed here to compare with the converter's
        // optional int16_t.
        if (c.expected)
            EXPECT_EQ(got, std::optional<std::int16_t>(static_cast<std::int16_t>(*c.expected))) << c.text;
        else
            EXPECT_FALSE(got.has_value()) << c.text;
    }
}

TEST(TextConv, LongRange)
{
    EXPECT_EQ(textToLong(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(textToLong(QStringLiteral("-2147483648")), std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(textToLong(QStringLiteral("2147483648")).has_value());
    EXPECT_EQ(textToLong(QStringLiteral("16777215")), 16777215);
    // A hex literal is read as a 32-bit pattern: 0x8000000F becomes a negative value rather than
    // an out-of-range one.
    EXPECT_EQ(textToLong(QStringLiteral("&H8000000F")), static_cast<std::int32_t>(0x8000000F));
}

TEST(TextConv, SingleIsLocaleFree)
{
    EXPECT_FLOAT_EQ(*textToSingle(QStringLiteral("10.5")), 10.5f);
    EXPECT_FLOAT_EQ(*textToSingle(QStringLiteral("40")), 40.0f);
    EXPECT_FLOAT_EQ(*textToSingle(QStringLiteral("-1.25e2")), -125.0f);
    // A comma is never a decimal separator, whatever the locale.
    EXPECT_FALSE(textToSingle(QStringLiteral("10,5")).has_value());
    // 1e39 fits a double but exceeds the float maximum of about 3.4e38, so the single conversion
    // refuses it.
    EXPECT_FALSE(textToSingle(QStringLiteral("1e39")).has_value());
    EXPECT_FALSE(textToSingle(QStringLiteral("1e400")).has_value());
}

TEST(TextConv, OverlongExponentsOverflowOrUnderflowLikeShortOnes)
{
    // Too large for any type, however many digits the exponent has; too small
    // reads as zero.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1e400", std::nullopt},
        {"1e9223372036854775807", std::nullopt},
        {"-1e9223372036854775807", std::nullopt},
        {"1e99999999999999999999999999", std::nullopt},
        {"0.0001e99999999999999999999999", std::nullopt},
        {"1e-9223372036854775808", 0.0},
        {"123e-99999999999999999999999", 0.0},
        {"0e9223372036854775807", 0.0},
    };
    const double largest = std::numeric_limits<double>::max();
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(textToDouble(QString::fromLatin1(text)), expected) << text;
        // The integer and single conversions agree with the double one: they refuse exactly the
        // overflowing rows, and zero fits them all.
        EXPECT_EQ(textToInteger(QString::fromLatin1(text)).has_value(), expected.has_value()) << text;
        EXPECT_EQ(textToSingle(QString::fromLatin1(text)).has_value(), expected.has_value()) << text;
        // Val saturates where the strict conversions refuse.
        const double saturated = text[0] == '-' ? -largest : largest;
        EXPECT_EQ(Val(QString::fromLatin1(text)), expected ? *expected : saturated) << text;
    }
}

TEST(TextConv, ValSaturatesNumbersTooLargeForADouble)
{
    const double largest = std::numeric_limits<double>::max();
    // 400 nines is about 1e400, beyond the double maximum of about 1.8e308.
    const QString nines(400, QLatin1Char('9'));
    // Val skips blanks inside the number and stops at the "x", and it accepts D as an exponent
    // letter. The 400 nines with e-500 give 1e-100, so mantissa and exponent are combined before
    // any overflow is judged.
    const std::pair<QString, double> cases[] = {
        {"+1e9223372036854775807", largest}, {" - 1 e 4 0 0 x", -largest}, {"1D999", largest},
        {nines, largest},                    {"-" + nines + ".5e3", -largest}, {"1e308", 1e308},
        {"0." + nines + "e-500", 0.0},       {nines + "e-500", 1e-100},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Val(text), expected) << text.left(30).toStdString();
}

TEST(TextConv, ValReadsTheLeadingNumber)
{
    // Reading stops at the first character that cannot continue the number. "2e" without exponent
    // digits gives 2, "1.2.3" stops at the second point, and text without a number gives 0.
    const std::pair<const char*, double> cases[] = {
        {"10.5abc", 10.5}, {"  1 2 3", 123}, {"abc", 0}, {"", 0}, {"-3.5", -3.5}, {"1e3x", 1000},
        {"2e", 2}, {"&H10", 16}, {"&O10", 8}, {".5", 0.5}, {"10,5", 10}, {"1.2.3", 1.2}, {"-", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(text)), expected) << text;
}

TEST(TextConv, NumberToText)
{
    EXPECT_EQ(numberToText(40.0), "40");
    EXPECT_EQ(numberToText(10.5), "10.5");
    EXPECT_EQ(numberToText(-0.25), "-0.25");
    EXPECT_EQ(numberToText(0.0), "0");
    // 1e15 switches to E notation, while the 15-digit 123456789012345 still prints in full.
    EXPECT_EQ(numberToText(1e15), "1E+15");
    EXPECT_EQ(numberToText(123456789012345.0), "123456789012345");
    EXPECT_EQ(numberToText(0.1), "0.1");
    EXPECT_EQ(numberToText(10.5f), "10.5");
    EXPECT_EQ(numberToText(0.1f), "0.1");
    // A float prints with seven significant digits, so 12345678 becomes 1.234568E+07.
    EXPECT_EQ(numberToText(12345678.0f), "1.234568E+07");
    EXPECT_EQ(numberToText(-32768), "-32768");
    EXPECT_EQ(booleanToText(true), "True");
    EXPECT_EQ(booleanToText(false), "False");
}

TEST(TextConv, RoundTripThroughText)
{
    // Floats must come back exactly; doubles within a relative 1e-14.
    for (float v : {0.1f, 10.5f, 40.0f, -3.75f, 1234.5f, 1e-3f})
        EXPECT_EQ(*textToSingle(numberToText(v)), v);
    for (double v : {0.1, 1.0 / 3.0, 2.5e-7, 987654.321})
        EXPECT_NEAR(*textToDouble(numberToText(v)), v, std::abs(v) * 1e-14);
}

} // namespace
