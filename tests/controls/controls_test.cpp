// The skinned controls under the hand: event order, faces after each step,
// the check box's value rule and the option groups.

#include "controls/boxcontrols.h"
#include "controls/buttonxp.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

// Readable failure messages for string lists.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace marlo::controls {
namespace {

using C = PictureButtonCell;

// Records the events a control raises, in order.
struct Recorder {
    QStringList log;

    explicit Recorder(SkinnedControl* control)
    {
        QObject::connect(control, &SkinnedControl::Click, [this] { log << "Click"; });
        QObject::connect(control, &SkinnedControl::MouseOut, [this] { log << "MouseOut"; });
        QObject::connect(control, &SkinnedControl::MouseDown,
                         [this](int b, int, int, int) { log << QString("MouseDown %1").arg(b); });
        QObject::connect(control, &SkinnedControl::MouseUp,
                         [this](int b, int, int, int) { log << QString("MouseUp %1").arg(b); });
        QObject::connect(control, &SkinnedControl::MouseMove,
                         [this](int b, int, int x, int y) { log << QString("MouseMove %1 %2,%3").arg(b).arg(x).arg(y); });
        if (auto* keyed = qobject_cast<KeyedSkinnedControl*>(control)) {
            QObject::connect(keyed, &KeyedSkinnedControl::KeyDown,
                             [this](int k, int) { log << QString("KeyDown %1").arg(k); });
            QObject::connect(keyed, &KeyedSkinnedControl::KeyPress,
                             [this](int k) { log << QString("KeyPress %1").arg(k); });
            QObject::connect(keyed, &KeyedSkinnedControl::KeyUp,
                             [this](int k, int) { log << QString("KeyUp %1").arg(k); });
        }
    }
};

// Sends one mouse event with a time stamp, as the window system would.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           ulong timestamp)
{
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(w, &event);
}

void move(QWidget* w, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, held, 0);
}

// A click well apart in time from any other.
void click(QWidget* w, QPoint at, ulong timestamp)
{
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, timestamp);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, timestamp + 5);
}

void key(QWidget* w, QEvent::Type type, int qtKey, const QString& text, bool autoRepeat = false)
{
    QKeyEvent event(type, qtKey, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(w, &event);
}

// Points the control's pointer poll at a spot given in its own coordinates.
void pointerAt(SkinnedControl& control, const QPoint* local)
{
    control.setPointerSource([&control, local] { return control.mapToGlobal(*local); });
}

// Every control, made on its own.
struct Kind {
    const char* name;
    std::function<SkinnedControl*(QWidget*)> make;
};

const Kind kKinds[] = {
    {"xptopbuttons", [](QWidget* p) { return new xptopbuttons(p); }},
    {"smallXPbuttons", [](QWidget* p) { return new smallXPbuttons(p); }},
    {"Videobuttons", [](QWidget* p) { return new Videobuttons(p); }},
    {"VideoEditButtons",
     [](QWidget* p) {
         auto* b = new VideoEditButtons(p);
         b->setEnabled(true);
         return b;
     }},
    {"ToolButtons", [](QWidget* p) { return new ToolButtons(p); }},
    {"Front", [](QWidget* p) { return new Front(p); }},
    {"xphelp", [](QWidget* p) { return new xphelp(p); }},
    {"Marlobutton", [](QWidget* p) { return new Marlobutton(p); }},
    {"xpcheckbox", [](QWidget* p) { return new xpcheckbox(p); }},
    {"xpradiobutton", [](QWidget* p) { return new xpradiobutton(p); }},
};

TEST(EventOrder, ClickAndDoubleClickOfEveryControl)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        QWidget window;
        SkinnedControl* control = kind.make(&window);
        Recorder rec(control);
        const QPoint at(5, 5);

        click(control, at, 10000);
        EXPECT_EQ(rec.log, QStringList({"MouseDown 1", "MouseUp 1", "Click"}));

        // As some window systems deliver it: the second press, then the double click.
        rec.log.clear();
        mouse(control, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, 20000);
        mouse(control, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, 20010);
        mouse(control, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, 20100);
        mouse(control, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, 20100);
        mouse(control, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, 20110);
        EXPECT_EQ(rec.log, QStringList({"MouseDown 1", "MouseUp 1", "Click", "MouseUp 1"}));

        // A right click raises its own MouseDown and MouseUp, and Click.
        rec.log.clear();
        mouse(control, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton, 30000);
        mouse(control, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton, 30010);
        EXPECT_EQ(rec.log, QStringList({"MouseDown 2", "MouseUp 2", "Click"}));

        // Disabled: nothing at all, not even MouseOut.
        rec.log.clear();
        control->setEnabled(false);
        click(control, at, 40000);
        const QPoint away(-50, -50);
        pointerAt(*control, &away);
        control->pollPointer();
        EXPECT_TRUE(rec.log.isEmpty()) << rec.log.join(", ").toStdString();
    }
}

