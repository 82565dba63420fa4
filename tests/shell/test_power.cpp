// The quick-toggle panel's logic: each box switches its variable for this run
// only, the settings file never changes, reading again keeps the switch, and
// opening or Restore brings the stored values back.

#include "capturefakes.h"
#include "testsupport.h"

#include "platform/textconv.h"
#include "shell/power.h"
#include "shell/settingsvalues.h"

#include <gtest/gtest.h>

using namespace marlo;
using namespace marlo::shell;

namespace {

// The boxes: a click changes the value after the host's handler, as the
// check box does (0 -> 2, 1 -> 0, 2 -> 0).
struct Boxes : PowerView {
    std::array<int, kToggleCount> values{};
    int controlValue(int index) const override { return values.at(static_cast<std::size_t>(index)); }
    void setControlValue(int index, int value) override { values.at(static_cast<std::size_t>(index)) = value; }
};

void click(PowerLogic& logic, Boxes& boxes, int index)
{
    logic.Control_Click(index);
    int& value = boxes.values.at(static_cast<std::size_t>(index));
    value = value == 0 ? 2 : 0;
}

// A variable of the table as text, for a uniform check.
QString variable(const AppState& state, int index)
{
    switch (index) {
    case 0: return platform::booleanToText(state.AutoCapture);
    case 1: return platform::booleanToText(state.UseWatermark);
    case 2: return platform::booleanToText(state.UseShadows);
    case 3: return platform::booleanToText(state.SFontBold);
    case 4: return platform::booleanToText(state.WatermarkBATCH);
    case 5: return platform::booleanToText(state.WordWrap);
    case 6: return QString::number(state.OpThumb);
    default: return platform::booleanToText(state.OpenVidList);
    }
}

struct PowerTest : ::testing::Test {
    test::CaptureFixture f;
    Boxes boxes;
    PowerLogic logic{f.state, boxes};
};

TEST_F(PowerTest, WithNothingStoredThumbnailAndVideoListShowChecked)
{
    logic.Form_Load();
    EXPECT_EQ(boxes.values, (std::array<int, kToggleCount>{0, 0, 0, 0, 0, 0, 2, 2}));
    EXPECT_EQ(f.state.OpThumb, 1);
    EXPECT_TRUE(f.state.OpenVidList);
    EXPECT_EQ(PowerLogic::caption(6), "Thumbnail");
}

TEST_F(PowerTest, EveryToggleSwitchesItsVariableForThisRunOnly)
{
    f.store("UseWatermark", QStringLiteral("True"));
    f.store("OpThumb", QStringLiteral("0"));
    const QString file = f.state.SettingsFile;
    const QByteArray before = test::readFile(file);
    ASSERT_FALSE(before.isEmpty());

    logic.Form_Load();
    struct Case {
        int index;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {0, "False", "True"}, {1, "True", "False"}, {2, "False", "True"}, {3, "False", "True"},
        {4, "False", "True"}, {5, "False", "True"}, {6, "0", "2"},        {7, "True", "False"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(variable(f.state, c.index), c.before) << PowerLogic::caption(c.index).toStdString();
        click(logic, boxes, c.index);
        EXPECT_EQ(variable(f.state, c.index), c.after) << PowerLogic::caption(c.index).toStdString();
        EXPECT_TRUE(f.state.QuickToggled.contains(QString::fromLatin1(PowerLogic::key(c.index))));
    }
    // Checking "Thumbnail" again brings the thumbnail back with the window.
    click(logic, boxes, 6);
    EXPECT_EQ(f.state.OpThumb, 1);
    click(logic, boxes, 6);
    EXPECT_EQ(f.state.OpThumb, 2);
    EXPECT_EQ(test::readFile(file), before);

    // The commands that read the store again before use keep the switch.
    ASSERT_TRUE(reloadUnlessToggled(f.state, "OpThumb", &AppState::OpThumb, QString::fromLatin1(kOpThumbDefault)));
    ASSERT_TRUE(reloadUnlessToggled(f.state, "AutoCapture", &AppState::AutoCapture, QStringLiteral("False")));
    EXPECT_EQ(f.state.OpThumb, 2);
    EXPECT_TRUE(f.state.AutoCapture);

    // Restore: the stored values, in the variables and the boxes.
    logic.Restore_Click();
    for (const Case& c : cases)
        EXPECT_EQ(variable(f.state, c.index), c.before) << PowerLogic::caption(c.index).toStdString();
    EXPECT_EQ(boxes.values, (std::array<int, kToggleCount>{0, 2, 0, 0, 0, 0, 2, 2}));
    EXPECT_TRUE(f.state.QuickToggled.isEmpty());
    EXPECT_EQ(test::readFile(file), before);
}

TEST_F(PowerTest, TheThirdStateCountsAsUncheckedAndOutOfRangeDoesNothing)
{
    logic.Form_Load();
    boxes.values[1] = 1;
    logic.Control_Click(1);
    EXPECT_FALSE(f.state.UseWatermark);
    boxes.values[6] = 1;
    logic.Control_Click(6);
    EXPECT_EQ(f.state.OpThumb, 1);
    const AppState& s = f.state;
    const QStringList toggled = s.QuickToggled;
    logic.Control_Click(8);
    logic.Control_Click(-1);
    EXPECT_EQ(f.state.QuickToggled, toggled);
}

// Against the main window's left edge when the screen has room there; right
// of the toolbar, never over it, when it has not (main window maximised or
// near the screen's left edge).
TEST(PowerPlace, LeftOfTheMainWindowOrRightOfItsToolbar)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize panel(84, 243);
    const int below = 33; // 500 twips
    const struct {
        const char* name;
        QRect main;
        QPoint expected;
    } cases[] = {
        {"room on the left", QRect(400, 200, 693, 533), QPoint(400 - 84, 200 + below)},
        {"just enough room", QRect(84, 200, 693, 533), QPoint(0, 200 + below)},
        {"at the left edge", QRect(0, 200, 693, 533), QPoint(120, 200 + below)},
        {"partly off the left edge", QRect(-50, 200, 693, 533), QPoint(70, 200 + below)},
        {"maximised", screen, QPoint(120, below)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect toolbar(c.main.left(), c.main.top() + 35, 120, c.main.height() - 50);
        const QPoint place = powerPlace(c.main, toolbar, panel, screen);
        EXPECT_EQ(place, c.expected);
        EXPECT_FALSE(QRect(place, panel).intersects(toolbar));
    }
}

} // namespace
