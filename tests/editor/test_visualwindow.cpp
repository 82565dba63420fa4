#include "capturefakes.h"
#include "fakecapturewindows.h"

#include "editor/ui/visualwindow.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace marlo;

namespace {

QPushButton* buttonWithText(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(VisualWindow, NoCaptureShowsTheMessageAndStaysClosed)
{
    test::CaptureFixture f;
    test::FakeCaptureWindows windows;
    f.services.windows = &windows;
    f.state.services.captures = &f.services;
    editor::VisualEditorWindows editors(f.state, nullptr);
    editors.loadVisual();
    EXPECT_FALSE(f.state.VisualReady);
    EXPECT_EQ(editors.visual(), nullptr);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].title, QStringLiteral("Error Opening Graphic"));
}

TEST(VisualWindow, AcceptHandsTheEditedPictureBackByOpThumb)
{
    struct Case { const char* opThumb; std::size_t newWindows, thumbnails; } cases[] = {
        {"0", 0, 1}, {"1", 1, 1}, {"2", 1, 0}, {"3", 0, 0},
    };
    for (const Case& c : cases) {
        test::CaptureFixture f;
        test::FakeCaptureWindows windows;
        f.services.windows = &windows;
        f.state.services.captures = &f.services;
        windows.openCaptureWindow(shell::CaptureOrigin{}, test::testFrame(64, 48, Qt::darkGreen));
        f.store("OpThumb", QString::fromLatin1(c.opThumb));
        const std::size_t before = windows.views.size();
        const std::size_t galleryBefore = windows.gallery.size();

        editor::VisualEditorWindows editors(f.state, nullptr);
        editors.loadVisual();
        ASSERT_TRUE(f.state.VisualReady);
        editor::Visual* visual = editors.visual();
        ASSERT_NE(visual, nullptr);
        ASSERT_TRUE(visual->session().run([](const QImage& p, const editor::Progress& pr) {
            return editor::invert(p, pr);
        }, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !visual->session().busy(); }, 5000));
        const QImage edited = visual->session().pictures.Effect;
        if (qEnvironmentVariableIsSet("MARLO_VISUAL_SHOT"))
            visual->grab().save(qEnvironmentVariable("MARLO_VISUAL_SHOT"));

        buttonWithText(visual, QStringLiteral("&Accept"))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editors.visual() == nullptr; }, 5000)) << c.opThumb;
        ASSERT_EQ(windows.views.size() - before, c.newWindows) << c.opThumb;
        ASSERT_EQ(windows.gallery.size() - galleryBefore, c.thumbnails) << c.opThumb;
        if (c.newWindows == 1) {
            EXPECT_EQ(windows.views.back()->lead1.convertToFormat(QImage::Format_RGB32), edited) << c.opThumb;
        }
    }
}
