#include "../cupssupport.h"

#include "captures/ui/getfontswindow.h"
#include "captures/ui/optionswindow.h"
#include "controls/buttonxp.h"
#include "platform/printing.h"
#include "platform/twips.h"
#include "shell/startup.h"
#include "textfit.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace marlo;
using namespace marlo::captures;

namespace {

struct OptionsWindowTest : ::testing::Test {
    QTemporaryDir dir;
    shell::AppState state = shell::makeAppState(dir.path() + QStringLiteral("/prog"), dir.path() + QStringLiteral("/s.conf"));
    QWidget owner;

    void SetUp() override
    {
        shell::InitSettingsStore(state);
        owner.resize(800, 600);
        owner.show();
    }
    QString stored(const char* key) const
    {
        return state.Settings->GetSetting(state.SettingsSection, QString::fromLatin1(key), QStringLiteral("<none>"));
    }
};

TEST_F(OptionsWindowTest, DesignSizeAndTabCaptions)
{
    auto* dialog = new Options(state, &owner);
    EXPECT_EQ(dialog->size(), platform::twipsToPixels(QSize(9345, 5160)));
    QStringList captions;
    for (int i = 0; i < dialog->tabs()->count(); ++i)
        captions << dialog->tabs()->tabText(i);
    EXPECT_EQ(captions, (QStringList{"AutoName", " Video", " Window", "Display", "Format", "Print", "Timed Capture",
                                     " Watermark"}));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    dialog->close();
}

TEST_F(OptionsWindowTest, EscapeClosesWithoutSaving)
{
    QPointer<Options> dialog = new Options(state, &owner);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->logic().clickCheck(QStringLiteral("Check1"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
    EXPECT_EQ(stored("AutoSave"), "<none>");
}

TEST_F(OptionsWindowTest, SaveOptionsWritesClosesAndSaysSoOnce)
{
    QPointer<Options> dialog = new Options(state, &owner);
    int closedSignals = 0;
    QObject::connect(dialog, &Options::closed, [&] { ++closedSignals; });
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->logic().clickAutoCap(2);
    controls::Button_XP* save = nullptr;
    for (controls::Button_XP* button : dialog->findChildren<controls::Button_XP*>()) {
        if (button->Caption() == QStringLiteral("&Save Options"))
            save = button;
    }
    ASSERT_NE(save, nullptr);
    emit save->Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
    EXPECT_EQ(closedSignals, 1);
    EXPECT_EQ(stored("AutoFrame"), "True");
    EXPECT_EQ(stored("CaptureTime"), "False");
}

TEST_F(OptionsWindowTest, OpensAtOnceAndSaysWhenThePrintSystemDoesNotAnswer)
{
    test::SilentPrintServer silent;
    ASSERT_TRUE(silent.listening());
    const int interfaceCalls = platform::callsOnInterfaceThread();
    // One dialog closed while its questions are still out, one left open.
    QPointer<Options> closedAtOnce = new Options(state, &owner);
    closedAtOnce->close();
    QPointer<Options> dialog = new Options(state, &owner);
    dialog->show();
    // The printer list says why it stays empty.
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("List1Note"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->text().contains(QLatin1String("does not answer"))) << "opening does not wait for the answer";
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->text().contains(QLatin1String("does not answer")); }, 60000))
        << note->text().toStdString();
    EXPECT_EQ(note->text(), QStringLiteral("The print system (CUPS at %1) does not answer.").arg(silent.path()));
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(dialog->findChild<QListWidget*>(QStringLiteral("List1"))->count(), 0);
    dialog->tabs()->setCurrentIndex(5); // "Print": the note can be read whole
    QApplication::processEvents();
    EXPECT_TRUE(test::allTextsFit(dialog));
    EXPECT_EQ(platform::callsOnInterfaceThread(), interfaceCalls) << "the print system is asked off the interface thread";
    EXPECT_TRUE(closedAtOnce.isNull());
    dialog->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
}

TEST_F(OptionsWindowTest, FontDialogSavedUntouchedKeepsTheStoredFont)
{
    state.SFontName = QStringLiteral("Arial");
    state.SFontSize = 9.5f;
    auto* dialog = new GetFonts(state, &owner);
    std::optional<FontChoice> chosen;
    QObject::connect(dialog, &GetFonts::finished, [&](const FontChoice& font) { chosen = font; });
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // Giving the font list the focus chooses nothing.
    for (QListWidget* list : dialog->findChildren<QListWidget*>())
        list->setFocus();
    dialog->logic().save();
    QTest::keyClick(dialog, Qt::Key_Escape); // hides it through Cancel
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, "Arial");
    EXPECT_FLOAT_EQ(chosen->size, 9.5f);
}

// Every text of the options dialog, on each of its eight pages, and of the
// font dialog with a large bold preview can be read whole with the fonts the
// program is installed with.
TEST_F(OptionsWindowTest, EveryTextFitsOnEveryPage)
{
    auto* dialog = new Options(state, &owner);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    for (int page = 0; page < dialog->tabs()->count(); ++page) {
        SCOPED_TRACE(dialog->tabs()->tabText(page).toStdString());
        dialog->tabs()->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_TRUE(test::allTextsFit(dialog));
    }
    dialog->close();
}

TEST_F(OptionsWindowTest, EveryTextOfTheFontDialogFitsWithABoldPreviewOfTwentyFourPoints)
{
    state.SFontName = QStringLiteral("DejaVu Sans");
    state.SFontSize = 24;
    state.SFontBold = true;
    auto* dialog = new GetFonts(state, &owner);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(test::allTextsFit(dialog));
    dialog->close();
}

} // namespace
