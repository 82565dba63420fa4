#include "capturefakes.h"
#include "fakecapturewindows.h"

#include "editor/handback.h"
#include "platform/imaging/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace marlo;

namespace {

// OpThumb as stored (nullptr: none), with the clipboard empty or holding
// another picture: the picture handed back is what arrives, and the
// clipboard holds it afterwards.
TEST(PictureHandBack, GoesWhereOpThumbSaysWhateverTheClipboardHolds)
{
    struct Case {
        const char* stored;
        std::size_t windows, thumbnails;
        int saveCapture, front;
    };
    const Case cases[] = {
        {"0", 0, 1, -1, -1},   // gallery only; "Save Capture" left alone
        {"1", 1, 1, 1, 1},     // new window and gallery
        {"2", 1, 0, 1, -1},    // new window only
        {nullptr, 1, 1, 1, 1}, // missing counts as 1
        {"3", 0, 0, -1, -1},   // nothing handed back
    };
    const QImage handed = test::testFrame(320, 240, Qt::darkGreen);
    for (const bool clipboardFull : {false, true}) {
        for (const Case& c : cases) {
            test::CaptureFixture f;
            test::FakeCaptureWindows windows;
            f.services.windows = &windows;
            f.state.services.captures = &f.services;
            if (c.stored != nullptr)
                f.store("OpThumb", QString::fromLatin1(c.stored));
            if (clipboardFull)
                platform::putPictureOnClipboard(test::testFrame(50, 50, Qt::red));
            else
                QGuiApplication::clipboard()->clear();
            const std::string name = std::string(c.stored != nullptr ? c.stored : "missing") +
                                     (clipboardFull ? " full" : " empty");

            const int opThumb = editor::PictureHandBack(handed, f.state, false);

            EXPECT_EQ(opThumb, c.stored != nullptr ? QString::fromLatin1(c.stored).toInt() : 1) << name;
            EXPECT_EQ(f.state.OpThumb, opThumb) << name;
            ASSERT_EQ(windows.views.size(), c.windows) << name;
            ASSERT_EQ(windows.gallery.size(), c.thumbnails) << name;
            for (const auto& view : windows.views)
                EXPECT_EQ(view->lead1, handed) << name;
            for (const QImage& thumbnail : windows.gallery)
                EXPECT_EQ(thumbnail, handed) << name;
            EXPECT_EQ(f.main.cmd(shell::kCmdSaveCapture), c.saveCapture) << name;
            EXPECT_EQ(f.frontShown, c.front) << name;
            EXPECT_EQ(platform::pictureFromClipboard().convertToFormat(QImage::Format_RGB32),
                      handed.convertToFormat(QImage::Format_RGB32))
                << name;
        }
    }
}

// The resize command's picture opens in a window fitted to it; the visual
// editor's opens as a new capture does.
TEST(PictureHandBack, FitsTheWindowOnlyForTheResize)
{
    for (const bool fit : {true, false}) {
        test::CaptureFixture f;
        test::FakeCaptureWindows windows;
        f.services.windows = &windows;
        f.state.services.captures = &f.services;
        f.store("OpThumb", QStringLiteral("2"));
        editor::PictureHandBack(test::testFrame(), f.state, fit);
        EXPECT_EQ(windows.origins, std::vector<shell::CaptureOrigin>{
                                       fit ? shell::CaptureOrigin::Resized : shell::CaptureOrigin::Editor})
            << fit;
    }
}

TEST(PictureHandBack, NothingWithoutCaptureWindowsOrPicture)
{
    test::CaptureFixture f;
    test::FakeCaptureWindows windows;
    f.services.windows = &windows;
    EXPECT_EQ(editor::PictureHandBack(test::testFrame(), f.state, false), -1); // no capture services
    f.state.services.captures = &f.services;
    EXPECT_EQ(editor::PictureHandBack(QImage(), f.state, false), -1);
    EXPECT_TRUE(windows.views.empty());
    EXPECT_TRUE(windows.gallery.empty());
}

} // namespace
