// The video list window.
#include "platform/player/videoplayer.h"
#include "recorders.h"
#include "video/ui/videolistwindow.h"
#include "video/ui/videowindow.h"
#include "controls/picturebuttons.h"
#include "video/videolistlogic.h"

#include <QCoreApplication>
#include <QDir>
#include <QWindow>
#include <QFileInfo>
#include <QStyle>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace marlo;
using marlo::test::VideoHarness;

namespace {

TEST(VideoListScroll, TheRangeCoversTheWidestLineAndNeverShrinks)
{
    video::CLBHScroll scroll;
    scroll.Init();
    EXPECT_TRUE(scroll.AddItem(300, 17));
    EXPECT_EQ(scroll.horizontalExtent(), 300 + 17 + 2);
    EXPECT_FALSE(scroll.AddItem(120, 17));
    EXPECT_EQ(scroll.horizontalExtent(), 319);
    EXPECT_TRUE(scroll.AddItem(400, 17));
    EXPECT_EQ(scroll.horizontalExtent(), 419);
    scroll.Init();
    EXPECT_EQ(scroll.horizontalExtent(), 0);
}

TEST(VideoListPlace, TenTwipsUnderTheChildCentredAndTwentyRight)
{
    // Halves are whole twips, the remainder dropped.
    EXPECT_EQ(video::VideoListLogic::placeTwips(QRect(1000, 500, 4001, 3000), 5205),
              QPoint(1000 + 2000 - 2602 + 20, 500 + 3000 + 10));
}

class List : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = h.place(test::mpgVideo(), "a.mpg");
        b = h.place(test::aviVideo(), "b.avi");
        c = h.place(test::mpgVideo(), "a much longer name of a video file than the others.mpg");
        ASSERT_TRUE(QFileInfo(a).size() > 0 && QFileInfo(b).size() > 0);
        h.state.OpenVidList = false;
        h.open({"a.mpg", "b.avi", QFileInfo(c).fileName()});
        ASSERT_NE(h.ui->videoList(), nullptr);
    }
    video::VideoList& list() { return *h.ui->videoList(); }
    VideoHarness h;
    QString a, b, c;
};

TEST_F(List, ShowsTheAcceptedPathsInOrderWithTheLastInView)
{
    EXPECT_EQ(list().titleLabel()->text(), "Video List           Click on name to load video");
    EXPECT_EQ(list().windowTitle(), "Video List");
    QListWidget* lines = list().VidList();
    ASSERT_EQ(lines->count(), 3);
    EXPECT_EQ(lines->item(0)->text(), a);
    EXPECT_EQ(lines->item(1)->text(), b);
    EXPECT_EQ(lines->item(2)->text(), c);
    const int widest = lines->fontMetrics().horizontalAdvance(c);
    EXPECT_EQ(list().horizontalExtent(), widest + list().style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    // Placed under the video window.
    EXPECT_GT(list().y(), h.ui->videoWindowWidget()->frame()->mapToGlobal(QPoint(0, 0)).y());

    // More videos than the list shows at once: it is scrolled to its bottom,
    // the last line whole in view and the first out of it.
    VideoHarness many;
    many.place(test::mpgVideo(), "a.mpg");
    many.state.OpenVidList = false;
    QStringList names{"a.mpg"};
    for (int i = 2; i <= 30; ++i)
        names << QStringLiteral("video %1.mpg").arg(i);
    many.open(names);
    ASSERT_NE(many.ui->videoList(), nullptr);
    lines = many.ui->videoList()->VidList();
    ASSERT_EQ(lines->count(), 30);
    EXPECT_EQ(lines->item(29)->text(), QDir(many.folder).filePath("video 30.mpg"));
    QScrollBar* bar = lines->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the lines must not all fit";
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect viewport = lines->viewport()->rect();
    EXPECT_TRUE(viewport.contains(lines->visualItemRect(lines->item(29))));
    EXPECT_FALSE(viewport.intersects(lines->visualItemRect(lines->item(0))));
}

// A window of its own: minimising it leaves the main window as it is, and the
// list goes down and comes back with the main window.
TEST_F(List, IsATopLevelWindowThatMinimisesAlone)
{
    QWidget* main = h.host.window();
    EXPECT_EQ(list().windowType(), Qt::Window);
    EXPECT_EQ(list().parentWidget(), nullptr);
    ASSERT_NE(list().windowHandle(), nullptr);
    EXPECT_EQ(list().windowHandle()->transientParent(), nullptr);
    EXPECT_FALSE(list().testAttribute(Qt::WA_QuitOnClose));

    // Element 2 minimises the list, and the list only.
    emit list().Cmds(2)->MouseDown(1, 0, 0, 0);
    EXPECT_TRUE(list().isMinimized());
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(list().windowTitle(), "Video List");
    // Coming back with the main window is only for a list that went with it.
    main->showMinimized();
    main->showNormal();
    EXPECT_TRUE(list().isMinimized());

    // Asking for the list again (the menu's "  Video List") brings it back.
    h.ui->showVideoList();
    EXPECT_FALSE(list().isMinimized());
    EXPECT_TRUE(list().isVisible());

    emit list().Cmds(2)->MouseDown(1, 0, 0, 0);
    ASSERT_TRUE(list().isMinimized());
    list().showNormal();
    main->showMinimized();
    EXPECT_TRUE(list().isMinimized());
    main->showNormal();
    EXPECT_FALSE(list().isMinimized());
    EXPECT_TRUE(list().isVisible());
}

TEST_F(List, ClickingALinePlaysItAndKeepsTheList)
{
    QListWidget* lines = list().VidList();
    lines->setCurrentRow(1);
    emit lines->itemClicked(lines->item(1));
    EXPECT_EQ(h.player().source(), b);
    EXPECT_EQ(h.state.CurrentVideo, b);
    EXPECT_EQ(h.state.CurrentFileName, b);
    EXPECT_FALSE(h.state.OpenFromList);
    EXPECT_EQ(h.state.AcceptedVideoCount, 3);
    EXPECT_EQ(lines->count(), 3);
}

TEST_F(List, NoSelectedLineDoesNothing)
{
    QListWidget* lines = list().VidList();
    lines->clearSelection();
    lines->setCurrentRow(-1);
    emit lines->itemClicked(nullptr);
    EXPECT_EQ(h.player().source(), a);
    EXPECT_EQ(h.state.CurrentVideo, a);
}

// The open command closes the list before its dialog; the list of the new
// opening is a new one, not the closed one shown again until it goes.
TEST_F(List, OpeningAgainWithTheListOpenShowsTheNewList)
{
    h.open({"b.avi", "a.mpg"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(h.ui->videoList(), nullptr);
    EXPECT_TRUE(list().isVisible());
    ASSERT_EQ(list().VidList()->count(), 2);
    EXPECT_EQ(list().VidList()->item(0)->text(), b);
    EXPECT_EQ(list().VidList()->item(1)->text(), a);
}

TEST_F(List, OpeningAgainClosesTheList)
{
    h.nextChoice.clear();
    h.commands().OpenVideoNow_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(h.ui->videoList(), nullptr);
}

} // namespace
