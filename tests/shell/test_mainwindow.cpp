/*
 * Drives the main window, the message windows and the open-videos file dialog through real Qt
 * widgets and simulated input, checking layout, enabled states, tooltips, dragging, shutdown
 * order, closing and fading of messages, and dialog filtering. Each test gets its own AppState,
 * made by the fixture over a new temporary directory, so settings changed in one test do not reach
 * the next. Expected positions and sizes are written in twips and passed through twipsToPixels, so
 * they follow the platform's conversion rather than fixed pixel counts. Several tests deliver
 * DeferredDelete events by hand, so that objects closed with delete-on-close are gone before the
 * next check or loop pass.
 */
#include "shell/ui/mainwindow.h"

#include "controls/boxcontrols.h"
#include "controls/elidedlabel.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "platform/imaging/imagingcontrol.h"
#include "platform/tooltips.h"
#include "platform/twips.h"
#include "shell/filedialogs.h"
#include "shell/menus.h"
#include "shell/ui/messagewindow.h"
#include "shell/ui/qtfiledialogs.h"
#include "controls/windowdrag.h"
#include "controls/ucshadow.h"
#include "../fadesupport.h"
#include "testsupport.h"
#include "textfit.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace marlo::shell;
using marlo::platform::twipsToPixels;

namespace {

// Fixture for every test in this file; gtest builds a new one per test, so each test has its own
// temporary directory and AppState, and the directory is removed with the fixture.
class MainWindowTest : public ::testing::Test {
protected:
    // dir is constructed before SetUp runs, so both paths point into a live temporary directory;
    // only the paths are handed over, and the first test checks that the config file is still
    // absent after the window has shown.
    void SetUp() override { state = makeAppState(dir.filePath("data"), dir.filePath("config/marlo.conf")); }
    QTemporaryDir dir;
    AppState state;
};

} // namespace

// Construction alone must give the startup state: the title, the frameless flag, the design height
// of 8000 twips, ".bmp" in state.Ext, and a created data/AutoFrame folder, while the config file
// stays unwritten.
TEST_F(MainWindowTest, StartsFramelessWithTheToolbarStatesOfTheDesign)
{
    Main window(state);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Marlo v2.1");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.height(), twipsToPixels(8000));
    EXPECT_EQ(state.Ext, ".bmp");
    EXPECT_TRUE(QFileInfo(dir.filePath("data/AutoFrame")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("config/marlo.conf")));

    // The two arrays run in parallel over the ten Cmds buttons; only indices 0, 4 and 7 (Open
    // videos, Download, Options) start enabled.
    const bool enabled[10] = {true, false, false, false, true, false, false, true, false, false};
    const char* captions[10] = {"Open videos", "Stretch",  "Fit to Window", "Default Size", "Download",
                                "Cancel",      "Print Frame", "Options",    "Capture",      "Save Capture"};
    for (int i = 0; i < 10; ++i) {
        // Streaming i makes a failure name the button index instead of only the two booleans.
        EXPECT_EQ(window.Cmds[i]->isEnabled(), enabled[i]) << i;
        EXPECT_EQ(window.Cmds[i]->Caption(), captions[i]);
    }
    // Every Cmd2 and Cmd3 button starts disabled, yet Cmd3[6] must already report Toggle() as
    // true.
    for (auto* button : window.Cmd2)
        EXPECT_FALSE(button->isEnabled());
    for (auto* button : window.Cmd3)
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(window.Cmd3[6]->Toggle());
    EXPECT_TRUE(window.speedbtn[0]->isEnabled());
    EXPECT_FALSE(window.BottomPane->isVisible());
    EXPECT_FALSE(window.Label2->isVisible());
    EXPECT_FALSE(window.Label3->isVisible());
    // isHidden reads the widget's own hidden flag, which the test requires for ThumbHold, whereas
    // isVisible above also depends on the parents being shown.
    EXPECT_TRUE(window.ThumbHold->isHidden());

    EXPECT_EQ(window.LblMsg1[2]->text(), " Open video to begin capture");
    EXPECT_TRUE(window.LblMsg1[2]->isVisible());
    // The expected rectangle mixes a pixel origin of (216, 8) with a size of 1800 by 195 twips, so
    // only the size follows the twips conversion.
    EXPECT_EQ(window.LblMsg1[2]->geometry(), QRect(QPoint(216, 8), twipsToPixels(QSize(1800, 195))));
    // setStatus(0, ...) must both show LblMsg1[0] and make status(0) read back the same text.
    window.setStatus(0, "Capture Saved");
    EXPECT_TRUE(window.LblMsg1[0]->isVisible());
    EXPECT_EQ(window.status(0), "Capture Saved");

    // Tooltips come from the tags (ToolTip is on by default).
    EXPECT_EQ(window.Cmds[0]->toolTip(), " Open videos for capture  ");
    // The close caption button's tooltip also comes from its tag, with its leading and trailing
    // blanks kept.
    EXPECT_EQ(window.ToolBarPic[0]->toolTip(), " Close Marlo ");
}