TEST(EventOrder, RealDoubleClickThroughTheWindowSystem)
{
    QWidget window;
    window.resize(200, 100);
    auto* box = new xpcheckbox(&window);
    box->setGeometry(10, 10, 17, 17);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Recorder rec(box);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(15, 15));
    // The pointer poll may see the test's pointer leave between the events
    // when the machine is busy; only the button events are checked here.
    rec.log.removeIf([](const QString& e) { return e.startsWith("MouseMove") || e == "MouseOut"; });
    EXPECT_EQ(rec.log, QStringList({"MouseDown 1", "MouseUp 1", "Click", "MouseUp 1"}));
    EXPECT_EQ(box->Value(), 2); // flipped once
}

TEST(EventOrder, KeysOfTheCaptionButton)
{
    Marlobutton button;
    Recorder rec(&button);

    // Space held with auto-repeat: one KeyUp and one Click at the end.
    key(&button, QEvent::KeyPress, Qt::Key_Space, " ");
    for (int i = 0; i < 3; ++i) {
        key(&button, QEvent::KeyRelease, Qt::Key_Space, " ", true);
        key(&button, QEvent::KeyPress, Qt::Key_Space, " ", true);
    }
    key(&button, QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_EQ(rec.log, QStringList({"KeyDown 32", "KeyPress 32", "KeyDown 32", "KeyPress 32", "KeyDown 32",
                                    "KeyPress 32", "KeyDown 32", "KeyPress 32", "KeyUp 32", "Click"}));

    // Any key clicks on release, after KeyUp.
    rec.log.clear();
    key(&button, QEvent::KeyPress, Qt::Key_Return, "\r");
    key(&button, QEvent::KeyRelease, Qt::Key_Return, "\r");
    EXPECT_EQ(rec.log, QStringList({"KeyDown 13", "KeyPress 13", "KeyUp 13", "Click"}));

    // A release whose press went elsewhere (the Tab that brought the focus)
    // and a modifier on its own do not click.
    rec.log.clear();
    key(&button, QEvent::KeyRelease, Qt::Key_Tab, "\t");
    key(&button, QEvent::KeyPress, Qt::Key_Alt, "");
    key(&button, QEvent::KeyRelease, Qt::Key_Alt, "");
    EXPECT_EQ(rec.log, QStringList({"KeyUp 9", "KeyDown 18", "KeyUp 18"}));
}

// Space held on a focused button, as X11 delivers it: after the first press
// the auto-repeat sends release and press pairs of one time stamp, which Qt
// marks as repeated only when it finds the press already queued behind the
// release. On a busy machine it sometimes does not, and such a pair arrives
// as a real release and a real press. Neither kind of pair may click: the
// one click comes with the last release, for the push button and the caption
// button alike. A quick tap still clicks at once.
TEST(EventOrder, HeldSpaceClicksOnlyWhenLetGo)
{
    struct Key {
        QEvent::Type type;
        bool autoRepeat;
        ulong time;
    };
    const Key held[] = {
        {QEvent::KeyPress, false, 1000},
        {QEvent::KeyRelease, true, 1500}, {QEvent::KeyPress, true, 1500},    // marked as repeated
        {QEvent::KeyRelease, false, 1533}, {QEvent::KeyPress, false, 1533},  // not marked
        {QEvent::KeyRelease, true, 1566}, {QEvent::KeyPress, true, 1566},
        {QEvent::KeyRelease, false, 1600}, {QEvent::KeyPress, false, 1600},
    };
    const auto send = [](QWidget* w, const Key& k) {
        QKeyEvent event(k.type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), k.autoRepeat);
        event.setTimestamp(k.time);
        QApplication::sendEvent(w, &event);
    };
    Button_XP push;
    Marlobutton caption;
    for (QWidget* button : {static_cast<QWidget*>(&push), static_cast<QWidget*>(&caption)}) {
        SCOPED_TRACE(button == &push ? "push button" : "caption button");
        QStringList log;
        std::function<bool()> releaseHeld;
        if (button == &push) {
            QObject::connect(&push, &Button_XP::Click, [&log] { log << "Click"; });
            QObject::connect(&push, &Button_XP::KeyUp, [&log](int k, int) { log << QString("KeyUp %1").arg(k); });
            releaseHeld = [&push] { return push.keyReleaseHeld(); };
        } else {
            QObject::connect(&caption, &Marlobutton::Click, [&log] { log << "Click"; });
            QObject::connect(&caption, &Marlobutton::KeyUp, [&log](int k, int) { log << QString("KeyUp %1").arg(k); });
            releaseHeld = [&caption] { return caption.keyReleaseHeld(); };
        }
        for (const Key& k : held)
            send(button, k);
        EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
        EXPECT_FALSE(releaseHeld());  // each unmarked release was ended by its press

        send(button, {QEvent::KeyRelease, false, 1650});
        EXPECT_TRUE(releaseHeld());  // no press behind it yet
        const QStringList end = button == &push ? QStringList{"Click", "KeyUp 32"} : QStringList{"KeyUp 32", "Click"};
        QTRY_COMPARE_WITH_TIMEOUT(log, end, 5000);
        EXPECT_FALSE(releaseHeld());

        // A tap, too short for any repeat, clicks at once.
        log.clear();
        send(button, {QEvent::KeyPress, false, 3000});
        send(button, {QEvent::KeyRelease, false, 3080});
        EXPECT_EQ(log, end);
    }
}

