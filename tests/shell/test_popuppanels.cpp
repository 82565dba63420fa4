// The popup menu panel and the quick-toggle panel as windows: the main
// window's icon opens the panel with its rows, a row runs its command and
// closes the panel, the pointer over the client area closes it, and both
// panels stay on the screen with the main window at x = 0 and maximised.

#include "controls/boxcontrols.h"
#include "controls/picturebuttons.h"
#include "platform/twips.h"
#include "shell/startup.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/menuswindow.h"
#include "shell/ui/popuppanels.h"
#include "shell/ui/powerwindow.h"
#include "testsupport.h"
#include "textfit.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace marlo;
using namespace marlo::shell;

namespace {

// Counts Close All and passes Control Panel on to the panels, so panels must be set before a row
// is pressed.
struct CountingActions : MenuActions {
    int closeAll = 0;
    PopupPanels* panels = nullptr;
    void showVideoList() override {}
    void viewFullScreen() override {}
    void closeAllWindows() override { ++closeAll; }
    void openControlPanel() override { panels->openControlPanel(); }
    void setPlayerSizeMode(int) override {}
    void toggleClosedCaptions() override {}
    bool closedCaptionsOn() override { return false; }
    int playerSizeMode() override { return 2; }
    void saveCapture(QWidget*) override {}
    void editTools(QWidget*) override {}
    void help() override {}
    void exitViewer(QWidget*) override {}
};

class PopupPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = makeAppState(dir.filePath("data"), dir.filePath("config/marlo.conf"));
        main = std::make_unique<Main>(state);
        // The panels take the main window by reference, so they are built after it and released
        // before it in TearDown.
        panels = std::make_unique<PopupPanels>(state, *main, actions);
        actions.panels = panels.get();
        // Registers the panels as the menus service, which the main window's icon click uses to
        // open the panel.
        state.services.menus = panels.get();
        main->show();
    }
    void TearDown() override
    {
        panels.reset();
        main.reset();
    }
    QRect screenArea() const { return main->screen()->availableGeometry(); }
    // frameGeometry includes the window frame, so the whole window, not just its client area, must
    // lie on the screen.
    static bool inside(const QRect& area, const QWidget* panel) { return area.contains(panel->frameGeometry()); }

    QTemporaryDir dir;
    AppState state;
    CountingActions actions;
    std::unique_ptr<Main> main;
    std::unique_ptr<PopupPanels> panels;
};

