#include "capturefakes.h"
#include "fakecapturewindows.h"

#include "captures/ui/fullscreenwindow.h"
#include "controls/boxcontrols.h"
#include "controls/marlobutton.h"
#include "editor/ui/visualwindow.h"
#include "picturefiles.h"
#include "testsupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace marlo;

namespace {

QPushButton* buttonWithText(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// An open editor on a 64 x 48 capture.
struct OpenEditor {
    test::CaptureFixture f;
    test::FakeCaptureWindows windows;
    std::unique_ptr<editor::VisualEditorWindows> editors;
    editor::Visual* visual = nullptr;

    OpenEditor()
    {
        f.services.windows = &windows;
        f.state.services.captures = &f.services;
        windows.openCaptureWindow(shell::CaptureOrigin{}, test::testFrame(64, 48, Qt::darkGreen));
        editors = std::make_unique<editor::VisualEditorWindows>(f.state, nullptr);
        editors->loadVisual();
        visual = editors->visual();
    }
    editor::VisualSession& session() { return visual->session(); }
    void click(const char* caption)
    {
        QPushButton* b = buttonWithText(visual, QString::fromLatin1(caption));
        ASSERT_NE(b, nullptr) << caption;
        b->click();
    }
    bool settle() { return QTest::qWaitFor([&] { return !session().busy(); }, 10000); }
};

} // namespace

TEST(VisualWindow, ColorResolutionCancelKeepsTheStepBackAcceptChangesTheDepth)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    const QImage original = e.session().pictures.Effect;
    ASSERT_TRUE(e.session().run([](const QImage& p, const editor::Progress& pr) { return editor::invert(p, pr); },
                                true));
    ASSERT_TRUE(e.settle());
    const QImage inverted = e.session().pictures.Effect;

    // A 24-bit picture: 24 bits, no dithering and BGR chosen; dithering and
    // the palettes disabled, the byte orders enabled.
    e.click("R&esolution");
    editor::ColorRes* dialog = e.visual->colorRes();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Bits(24)->Value());
    EXPECT_TRUE(dialog->Dithering(0)->Value());
    EXPECT_TRUE(dialog->Palettes(4)->Value());
    for (int method = 0; method < 8; ++method)
        EXPECT_FALSE(dialog->Dithering(method)->isEnabled()) << method;
    for (int palette : {1, 2, 8})
        EXPECT_FALSE(dialog->Palettes(palette)->isEnabled()) << palette;
    EXPECT_TRUE(dialog->Palettes(0)->isEnabled());
    // Choosing 4 bits enables the dithering and the palettes; Cancel applies nothing.
    dialog->choice().selectBits(4);
    dialog->Cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.visual->colorRes() == nullptr; }, 5000));
    EXPECT_FALSE(e.session().busy());
    EXPECT_EQ(e.session().pictures.Effect, inverted);
    EXPECT_EQ(e.session().pictures.Back1, original); // the step back survives Cancel

    // Accept with 8 bits: the picture drops to 8 bits and Back1 holds the one before.
    e.click("R&esolution");
    dialog = e.visual->colorRes();
    ASSERT_NE(dialog, nullptr);
    dialog->choice().selectBits(8);
    dialog->Accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.visual->colorRes() == nullptr && !e.session().busy(); }, 10000));
    EXPECT_EQ(editor::bitmapBits(e.session().pictures.Effect), 8);
    EXPECT_EQ(e.session().pictures.Back1, inverted);

    // The next opening starts from the new depth: Floyd-Steinberg and Fixed,
    // the byte orders disabled; above 8 bits no dithering is passed.
    e.click("R&esolution");
    dialog = e.visual->colorRes();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Bits(8)->Value());
    EXPECT_TRUE(dialog->Dithering(1)->Value());
    EXPECT_TRUE(dialog->Palettes(1)->Value());
    EXPECT_FALSE(dialog->Palettes(4)->isEnabled());
    EXPECT_EQ(dialog->GetDither(), 1);
    dialog->choice().selectBits(16);
    EXPECT_EQ(dialog->GetDither(), 0);
    EXPECT_EQ(dialog->GetPalette(), 4);
    dialog->Cancel();
}