// After a resize to 900 by 600 pixels the caption buttons keep fixed twips offsets from the right
// edge, the line spans the full width and the grip ends in the bottom-right corner.
TEST_F(MainWindowTest, CaptionButtonsAndGripFollowTheWidth)
{
    Main window(state);
    window.show();
    window.resize(900, 600);
    QApplication::processEvents();
    // The width is turned into twips so that each expected position is the right edge minus a
    // fixed offset, converted back: ToolBarPic[0] sits 485 twips left of the edge and 120 twips
    // down, ToolBarPic[2] 1110, xphelp1 1480 and front1 1800.
    const int widthTwips = marlo::platform::pixelsToTwips(900);
    EXPECT_EQ(window.ToolBarPic[0]->pos(), twipsToPixels(QPoint(widthTwips - 485, 120)));
    EXPECT_EQ(window.ToolBarPic[2]->pos(), twipsToPixels(QPoint(widthTwips - 1110, 120)));
    EXPECT_EQ(window.xphelp1->pos(), twipsToPixels(QPoint(widthTwips - 1480, 120)));
    EXPECT_EQ(window.front1->pos(), twipsToPixels(QPoint(widthTwips - 1800, 120)));
    // QRect::right() is left + width - 1, so 899 means Line1 reaches the last pixel column of the
    // 900-pixel window.
    EXPECT_EQ(window.Line1->geometry().right(), 899);
    // (width, height) is one past the grip's last pixel; mapped into window coordinates it must be
    // exactly (900, 600), so Image2 ends flush with the window's corner.
    const QPoint gripCorner = window.Image2->mapTo(&window, QPoint(window.Image2->width(), window.Image2->height()));
    EXPECT_EQ(gripCorner, QPoint(900, 600));
    // The client background is as large as the client area and 5 more.
    EXPECT_EQ(window.mdiArea()->background().textureImage().size(),
              window.mdiArea()->maximumViewportSize() + QSize(5, 5));
}