TEST(EventOrder, CheckBoxAndOptionKeysChangeNothing)
{
    xpcheckbox box;
    xpradiobutton option;
    for (KeyedSkinnedControl* control : {static_cast<KeyedSkinnedControl*>(&box),
                                         static_cast<KeyedSkinnedControl*>(&option)}) {
        Recorder rec(control);
        key(control, QEvent::KeyPress, Qt::Key_Space, " ");
        key(control, QEvent::KeyRelease, Qt::Key_Space, " ");
        EXPECT_EQ(rec.log, QStringList({"KeyDown 32", "KeyPress 32", "KeyUp 32"}));
    }
    EXPECT_EQ(box.Value(), 0);
    EXPECT_FALSE(option.Value());
}

// A window that closes on Escape, whatever control has the focus.
class EscapeWindow : public QWidget
{
public:
    int escapes = 0;
    QStringList otherKeys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        else
            otherKeys << event->text();
    }
};

TEST(EventOrder, EscapeReachesTheWindowAfterTheControlsOwnEvents)
{
    EscapeWindow window;
    auto* box = new xpcheckbox(&window);
    auto* option = new xpradiobutton(&window);
    auto* button = new Marlobutton(&window);
    int expected = 0;
    for (KeyedSkinnedControl* control : {static_cast<KeyedSkinnedControl*>(box),
                                         static_cast<KeyedSkinnedControl*>(option),
                                         static_cast<KeyedSkinnedControl*>(button)}) {
        Recorder rec(control);
        key(control, QEvent::KeyPress, Qt::Key_Escape, "\x1b");
        EXPECT_EQ(window.escapes, ++expected) << control->metaObject()->className();
        EXPECT_EQ(rec.log, QStringList({"KeyDown 27", "KeyPress 27"})) << control->metaObject()->className();
        // Other keys stay with the control.
        key(control, QEvent::KeyPress, Qt::Key_A, "a");
    }
    EXPECT_TRUE(window.otherKeys.isEmpty()) << window.otherKeys.join(',').toStdString();
    EXPECT_EQ(box->Value(), 0);
    EXPECT_FALSE(option->Value());
}