TEST(VisualWindow, FullScreenGetsACopyAndSettingsSaveAndLoadBack)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    e.click("View &Full Screen");
    captures::FullS* view = e.visual->fullScreen();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->picture().original(), e.session().pictures.Effect);
    EXPECT_NE(view->picture().original().constBits(), e.session().pictures.Effect.constBits());
    view->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.visual->fullScreen() == nullptr; }, 5000));

    ASSERT_TRUE(QDir().mkpath(e.f.state.ProgramFolder));
    e.visual->slider(2)->setValue(-45);
    e.click("&S");
    ASSERT_EQ(e.f.messages.shown.size(), 1u);
    EXPECT_EQ(e.f.messages.shown[0].title, QStringLiteral(" SAVED! "));
    EXPECT_EQ(e.f.messages.shown[0].text, QStringLiteral("  The settings have been saved.  "));
    QFile saved(e.f.state.ProgramFolder + QStringLiteral("/Settings.Ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("0\r\n0\r\n-45\r\n0\r\n100\r\n100\r\n2\r\n2\r\n3\r\n2\r\n3\r\n3\r\n"));

    // A change, then "&L" brings the saved values back.
    e.visual->slider(2)->setValue(90);
    e.click("&L");
    EXPECT_EQ(e.visual->slider(2)->value(), -45);
    EXPECT_EQ(e.session().rows.value(2), -45);
}

TEST(VisualWindow, AFailedFileOpenChangesNothing)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    const QString bad = e.f.dir.path() + QStringLiteral("/broken.jpg");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QImage before = e.session().pictures.Effect;
    const QString folder = e.visual->folderBox()->text();
    e.f.dialogs.answer = {bad};
    e.click("Open Different &Graphic File To Edit");
    ASSERT_EQ(e.f.messages.shown.size(), 1u);
    EXPECT_TRUE(e.f.messages.shown[0].text.startsWith(QStringLiteral("Error Opening Graphic File.")));
    EXPECT_EQ(e.session().pictures.Effect, before);
    EXPECT_EQ(e.session().pictures.Original, before);
    EXPECT_EQ(e.visual->folderBox()->text(), folder);
    EXPECT_EQ(e.f.state.Settings->GetSetting(e.f.state.SettingsSection, QStringLiteral("OldFolder2"), QStringLiteral("none")),
              QStringLiteral("none"));
}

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

// A file opened for editing and the same file offered on the clipboard by
// another program (its bytes, and the window system's own conversion of
// them): every format saved comes in, a file cut short never does.
TEST(VisualWindow, EveryFormatSavedOpensAndPastesAndCutOnesChangeNothing)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    for (const test::PictureFileCase& file : test::pictureFileCases()) {
        SCOPED_TRACE(file.name);
        e.f.messages.shown.clear();
        const QImage before = e.session().pictures.Effect;
        const QString path = e.f.dir.path() + QStringLiteral("/picture.") + file.suffix;
        ASSERT_TRUE(test::writeFile(path, file.bytes));
        e.f.dialogs.answer = {path};
        e.click("Open Different &Graphic File To Edit");
        if (file.whole) {
            EXPECT_TRUE(e.f.messages.shown.empty());
            EXPECT_TRUE(test::isBlockPicture(e.session().pictures.Original, file.suffix));
            EXPECT_TRUE(test::isBlockPicture(e.session().pictures.Effect, file.suffix));
        } else {
            ASSERT_EQ(e.f.messages.shown.size(), 1u);
            EXPECT_TRUE(e.f.messages.shown[0].text.startsWith(QStringLiteral("Error Opening Graphic File.")));
            EXPECT_EQ(e.session().pictures.Effect, before);
        }

        test::offerOnClipboard(file);
        e.click("A&dd Clipboard");
        if (file.whole) {
            EXPECT_TRUE(e.session().previewing());
            EXPECT_TRUE(test::isBlockPicture(e.session().shown(), file.suffix));
        } else {
            EXPECT_FALSE(e.session().previewing());
            EXPECT_EQ(e.session().shown(), e.session().pictures.Effect);
        }
        e.session().endPreview();
    }
    QGuiApplication::clipboard()->clear();
}

// "&S" with the settings file a link to a device: the device stays a device.
TEST(VisualWindow, SavingSettingsThroughALinkToADeviceKeepsTheDevice)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    ASSERT_TRUE(QDir().mkpath(e.f.state.ProgramFolder));
    const QString node = e.f.dir.path() + QStringLiteral("/node");
    if (!test::makeNullDevice(node))
        GTEST_SKIP() << "no device node can be made here";
    ASSERT_TRUE(QFile::link(node, e.f.state.ProgramFolder + QStringLiteral("/Settings.Ini")));
    e.click("&S");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(node).constData(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, ::makedev(1, 3));
    ASSERT_EQ(e.f.messages.shown.size(), 1u);
    EXPECT_EQ(e.f.messages.shown[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(e.f.messages.shown[0].text.contains(QStringLiteral("it is not a regular file.")))
        << e.f.messages.shown[0].text.toStdString();
}