// Short taps on the title area, the controls on it, the footer and the grip, each followed by a
// move with no button held, must neither move nor resize the window nor start a drag; only a
// press, move and release on the title area moves it.
TEST_F(MainWindowTest, QuickClicksNeverLeaveTheWindowFollowingThePointer)
{
    Main window(state);
    window.show();
    QApplication::processEvents();
    int asked = 0;
    // The stub counts each request for a system move and declines it, so the dragger has to move
    // the window itself; asked therefore counts how many drags were started.
    window.dragger().setSystemDrag([&asked](QWindow*, Qt::Edges) {
        ++asked;
        return false; // the window then follows the pointer itself
    });
    const QPoint start = window.pos();
    // Cmds[5] must really be disabled for the loop to cover a disabled toolbar button, so this is
    // asserted before relying on it.
    ASSERT_FALSE(window.Cmds[5]->isEnabled());
    // The title area, a status label on it, the menu button (which takes the
    // release itself), a disabled toolbar button, the footer and the grip.
    for (QWidget* target : {window.TopBack, static_cast<QWidget*>(window.LblMsg1[2]), window.Image3,
                            static_cast<QWidget*>(window.Cmds[5]), static_cast<QWidget*>(window.Label1),
                            window.Image2}) {
        SCOPED_TRACE(target->objectName().toStdString());
        // The tap lands on the centre of each target, in global coordinates as the dragger sees
        // them.
        const QPoint at = target->mapToGlobal(target->rect().center());
        marlo::test::tap(target, at);
        // The move carries no buttons; if the tap had left the window following the pointer, this
        // offset of (80, 60) would show up as a changed position.
        marlo::test::sendMouse(target, QEvent::MouseMove, at + QPoint(80, 60), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(window.pos(), start);
        // The size must stay at the design 10395 by 8000 twips, which also covers the grip, whose
        // own drag would resize the window.
        EXPECT_EQ(window.size(), twipsToPixels(QSize(10395, 8000)));
    }
    EXPECT_EQ(asked, 0);

    // A real drag of the title area moves the window.
    const QPoint at = window.TopBack->mapToGlobal(QPoint(40, 10));
    // Press, move with the left button held, then release: one drag request, and since the stub
    // declines it the window must move by the full pointer offset of (80, 60).
    marlo::test::sendMouse(window.TopBack, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    marlo::test::sendMouse(window.TopBack, QEvent::MouseMove, at + QPoint(80, 60), Qt::NoButton, Qt::LeftButton);
    marlo::test::sendMouse(window.TopBack, QEvent::MouseButtonRelease, at + QPoint(80, 60), Qt::LeftButton,
                           Qt::NoButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.pos(), start + QPoint(80, 60));
}

// A child window placed beyond the client area's right and bottom edges turns on both scroll bars,
// and scrolling both to their maxima must bring it wholly into view.
TEST_F(MainWindowTest, ClientAreaScrollsToChildWindowsOutsideIt)
{
    Main window(state);
    window.show();
    QMdiArea* area = window.mdiArea();
    // A 200 by 150 child fits inside the area, so neither scroll bar may appear at first.
    QMdiSubWindow* sub = area->addSubWindow(new QWidget, Qt::FramelessWindowHint);
    sub->resize(200, 150);
    sub->show();
    QApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());

    // Placed while the window was maximised, then the window is smaller.
    sub->move(area->width() + 100, area->height() + 50);
    QApplication::processEvents();
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry()));
}

// At the design width of 10395 twips, each label given its longest text must lie inside its parent
// and the window, show that text without clipping unless it wraps, and overlap neither a caption
// control nor any other label.
TEST_F(MainWindowTest, EveryLabelIsSeenWholeAtTheDesignSize)
{
    Main window(state);
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(window.width(), twipsToPixels(10395));
    // The longest texts each label is given.
    const std::vector<std::pair<QLabel*, QString>> labels = {
        {window.LblMsg1[0], QStringLiteral("Enter watermark text.")},
        {window.LblMsg1[1], QStringLiteral("00:00:10  -  00:00:10  Time")},
        {window.LblMsg1[2], QStringLiteral(" Open video to begin capture")},
        {window.LblMsg1[3], QStringLiteral("100%")},
        {window.Label3, QStringLiteral("Paused")},
        {window.LblWatermark, QStringLiteral("Watermark Applied")},
        {window.Label1, window.Label1->text()},
        {window.Label2, window.Label2->text()},
    };
    // The caption buttons and the menu button, which share the title row with several labels.
    std::vector<QWidget*> controls = {window.ToolBarPic[0], window.ToolBarPic[1], window.ToolBarPic[2],
                                      window.xphelp1, window.front1, window.Image3};
    // All texts are set and all labels shown first, so the overlap checks below see every label at
    // its final size.
    for (const auto& [label, text] : labels) {
        label->setText(text);
        label->show();
    }
    const QRect inside = window.rect();
    for (const auto& [label, text] : labels) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(label->isVisible());
        // place is the label's rectangle in window coordinates, so labels and controls with
        // different parents are compared in one space.
        const QRect place(label->mapTo(&window, QPoint(0, 0)), label->size());
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
        EXPECT_TRUE(inside.contains(place));
        // Only single-line labels are measured by text width; a word-wrapped label can take wider
        // text on extra lines.
        if (!label->wordWrap()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width());
        }
        for (QWidget* control : controls) {
            const QRect other(control->mapTo(&window, QPoint(0, 0)), control->size());
            EXPECT_FALSE(place.intersects(other)) << control->objectName().toStdString();
        }
        // Each pair is checked from both sides, and a label is never compared with itself.
        for (const auto& [otherLabel, otherText] : labels) {
            const QRect other(otherLabel->mapTo(&window, QPoint(0, 0)), otherLabel->size());
            if (otherLabel != label) {
                EXPECT_FALSE(place.intersects(other)) << otherLabel->objectName().toStdString();
            }
        }
    }
}

