// "Close All Windows" on real capture windows: with the gallery active, three
// capture windows and a video window open, it closes exactly the three,
// keeps the gallery and the video window, and with fades on all three fade
// at the same time before their frames go.

#include "../fadesupport.h"
#include "../shell/capturefakes.h"

#include "captures/ui/capturedesk.h"
#include "captures/ui/quickshotswindow.h"
#include "captures/ui/viewerwindow.h"
#include "controls/ucshadow.h"
#include "shell/capture.h"
#include "shell/menus.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace marlo;
using namespace marlo::captures;

namespace {

// The bool parameter is whether FadeOuts is on, so each test runs once without fades and once with
// them. Members are destroyed in reverse order: capture, then desk, then area, then f, so the desk
// goes before the area it was given and f outlives them all.
class CloseAllTest : public ::testing::TestWithParam<bool> {
protected:
    test::CaptureFixture f;
    QMdiArea area;
    std::unique_ptr<CaptureDesk> desk;
    std::unique_ptr<shell::ManualCapture> capture;

    void SetUp() override
    {
        // Set before the desk and the capture are built from f.state.
        f.state.FadeOuts = GetParam();
        desk = std::make_unique<CaptureDesk>(f.state, f.services, &area);
        capture = std::make_unique<shell::ManualCapture>(f.state, f.services);
        area.resize(1200, 900);
        area.show();
        f.services.windows = desk.get();
        // The posted work runs at once, so each CaptureStill has finished by the time it returns.
        capture->setPost([](std::function<void()> work) { work(); });
        f.frames.frame = test::testFrame(200, 150);
        f.store("OpThumb", QStringLiteral("1"));
    }
    void TearDown() override
    {
        // Closes whatever windows are left and runs their deferred deletions, so none of them
        // outlive the area.
        area.closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_P(CloseAllTest, ClosesTheThreeCaptureWindowsOnlyAndKeepsTheGalleryAndTheVideoWindow)
{
    const bool fades = GetParam();
    for (int i = 0; i < 3; ++i)
        capture->CaptureStill();
    ASSERT_EQ(desk->viewers().size(), 3U);
    ASSERT_NE(desk->gallery(), nullptr);
    // The video window stands in as one more child of the client area.
    auto* video = new QWidget;
    video->setObjectName(QStringLiteral("VideoWindow"));
    QMdiSubWindow* videoFrame = area.addSubWindow(video, Qt::FramelessWindowHint);
    videoFrame->show();
    QMdiSubWindow* galleryFrame = qobject_cast<QMdiSubWindow*>(desk->gallery()->parentWidget());
    ASSERT_NE(galleryFrame, nullptr);
    // The gallery is made the active window, as the close is meant to be started from there.
    area.setActiveSubWindow(galleryFrame);

    // QPointer turns null when its object is deleted, which lets the test count frames and shadows
    // that are still alive.
    std::vector<QPointer<QMdiSubWindow>> frames;
    std::vector<QPointer<controls::ucShadow>> shadows;
    for (Viewer* viewer : desk->viewers()) {
        auto* frame = qobject_cast<QMdiSubWindow*>(viewer->parentWidget());
        ASSERT_NE(frame, nullptr);
        frames.emplace_back(frame);
        auto* shadow = frame->findChild<controls::ucShadow*>(QStringLiteral("Shadow"));
        ASSERT_NE(shadow, nullptr);
        shadow->setEnvironment(test::layeredDesktop());
        shadows.emplace_back(shadow);
    }

    shell::CloseAllWindows(f.state, desk.get(), [this] { desk->sendGalleryToBack(); });

    // Every capture window has closed for the program at once.
    EXPECT_EQ(f.state.KidCount, 0);
    EXPECT_TRUE(desk->viewers().empty());
    EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 0);
    int fading = 0;
    for (const auto& shadow : shadows)
        fading += shadow && shadow->isFading() ? 1 : 0;
    EXPECT_EQ(fading, fades ? 3 : 0); // all three fades run together

    // Waits up to 5000 ms for the faded frames to go. Each poll first runs the pending deferred
    // deletions, then counts the frames that are still alive. For example, one frame left returns
    // 1, and the loop waits another 20 ms.
    const QDeadlineTimer deadline(5000);
    auto framesLeft = [&frames] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int left = 0;
        for (const auto& frame : frames)
            left += frame ? 1 : 0;
        return left;
    };
    while (framesLeft() > 0 && !deadline.hasExpired())
        QTest::qWait(20);
    EXPECT_EQ(framesLeft(), 0);

    ASSERT_NE(desk->gallery(), nullptr);
    EXPECT_TRUE(galleryFrame->isVisible());
    EXPECT_TRUE(videoFrame->isVisible());
    // Only the gallery frame and the video frame are left.
    EXPECT_EQ(area.subWindowList().size(), 2);
}

TEST_P(CloseAllTest, WithSetFocusYesThePointerBringsACaptureWindowUp)
{
    capture->CaptureStill();
    capture->CaptureStill();
    ASSERT_EQ(desk->viewers().size(), 2U);
    // The first capture's window is not the active one once the second capture is open, which the
    // assert on the next line checks.
    Viewer* back = desk->viewers().front();
    auto* backFrame = qobject_cast<QMdiSubWindow*>(back->parentWidget());
    ASSERT_NE(area.activeSubWindow(), backFrame);
    // sendEvent delivers the event at once, so each check sees the result straight away.
    QEvent enter(QEvent::Enter);
    f.state.SetFocusYES = false;
    QCoreApplication::sendEvent(back, &enter);
    EXPECT_NE(area.activeSubWindow(), backFrame);
    f.state.SetFocusYES = true; // read at each move: the options may change it
    QCoreApplication::sendEvent(back, &enter);
    EXPECT_EQ(area.activeSubWindow(), backFrame);
}

// The name callback gives each instance an "On" or "Off" suffix.
INSTANTIATE_TEST_SUITE_P(Fades, CloseAllTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "On" : "Off"; });

} // namespace