TEST_F(PopupPanelsTest, TheMenuIconOpensThePanelAndARowRunsItsCommandAndClosesIt)
{
    main->move(300, 200);
    main->form().Image3_Click();
    Menus* panel = panels->menus();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(state.MenuMode, MenuModes::Main);
    EXPECT_EQ(panel->row(2)->text(), "  Close All Windows");
    EXPECT_FALSE(panel->checkVisible(4));
    // The same 119 by 129 pixel size that keepOnScreen is tested with.
    EXPECT_EQ(panel->size(), QSize(119, 129));
    // The panel sits 2840 by 500 twips from the main window's corner, converted to pixels; with
    // the window at 300, 200 the screen has room, so no clamping moves it.
    EXPECT_EQ(panel->pos(), main->pos() + platform::twipsToPixels(QPoint(2840, 500)));

    // The row under the pointer shows as a bar.
    QTest::mouseMove(panel->row(1), QPoint(10, 5));
    EXPECT_EQ(panel->logic().highlighted(), 1);
    // The lit row is drawn by filling its background, and the other rows leave theirs unfilled.
    EXPECT_TRUE(panel->row(1)->autoFillBackground());
    EXPECT_FALSE(panel->row(0)->autoFillBackground());

    // The panel deletes itself with deleteLater, so the QPointer goes null only after the
    // DeferredDelete events are flushed.
    QPointer<Menus> guard(panel);
    QTest::mousePress(panel->row(2), Qt::RightButton); // any button
    EXPECT_EQ(actions.closeAll, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // A fresh panel next time; the pointer over the client area closes it.
    main->form().Image3_Click();
    guard = panels->menus();
    ASSERT_FALSE(guard.isNull());
    // The pointer entering the client area's viewport closes the panel; closeAll staying 1 shows
    // that closing this way runs no command.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(main->mdiArea()->viewport(), &enter);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(actions.closeAll, 1);
}

TEST_F(PopupPanelsTest, BothPanelsStayOnTheScreenAtTheLeftEdgeAndMaximised)
{
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "at x = 0");
        if (maximised)
            main->showMaximized();
        else
            main->move(0, 100);
        // Lets the move or maximise take effect before the panels read the main window's geometry.
        QCoreApplication::processEvents();
        main->form().Image3_Click();
        ASSERT_NE(panels->menus(), nullptr);
        EXPECT_TRUE(inside(screenArea(), panels->menus()));
        QTest::mousePress(panels->menus()->row(3), Qt::LeftButton); // "  Control Panel"
        Power* power = panels->power();
        ASSERT_NE(power, nullptr);
        EXPECT_TRUE(power->isVisible());
        EXPECT_EQ(power->windowTitle(), "Control");
        EXPECT_TRUE(inside(screenArea(), power));
        // No room left of the main window: the panel goes right of the
        // toolbar, not over it.
        const QRect toolbar(main->LeftBack->mapToGlobal(QPoint(0, 0)), main->LeftBack->size());
        EXPECT_FALSE(power->frameGeometry().intersects(toolbar));
        EXPECT_EQ(power->x(), toolbar.right() + 1);
        // The panel's top sits 500 twips below the main window's frame top.
        EXPECT_EQ(power->y(), main->frameGeometry().top() + platform::twipsToPixels(500));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PopupPanelsTest, TheQuickTogglesSwitchForTheRunAndLeaveTheSettingsFileAlone)
{
    // Stores a known value first, so the file's bytes can be compared after the toggles.
    ASSERT_TRUE(state.Settings->SaveSetting(state.SettingsSection, "UseWatermark", "False"));
    const QByteArray before = test::readFile(state.SettingsFile);
    panels->openControlPanel();
    Power* power = panels->power();
    ASSERT_NE(power, nullptr);
    controls::xpcheckbox* watermark = power->control(1);
    EXPECT_EQ(watermark->Value(), 0);
    // Sends the press and then the release straight to the check box at the same point, which
    // moves it from 0 to 2.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const bool press = type == QEvent::MouseButtonPress;
        QMouseEvent event(type, QPointF(5, 5), QPointF(watermark->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                          press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(press ? 50000 : 50005);
        QApplication::sendEvent(watermark, &event);
    }
    EXPECT_EQ(watermark->Value(), 2);
    EXPECT_TRUE(state.UseWatermark);
    // Restore puts back the stored False, both in the box and in UseWatermark.
    emit power->restoreButton()->Click();
    EXPECT_EQ(watermark->Value(), 0);
    EXPECT_FALSE(state.UseWatermark);
    // The file is byte for byte unchanged, so neither the toggle nor Restore wrote to it.
    EXPECT_EQ(test::readFile(state.SettingsFile), before);
    QPointer<Power> guard(power);
    emit power->closeButton()->Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Every text of the three menus and of the quick-toggle panel can be read
// whole with the fonts the program is installed with.
TEST_F(PopupPanelsTest, EveryTextOfThePanelsFits)
{
    main->move(300, 200);
    for (const int mode : {MenuModes::Main, MenuModes::Video, MenuModes::Capture}) {
        SCOPED_TRACE(mode);
        panels->openMenu(mode, main.get(), main->Image3);
        ASSERT_NE(panels->menus(), nullptr);
        EXPECT_TRUE(test::allTextsFit(panels->menus()));
        // Closes and flushes deletes so each mode opens a fresh panel.
        panels->closeMenu();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    panels->openControlPanel();
    ASSERT_NE(panels->power(), nullptr);
    EXPECT_TRUE(test::allTextsFit(panels->power()));
}

} // namespace
