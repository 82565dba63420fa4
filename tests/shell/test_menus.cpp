// The popup menu panel's logic: the rows' commands by menu, the guarded
// window of the capture menu, the marks, highlighting, About, Close All on
// stand-in windows, and the panel kept on the screen.

#include "capturefakes.h"
#include "fakecapturewindows.h"

#include "shell/menus.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace marlo;
using namespace marlo::shell;

namespace {

// Stands in for the application: each command appends its name to calls, and the three commands
// that act on a window also append that window to targets, so targets stays shorter than calls
// when other commands are mixed in.
struct RecordingActions : MenuActions {
    std::vector<QString> calls;
    std::vector<QWidget*> targets;
    // Returned by closedCaptionsOn and playerSizeMode, so a test can choose what the logic reads
    // back when it sets the marks.
    bool captions = false;
    int sizeMode = 2;
    void showVideoList() override { calls.emplace_back("VideoList"); }
    void viewFullScreen() override { calls.emplace_back("FullScreen"); }
    void closeAllWindows() override { calls.emplace_back("CloseAll"); }
    void openControlPanel() override { calls.emplace_back("ControlPanel"); }
    void setPlayerSizeMode(int mode) override { calls.push_back(QStringLiteral("Size%1").arg(mode)); }
    void toggleClosedCaptions() override { calls.emplace_back("Captions"); }
    bool closedCaptionsOn() override { return captions; }
    int playerSizeMode() override { return sizeMode; }
    void saveCapture(QWidget* target) override { record("Save", target); }
    void editTools(QWidget* target) override { record("EditTools", target); }
    void help() override { calls.emplace_back("Help"); }
    void exitViewer(QWidget* target) override { record("ExitViewer", target); }
    void record(const char* name, QWidget* target)
    {
        calls.emplace_back(QString::fromLatin1(name));
        targets.push_back(target);
    }
};

// Keeps what the logic puts on the panel; each array is indexed with at(), so a row outside 0 to
// kMenuRows - 1 throws std::out_of_range instead of writing past the end.
struct RecordingView : MenusView {
    QPoint place;
    std::array<QString, kMenuRows> captions;
    std::array<bool, kMenuRows> checks{};
    std::array<bool, kMenuRows> lit{};
    bool hidden = false;
    // Counts closes, so a test can see that a press closed the panel exactly once.
    int unloads = 0;
    void moveToTwips(QPoint twips) override { place = twips; }
    void setRowCaption(int row, const QString& text) override { captions.at(static_cast<std::size_t>(row)) = text; }
    void setCheckVisible(int row, bool visible) override { checks.at(static_cast<std::size_t>(row)) = visible; }
    bool checkVisible(int row) const override { return checks.at(static_cast<std::size_t>(row)); }
    void setRowHighlighted(int row, bool on) override { lit.at(static_cast<std::size_t>(row)) = on; }
    void hidePanel() override { hidden = true; }
    void unload() override { ++unloads; }
    QWidget* widget() override { return nullptr; }
};

struct MenusTest : ::testing::Test {
    test::CaptureFixture f;
    RecordingActions actions;
    RecordingView view;
    // Declared after f, actions and view because members are built in declaration order, and the
    // logic takes references to all three.
    MenusLogic logic{f.state, actions, view};

