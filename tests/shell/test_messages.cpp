#include "shell/messages.h"

#include <gtest/gtest.h>

using namespace marlo::shell;

namespace {

class RecordingMessages : public Messages {
public:
    std::vector<Message> shown;
    std::vector<std::function<void()>> pending;
    void show(const Message& message, std::function<void()> closed) override
    {
        shown.push_back(message);
        pending.push_back(std::move(closed));
    }
};

} // namespace

TEST(MessageForm, TheBoxAnswerOverEveryClose)
{
    struct Case {
        bool box;
        int check;
        bool before;
        bool after;
    };
    const Case cases[] = {
        {true, 2, true, false},  // ticked: no more such messages
        {true, 0, false, true},  // left clear: they keep coming
        {true, 1, false, true},  // the third state counts as clear
        {false, 2, false, false}, // a message without the box keeps the earlier answer
        {false, 0, true, true},
    };
    for (const Case& c : cases) {
        AppState state;
        state.MessageHasCheckBox = c.box;
        state.ShowMessageAgain = c.before;
        MessageForm form(state);
        EXPECT_EQ(form.checkBoxVisible(), c.box);
        EXPECT_TRUE(form.close(c.check));
        EXPECT_EQ(state.ShowMessageAgain, c.after) << c.box << " " << c.check;
        EXPECT_FALSE(state.MessageHasCheckBox);
        // A second way out of the same window changes nothing.
        EXPECT_FALSE(form.close(c.check == 2 ? 0 : 2));
        EXPECT_EQ(state.ShowMessageAgain, c.after);
    }
}

TEST(MessageForm, LabelsGoThroughMessageTextAndTheCloseMarkLights)
{
    AppState state;
    MessageForm form(state);
    form.setTitle("Error!");
    form.setText("Error saving captured video frame.");
    EXPECT_EQ(form.title(), "Error!");
    EXPECT_EQ(state.MessageText, "Error saving captured video frame.");
    form.pointerOverCloseMark();
    EXPECT_TRUE(form.closeMarkHot());
    form.pointerOverBackground();
    EXPECT_FALSE(form.closeMarkHot());
}

TEST(ShowMessage, HandsTheMessageToTheWindowAndRunsTheContinuationAfterClose)
{
    AppState state;
    RecordingMessages messages;
    state.services.messages = &messages;
    bool closed = false;
    ShowMessage(state, nullptr, "Wallpaper Error", "text", true, false, [&] { closed = true; });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Wallpaper Error");
    EXPECT_FALSE(messages.shown[0].modal);
    EXPECT_TRUE(state.MessageHasCheckBox); // the window's load reads it
    EXPECT_FALSE(closed);
    messages.pending[0]();
    EXPECT_TRUE(closed);

    // No message service: the caller goes on at once.
    state.services.messages = nullptr;
    bool ranAtOnce = false;
    ShowMessage(state, nullptr, "t", "x", true, true, [&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    EXPECT_FALSE(state.MessageHasCheckBox);
}
