/*
 * Checks conversion between packed colour numbers and QColor: plain values keep red in the low
 * byte and blue in the high byte, and values marked as system colours are looked up in a table
 * instead.
 */
#include "platform/olecolor.h"

#include <gtest/gtest.h>

using namespace marlo::platform;

TEST(OleColor, PlainColoursAreBlueGreenRed)
{
    EXPECT_EQ(oleToColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(oleToColor(0x00FF00), QColor(0, 255, 0));
    EXPECT_EQ(oleToColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(oleToColor(0xC0C0C0), QColor(192, 192, 192));
    // 0x12, 0x34, 0x56 packs as 0x563412, with red in the lowest byte and blue in the third.
    EXPECT_EQ(colorToOle(QColor(0x12, 0x34, 0x56)), 0x563412u);
    EXPECT_EQ(colorToOle(oleToColor(0x00ABCDEF)), 0x00ABCDEFu);
}

TEST(OleColor, SystemColoursGoThroughTheTable)
{
    EXPECT_TRUE(isSystemColor(0x8000000F));
    EXPECT_FALSE(isSystemColor(0x00FFFFFF));
    EXPECT_EQ(oleToColor(0x80000005), QColor(255, 255, 255)); // window background
    EXPECT_EQ(oleToColor(0x80000012), QColor(0, 0, 0));       // button text
    EXPECT_EQ(oleToColor(0x8000000F), oleToColor(0x80000016)); // button face, 3D light
    EXPECT_EQ(oleToColor(0x800000FF), QColor(0, 0, 0));       // unknown index
    EXPECT_EQ(oleToColor(0x80010005), QColor(0, 0, 0));       // not a system colour form
}
