/*
 * Drives the real Options and GetFonts windows, shown over an 800×600 owner widget, with settings
 * kept in a temporary folder. Cases find child widgets by object name, caption or type, act
 * through keys, mouse clicks, the clipboard or the windows' logic(), and read stored keys back.
 * Closed dialogs are expected to delete themselves, so cases hold them in QPointer and wait with
 * QTest::qWaitFor until the pointer is null. Print answers arrive asynchronously, either from a
 * silent print server or from a scripted answer posted to the event loop.
 */
#include "../cupssupport.h"
#include "../shell/capturefakes.h"

#include "captures/ui/getfontswindow.h"
#include "captures/ui/optionswindow.h"
#include "controls/buttonxp.h"
#include "platform/printing.h"
#include "platform/twips.h"
#include "shell/startup.h"
#include "textfit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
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

    // The owner is shown so that dialogs parented to it can be exposed.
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

// Returns the first Button_XP below window whose caption matches exactly, mnemonic '&' included,
// or nullptr when none does.
controls::Button_XP* buttonCaptioned(QWidget* window, const QString& caption)
{
    for (controls::Button_XP* button : window->findChildren<controls::Button_XP*>()) {
        if (button->Caption() == caption)
            return button;
    }
    return nullptr;
}

TEST_F(OptionsWindowTest, DesignSizeAndTabCaptions)
{
    auto* dialog = new Options(state, &owner);
    // The size is given in twips and converted to pixels.
    EXPECT_EQ(dialog->size(), platform::twipsToPixels(QSize(9345, 5160)));
    QStringList captions;
    for (int i = 0; i < dialog->tabs()->count(); ++i)
        captions << dialog->tabs()->tabText(i);
    // Some captions start with a space, and they must match exactly.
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
    // A change made and never saved: Escape must leave AutoSave unwritten.
    dialog->logic().clickCheck(QStringLiteral("Check1"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
    EXPECT_EQ(stored("AutoSave"), "<none>");
}

TEST_F(OptionsWindowTest, SaveOptionsWritesClosesAndSaysSoOnce)
{
    // Choosing frame mode and clicking Save must store that mode, close and delete the dialog, and
    // emit closed exactly once.
    QPointer<Options> dialog = new Options(state, &owner);
    int closedSignals = 0;
    QObject::connect(dialog, &Options::closed, [&] { ++closedSignals; });
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->logic().clickAutoCap(2);
    controls::Button_XP* save = buttonCaptioned(dialog, QStringLiteral("&Save Options"));
    ASSERT_NE(save, nullptr);
    emit save->Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
    EXPECT_EQ(closedSignals, 1);
    EXPECT_EQ(stored("AutoFrame"), "True");
    EXPECT_EQ(stored("CaptureTime"), "False");
}

// A print server that never answers: the dialog must open at once and show why the list stays
// empty.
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
    // Tab 5 is "Print", where the note must fit.
    dialog->tabs()->setCurrentIndex(5); // "Print": the note can be read whole
    QApplication::processEvents();
    EXPECT_TRUE(test::allTextsFit(dialog));
    // The count of interface-thread calls must not grow while the print system is asked.
    EXPECT_EQ(platform::callsOnInterfaceThread(), interfaceCalls) << "the print system is asked off the interface thread";
    EXPECT_TRUE(closedAtOnce.isNull());
    dialog->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
}

// "Set Default Printer" acts on the selected printer: with the selected row
// deselected by Ctrl+click (it stays the current row) it asks for one and
// changes nothing.
TEST_F(OptionsWindowTest, DefaultPrinterFollowsTheSelectionNotTheCurrentRow)
{
    test::RecordingMessages messages;
    state.services.messages = &messages;
    // Posting the answer with a zero-time timer makes it arrive after the constructor returns, as
    // a real service's answer does.
    auto answer = [](std::function<void(const platform::PrinterList&)> give) {
        QTimer::singleShot(0, [give = std::move(give)] { give({{"PDF", "PDF2"}, "PDF2", {}}); });
    };
    QPointer<Options> dialog = new Options(state, &owner, answer);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->tabs()->setCurrentIndex(5);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("List1"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 2; }, 5000));
    EXPECT_EQ(list->currentRow(), 1);
    const QRect row = list->visualItemRect(list->item(1));
    // A Ctrl+click on the selected row deselects it, but it stays the current row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
    ASSERT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(list->currentRow(), 1);

    controls::Button_XP* setDefault = buttonCaptioned(dialog, QStringLiteral("Set &Default Printer"));
    ASSERT_NE(setDefault, nullptr);
    emit setDefault->Click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Select Printer");
    EXPECT_EQ(messages.shown[0].text, "Please select a printer from the list.");
    EXPECT_FALSE(state.PrinterChanger);
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "the window still shows no printer chosen";
    dialog->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
}

// Saving without touching anything must hand back the stored font through finished.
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

// A negative number pasted into a number box of the font dialog gets in and
// is corrected to "0" (with a beep), as a typed one over the maximum is.
TEST_F(OptionsWindowTest, FontDialogNumberBoxesTakeAPastedNegativeNumberAsZero)
{
    QPointer<GetFonts> dialog = new GetFonts(state, &owner);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
    // The font dialog has three number boxes; "-5" is pasted into each.
    ASSERT_EQ(boxes.size(), 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("-5"));
    for (QLineEdit* box : boxes) {
        box->setFocus();
        box->selectAll();
        QTest::keySequence(box, QKeySequence::Paste);
        EXPECT_EQ(box->text(), QStringLiteral("0"));
    }
    dialog->close();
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

// The preview shows its sample whole at every size of the list, a size too
// large for the box smaller; one that fits keeps its size.
TEST_F(OptionsWindowTest, EveryTextOfTheFontDialogFitsWithABoldPreviewOfEverySize)
{
    // At 6 and 24 points the preview keeps its size; at 36 and 72 points it is shown smaller so
    // that it fits.
    for (const float size : {6.f, 24.f, 36.f, 72.f}) {
        SCOPED_TRACE(size);
        state.SFontName = QStringLiteral("DejaVu Sans");
        state.SFontSize = size;
        state.SFontBold = true;
        QPointer<GetFonts> dialog = new GetFonts(state, &owner);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_TRUE(test::allTextsFit(dialog));
        QLabel* preview = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("ABCDEFG abcdefg"))
                preview = label;
        ASSERT_NE(preview, nullptr);
        if (size <= 24)
            EXPECT_EQ(preview->font().pointSizeF(), size);
        else
            EXPECT_LT(preview->font().pointSizeF(), size);
        dialog->close();
        // Runs pending deferred deletions so the closed dialog is gone before the next size opens
        // one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