    // Sets MenuMode before InitTheForm so the logic marks rows for the same menu whose captions it
    // is given; the point 100, 200 comes back as view.place.
    void open(int mode)
    {
        f.state.MenuMode = static_cast<std::int16_t>(mode);
        const auto rows = menuCaptions(mode);
        logic.InitTheForm(100.f, 200.f, rows[0], rows[1], rows[2], rows[3], rows[4]);
    }
};

TEST_F(MenusTest, EachRowOfEachMenuRunsItsCommandAndClosesThePanel)
{
    // Only its address matters; it is compared with the targets the capture commands receive and
    // is never shown.
    QWidget window;
    struct Case {
        int mode;
        int row;
        MenuCommand command;
        const char* call; // what the application is asked to do; "" nothing
    };
    const Case cases[] = {
        {MenuModes::Main, 0, MenuCommand::VideoList, "VideoList"},
        {MenuModes::Main, 1, MenuCommand::FullScreen, "FullScreen"},
        {MenuModes::Main, 2, MenuCommand::CloseAllWindows, "CloseAll"},
        {MenuModes::Main, 3, MenuCommand::ControlPanel, "ControlPanel"},
        {MenuModes::Video, 0, MenuCommand::SizeNormal, "Size2"},
        {MenuModes::Video, 1, MenuCommand::SizeThreeQuarter, "Size3"},
        {MenuModes::Video, 2, MenuCommand::SizeHalf, "Size4"},
        {MenuModes::Video, 3, MenuCommand::SizeDouble, "Size5"},
        {MenuModes::Video, 4, MenuCommand::ClosedCaptions, "Captions"},
        {MenuModes::Capture, 0, MenuCommand::Save, "Save"},
        {MenuModes::Capture, 1, MenuCommand::EditTools, "EditTools"},
        {MenuModes::Capture, 2, MenuCommand::Nothing, ""},
        {MenuModes::Capture, 3, MenuCommand::Help, "Help"},
        {MenuModes::Capture, 4, MenuCommand::ExitViewer, "ExitViewer"},
    };
    // The Video List row runs only with a current video, as the test without one shows.
    f.state.CurrentVideo = QStringLiteral("/videos/a.mpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " row " << c.row);
        EXPECT_EQ(menuCommand(c.mode, c.row), c.command);
        // A pressed panel runs nothing more, so each case gets cleared recorders and a fresh view
        // and logic instead of reusing the fixture's.
        actions.calls.clear();
        actions.targets.clear();
        RecordingView rowView;
        MenusLogic rowLogic(f.state, actions, rowView);
        // The mode goes into the shared state, not the logic, and the logic reads it when the row
        // is pressed.
        f.state.MenuMode = static_cast<std::int16_t>(c.mode);
        rowLogic.setTarget(&window);
        rowLogic.press(c.row);
        // An empty call is the blank row 2 of the capture menu, which must close the panel without
        // asking the application for anything.
        if (*c.call == '\0') {
            EXPECT_TRUE(actions.calls.empty());
        } else {
            ASSERT_EQ(actions.calls.size(), 1U);
            EXPECT_EQ(actions.calls[0], QString::fromLatin1(c.call));
        }
        // The capture menu acts on its own window.
        for (QWidget* target : actions.targets)
            EXPECT_EQ(target, &window);
        EXPECT_EQ(rowView.unloads, 1);
    }
    // Mode 3 is no menu and row 5 lies past the five rows; both map to Nothing.
    EXPECT_EQ(menuCommand(3, 0), MenuCommand::Nothing);
    EXPECT_EQ(menuCommand(0, 5), MenuCommand::Nothing);
}

TEST_F(MenusTest, TheCaptureMenuDoesNothingOnceItsWindowIsGone)
{
    // Held by a unique_ptr so the window can be destroyed between setting the target and pressing
    // the row.
    auto window = std::make_unique<QWidget>();
    for (int row : {0, 1, 4}) {
        RecordingView rowView;
        MenusLogic rowLogic(f.state, actions, rowView);
        f.state.MenuMode = MenuModes::Capture;
        rowLogic.setTarget(window.get());
        // The panel still closes for row 4, but ExitViewer never reaches the application, which is
        // why only two calls are expected.
        if (row == 4)
            window.reset(); // closed while the panel was up
        rowLogic.press(row);
        EXPECT_EQ(rowView.unloads, 1);
    }
    EXPECT_EQ(actions.calls, (std::vector<QString>{"Save", "EditTools"}));
}

TEST_F(MenusTest, VideoListWithoutAVideoOnlyClosesThePanel)
{
    f.state.MenuMode = MenuModes::Main;
    f.state.CurrentVideo.clear();
    logic.press(0);
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_EQ(view.unloads, 1);
    logic.press(1); // a closed panel runs nothing more
    EXPECT_TRUE(actions.calls.empty());
}

TEST_F(MenusTest, InitTheFormPlacesCaptionsAndMarksClosedCaptionsOnlyInTheVideoMenu)
{
    f.state.VideoOpen = true;
    actions.captions = true;
    // Every mark starts set, so the check that follows also shows that InitTheForm clears the
    // marks it does not light.
    view.checks.fill(true);
    open(MenuModes::Video);
    EXPECT_EQ(view.place, QPoint(100, 200));
    EXPECT_EQ(view.captions[4], "  Close Captioning");
    // Only row 4, the closed caption row, is marked, because captions is true and a video is open.
    EXPECT_EQ(view.checks, (std::array<bool, kMenuRows>{false, false, false, false, true}));
    for (int mode : {MenuModes::Main, MenuModes::Capture}) {
        open(mode);
        EXPECT_EQ(view.checks, (std::array<bool, kMenuRows>{})) << mode;
    }
    // With no video open the mark stays clear although captions is still true.
    f.state.VideoOpen = false;
    open(MenuModes::Video);
    EXPECT_FALSE(view.checks[4]);
    EXPECT_EQ(menuCaptions(MenuModes::Main)[0], "  Video List");
    // The capture menu's row 2 has an empty caption; that is the row hover skips and press
    // ignores.
    EXPECT_EQ(menuCaptions(MenuModes::Capture)[2], "");
}

TEST_F(MenusTest, HoverLightsOneRowButNeverTheEmptyOne)
{
    open(MenuModes::Capture);
    logic.hover(1);
    EXPECT_EQ(view.lit, (std::array<bool, kMenuRows>{false, true, false, false, false}));
    // Hovering the blank row clears the lit row and leaves highlighted at -1 instead of keeping
    // the earlier row.
    logic.hover(2);
    EXPECT_EQ(view.lit, (std::array<bool, kMenuRows>{}));
    EXPECT_EQ(logic.highlighted(), -1);
    logic.hover(4);
    logic.hover(-1); // the background picture
    EXPECT_EQ(view.lit, (std::array<bool, kMenuRows>{}));
}

TEST_F(MenusTest, AboutHidesThePanelAndClosesItWithItsMessage)
{
    f.state.MenuMode = MenuModes::Main;
    // Row 4 of the main menu is About, which goes to the message service, not to the actions, so
    // it is absent from the table of commands.
    logic.press(4);
    EXPECT_TRUE(view.hidden);
    ASSERT_EQ(f.messages.shown.size(), 1U);
    EXPECT_EQ(f.messages.shown[0].title, "About");
    EXPECT_EQ(f.messages.shown[0].text, aboutText());
    EXPECT_TRUE(f.messages.shown[0].modal);
    EXPECT_EQ(f.state.MessageText, aboutText());
    const QStringList lines = aboutText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[1].isEmpty() && lines[3].isEmpty() && lines[4].isEmpty());
    EXPECT_EQ(view.unloads, 1); // the recorder closes the message at once
}

