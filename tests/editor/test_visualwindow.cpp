#include "capturefakes.h"
#include "fakecapturewindows.h"

#include "captures/ui/fullscreenwindow.h"
#include "controls/boxcontrols.h"
#include "controls/marlobutton.h"
#include "editor/ui/colorreswindow.h"
#include "editor/ui/visualwindow.h"
#include "platform/twips.h"
#include "textfit.h"
#include "picturefiles.h"
#include "testsupport.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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
    // A system message box with an information icon and OK, not the
    // program's own message window.
    EXPECT_EQ(e.f.messages.shown[0].style, shell::MessageStyle::Information);
    QFile saved(e.f.state.ProgramFolder + QStringLiteral("/Settings.Ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("0\r\n0\r\n-45\r\n0\r\n100\r\n100\r\n2\r\n2\r\n3\r\n2\r\n3\r\n3\r\n"));

    // A change, then "&L" brings the saved values back.
    e.visual->slider(2)->setValue(90);
    e.click("&L");
    EXPECT_EQ(e.visual->slider(2)->value(), -45);
    EXPECT_EQ(e.session().rows.value(2), -45);
}

// Each typed key moves the slider at once; a number outside the range is
// replaced by the nearer limit; only digits can be typed.
TEST(VisualWindow, TypedDigitsMoveTheSliderAtOnce)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    // At opening every box shows its value blank-signed.
    EXPECT_EQ(e.visual->answer(0)->text(), QStringLiteral(" 0"));
    EXPECT_EQ(e.visual->answer(4)->text(), QStringLiteral(" 100"));
    // A moved slider writes its value plain.
    e.visual->slider(4)->setValue(120);
    EXPECT_EQ(e.visual->answer(4)->text(), QStringLiteral("120"));

    struct Case { int row; int start; const char* keys; const char* text; int value; } cases[] = {
        {0, 0, "2", "2", 2},
        {0, 0, "2000", "1000", 1000},        // " 1000" at the fourth digit, then the slider writes it plain
        {0, 0, "-5", "5", 5},                // no minus sign from the keyboard
        {0, 0, "3a0 .0", "300", 300},
        {0, 300, "\b", "0", 0},               // clearing Contrast
        {4, 100, "\b", "1", 1},               // clearing Gamma: its minimum
        {6, 2, "1", " 2", 2},                 // below Oil's minimum; the slider stays, so the text does
        {11, 3, "256", "255", 255},
    };
    for (const Case& c : cases) {
        QLineEdit* box = e.visual->answer(c.row);
        e.visual->slider(c.row)->setValue(c.start);
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.keys));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.text)) << c.row << " " << c.keys;
        EXPECT_EQ(e.visual->slider(c.row)->value(), c.value) << c.row << " " << c.keys;
        EXPECT_EQ(e.session().rows.value(c.row), c.value) << c.row << " " << c.keys;
    }
    // A box that holds a sign keeps it when digits are typed after it.
    e.visual->slider(2)->setValue(-4);
    e.visual->answer(2)->end(false);
    QTest::keyClicks(e.visual->answer(2), QStringLiteral("5-"));
    EXPECT_EQ(e.visual->answer(2)->text(), QStringLiteral("-45"));
    EXPECT_EQ(e.visual->slider(2)->value(), -45);
}

