/*
 * Tests for ResizeLogic, which holds the width and height boxes of a resize dialog and links them
 * by the picture's ratio when that is switched on. Each table row starts from a picture size, may
 * switch the ratio off, may type into one box, and then calls accept. It then checks accept's ok
 * and beep flags, both values, both maxima, the width text, and that resample stays false. Further
 * tests cover zero-sized pictures, slider moves and rounding to the ratio.
 */
#include "editor/resizelogic.h"

#include <gtest/gtest.h>

using marlo::editor::ResizeLogic;

namespace {

TEST(ResizeLogic, Rows)
{
    struct Row {
        const char* name;
        int w, h;      // the picture
        bool aspect;
        // 0 is the width box and 1 the height box, as value(0) and value(1) below show.
        int side;      // the box typed in, -1 none
        const char* typed;
        bool ok, beep; // Accept
        int width, height, widthMax, heightMax;
        const char* widthText;
    };
    // For 300x200, typing 301 gives a height of 301 * 200 / 300 = 200.67, rounded to 201. The
    // height limit is 16384 * 200 / 300 = 10922.67, rounded to 10923.
    const Row rows[] = {
        {"640x480 as prepared", 640, 480, true, -1, "", true, false, 640, 480, 16384, 12288, "640"},
        {"300x200 typing 301 keeps 301", 300, 200, true, 0, "301", true, false, 301, 201, 16384, 10923, "301"},
        {"ratio off: only the typed side", 300, 200, false, 0, "150", true, false, 150, 200, 16384, 10923, "150"},
        {"tall picture caps the height", 1000, 4000, true, -1, "", true, false, 1000, 4000, 16384, 32767, "1000"},
        {"wider than 16384", 20000, 100, true, -1, "", true, false, 20000, 100, 20000, 100, "20000"},
        {"40000 typed", 640, 480, true, 0, "40000", false, true, 16384, 480, 16384, 12288, "32767"},
        {"empty box", 640, 480, true, 0, "", false, false, 640, 480, 16384, 12288, ""},
        {"width 0", 640, 480, true, 0, "0", false, false, 640, 480, 16384, 12288, "0"},
        {"overflowing digits", 640, 480, true, 0, "99999999999999999999", false, true, 16384, 480, 16384, 12288, "32767"},
    };
    for (const Row& r : rows) {
        ResizeLogic logic;
        ASSERT_TRUE(logic.init(r.w, r.h)) << r.name;
        if (!r.aspect)
            logic.setAspect(false);
        if (r.side >= 0)
            logic.typed(r.side, QString::fromLatin1(r.typed));
        const auto accepted = logic.accept();
        EXPECT_EQ(accepted.ok, r.ok) << r.name;
        EXPECT_EQ(accepted.beep, r.beep) << r.name;
        EXPECT_EQ(logic.value(0), r.width) << r.name;
        EXPECT_EQ(logic.value(1), r.height) << r.name;
        EXPECT_EQ(logic.maximum(0), r.widthMax) << r.name;
        EXPECT_EQ(logic.maximum(1), r.heightMax) << r.name;
        EXPECT_EQ(logic.text(0), QString::fromLatin1(r.widthText)) << r.name;
        EXPECT_FALSE(logic.resample()) << r.name;
    }
}

TEST(ResizeLogic, EmptyPictureIsRefused)
{
    ResizeLogic logic;
    EXPECT_FALSE(logic.init(0, 200));
    EXPECT_FALSE(logic.init(300, 0));
    // After both refusals the width box shows its label instead of a number.
    EXPECT_EQ(logic.text(0), "Width");
}

TEST(ResizeLogic, SlidersAndAspectBox)
{
    ResizeLogic logic;
    logic.init(640, 480);
    logic.slid(0, 100);
    // With the ratio on, 100 * 480 / 640 gives a height of exactly 75.
    EXPECT_EQ(logic.value(1), 75);
    EXPECT_EQ(logic.text(1), "75");
    logic.setAspect(false);
    logic.slid(1, 300);
    // With the ratio off, moving the height leaves the width where it was.
    EXPECT_EQ(logic.value(0), 100);
    logic.setAspect(true); // snaps the height to the ratio
    EXPECT_EQ(logic.value(1), 75);
    // Half to even: 100.5 -> 100, 301.5 -> 302, and a side is at least 1.
    EXPECT_EQ(ResizeLogic::nearestRatio(201, 1, 2), 100);
    EXPECT_EQ(ResizeLogic::nearestRatio(603, 1, 2), 302);
    logic.init(10000, 1);
    // 2 * 1 / 10000 rounds to 0, so the height stays at the floor of 1.
    logic.slid(0, 2);
    EXPECT_EQ(logic.value(1), 1);
}

} // namespace