TEST(MenusPlace, EachMenuSitsBesideItsIconAndStaysOnTheScreen)
{
    // The main menu's offset, 2840 by 500 twips from the icon, is the same one the window test
    // checks against the main window's position.
    EXPECT_EQ(menuPlaceTwips(MenuModes::Main, {1500, 3000}), QPoint(4340, 3500));
    EXPECT_EQ(menuPlaceTwips(MenuModes::Video, {1500, 3000}, {300, 600}), QPoint(3860, 4440));
    EXPECT_EQ(menuPlaceTwips(MenuModes::Capture, {1500, 3000}, {300, 600}), QPoint(3840, 4400));

    const QRect screen(0, 0, 1280, 1024);
    // With this panel on a 1280 by 1024 screen the largest allowed corner is 1280 - 119 = 1161 by
    // 1024 - 129 = 895, which the third case reaches.
    const QSize panel(119, 129);
    struct Case {
        QPoint wanted;
        QPoint placed;
    };
    const Case cases[] = {
        {{200, 300}, {200, 300}},     // room enough
        {{-84, 33}, {0, 33}},         // left of a main window at x = 0
        {{1250, 1000}, {1161, 895}},  // past the lower right corner
        {{1300, -20}, {1161, 0}},     // a maximised window's top edge and beyond
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepOnScreen(c.wanted, panel, screen), c.placed) << c.wanted.x() << "," << c.wanted.y();
    // On a second screen to the left the same rule keeps it there.
    EXPECT_EQ(keepOnScreen({-2000, 10}, panel, QRect(-1920, 0, 1920, 1080)), QPoint(-1920, 10));
}

TEST(CloseAllWindows, ClosesEachRegisteredCaptureWindowOnceAndNothingElse)
{
    test::CaptureFixture f;
    test::FakeCaptureWindows windows;
    // Counts UnloadLTools so the test can see the tool window is unloaded once for the whole Close
    // All.
    struct CountingEditor : EditorWindows {
        int unloaded = 0;
        void LTools(QWidget*) override {}
        void UnloadLTools() override { ++unloaded; }
        QWidget* Tools() override { return nullptr; }
        void loadVisual() override {}
        void unloadVisual() override {}
    } editor;
    f.state.services.editor = &editor;
    // Four capture windows exist, but only the ids listed in Kids count as registered.
    for (KidHandle id : {11U, 12U, 13U, 14U}) {
        auto view = std::make_unique<test::FakeCaptureView>();
        view->id = id;
        windows.views.push_back(std::move(view));
    }
    // Three registered (one twice, as a stale slot would be); 14 is not ours.
    f.state.Kids = {0, 11, 12, 12, 13};
    // ThumbsOpen makes CloseAllWindows call the gallery callback, which is counted in galleryBack.
    f.state.KidCount = 3;
    f.state.ThumbsOpen = true;
    int galleryBack = 0;
    CloseAllWindows(f.state, &windows, [&galleryBack] { ++galleryBack; });
    EXPECT_EQ(galleryBack, 1);
    for (const auto& view : windows.views)
        EXPECT_EQ(view->closed, view->id != 14) << view->id;
    EXPECT_EQ(f.main.cmd(kCmdPrintFrame), 0);
    EXPECT_EQ(editor.unloaded, 1);

    // Without the gallery nothing is sent back.
    f.state.ThumbsOpen = false;
    // galleryBack stays 1, so the callback is skipped when the gallery is closed.
    CloseAllWindows(f.state, &windows, [&galleryBack] { ++galleryBack; });
    EXPECT_EQ(galleryBack, 1);
}

} // namespace
