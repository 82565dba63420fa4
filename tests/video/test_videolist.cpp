// The video list window.
#include "platform/player/videoplayer.h"
#include "recorders.h"
#include "video/ui/videolistwindow.h"
#include "video/ui/videowindow.h"
#include "video/videolistlogic.h"

#include <QCoreApplication>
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

TEST_F(List, OpeningAgainClosesTheList)
{
    h.nextChoice.clear();
    h.commands().OpenVideoNow_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(h.ui->videoList(), nullptr);
}

} // namespace