// Clicking ToolBarPic[0] hides other top-level windows and sets QuitPending; with delete-on-close
// the main window is destroyed last, after the child window's widget.
TEST_F(MainWindowTest, ShutDownClosesChildWindowsBeforeItself)
{
    // Allocated with new because WA_DeleteOnClose makes the window delete itself; a stack object
    // would be deleted twice.
    auto* window = new Main(state);
    window->show();
    std::vector<QString> log;
    auto* child = new QWidget;
    QMdiSubWindow* sub = window->mdiArea()->addSubWindow(child);
    sub->show();
    // other is a separate top-level widget, used to check that shutting down also hides windows
    // other than the main one.
    QWidget other;
    other.show();
    QObject::connect(window, &QObject::destroyed, [&] { log.push_back("main gone"); });
    QObject::connect(child, &QObject::destroyed, [&] { log.push_back("capture gone"); });

    // With this attribute the close only schedules deletion, so nothing is destroyed until the
    // deferred deletes are delivered below.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->ToolBarPic[0]->Click();
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(state.QuitPending);
    // Delivers the scheduled deletes; both destroyed signals must have fired by now, and the log
    // has to end with the main window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back(), "main gone");
}

// For each way of closing (the close mark, Escape, the window manager) and each box value 0 and 2,
// the callback runs, ShowMessageAgain ends false only when the box held 2, and MessageHasCheckBox
// is cleared.
TEST_F(MainWindowTest, MessageWindowTakesTheAnswerOnEveryWayOut)
{
    enum class Way { CloseMark, Escape, WindowManager };
    for (const Way way : {Way::CloseMark, Way::Escape, Way::WindowManager}) {
        for (const int check : {0, 2}) {
            // Both flags are set again on each pass because the previous pass changed them.
            state.ShowMessageAgain = true;
            state.MessageHasCheckBox = true;
            bool closed = false;
            MessageWindows messages(state);
            Message message;
            message.title = "Error";
            // Each CRLF pair in the text must show as a plain newline in Label1.
            message.text = "line one\r\n\r\nline two";
            message.hasCheckBox = true;
            messages.show(message, [&] { closed = true; });

            ErrFrm* frm = nullptr;
            // The frame is found among the visible top-level widgets; if several match, the last
            // one wins.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* candidate = qobject_cast<ErrFrm*>(top); candidate && candidate->isVisible())
                    frm = candidate;
            ASSERT_NE(frm, nullptr);
            EXPECT_EQ(frm->ErrTitle->text(), "Error");
            EXPECT_EQ(frm->Label1->text(), "line one\n\nline two");
            EXPECT_TRUE(frm->check1->isVisible());
            // Per the expectation below, 2 turns ShowMessageAgain off while 0 leaves it on.
            frm->check1->setValue(check);

            switch (way) {
            case Way::CloseMark:
                QTest::mouseClick(frm->LblEnd, Qt::LeftButton);
                break;
            case Way::Escape:
                QTest::keyClick(frm, Qt::Key_Escape);
                break;
            case Way::WindowManager:
                frm->close();
                break;
            }
            EXPECT_TRUE(closed);
            EXPECT_EQ(state.ShowMessageAgain, check != 2);
            EXPECT_FALSE(state.MessageHasCheckBox);
            // The closed frame is deleted here, before the next pass builds another one.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Every way out of the message window fades it out while FadeOuts is on,
// and none does while it is off; the close goes on at once either way.
TEST_F(MainWindowTest, MessageWindowFadesOutOnEveryWayOut)
{
    enum class Way { CloseMark, Escape, WindowManager, Accept };
    for (const bool fadeOuts : {true, false}) {
        for (const Way way : {Way::CloseMark, Way::Escape, Way::WindowManager, Way::Accept}) {
            SCOPED_TRACE(testing::Message() << "FadeOuts " << fadeOuts << ", way " << static_cast<int>(way));
            state.FadeOuts = fadeOuts;
            // Allocated with new because closing leads to the frame's deletion; the QPointer turns
            // null once that happens.
            auto* frm = new ErrFrm(state, nullptr);
            QPointer<ErrFrm> alive(frm);
            // Set before the frame shows, so the fade-in waited on below and any fade-out checked
            // afterwards run in that environment.
            frm->Shadow->setEnvironment(marlo::test::layeredDesktop());
            bool finished = false;
            QObject::connect(frm, &QDialog::finished, [&] { finished = true; });
            frm->setMessage("Error", "Text");
            frm->showMessage(false);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(frm));
            // A close during the fade-in would leave isFading true for the wrong reason, so the
            // test first waits up to 3000 ms for the fade-in to end.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !frm->Shadow->isFading(); }, 3000)); // the fade-in has ended
            switch (way) {
            case Way::CloseMark: QTest::mouseClick(frm->LblEnd, Qt::LeftButton); break;
            case Way::Escape: QTest::keyClick(frm, Qt::Key_Escape); break;
            case Way::WindowManager: frm->close(); break;
            case Way::Accept: frm->accept(); break;
            }
            // finished fires and the frame is hidden at once; the shadow is still fading only when
            // FadeOuts is on, and never as a fade-in.
            EXPECT_TRUE(finished);
            EXPECT_FALSE(frm->isVisible());
            EXPECT_EQ(frm->Shadow->isFading(), fadeOuts);
            EXPECT_FALSE(frm->Shadow->isFadingIn());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Even with a fade-out running, delivering deferred deletes must destroy the frame.
            EXPECT_TRUE(alive.isNull());
        }
    }
}

// Without the box, check1 and Label2 are hidden and the frame takes its design size of 7500 by
// 2910 twips.
TEST_F(MainWindowTest, MessageWithoutTheBoxHidesIt)
{
    state.MessageHasCheckBox = false;
    ErrFrm frm(state, nullptr);
    // frm lives on the stack, and closing a frame leads to its deletion elsewhere in these tests,
    // so delete-on-close is cleared here.
    frm.setAttribute(Qt::WA_DeleteOnClose, false);
    frm.setMessage("Success!", "Wallpaper Saved");
    frm.showMessage(false);
    EXPECT_FALSE(frm.check1->isVisible());
    EXPECT_FALSE(frm.Label2->isVisible());
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.size(), twipsToPixels(QSize(7500, 2910)));
    frm.close();
}

// An information message is a system message box: its title and text as
// given, blanks included, an information icon and an OK button only; the
// program's own message window does not open.
TEST_F(MainWindowTest, AnInformationMessageIsASystemBoxWithOKOnly)
{
    // The box is looked up as a child of owner, so message.owner must become the box's parent; it
    // is shown so that parent is on screen.
    QWidget owner;
    owner.show();
    MessageWindows messages(state);
    Message message;
    message.title = QStringLiteral(" SAVED! ");
    message.text = QStringLiteral("  The settings have been saved.  ");
    message.owner = &owner;
    message.style = MessageStyle::Information;
    bool closed = false;
    messages.show(message, [&closed] { closed = true; });
    auto* box = owner.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    // The information style must not also create the program's own ErrFrm under the owner.
    EXPECT_TRUE(owner.findChildren<ErrFrm*>().isEmpty());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), message.title);
    EXPECT_EQ(box->text(), message.text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    // The callback must wait for the answer, not run when the box opens.
    EXPECT_FALSE(closed);
    QPointer<QMessageBox> alive(box);
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(closed);
    // The box is deleted some time after OK; the test allows up to 3000 ms for that.
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 3000);
}