// Applying a row uses the slider's value, then the row returns to the value
// remembered when the editor opened, also after "&L" loaded another.
TEST(VisualWindow, ApplyingUsesTheValueThenReturnsToTheRememberedOne)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    ASSERT_TRUE(QDir().mkpath(e.f.state.ProgramFolder));

    e.visual->slider(0)->setValue(300);
    e.click("&S");
    e.visual->slider(0)->setValue(10);
    e.click("&L");
    ASSERT_EQ(e.visual->slider(0)->value(), 300);
    QImage before = e.session().pictures.Effect;
    e.visual->applyButton(0)->click();
    ASSERT_TRUE(e.settle());
    EXPECT_EQ(e.session().pictures.Effect, editor::contrast(before, 300).picture);
    EXPECT_EQ(e.visual->slider(0)->value(), 0);
    EXPECT_EQ(e.visual->answer(0)->text(), QStringLiteral("0"));

    e.visual->answer(4)->selectAll();
    QTest::keyClicks(e.visual->answer(4), QStringLiteral("150"));
    ASSERT_EQ(e.visual->slider(4)->value(), 150);
    before = e.session().pictures.Effect;
    e.visual->applyButton(4)->click();
    ASSERT_TRUE(e.settle());
    EXPECT_EQ(e.session().pictures.Effect, editor::gamma(before, 150).picture);
    EXPECT_EQ(e.session().pictures.Back1, before);
    EXPECT_EQ(e.visual->slider(4)->value(), 100);
    EXPECT_EQ(e.visual->answer(4)->text(), QStringLiteral("100"));

    // Emboss with North chosen runs with direction 2.
    QRadioButton* north = nullptr;
    for (QRadioButton* option : e.visual->findChildren<QRadioButton*>()) {
        if (option->text() == QStringLiteral("East"))
            option->click();
        else if (option->text() == QStringLiteral("North"))
            north = option;
    }
    ASSERT_NE(north, nullptr);
    north->click();
    e.visual->slider(7)->setValue(5);
    before = e.session().pictures.Effect;
    e.visual->applyButton(7)->click();
    ASSERT_TRUE(e.settle());
    EXPECT_EQ(e.session().pictures.Effect, editor::emboss(before, 2, 5).picture);
    EXPECT_EQ(e.visual->slider(7)->value(), 2);

    // The angle's return leaves the rows alone.
    QSlider* angle = nullptr;
    for (QSlider* s : e.visual->findChildren<QSlider*>())
        if (s->minimum() == -3600)
            angle = s;
    ASSERT_NE(angle, nullptr);
    angle->setValue(450);
    e.visual->slider(0)->setValue(300);
    e.visual->ReAnswer(editor::kAngleIndex);
    EXPECT_EQ(angle->value(), 0);
    EXPECT_EQ(e.visual->slider(0)->value(), 300);
}

