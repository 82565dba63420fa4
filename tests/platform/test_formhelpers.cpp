#include "platform/cursors.h"
#include "platform/textbox.h"
#include "platform/tooltips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace marlo::platform;

TEST(FormHelpers, NumbersOnlyBoxRefusesOtherKeys)
{
    QLineEdit box;
    SetNumbersOnly(box);
    SetNumbersOnly(box); // twice changes nothing
    QTest::keyClicks(&box, QStringLiteral("1a2-3.4 5x"));
    EXPECT_EQ(box.text(), "12345");
}

TEST(FormHelpers, PointerCallsReplaceRatherThanStack)
{
    HourglassCursor();
    HourglassCursor();
    ArrowHourglassCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    DefaultCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    DefaultCursor(); // with nothing set
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(FormHelpers, ToolTipPassCopiesTagsOrClearsThem)
{
    QWidget window;
    auto* button = new QPushButton(&window);
    auto* label = new QLabel(&window);
    setTag(*button, QStringLiteral(" Capture "));
    applyToolTips(window, true);
    EXPECT_EQ(button->toolTip(), " Capture ");
    EXPECT_EQ(label->toolTip(), "");
    applyToolTips(window, false);
    EXPECT_EQ(button->toolTip(), "");
    applyToolTips(window, true);
    EXPECT_EQ(button->toolTip(), " Capture ");
}