// The About message is owned by the popup panel, which hides while the
// message is up. A window manager keeps a window above its owner only while
// that owner is on screen: owned by the hidden panel, the modal message went
// behind the main window at the next click on it, and the main window, which
// it blocks, looked frozen. It stays with the nearest owner that is shown.
TEST_F(MainWindowTest, AMessageOwnedByAHiddenWindowStaysWithTheWindowBelowIt)
{
    // panel is a frameless tool window owned by main; with the panel shown the frame keeps it as
    // parent, with the panel hidden the frame moves to main, and it is window-modal in both cases.
    QWidget main;
    main.setGeometry(100, 100, 600, 400);
    main.show();
    QWidget panel(&main, Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(150, 150, 120, 130);
    panel.show();
    for (const bool panelHidden : {false, true}) {
        SCOPED_TRACE(panelHidden ? "panel hidden" : "panel shown");
        panel.setVisible(!panelHidden);
        // Allocated with new because the frame is deleted after its close mark is clicked; alive
        // watches for that.
        auto* frm = new ErrFrm(state, &panel);
        frm->setMessage("About", "Marlo v2.1");
        frm->showMessage(true);
        // The parent checked here is the one in effect after showMessage, which is where the move
        // to main must have happened.
        EXPECT_EQ(frm->parentWidget(), panelHidden ? &main : &panel);
        EXPECT_EQ(frm->windowModality(), Qt::WindowModal);
        QPointer<ErrFrm> alive(frm);
        frm->clickCloseMark();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 3000);
    }
}

