#include "shell/captureformats.h"
#include "shell/timeformat.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace marlo::shell;

namespace {

TEST(Formats, WhatTypeFilesTable)
{
    struct Case {
        std::int16_t index, format, quality, bits;
    };
    const Case cases[] = {{0, 6, 0, 24}, {1, 10, 2, 24}, {2, 4, 0, 32}, {3, 2, 0, 8},
                          {4, 3, 0, 32}, {5, 75, 0, 24}, {6, 76, 0, 24}};
    for (const Case& c : cases) {
        std::int16_t type = c.index, factor = -1, bits = -1;
        WhatTypeFiles(type, factor, bits);
        EXPECT_EQ(type, c.format) << c.index;
        EXPECT_EQ(factor, c.quality) << c.index;
        EXPECT_EQ(bits, c.bits) << c.index;
    }
    for (std::int16_t other : {std::int16_t{-1}, std::int16_t{7}, std::int16_t{75}}) {
        std::int16_t type = other, factor = 9, bits = 9;
        WhatTypeFiles(type, factor, bits);
        EXPECT_EQ(type, other);
        EXPECT_EQ(factor, 9);
        EXPECT_EQ(bits, 9);
    }
}

TEST(Formats, IndexComesFromTheLastThreeCharacters)
{
    EXPECT_EQ(formatIndexOfExt(".bmp"), 0);
    EXPECT_EQ(formatIndexOfExt(".jpg"), 1);
    EXPECT_EQ(formatIndexOfExt(".psd"), 6);
    EXPECT_EQ(formatIndexOfExt("png"), 5);
    EXPECT_FALSE(formatIndexOfExt(".jpeg").has_value());
    EXPECT_FALSE(formatIndexOfExt(".PNG").has_value());
    EXPECT_FALSE(formatIndexOfExt("").has_value());
}

TEST(Formats, AutoNameTakesTheFirstFreeNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("auto1.jpg"), "x"));
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("auto2.jpg"), "")); // zero length counts as free
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("auto3.jpg"), "x"));

    const QString first = AutoName(dir.path(), "auto", ".jpg");
    EXPECT_EQ(first, dir.filePath("auto2.jpg"));
    ASSERT_TRUE(marlo::test::writeFile(first, "saved"));
    std::int64_t n = 0;
    EXPECT_EQ(AutoName(dir.path(), "auto", ".jpg", 1, &n), dir.filePath("auto4.jpg"));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(AutoName(dir.path(), "wpaper", ".jpg"), dir.filePath("wpaper1.jpg"));
    EXPECT_EQ(AutoName(dir.path(), "auto", ".jpg", 3), dir.filePath("auto4.jpg"));
}

TEST(Formats, FormatPosition)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"}, {59.6, "00:01:00"}, {3599.6, "01:00:00"}, {3725, "01:02:05"},
        {0.5, "00:00:00"}, {1.5, "00:00:02"}, {2.5, "00:00:02"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatPosition(seconds), text) << seconds;
}

TEST(Formats, SecondsToTime)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"}, {3661, "01:01:01"}, {86399, "23:59:59"}, {86400, "00:00:00"}, {90061, "01:01:01"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SecondsToTime(seconds), text) << seconds;
}

} // namespace
