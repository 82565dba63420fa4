/*
 * Adapts the main window to the MainHost interface the video code calls, and wires the main
 * window's controls to PlayerCommands. MainVideoHost forwards status and enable calls to
 * shell::Main and reaches its control arrays through at, so an index out of range makes a setter
 * do nothing and a getter return false. Slider updates from the video run with signals blocked, so
 * only user moves reach VideoUi::sliderMoved. connectVideoCommands hooks up the open dialog, each
 * button array by index, Ctrl+O, the drop filter and the bringVideoToFront callback.
 */
#include "video/ui/mainwiring.h"

#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "platform/tooltips.h"
#include "shell/filedialogs.h"
#include "shell/ui/mainwindow.h"
#include "video/ui/videowindows.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>

namespace marlo::video {

namespace {

// Returns the element for an index in range and null otherwise, e.g. index 5 of a four-element
// array gives null.
template <typename Array>
auto* at(const Array& controls, int index)
{
    return index >= 0 && index < static_cast<int>(controls.size()) ? controls[static_cast<std::size_t>(index)]
                                                                    : nullptr;
}

// Dropped files reach the main window; only local files are taken.
class DropFilter : public QObject {
public:
    DropFilter(PlayerCommands& commands, QObject* parent)
        : QObject(parent)
        , commands_(commands)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Every drag is accepted whatever it carries, so the drop decides; QDragEnterEvent
            // derives from QDragMoveEvent, so one cast serves both.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->acceptProposedAction();
            // A drop without URLs passes an empty list, which dropped still answers by ending any
            // capture run and stopping the player.
            commands_.dropped(drop->mimeData()->hasUrls() ? drop->mimeData()->urls() : QList<QUrl>{});
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    PlayerCommands& commands_;
};

} // namespace

MainVideoHost::MainVideoHost(shell::AppState& state, shell::Main& main)
    : state_(state)
    , main_(main)
{
}

void MainVideoHost::setStatus(int index, const QString& text) { main_.setStatus(index, text); }
QString MainVideoHost::status(int index) const { return main_.status(index); }
void MainVideoHost::setCmdsEnabled(int index, bool enabled) { main_.setCmdsEnabled(index, enabled); }
void MainVideoHost::setCmd2Enabled(int index, bool enabled) { main_.setCmd2Enabled(index, enabled); }
void MainVideoHost::setCmd3Enabled(int index, bool enabled) { main_.setCmd3Enabled(index, enabled); }
QWidget* MainVideoHost::window() { return &main_; }
QMdiArea* MainVideoHost::mdiArea() { return main_.mdiArea(); }

void MainVideoHost::setStatusVisible(int index, bool visible)
{
    if (QLabel* label = at(main_.LblMsg1, index))
        label->setVisible(visible);
}

void MainVideoHost::setLabel2Visible(bool visible)
{
    if (main_.Label2)
        main_.Label2->setVisible(visible);
}

void MainVideoHost::setLabel2(const QString& text)
{
    if (main_.Label2)
        main_.Label2->setText(text);
}

void MainVideoHost::setLabel3(const QString& text)
{
    // Only the text: the flash timer of a timed capture shows the label.
    if (main_.Label3)
        main_.Label3->setText(text);
}

void MainVideoHost::setLabel3Visible(bool visible)
{
    if (main_.Label3)
        main_.Label3->setVisible(visible);
}

void MainVideoHost::setCmdListEnabled(int index, bool enabled)
{
    if (auto* button = at(main_.CmdList, index))
        button->setEnabled(enabled);
}

bool MainVideoHost::cmd2Toggle(int index) const
{
    auto* button = at(main_.Cmd2, index);
    return button && button->Toggle();
}

void MainVideoHost::setCmd2Toggle(int index, bool toggle)
{
    if (auto* button = at(main_.Cmd2, index))
        button->setToggle(toggle);
}

bool MainVideoHost::cmd3Toggle(int index) const
{
    auto* button = at(main_.Cmd3, index);
    return button && button->Toggle();
}

void MainVideoHost::setCmd3Toggle(int index, bool toggle)
{
    if (auto* button = at(main_.Cmd3, index))
        button->setToggle(toggle);
}

// The text is always stored as the control's tag; the visible tooltip stays empty while the
// ToolTip setting is off.
void MainVideoHost::setTip(QWidget* control, const QString& text)
{
    if (!control)
        return;
    platform::setTag(*control, text);
    control->setToolTip(state_.ToolTip ? text : QString());
}

void MainVideoHost::setCmd3ToolTip(int index, const QString& text) { setTip(at(main_.Cmd3, index), text); }

void MainVideoHost::setSpeedToolTip(int index, const QString& text) { setTip(at(main_.speedbtn, index), text); }

void MainVideoHost::setSliderMaximum(int maximum)
{
    if (!main_.trkPosition)
        return;
    // Blocked signals keep a value clamped by the new maximum from reaching valueChanged, which
    // would seek as if the user moved it.
    const QSignalBlocker quiet(main_.trkPosition);
    main_.trkPosition->setMaximum(maximum);
}

void MainVideoHost::setSliderValue(int value)
{
    // The handle under the user's pointer stays where the user holds it.
    if (!main_.trkPosition || main_.trkPosition->isSliderDown())
        return;
    const QSignalBlocker quiet(main_.trkPosition);
    main_.trkPosition->setValue(value);
}

void MainVideoHost::setBottomPaneVisible(bool visible) { main_.setBottomPaneVisible(visible); }

void connectVideoCommands(shell::Main& main, VideoUi& ui)
{
    PlayerCommands& commands = ui.commands();
    // SelectVideos treats an empty openVideosDialog as a cancel, so opening needs this assignment.
    commands.openVideosDialog = [](shell::AppState& state) { shell::ShowOpenVideosDialog(state); };

    for (int i = 0; i < static_cast<int>(main.Cmds.size()); ++i) {
        // Each lambda keeps its index by value and commands by reference; with &ui as context the
        // connections end when ui is destroyed. Cmds and CmdList react on mouse-down, the others
        // on click.
        QObject::connect(main.Cmds[static_cast<std::size_t>(i)], &controls::SkinnedControl::MouseDown, &ui,
                         [&commands, i](int, int, int, int) { commands.toolbarDown(i); });
    }
    for (int i = 0; i < static_cast<int>(main.Cmd2.size()); ++i) {
        QObject::connect(main.Cmd2[static_cast<std::size_t>(i)], &controls::SkinnedControl::Click, &ui,
                         [&commands, i] { commands.cmd2Click(i); });
    }
    for (int i = 0; i < static_cast<int>(main.Cmd3.size()); ++i) {
        QObject::connect(main.Cmd3[static_cast<std::size_t>(i)], &controls::SkinnedControl::Click, &ui,
                         [&commands, i] { commands.cmd3Click(i); });
    }
    for (int i = 0; i < static_cast<int>(main.CmdList.size()); ++i) {
        QObject::connect(main.CmdList[static_cast<std::size_t>(i)], &controls::SkinnedControl::MouseDown, &ui,
                         [&commands, i](int, int, int, int) { commands.cmdListMouseDown(i); });
    }
    for (int i = 0; i < static_cast<int>(main.speedbtn.size()); ++i) {
        QObject::connect(main.speedbtn[static_cast<std::size_t>(i)], &controls::SkinnedControl::Click, &ui,
                         [&commands, i] { commands.speedbtnClick(i); });
    }
    // Programmatic moves are made with the slider's signals blocked, so every
    // change here is the user's: a drag, a click on the groove or a key.
    QObject::connect(main.trkPosition, &QSlider::valueChanged, &ui, &VideoUi::sliderMoved);

    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &main);
    // Application-wide, so Ctrl+O works whenever any of the program's windows is active, not just
    // the main one.
    open->setContext(Qt::ApplicationShortcut);
    QObject::connect(open, &QShortcut::activated, &ui, [&commands] { commands.OpenVideoNow_Click(); });

    // The filter is a child of ui, which deletes it, and watches only the main window.
    main.installEventFilter(new DropFilter(commands, &ui));
    // With no video window, an empty one is made and shown.
    main.form().bringVideoToFront = [&ui] { ui.showVideoWindow(); };
}

} // namespace marlo::video
