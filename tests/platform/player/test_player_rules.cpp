/*
 * Checks PlaybackRules without any video: how a selection is clamped into [0, duration] and kept
 * in order, where a run starts relative to the selection, which EndAction each play of a run ends
 * with for a given play count and auto-rewind setting, and which playback rates are accepted.
 */
#include "platform/player/playbackrules.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using marlo::platform::PlaybackRules;
using EndAction = PlaybackRules::EndAction;

TEST(PlaybackRules, SelectionStaysInsideTheVideoAndInOrder)
{
    PlaybackRules rules;
    rules.reset(10.0);
    EXPECT_FALSE(rules.hasSelection());
    EXPECT_TRUE(rules.setSelectionStart(2.0));
    EXPECT_TRUE(rules.hasSelection());
    EXPECT_FALSE(rules.setSelectionStart(2.0)); // no change, no event
    EXPECT_TRUE(rules.setSelectionEnd(1.0));    // an end before the start moves it
    EXPECT_DOUBLE_EQ(rules.selectionStart(), 1.0);
    EXPECT_DOUBLE_EQ(rules.selectionEnd(), 1.0);
    // An end past the duration of 10 is clamped to 10.
    rules.setSelectionEnd(50.0);
    EXPECT_DOUBLE_EQ(rules.selectionEnd(), 10.0);
    rules.setSelectionStart(-3.0);
    EXPECT_DOUBLE_EQ(rules.selectionStart(), 0.0);
    EXPECT_FALSE(rules.hasSelection()); // 0 and the duration clear it
    // A reset to a new duration puts the selection end at that duration, here 4.
    rules.reset(4.0);
    EXPECT_DOUBLE_EQ(rules.selectionEnd(), 4.0);
}

TEST(PlaybackRules, RunsStartInsideTheSelection)
{
    PlaybackRules rules;
    rules.reset(10.0);
    EXPECT_DOUBLE_EQ(rules.beginRun(4.0), 4.0);
    EXPECT_DOUBLE_EQ(rules.beginRun(9.96, true), 0.0); // at the last frame: again from the start
    rules.setSelectionStart(3.0);
    rules.setSelectionEnd(6.0);
    // With the selection 3 to 6, a start before it (1) moves to 3, one inside it (5) stays, and
    // one at or past its end (6, 8) goes back to 3.
    EXPECT_DOUBLE_EQ(rules.beginRun(1.0), 3.0);
    EXPECT_DOUBLE_EQ(rules.beginRun(5.0), 5.0);
    EXPECT_DOUBLE_EQ(rules.beginRun(6.0), 3.0);
    EXPECT_DOUBLE_EQ(rules.beginRun(8.0), 3.0);
    EXPECT_FALSE(rules.reachedEnd(5.9));
    EXPECT_TRUE(rules.reachedEnd(6.0));
}

TEST(PlaybackRules, PlayCountAndAutoRewindDecideTheEnd)
{
    struct Case {
        int count;
        bool rewind;
        std::vector<EndAction> ends;
    };
    // Count n ends the first n - 1 plays with Loop and the last with Stop, or with Rewind when
    // auto-rewind is on; count 0 gives Loop on every play checked.
    const Case cases[] = {
        {1, false, {EndAction::Stop}},
        {1, true, {EndAction::Rewind}},
        {3, false, {EndAction::Loop, EndAction::Loop, EndAction::Stop}},
        {2, true, {EndAction::Loop, EndAction::Rewind}},
        {0, true, {EndAction::Loop, EndAction::Loop, EndAction::Loop, EndAction::Loop}},
    };
    for (const Case& c : cases) {
        PlaybackRules rules;
        rules.reset(10.0);
        rules.setPlayCount(c.count);
        rules.setAutoRewind(c.rewind);
        rules.beginRun(0.0);
        for (std::size_t i = 0; i < c.ends.size(); ++i)
            EXPECT_EQ(rules.finishPlay(), c.ends[i]) << "count " << c.count << " end " << i;
        // A new run counts again from the first play.
        rules.beginRun(0.0);
        EXPECT_EQ(rules.finishPlay(), c.ends.front()) << "count " << c.count;
    }
}

TEST(PlaybackRules, RateLimits)
{
    // Rates from 0.1 to 16 inclusive pass; 0.05 and 16.5 just outside them fail, as do zero,
    // negative and infinite rates.
    for (double rate : {0.1, 0.2, 0.9, 1.0, 2.0, 5.0, 16.0})
        EXPECT_TRUE(PlaybackRules::isRateSupported(rate)) << rate;
    for (double rate : {0.0, -1.0, 0.05, 16.5, std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(PlaybackRules::isRateSupported(rate)) << rate;
}
