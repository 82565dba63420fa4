/*
 * Tests how AppState tracks capture-window handles through KidCount, the Kids slot vector,
 * RedimKids, AddKid and RemoveKid. The open and close helpers replay the order of calls a capture
 * window makes. The tests check that Kids holds exactly the live handles plus one spare zero slot,
 * whatever order windows close in.
 */
#include "shell/kids.h"

#include <gtest/gtest.h>

using namespace marlo::shell;

namespace {

// What a capture window does when it opens and closes.
void open(AppState& s, KidHandle h)
{
    // The count rises first, so RedimKids grows Kids to KidCount + 1 before AddKid stores the
    // handle. After three opens this gives {11, 22, 33, 0}.
    ++s.KidCount;
    RedimKids(s);
    AddKid(s, h);
}

// RemoveKid zeroes the handle's slot and returns how many slots it freed: 1, or 0 for an unknown
// handle. RedimKids then shrinks Kids to the new count plus one.
int close(AppState& s, KidHandle h)
{
    --s.KidCount;
    const int freed = RemoveKid(s, h);
    RedimKids(s);
    return freed;
}

// Returns the non-zero handles in sorted order, so comparisons ignore which slot each one sits in.
std::vector<KidHandle> live(const AppState& s)
{
    std::vector<KidHandle> out;
    for (KidHandle h : s.Kids) {
        if (h != 0)
            out.push_back(h);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Kids, OpenAndCloseInOrder)
{
    AppState s;
    open(s, 11);
    open(s, 22);
    open(s, 33);
    EXPECT_EQ(s.KidCount, 3);
    EXPECT_EQ(s.Kids, (std::vector<KidHandle>{11, 22, 33, 0}));

    EXPECT_EQ(close(s, 11), 1);
    EXPECT_EQ(s.KidCount, 2);
    EXPECT_EQ(s.Kids, (std::vector<KidHandle>{0, 22, 33}));

    close(s, 22);
    close(s, 33);
    EXPECT_EQ(s.KidCount, 0);
    EXPECT_EQ(s.Kids, (std::vector<KidHandle>{0}));
}

// Closing 1 leaves {0, 2, 3}. Opening 4 must fill a free slot, not the one holding 3. Shrinking
// later must keep 3 even though it sat in a slot that gets cut.
TEST(Kids, OutOfOrderClosingNeverLosesOrOverwritesALiveWindow)
{
    AppState s;
    open(s, 1);
    open(s, 2);
    open(s, 3);
    close(s, 1);
    open(s, 4); // must not overwrite window 3
    EXPECT_EQ(live(s), (std::vector<KidHandle>{2, 3, 4}));

    close(s, 2);
    close(s, 4);
    EXPECT_EQ(live(s), (std::vector<KidHandle>{3})); // the last slot's window survives shrinking
    EXPECT_EQ(s.Kids.size(), 2u);

    close(s, 3);
    EXPECT_TRUE(live(s).empty());
    EXPECT_EQ(s.Kids, (std::vector<KidHandle>{0}));
}

TEST(Kids, ClosingTheLastOpenedWindowFreesItsSlot)
{
    AppState s;
    open(s, 1);
    open(s, 2);
    EXPECT_EQ(close(s, 2), 1);
    EXPECT_EQ(s.Kids, (std::vector<KidHandle>{1, 0}));
    // The vector stays at size 2 because RedimKids only ever sizes it to the count plus one.
    EXPECT_EQ(close(s, 99), 0); // unknown window: nothing freed
}

TEST(Kids, RandomOrderKeepsExactlyTheOpenWindows)
{
    AppState s;
    std::vector<KidHandle> openNow;
    KidHandle next = 1;
    unsigned seed = 12345;
    for (int step = 0; step < 400; ++step) {
        // A fixed-seed linear congruential step makes every run repeat the same sequence. About
        // two steps in three open a window, and the rest close a random open one.
        seed = seed * 1103515245u + 12345u;
        if (openNow.empty() || (seed >> 16) % 3 != 0) {
            open(s, next);
            openNow.push_back(next++);
        } else {
            const std::size_t i = (seed >> 8) % openNow.size();
            close(s, openNow[i]);
            openNow.erase(openNow.begin() + static_cast<std::ptrdiff_t>(i));
        }
        auto expected = openNow;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(live(s), expected) << "step " << step;
        ASSERT_EQ(s.KidCount, static_cast<int>(openNow.size()));
        // The size check holds after every step: open windows plus the one spare slot.
        ASSERT_EQ(s.Kids.size(), openNow.size() + 1);
    }
}

} // namespace