TEST(AccessKeys, AltLetterClicksOneCaptionButtonOnce)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* save = new Marlobutton(&window);
    save->setCaption("Save");
    auto* cancel = new Marlobutton(&window);
    cancel->setCaption("Cancel");
    auto* download = new Marlobutton(&window);
    download->setCaption("Download");
    download->setEnabled(false);
    for (Marlobutton* b : {save, cancel, download})
        layout->addWidget(b);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    cancel->setFocus();

    Recorder saveRec(save);
    Recorder cancelRec(cancel);
    Recorder downloadRec(download);
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(saveRec.log, QStringList({"Click"}));
    EXPECT_TRUE(cancelRec.log.filter("Click").isEmpty()) << cancelRec.log.join(", ").toStdString();

    // A disabled button takes none; no caption begins with D, so the key goes
    // to the focused button.
    saveRec.log.clear();
    cancelRec.log.clear();
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(downloadRec.log.isEmpty());
    EXPECT_TRUE(saveRec.log.isEmpty());
    EXPECT_EQ(cancelRec.log.filter("Click"), QStringList({"Click"}));
}

// ---------------------------------------------------------------- faces

// One step of a picture-button scenario.
enum class Step { MoveInside, MoveBothButtons, Press, Release, PollOutside, Enable, Disable, ToggleOn, ToggleOff, Show };

struct Scenario {
    const char* name;
    std::function<TogglePictureButton*()> make;
    std::vector<std::pair<Step, C>> steps; // each step and the face after it
};

void run(TogglePictureButton& button, Step step, QPoint* pointer)
{
    const QPoint inside(3, 3);
    switch (step) {
    case Step::MoveInside: *pointer = inside; move(&button, inside); break;
    case Step::MoveBothButtons: *pointer = inside; move(&button, inside, Qt::LeftButton | Qt::RightButton); break;
    case Step::Press: mouse(&button, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton, 1000); break;
    case Step::Release: mouse(&button, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton, 1010); break;
    case Step::PollOutside: *pointer = QPoint(-20, -20); button.pollPointer(); break;
    case Step::Enable: button.setEnabled(true); break;
    case Step::Disable: button.setEnabled(false); break;
    case Step::ToggleOn: button.setToggle(true); break;
    case Step::ToggleOff: button.setToggle(false); break;
    case Step::Show: button.show(); break;
    }
}