namespace {

// The open-videos dialog over `folder`, shown, once its list holds at least
// `atLeast` of the names its filter lets through (sorted); the list is read
// in the background.
struct ShownVideoDialog {
    // dialog owns the file dialog for the caller; shown holds the names the list displays, visible
    // and enabled, in sorted order.
    std::unique_ptr<QFileDialog> dialog;
    QStringList shown;
};

// Builds the open-videos dialog with the video filter and several-file selection, shows it, then
// polls its list view for up to 5000 ms until at least atLeast rows are shown. Without a list view
// named "listView" it returns at once with an empty list.
ShownVideoDialog showVideoDialog(const QString& folder, int atLeast)
{
    FileDialogRequest request;
    request.title = "Open Videos To Capture";
    request.filter = QString::fromLatin1(kVideoFilesFilter);
    request.initialFolder = folder;
    request.multiple = true;
    ShownVideoDialog result{std::unique_ptr<QFileDialog>(makeFileDialog(request)), {}};
    result.dialog->show();
    auto* list = result.dialog->findChild<QListView*>("listView");
    if (!list)
        return result;
    const bool listed = QTest::qWaitFor(
        [&] {
            // The list is rebuilt on each poll because rows keep arriving while the folder is read
            // in the background.
            result.shown.clear();
            const QModelIndex root = list->rootIndex();
            QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(root); ++row) {
                const QModelIndex index = model->index(row, 0, root);
                // Names the filter rejects may be hidden or disabled, so both are checked and only
                // names the filter lets through are counted.
                if (!list->isRowHidden(row) && (model->flags(index) & Qt::ItemIsEnabled))
                    result.shown << index.data().toString();
            }
            return result.shown.size() >= atLeast;
        },
        5000);
    // When the wait times out, a marker entry makes the caller's list comparison fail with a
    // readable reason.
    if (!listed)
        result.shown << "(the list did not fill in time)";
    // Sorting makes the result independent of the order in which rows were read.
    result.shown.sort();
    return result;
}

} // namespace

