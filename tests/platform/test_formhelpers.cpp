/*
 * Drives the form helpers through real Qt widgets and simulated input: number-only line edits get
 * keystrokes, clipboard pastes and a context menu, the pointer calls set and clear the
 * application's override cursor, and the tooltip pass copies a widget's tag into its tooltip or
 * clears it. Each test builds its own widgets. The clipboard and the override cursor are shared by
 * the whole process, so the clipboard is set right before each paste and the cursor test ends with
 * the override cleared.
 */
#include "platform/cursors.h"
#include "platform/textbox.h"
#include "platform/tooltips.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace marlo::platform;

// Only digits get in from the user, whatever the box already shows; what the
// program sets stays as it was given.
TEST(FormHelpers, NumbersOnlyBoxRefusesOtherKeys)
{
    // The starting texts are empty, a leading blank before a digit, a signed number and letters;
    // each must stay untouched as the prefix of every result below.
    for (const char* start : {"", " 0", "-45", "Width"}) {
        QLineEdit box;
        SetNumbersOnly(box);
        SetNumbersOnly(box); // twice changes nothing
        box.setText(QString::fromLatin1(start));
        // Of the eleven typed characters only 1, 2, 3, 4 and 5 pass; the letters, minus, dot,
        // blank and plus are dropped, so the text grows by exactly "12345".
        QTest::keyClicks(&box, QStringLiteral("1a2-3.4 5x+"));
        EXPECT_EQ(box.text(), QString::fromLatin1(start) + QStringLiteral("12345")) << start;

        // A paste holding any non-digit is refused whole rather than filtered down to its digits:
        // "-6" adds nothing, while "78" appends both, which gives "1234578" after the start.
        QGuiApplication::clipboard()->setText(QStringLiteral("-6"));
        QTest::keySequence(&box, QKeySequence::Paste);
        QGuiApplication::clipboard()->setText(QStringLiteral("78"));
        QTest::keySequence(&box, QKeySequence::Paste);
        EXPECT_EQ(box.text(), QString::fromLatin1(start) + QStringLiteral("1234578")) << start;
    }
}

// A box that takes pasted whole numbers lets a signed one in by paste or
// drop, never by keys, and refuses any other paste.
TEST(FormHelpers, NumbersOnlyBoxCanTakeAPastedWholeNumber)
{
    QLineEdit box;
    // With PastedText::WholeNumbers, typed keys are still digits only, so "-1a" leaves just "1".
    SetNumbersOnly(box, PastedText::WholeNumbers);
    QTest::keyClicks(&box, QStringLiteral("-1a"));
    EXPECT_EQ(box.text(), QStringLiteral("1"));
    // Each clip replaces the selected "1": "-5" and "+7" are signed whole numbers and go in as
    // they are, while "x", a lone sign, a decimal and a doubled sign are refused, so "1" stays.
    for (const auto& [clip, after] : {std::pair{"-5", "-5"}, std::pair{"+7", "+7"}, std::pair{"x", "1"},
                                      std::pair{"-", "1"}, std::pair{"2.5", "1"}, std::pair{"--5", "1"}}) {
        // Resetting and selecting all makes each paste a full replacement, so a refused paste
        // shows up as the text still reading "1".
        box.setText(QStringLiteral("1"));
        box.selectAll();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(clip));
        QTest::keySequence(&box, QKeySequence::Paste);
        EXPECT_EQ(box.text(), QString::fromLatin1(after)) << clip;
    }
}

// The box's own menu offers Paste only for digits.
TEST(FormHelpers, NumbersOnlyBoxMenuPastesDigitsOnly)
{
    QLineEdit box;
    SetNumbersOnly(box);
    // The menu is looked for only as the application's active popup, so the box is shown first and
    // the test waits until its window is exposed.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    for (const auto& [clip, enabled] : {std::pair{"-6", false}, std::pair{"78", true}}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(clip));
        // The event is sent at once, at a point just inside the box; the menu may appear later,
        // hence the wait for a popup below.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), box.mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(&box, &menuEvent);
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        }, 5000));
        QAction* paste = nullptr;
        // Paste is found by the "&Paste" prefix of its text, which also matches a text that has a
        // shortcut hint after it.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("&Paste")))
                paste = action;
        ASSERT_NE(paste, nullptr);
        EXPECT_EQ(paste->isEnabled(), enabled) << clip;
        // Closing the menu and waiting until no popup is left keeps the next clip's menu from
        // being mistaken for this one.
        menu->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    }
}

// Two hourglass calls and one arrow-hourglass call must leave a single BusyCursor override, and
// one DefaultCursor must clear it; if the calls stacked, an override would still be set after it.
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

// Only the widget given a tag gets a tooltip, with its blanks kept; false clears it, and a later
// true restores it from the tag, so clearing does not lose the tag.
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
