/*
 * Checks conversion between twips and pixels at 15 twips per pixel, rounding to the nearest pixel:
 * 8 twips give 1, 7 give 0, -8 give -1, and 800 (53.3) give 53.
 */
#include "platform/twips.h"

#include <gtest/gtest.h>

using namespace marlo::platform;

TEST(Twips, FifteenTwipsMakeAPixel)
{
    const std::pair<int, int> cases[] = {{0, 0}, {15, 1}, {7, 0}, {8, 1}, {165, 11}, {800, 53},
                                         {8000, 533}, {-15, -1}, {-8, -1}};
    for (const auto& [twips, pixels] : cases)
        EXPECT_EQ(twipsToPixels(twips), pixels) << twips;
    EXPECT_EQ(twipsToPixels(QSize(150, 500)), QSize(10, 33));
    EXPECT_EQ(pixelsToTwips(11), 165);
}