// Names typed into the dialog's name box are taken whatever its filter
// shows; the ones that are no videos are refused later, by the opening.
TEST_F(MainWindowTest, VideoDialogTakesTheNamesTypedWhateverTheFilter)
{
    // Four empty files; only the two .avi names get through the filter, as the per-case assertion
    // below checks.
    for (const char* name : {"test_mjpeg.avi", "test_flv1.swf", "notes.txt", "b.avi"})
        ASSERT_TRUE(QFile(dir.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly));
    // Each case pairs what is typed into the name box with the files the dialog must return, in
    // typed order; quoted names separate several files.
    const std::pair<const char*, QStringList> cases[] = {
        {R"("test_mjpeg.avi" "test_flv1.swf")", {"test_mjpeg.avi", "test_flv1.swf"}},
        {R"("test_flv1.swf" "test_mjpeg.avi")", {"test_flv1.swf", "test_mjpeg.avi"}},
        {R"("b.avi" "notes.txt" "test_mjpeg.avi")", {"b.avi", "notes.txt", "test_mjpeg.avi"}},
        {"test_flv1.swf", {"test_flv1.swf"}},
        {"b.avi", {"b.avi"}},
    };
    for (const auto& [typed, taken] : cases) {
        SCOPED_TRACE(typed);
        // A fresh dialog for each case, waited on until both .avi files are listed, so the typing
        // acts on a filled list.
        ShownVideoDialog shown = showVideoDialog(dir.path(), 2);
        ASSERT_EQ(shown.shown, (QStringList{"b.avi", "test_mjpeg.avi"}));
        QFileDialog& dialog = *shown.dialog;
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, QString::fromUtf8(typed));
        if (edit->completer() && edit->completer()->popup())
            edit->completer()->popup()->hide();
        auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        // Open must be enabled even when a typed name is one the filter hides.
        EXPECT_TRUE(open->isEnabled());
        open->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        QStringList expected;
        for (const QString& name : taken)
            expected << dir.filePath(name);
        // Joined with '|' into std::string so that a mismatch prints both lists whole and in
        // order.
        EXPECT_EQ(dialog.selectedFiles().join('|').toStdString(), expected.join('|').toStdString());
    }
}

// The filter matches endings in any letter case (.AVI, .MpG) and leaves out .txt as well as a name
// that only has .wmv before a further .bak.
TEST_F(MainWindowTest, VideoDialogListsVideosInAnyLetterCase)
{
    for (const char* name : {"Clip.AVI", "b.avi", "notes.txt", "Été clip.MpG", "talk.wmv.bak"})
        ASSERT_TRUE(QFile(dir.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly));

    FileDialogRequest request;
    request.title = "Open Videos To Capture";
    request.filter = QString::fromLatin1(kVideoFilesFilter);
    request.initialFolder = dir.path();
    request.multiple = true;
    std::unique_ptr<QFileDialog> dialog(makeFileDialog(request));
    dialog->show();

    auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    // The first filter entry lists the five patterns; ExistingFiles allows several existing files
    // to be chosen.
    EXPECT_EQ(combo->itemText(0), "Video Files (*.avi;*.mpeg;*.mpg;*.mpa;*.wmv)");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);

    auto* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    QStringList shown;
    // Polls up to 100 times at 20 ms, about two seconds, until three rows show; the comparison
    // below then reports whatever had arrived.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTest::qWait(20);
        shown.clear();
        const QModelIndex root = list->rootIndex();
        QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (!list->isRowHidden(row) && (model->flags(index) & Qt::ItemIsEnabled))
                shown << index.data().toString();
        }
        if (shown.size() >= 3)
            break;
    }
    shown.sort();
    // fromUtf8 keeps the accented letter of the third name intact.
    EXPECT_EQ(shown, (QStringList{"Clip.AVI", "b.avi", QString::fromUtf8("Été clip.MpG")}));
}

