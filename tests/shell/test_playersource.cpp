/*
 * Tests that LoadVideoIntoMemory moves a player from reading the current video's file to reading
 * its bytes from memory, that ReleasePlayerSource drops whichever kind of source the player holds,
 * and that a missing or oversized file shows no message. The fixture points the state's message
 * service at a recorder and CurrentVideo at a fixture video whose pictures carry their own frame
 * number, so onScreen can tell which frame is displayed. Each test drives a real VideoPlayer, so
 * loading must follow setSource.
 */
#include "fixture_video.h"
#include "player_test_files.h"

#include "platform/player/videoplayer.h"
#include "shell/playersource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using marlo::platform::VideoPlayer;
using namespace marlo::shell;
using namespace marlo::test;

namespace {

// Runs the close callback at once, so code that waits for a message to close goes on without a
// user.
class RecordedMessages : public Messages {
public:
    void show(const Message& message, std::function<void()> closed) override
    {
        shown.push_back(message);
        if (closed)
            closed();
    }
    std::vector<Message> shown;
};

class PlayerSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.services.messages = &messages;
        video = numberedVideo(fixtureVideos().at(0));
        ASSERT_FALSE(video.isEmpty());
        state.CurrentVideo = video;
    }
    int onScreen() { return frameNumberOf(player.stillAsPicture(5000)); }

    AppState state;
    RecordedMessages messages;
    VideoPlayer player;
    QString video;
};

} // namespace

TEST_F(PlayerSource, LoadIntoMemoryPlaysTheFileFromMemoryAndReleaseFreesIt)
{
    ASSERT_TRUE(player.setSource(video));
    ASSERT_TRUE(player.run());
    // Called with the player running from its file; afterwards it plays from memory and is
    // stopped.
    LoadVideoIntoMemory(state, player);
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceMemory);
    EXPECT_EQ(player.state(), VideoPlayer::StateStopped);
    // The frame count is read only after waitUntilCounted, so the test does not race the counting.
    ASSERT_TRUE(waitUntilCounted(player));
    EXPECT_EQ(player.frameCount(), kFixtureFrames);
    // Landing on frame 77 shows that the memory source can seek, not just play from its start.
    ASSERT_TRUE(player.setCurrentFrame(77));
    EXPECT_EQ(onScreen(), 77);

    ReleasePlayerSource(state, player);
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
    EXPECT_TRUE(player.memorySource().isEmpty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PlayerSource, ReleaseByKind)
{
    ASSERT_TRUE(player.setArraySource(readTestFile(video)));
    state.PlayerBytes = QByteArray(1000, 'x');
    // Releasing a memory source shrinks state.PlayerBytes to one byte rather than emptying it, as
    // the check expects.
    ReleasePlayerSource(state, player);
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
    EXPECT_EQ(state.PlayerBytes.size(), 1);

    ASSERT_TRUE(player.setSource(video));
    ReleasePlayerSource(state, player);
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
    ReleasePlayerSource(state, player); // nothing left: nothing happens
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
}

TEST_F(PlayerSource, MissingAndOversizedFiles)
{
    ASSERT_TRUE(player.setSource(video));
    // With the file gone the player is left with no source at all, and the user sees no message.
    state.CurrentVideo = QStringLiteral("/nonexistent/clip.mpg");
    LoadVideoIntoMemory(state, player);
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceNone);
    EXPECT_TRUE(messages.shown.empty());

    // Larger than the cap: the player keeps playing it from its file.
    state.CurrentVideo = video;
    ASSERT_TRUE(player.setSource(video));
    // A cap of 1000 bytes lies below the fixture file's size, so the file source is kept.
    LoadVideoIntoMemory(state, player, 1000);
    EXPECT_EQ(player.sourceKind(), VideoPlayer::SourceFile);
    EXPECT_EQ(player.source(), video);
    EXPECT_TRUE(messages.shown.empty());
}