// "&L" reads the first twelve non-blank lines: each slider takes the number
// read from its line, each box the line itself, and the box brings the row
// into range. A missing line reads an empty text; a file of 0 bytes changes
// nothing. The remembered values stay.
TEST(VisualWindow, LoadingTheSettingsFileFollowsItsRules)
{
    struct Row { int row; int value; const char* text; };
    struct Case { const char* name; QByteArray bytes; std::vector<Row> rows; } cases[] = {
        {"blank lines and indents", "\n 300\n\n  -20 \r\n-45\n10\n\n150\n200\n5\n7\n9\n4\n6\n\n100\n",
         {{0, 300, "300"}, {1, -20, "-20"}, {2, -45, "-45"}, {4, 150, "150"}, {11, 100, "100"}}},
        {"thirteen values", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n", {{11, 12, "12"}}},
        {"eleven values", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", {{10, 11, "11"}, {11, 0, ""}}},
        {"not plain numbers", "12abc\nx\n1 2\n0\nx\n", {{0, 12, "12abc"}, {1, 0, "x"}, {2, 12, "1 2"},
                                                          {4, 1, " 1"}, {5, 0, ""}}},
        {"outside the ranges", "5000\n-5000\n0\n0\n0\n", {{0, 1000, " 1000"}, {1, -1000, "-1000"}, {4, 1, " 1"}}},
        {"0 bytes", QByteArray(), {{0, 1000, "1000"}, {4, 500, "500"}, {11, 255, "255"}}},
    };
    for (const Case& c : cases) {
        OpenEditor e;
        ASSERT_NE(e.visual, nullptr);
        ASSERT_TRUE(QDir().mkpath(e.f.state.ProgramFolder));
        QFile file(e.f.state.ProgramFolder + QStringLiteral("/Settings.Ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        for (int i = 0; i < editor::kAdjustmentRows; ++i)
            e.visual->slider(i)->setValue(editor::kRows[i].maximum);
        e.click("&L");
        for (const Row& r : c.rows) {
            EXPECT_EQ(e.visual->slider(r.row)->value(), r.value) << c.name << " row " << r.row;
            EXPECT_EQ(e.visual->answer(r.row)->text(), QString::fromLatin1(r.text)) << c.name << " row " << r.row;
        }
        for (int i = 0; i < editor::kAdjustmentRows; ++i)
            EXPECT_EQ(e.session().rows.remembered(i), editor::kRows[i].start) << c.name << " row " << i;
    }
}

// The gauge's fill shows progress in thousandths of its width and is emptied
// when a command starts and ends.
TEST(VisualWindow, ProgressGaugeFollowsTheProgress)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    const int full = e.visual->gauge()->width();
    ASSERT_GT(full, 0);
    emit e.session().progress(500);
    EXPECT_EQ(e.visual->gaugeFill()->width(), full / 2);
    emit e.session().progress(1000);
    EXPECT_EQ(e.visual->gaugeFill()->width(), full);
    emit e.session().progress(0);
    EXPECT_EQ(e.visual->gaugeFill()->width(), 0);
    for (bool busy : {true, false}) {
        emit e.session().progress(700);
        emit e.session().busyChanged(busy);
        EXPECT_EQ(e.visual->gaugeFill()->width(), 0) << busy;
    }
}

// An empty clipboard disables the clipboard commands; Cancel leaves the
// clipboard as it was.
TEST(VisualWindow, ClipboardStateAtOpeningAndCancelLeavesTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    {
        OpenEditor e;
        ASSERT_NE(e.visual, nullptr);
        QPushButton* add = buttonWithText(e.visual, QStringLiteral("Clipboard Empt&y"));
        ASSERT_NE(add, nullptr);
        EXPECT_FALSE(add->isEnabled());
        EXPECT_FALSE(buttonWithText(e.visual, QStringLiteral("&Paste"))->isEnabled());
        for (QRadioButton* option : e.visual->findChildren<QRadioButton*>()) {
            if (option->text() == QStringLiteral("Tile") || option->text() == QStringLiteral("Stretch")) {
                EXPECT_FALSE(option->isEnabled()) << option->text().toStdString();
            }
        }
    }
    const QImage held = test::testFrame(20, 10, Qt::red).convertToFormat(QImage::Format_RGB32);
    QGuiApplication::clipboard()->setImage(held);
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    EXPECT_TRUE(buttonWithText(e.visual, QStringLiteral("A&dd Clipboard"))->isEnabled());
    ASSERT_TRUE(e.session().run([](const QImage& p, const editor::Progress& pr) { return editor::invert(p, pr); },
                                true));
    ASSERT_TRUE(e.settle());
    e.click("&Cancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.editors->visual() == nullptr; }, 5000));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), held);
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
    EXPECT_EQ(f.messages.shown[0].text, QStringLiteral(" Is the video window on top?  If so, click on a capture so "
                                                       "the visual editor can see it."));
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
        // Whatever OpThumb says, the working picture is left on the clipboard.
        EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), edited) << c.opThumb;
    }
}

// Every text of the visual editor and of its colour resolution dialog can be
// read whole with the fonts the program is installed with; the editor's
// white captions all lie on its black picture box, none across the grey
// strip under the title panel.
TEST(VisualWindow, EveryTextFitsAndTheWhiteCaptionsLieOnBlack)
{
    OpenEditor e;
    ASSERT_NE(e.visual, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.visual));
    EXPECT_TRUE(test::allTextsFit(e.visual));
    const QRect black(platform::twipsToPixels(QPoint(75, 405)), platform::twipsToPixels(QSize(9495, 7095)));
    for (const QLabel* label : e.visual->findChildren<QLabel*>()) {
        if (label->parentWidget() == e.visual && !label->text().isEmpty()) {
            EXPECT_TRUE(black.contains(label->geometry())) << label->text().toStdString();
        }
    }
    EXPECT_EQ(e.visual->palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40));
    e.click("R&esolution");
    ASSERT_NE(e.visual->colorRes(), nullptr);
    EXPECT_TRUE(test::allTextsFit(e.visual->colorRes()));
    e.visual->colorRes()->close();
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