TEST(PictureButtonFaces, ScenariosOfTheToggleMembers)
{
    auto video = [] { return new Videobuttons; };
    auto edit = [] { return new VideoEditButtons; };
    auto tool = [] { return new ToolButtons; };
    const Scenario scenarios[] = {
        {"a toggled button under the pointer shows hover, toggled again at exit", video,
         {{Step::ToggleOn, C::Toggled}, {Step::MoveInside, C::Hover}, {Step::PollOutside, C::Toggled}}},
        {"release over a toggled button shows normal until exit", video,
         {{Step::ToggleOn, C::Toggled}, {Step::MoveInside, C::Hover}, {Step::Press, C::Pressed},
          {Step::Release, C::Normal}, {Step::PollOutside, C::Toggled}}},
        {"left and right held together show hover", tool, {{Step::MoveBothButtons, C::Hover}}},
        {"enabling a toggled transport button shows normal until refresh", video,
         {{Step::ToggleOn, C::Toggled}, {Step::Enable, C::Normal}, {Step::Show, C::Toggled}}},
        {"toggling a disabled tool button ignores Enabled until refresh", tool,
         {{Step::Disable, C::Disabled}, {Step::ToggleOn, C::Toggled}, {Step::Show, C::Disabled}}},
        {"edit buttons show the rest face in both cases", edit,
         {{Step::Disable, C::Disabled}, {Step::ToggleOn, C::Disabled}, {Step::Enable, C::Toggled},
          {Step::ToggleOff, C::Normal}}},
        {"disabled under the pointer: disabled at exit", video,
         {{Step::MoveInside, C::Hover}, {Step::Disable, C::Disabled}, {Step::PollOutside, C::Disabled}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<TogglePictureButton> button(s.make());
        if (!button->isEnabled())
            button->setEnabled(true);
        QPoint pointer(-20, -20);
        pointerAt(*button, &pointer);
        int n = 0;
        for (const auto& [step, face] : s.steps) {
            run(*button, step, &pointer);
            EXPECT_EQ(button->shownCell(), face) << "after step " << n;
            ++n;
        }
    }
}

TEST(PictureButtonFaces, EdgesKindsAndCreation)
{
    QWidget window;
    auto* top = new xptopbuttons(&window);
    EXPECT_EQ(top->size(), QSize(21, 21));
    QPoint pointer(21, 21); // the bottom-right edge line counts as inside
    pointerAt(*top, &pointer);
    Recorder rec(top);

    move(top, QPoint(21, 21));
    EXPECT_EQ(rec.log, QStringList({"MouseMove 0 21,21"}));
    EXPECT_EQ(top->shownCell(), C::Hover);
    top->pollPointer();
    EXPECT_TRUE(top->isPolling());
    pointer = QPoint(22, 10);
    top->pollPointer();
    EXPECT_FALSE(top->isPolling());
    EXPECT_EQ(rec.log.last(), "MouseOut");
    EXPECT_EQ(top->shownCell(), C::Normal);

    // A kind one past the last keeps the face of the kind before.
    top->setValue(TopButtonKind::Restore);
    EXPECT_EQ(top->stripIndex(), 3);
    top->setValue(5);
    EXPECT_EQ(top->Value(), 5);
    EXPECT_EQ(top->stripIndex(), 3);

    // A disabled title-bar button keeps its face at exit.
    auto* small = new smallXPbuttons(&window);
    EXPECT_EQ(small->size(), QSize(11, 11));
    pointerAt(*small, &pointer);
    small->setEnabled(false);
    EXPECT_EQ(small->shownCell(), C::Disabled);
    small->pollPointer();
    EXPECT_EQ(small->shownCell(), C::Disabled);

    // An edit button stored without an enabled state is disabled, before and
    // after it is shown and polled; the transport button is 37 x 26.
    auto* edit = new VideoEditButtons(&window);
    edit->load({VideoEditButtonKind::Sound, std::nullopt, true});
    pointerAt(*edit, &pointer);
    window.show();
    edit->pollPointer();
    EXPECT_EQ(edit->stripIndex(), 6);
    EXPECT_EQ(edit->shownCell(), C::Disabled);
    EXPECT_EQ(Videobuttons().size(), QSize(37, 26));
}

TEST(PictureButtonFaces, FirstPollRaisesOneMouseOut)
{
    QWidget window;
    auto* help = new xphelp(&window);
    auto* box = new xpcheckbox(&window);
    const QPoint away(-100, -100);
    pointerAt(*help, &away);
    pointerAt(*box, &away);
    Recorder helpRec(help);
    Recorder boxRec(box);
    EXPECT_TRUE(help->isPolling());
    EXPECT_TRUE(box->isPolling());
    help->pollPointer();
    box->pollPointer();
    EXPECT_EQ(helpRec.log, QStringList({"MouseOut"}));
    EXPECT_EQ(boxRec.log, QStringList({"MouseOut"}));
    EXPECT_FALSE(help->isPolling());
}

TEST(TitleButtonFaces, FrontAndHelp)
{
    struct Case {
        std::function<TitlePictureButton*()> make;
        int pressed, draggedLeft, afterRelease, afterClick;
    };
    const Case cases[] = {
        {[] { return new Front; }, 1, 0, 0, 0},
        {[] { return new xphelp; }, 2, 2, 2, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TitlePictureButton> b(c.make());
        Recorder rec(b.get());
        // Entering across the left edge: X = 0 raises nothing but polls.
        b->pollPointer();
        move(b.get(), QPoint(0, 5));
        EXPECT_TRUE(b->isPolling());
        EXPECT_TRUE(rec.log.filter("MouseMove").isEmpty());
        move(b.get(), QPoint(1, 5));
        EXPECT_EQ(b->shownCell(), 1);
        mouse(b.get(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, 5000);
        EXPECT_EQ(b->shownCell(), c.pressed);
        move(b.get(), QPoint(6, 6), Qt::LeftButton);
        EXPECT_EQ(b->shownCell(), c.draggedLeft);
        rec.log.clear();
        mouse(b.get(), QEvent::MouseButtonRelease, QPoint(6, 6), Qt::LeftButton, Qt::NoButton, 5010);
        EXPECT_EQ(rec.log, QStringList({"MouseUp 1", "Click"}));
        EXPECT_EQ(b->shownCell(), c.afterClick);
    }
}

TEST(CaptionButton, FacesAndCaptionColours)
{
    Marlobutton button;
    EXPECT_EQ(button.size(), QSize(96, 28));
    button.load({0, true, QString("Accept"), 0x808080, std::nullopt});
    EXPECT_EQ(button.Caption(), "Accept");
    EXPECT_EQ(button.captionColor(), kCaptionRest);
    QPoint pointer(96, 28); // edge lines count as inside
    pointerAt(button, &pointer);

    move(&button, pointer);
    EXPECT_EQ(button.shownCell(), C::Hover);
    EXPECT_EQ(button.captionColor(), kCaptionHover);
    move(&button, pointer, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(button.shownCell(), C::Hover);
    click(&button, QPoint(10, 10), 3000);
    EXPECT_EQ(button.shownCell(), C::Hover);
    EXPECT_EQ(button.captionColor(), kCaptionHover);
    button.pollPointer();
    EXPECT_TRUE(button.isPolling());

    // Reading Enabled resets the hover colour.
    EXPECT_TRUE(button.Enabled());
    EXPECT_EQ(button.captionColor(), kCaptionRest);

    pointer = QPoint(97, 10);
    button.pollPointer();
    EXPECT_EQ(button.shownCell(), C::Normal);
    EXPECT_EQ(button.captionColor(), kCaptionRest);

    // Disabled under the pointer: the disabled colour stays after the exit.
    pointer = QPoint(10, 10);
    move(&button, pointer);
    button.setEnabled(false);
    EXPECT_EQ(button.captionColor(), kCaptionDisabled);
    EXPECT_EQ(button.shownCell(), C::Normal);
    pointer = QPoint(-1, 10);
    button.pollPointer();
    EXPECT_FALSE(button.isPolling());
    EXPECT_EQ(button.captionColor(), kCaptionDisabled);

    // The caption keeps 8.25 pt bold; only the face name follows Font.
    QFont big("DejaVu Serif");
    big.setPointSizeF(20);
    big.setBold(false);
    button.setFont(big);
    EXPECT_EQ(button.captionLabel()->font().family(), QString("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(button.captionLabel()->font().pointSizeF(), 8.25);
    EXPECT_TRUE(button.captionLabel()->font().bold());

    // A stored State changes no face.
    button.load({5, true, QString("Cancel"), 0, std::nullopt});
    EXPECT_EQ(button.State(), 5);
    EXPECT_EQ(button.shownCell(), C::Normal);
}

TEST(CheckBox, ClickShowsTheOldValueThenFlips)
{
    QWidget window;
    auto* box = new xpcheckbox(&window);
    box->resize(17, 17);
    QPoint pointer(5, 5);
    pointerAt(*box, &pointer);
    int seen = -1;
    QObject::connect(box, &xpcheckbox::Click, [&] { seen = box->Value(); });

    struct Case {
        int before, seen, after, cell;
    };
    const Case cases[] = {{0, 0, 2, 8}, {2, 2, 0, 0}, {1, 1, 0, 0}, {3, 3, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        box->setValue(c.before);
        click(box, QPoint(5, 5), 10000 + 1000 * static_cast<ulong>(c.before));
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(box->Value(), c.after);
        EXPECT_EQ(box->shownCell(), c.cell);
    }

    // The release alone leaves the pressed face; the hover face follows moves.
    box->setValue(2);
    mouse(box, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, 20000);
    EXPECT_EQ(box->shownCell(), 10);
    move(box, QPoint(6, 6));
    EXPECT_EQ(box->shownCell(), 9);

    // A handler that sets the value sees it flipped by the same rule.
    QObject::disconnect(box, &xpcheckbox::Click, nullptr, nullptr);
    QObject::connect(box, &xpcheckbox::Click, [&] { box->setValue(0); });
    box->setValue(2);
    click(box, QPoint(5, 5), 30000);
    EXPECT_EQ(box->Value(), 2);

    box->setEnabled(false);
    EXPECT_EQ(box->shownCell(), 11);
    box->setEnabled(true);
    EXPECT_EQ(box->shownCell(), 8);
    EXPECT_EQ(box->captionLabel()->x(), 25); // 380 twips: beyond a 17-pixel control
}

TEST(OptionButtons, AClickClearsItsOwnGroupOnly)
{
    QWidget window;
    auto* panel = new QWidget(&window);
    OptionButtonGroup first;
    OptionButtonGroup second;
    xpradiobutton* a[3];
    xpradiobutton* b[2];
    for (auto*& o : a) {
        o = new xpradiobutton(panel);
        first.add(o);
    }
    for (auto*& o : b) {
        o = new xpradiobutton(&window);
        second.add(o);
    }
    a[0]->setValue(true);
    b[1]->setValue(true);

    // The host's handler reads the values from before the click.
    QList<bool> seen;
    QObject::connect(a[2], &xpradiobutton::Click, [&] {
        for (auto* o : a)
            seen << o->Value();
    });
    click(a[2], QPoint(5, 5), 1000);
    EXPECT_EQ(seen, QList<bool>({true, false, false}));
    EXPECT_EQ(QList<bool>({a[0]->Value(), a[1]->Value(), a[2]->Value()}), QList<bool>({false, false, true}));
    EXPECT_EQ(QList<bool>({b[0]->Value(), b[1]->Value()}), QList<bool>({false, true}));
    EXPECT_EQ(a[2]->shownPicture(), 4);

    // Clicking the option that is on leaves it on.
    click(a[2], QPoint(5, 5), 3000);
    EXPECT_TRUE(a[2]->Value());

    // Code changes only the one option.
    a[1]->setValue(true);
    EXPECT_TRUE(a[2]->Value());

    // Disabled: grey picture and caption; ForeColor returns when enabled.
    a[0]->setEnabled(false);
    EXPECT_EQ(a[0]->shownPicture(), 3);
    a[0]->setForeColor(0x0000FF);
    EXPECT_EQ(a[0]->captionColor(), kOptionDisabledCaption);
    a[0]->setEnabled(true);
    EXPECT_EQ(a[0]->captionColor(), 0x0000FFu);
}

TEST(OptionButtons, MovesOverThePictureReportItsPosition)
{
    xpradiobutton option;
    option.resize(17, 25);
    Recorder rec(&option);
    const QRect picture = option.pictureRect();
    EXPECT_EQ(picture.size(), QSize(13, 13));
    move(&option, picture.center());
    EXPECT_EQ(rec.log, QStringList({QString("MouseMove 0 %1,%2").arg(picture.left()).arg(picture.top())}));
    EXPECT_EQ(option.shownPicture(), 1);
    // The caption sits 40 twips above centre: 280 twips to the right.
    EXPECT_EQ(option.captionLabel()->x(), 19);
}

TEST(Rendering, EveryControlShowsItsCell)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        QWidget window;
        SkinnedControl* control = kind.make(&window);
        window.show();
        const QImage image = control->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), control->size() * control->devicePixelRatioF());
        // Something was drawn: the face is not one flat colour.
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; ++y)
            for (int x = 0; x < image.width() && !varied; ++x)
                varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied);
        if (auto* p = qobject_cast<PictureButton*>(control)) {
            EXPECT_EQ(p->shownCell(), C::Normal);
        } else if (auto* t = qobject_cast<TitlePictureButton*>(control)) {
            EXPECT_EQ(t->shownCell(), 0);
        } else if (auto* m = qobject_cast<Marlobutton*>(control)) {
            EXPECT_EQ(m->shownCell(), C::Normal);
        } else if (auto* c = qobject_cast<xpcheckbox*>(control)) {
            EXPECT_EQ(c->shownCell(), 0);
        } else if (auto* r = qobject_cast<xpradiobutton*>(control)) {
            EXPECT_EQ(r->shownPicture(), 0);
        }
    }
}

} // namespace
} // namespace marlo::controls