// Every text of the main window and the message window can be read whole
// with the fonts the program is installed with.
TEST_F(MainWindowTest, EveryTextFitsNormalAndMaximised)
{
    // With each status label holding its longest text and Label2 shown, allTextsFit must hold at
    // the normal size and again when maximised.
    Main window(state);
    window.show();
    // The status line with its longest texts, and the hint under the toolbar.
    window.setStatus(0, QStringLiteral("Capture Saved"));
    window.setStatus(1, QStringLiteral("00:00:10  -  00:00:10"));
    window.setStatus(2, QStringLiteral(" Open video to begin capture"));
    window.Label2->show();
    EXPECT_TRUE(marlo::test::allTextsFit(&window));
    window.showMaximized();
    // Lets the maximised geometry settle before the second check.
    QApplication::processEvents();
    EXPECT_TRUE(marlo::test::allTextsFit(&window));
}

// A long command result shows whole where the first row has room for it:
// the play mode follows it, and only what the window has no room for ends
// in an ellipsis; nothing of the row is covered.
TEST_F(MainWindowTest, TheStatusLineShowsALongResultWholeWhereItHasRoom)
{
    const QString message = QStringLiteral("Queued on PDF, job 1: the printer is stopped.");
    // playMode shows Label3, maximised gives the row more width, and whole says whether the
    // message must show without shortening.
    struct Case {
        bool playMode;
        bool maximised;
        bool whole;
    };
    // Without play mode the message fits at normal size; with Label3 shown it is shortened;
    // maximised there is room again.
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "play mode " << c.playMode << ", maximised " << c.maximised);
        Main window(state);
        window.show();
        if (c.maximised)
            window.showMaximized();
        QApplication::processEvents();
        window.setStatus(0, message);
        window.Label3->setVisible(c.playMode);
        QApplication::processEvents();
        // LblMsg1[0] must be an ElidedLabel: text() keeps the whole message, while shownText() is
        // what is drawn and ends in U+2026, the ellipsis, when cut.
        auto* results = qobject_cast<marlo::controls::ElidedLabel*>(window.LblMsg1[0]);
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->text(), message);
        if (c.whole)
            EXPECT_EQ(results->shownText(), message);
        else
            EXPECT_TRUE(results->shownText().endsWith(QChar(0x2026))) << results->shownText().toStdString();
        EXPECT_TRUE(marlo::test::allTextsFit(&window));
        // However the row is shared, the label is never narrower than its design width of 2400
        // twips.
        EXPECT_GE(results->width(), twipsToPixels(2400));
        const QRect place(results->mapTo(&window, QPoint(0, 0)), results->size());
        for (QWidget* other : {static_cast<QWidget*>(window.Label3), static_cast<QWidget*>(window.front1),
                               static_cast<QWidget*>(window.xphelp1), static_cast<QWidget*>(window.ToolBarPic[2])}) {
            // Hidden widgets take no room in the row, so only visible ones are checked for
            // overlap.
            if (other->isVisible()) {
                EXPECT_FALSE(place.intersects(QRect(other->mapTo(&window, QPoint(0, 0)), other->size())))
                    << other->objectName().toStdString();
            }
        }
        // A short one takes the design place again.
        window.setStatus(0, QStringLiteral("Capture Saved"));
        // After a short text the label must return to its design place of (5280, 120) and size
        // 2400 by 195 twips.
        EXPECT_EQ(results->geometry(), QRect(twipsToPixels(QPoint(5280, 120)), twipsToPixels(QSize(2400, 195))));
    }
}

// With the box on, the About text and every other text of the frame must fit while Label2 is shown
// beside the box.
TEST_F(MainWindowTest, EveryTextOfTheMessageWindowFitsWithTheBox)
{
    state.MessageHasCheckBox = true;
    auto* frm = new ErrFrm(state, nullptr);
    frm->setMessage(QStringLiteral("About"), aboutText());
    frm->showMessage(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm));
    EXPECT_TRUE(frm->Label2->isVisible());
    EXPECT_TRUE(marlo::test::allTextsFit(frm));
    frm->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
