// The pure choices of the skinned controls: cells, edges, values, click
// recognition and access-key routing.

#include "controls/cells.h"
#include "controls/input.h"
#include "controls/marlobutton.h"

#include <gtest/gtest.h>

#include <optional>

namespace marlo::controls {
namespace {

using F = PictureButtonFamily;
using M = RestMoment;
using C = PictureButtonCell;

struct RestCase {
    F family;
    M moment;
    bool enabled;
    bool toggle;
    std::optional<C> expected;
};

TEST(PictureButtonCells, RestFaceFollowsEachMembersRule)
{
    const RestCase cases[] = {
        // Refresh: disabled wins, then toggled, for the members that have it.
        {F::TopButtons, M::Refresh, true, true, C::Normal},
        {F::SmallButtons, M::Refresh, false, false, C::Disabled},
        {F::VideoButtons, M::Refresh, true, true, C::Toggled},
        {F::VideoButtons, M::Refresh, false, true, C::Disabled},
        {F::ToolButtons, M::Refresh, true, false, C::Normal},
        // Pointer exit: the title-bar members keep a disabled face.
        {F::TopButtons, M::PointerExit, false, false, std::nullopt},
        {F::SmallButtons, M::PointerExit, true, false, C::Normal},
        {F::VideoButtons, M::PointerExit, false, true, C::Disabled},
        {F::VideoEditButtons, M::PointerExit, true, true, C::Toggled},
        // Enabled set: only the edit buttons look at Toggle.
        {F::VideoButtons, M::EnabledSet, true, true, C::Normal},
        {F::ToolButtons, M::EnabledSet, false, true, C::Disabled},
        {F::VideoEditButtons, M::EnabledSet, true, true, C::Toggled},
        {F::TopButtons, M::EnabledSet, false, false, C::Disabled},
        // Toggle set: transport and tool buttons ignore Enabled.
        {F::VideoButtons, M::ToggleSet, false, true, C::Toggled},
        {F::ToolButtons, M::ToggleSet, false, false, C::Normal},
        {F::VideoEditButtons, M::ToggleSet, false, true, C::Disabled},
        {F::VideoEditButtons, M::ToggleSet, true, true, C::Toggled},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << static_cast<int>(c.family) << " moment "
                                        << static_cast<int>(c.moment) << " enabled " << c.enabled
                                        << " toggle " << c.toggle);
        EXPECT_EQ(restFace(c.family, c.moment, c.enabled, c.toggle), c.expected);
    }
}

TEST(PictureButtonCells, MovesKindsAndEdges)
{
    // Only the left button alone presses the face.
    EXPECT_EQ(moveFace(0), C::Hover);
    EXPECT_EQ(moveFace(1), C::Pressed);
    EXPECT_EQ(moveFace(2), C::Hover);
    EXPECT_EQ(moveFace(3), C::Hover);

    // A kind out of range keeps the strip shown so far.
    EXPECT_EQ(stripForKind(3, 4, 1), 3);
    EXPECT_EQ(stripForKind(4, 4, 2), 2);
    EXPECT_EQ(stripForKind(-1, 4, 2), 2);

    const QSize inner(37, 26);
    struct Edge {
        QPointF point;
        bool inside;      // move test and poll
        bool insideTitle; // front and help buttons
    };
    const Edge edges[] = {
        {{0, 0}, true, false},    {{37, 26}, true, true},  {{38, 10}, false, false},
        {{10, -1}, false, false}, {{1, 1}, true, true},    {{37.5, 10}, false, true},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(testing::Message() << e.point.x() << "," << e.point.y());
        EXPECT_EQ(insideInclusive(e.point, inner), e.inside);
        EXPECT_EQ(pointerOutside(e.point, inner), !e.inside);
        EXPECT_EQ(insideTitleButton(e.point, inner), e.insideTitle);
    }

    EXPECT_EQ(familyTraits(F::VideoEditButtons).enabledDefault, false);
    EXPECT_EQ(familyTraits(F::SmallButtons).kinds, 11);
}

TEST(TitleButtonCells, PressAndMoveCells)
{
    EXPECT_EQ(titleButtonPressCell(TitleButton::Front), 1);
    EXPECT_EQ(titleButtonPressCell(TitleButton::Help), 2);
    EXPECT_EQ(titleButtonMoveCell(TitleButton::Front, 1), 0);
    EXPECT_EQ(titleButtonMoveCell(TitleButton::Help, 1), 2);
    EXPECT_EQ(titleButtonMoveCell(TitleButton::Front, 0), 1);
    EXPECT_EQ(titleButtonMoveCell(TitleButton::Help, 3), 1);
}

TEST(BoxCells, CheckBoxAndOptionPictures)
{
    struct Case {
        int value;
        C state;
        std::optional<int> cell;
    };
    const Case cases[] = {
        {0, C::Normal, 0}, {0, C::Disabled, 3}, {1, C::Hover, 5},         {1, C::Disabled, 7},
        {2, C::Pressed, 10}, {2, C::Disabled, 11}, {3, C::Normal, std::nullopt}, {-1, C::Hover, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkBoxCell(c.value, c.state), c.cell) << c.value << " " << static_cast<int>(c.state);

    const std::pair<int, int> clicks[] = {{0, 2}, {2, 0}, {1, 0}, {3, 3}, {-4, -4}};
    for (const auto& [before, after] : clicks)
        EXPECT_EQ(checkBoxValueAfterClick(before), after) << before;

    EXPECT_EQ(optionPicture(false, C::Normal), 0);
    EXPECT_EQ(optionPicture(false, C::Disabled), 3);
    EXPECT_EQ(optionPicture(true, C::Normal), 4);
    EXPECT_EQ(optionPicture(true, C::Pressed), 6);
    EXPECT_EQ(optionPicture(true, C::Disabled), 7);

    // Centring drops the remainder toward zero.
    EXPECT_EQ(centredTopTwips(255, 240), 7);
    EXPECT_EQ(centredTopTwips(240, 255), -7);
    EXPECT_EQ(centredTopTwips(300, 300), 0);
}

TEST(AccessKeys, RoutedToTheButtonItNames)
{
    const QStringList toolbar = {"Open videos", "Stretch", "Capture", "Cancel", "Save Capture"};
    EXPECT_EQ(accessKeyTarget(toolbar, QChar('o'), -1), 0);
    EXPECT_EQ(accessKeyTarget(toolbar, QChar('S'), -1), 1);
    EXPECT_EQ(accessKeyTarget(toolbar, QChar('c'), -1), 2);
    EXPECT_EQ(accessKeyTarget(toolbar, QChar('c'), 3), 3); // the focused candidate
    EXPECT_EQ(accessKeyTarget(toolbar, QChar('c'), 0), 2);
    // No caption begins with the letter: every button declares it.
    EXPECT_EQ(accessKeyTarget({"Accept", "Cancel"}, QChar('d'), 1), 1);
    EXPECT_EQ(accessKeyTarget({"Accept", "Cancel"}, QChar('d'), -1), 0);
    EXPECT_EQ(accessKeyTarget({}, QChar('s'), -1), -1);
}

// Press results say whether MouseDown is raised, release results whether
// Click is.
TEST(ClickTracking, SingleDoubleAndTripleClicks)
{
    constexpr int kInterval = 400;
    const QPoint at(100, 100);

    ClickTracker single(kInterval, 5);
    EXPECT_TRUE(single.press(Qt::LeftButton, 1000, at));
    EXPECT_TRUE(single.release(true, Qt::NoButton));
    // Released outside: no click.
    EXPECT_TRUE(single.press(Qt::LeftButton, 5000, at));
    EXPECT_FALSE(single.release(false, Qt::NoButton));

    // Qt hands over the second press before its double click.
    ClickTracker withPress(kInterval, 5);
    EXPECT_TRUE(withPress.press(Qt::LeftButton, 1000, at));
    EXPECT_TRUE(withPress.release(true, Qt::NoButton));
    EXPECT_FALSE(withPress.press(Qt::LeftButton, 1100, at + QPoint(2, 1)));
    withPress.doubleClick();
    EXPECT_FALSE(withPress.release(true, Qt::NoButton));
    // A third press starts afresh.
    EXPECT_TRUE(withPress.press(Qt::LeftButton, 1200, at));
    EXPECT_TRUE(withPress.release(true, Qt::NoButton));

    // Qt withholds the second press and sends only the double click.
    ClickTracker withoutPress(kInterval, 5);
    EXPECT_TRUE(withoutPress.press(Qt::LeftButton, 1000, at));
    EXPECT_TRUE(withoutPress.release(true, Qt::NoButton));
    withoutPress.doubleClick();
    EXPECT_FALSE(withoutPress.release(true, Qt::NoButton));

    // Too slow, too far or another button: two single clicks.
    ClickTracker slow(kInterval, 5);
    EXPECT_TRUE(slow.press(Qt::LeftButton, 1000, at));
    slow.release(true, Qt::NoButton);
    EXPECT_TRUE(slow.press(Qt::LeftButton, 1000 + kInterval, at));
    // A chord: the right button joins; releasing both gives no click.
    EXPECT_TRUE(slow.press(Qt::RightButton, 1000 + kInterval + 10, at));
    EXPECT_FALSE(slow.release(true, Qt::LeftButton));
    EXPECT_FALSE(slow.release(true, Qt::NoButton));

    ClickTracker far(kInterval, 5);
    far.press(Qt::LeftButton, 1000, at);
    far.release(true, Qt::NoButton);
    EXPECT_TRUE(far.press(Qt::LeftButton, 1050, at + QPoint(6, 0)));

    // Events made by code carry no time stamp: each is a click of its own.
    ClickTracker unstamped(kInterval, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(unstamped.press(Qt::LeftButton, 0, at));
        EXPECT_TRUE(unstamped.release(true, Qt::NoButton));
    }
}

TEST(InputCodes, ButtonsShiftAndKeys)
{
    EXPECT_EQ(buttonCode(Qt::LeftButton | Qt::RightButton), 3);
    EXPECT_EQ(buttonCode(Qt::MiddleButton), 4);
    EXPECT_EQ(shiftCode(Qt::ShiftModifier | Qt::AltModifier), 5);
    EXPECT_EQ(shiftCode(Qt::ControlModifier), 2);
    EXPECT_EQ(keyCode(Qt::Key_S), 83);
    EXPECT_EQ(keyCode(Qt::Key_Space), 32);
    EXPECT_EQ(keyCode(Qt::Key_Return), 13);
    EXPECT_EQ(keyCode(Qt::Key_F1), 112);
    EXPECT_TRUE(isModifierKey(Qt::Key_Alt));
    EXPECT_FALSE(isModifierKey(Qt::Key_Space));
}

} // namespace
} // namespace marlo::controls
