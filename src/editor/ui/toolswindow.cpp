/*
 * Builds three parts of the editor's interface. The Resize dialog is a thin view over ResizeLogic,
 * and the graphic tools window is a view over ToolsLogic that redraws on its changed() signal.
 * EditorWindowsImpl opens, reshows and closes the single tools window for the shell. The dialog's
 * boxes and sliders feed ResizeLogic, and show_() writes its values back with showing_ set so that
 * the sliders' own signals are ignored. A chosen size goes through ToolsLogic::resize(), and the
 * tools window follows the MDI area's active sub-window through ToolsLogic::activeChanged().
 */
#include "editor/ui/toolswindow.h"

#include "captures/ui/chrome.h"
#include "controls/boxcontrols.h"
#include "controls/cells.h"
#include "controls/marlobutton.h"
#include "controls/picturebuttons.h"
#include "controls/sliderskin.h"
#include "controls/windoweffects.h"
#include "platform/cursors.h"
#include "platform/textbox.h"
#include "platform/tooltips.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSlider>
#include <QTimer>

namespace marlo::editor {

using captures::captionButton;
using captures::placeTwips;
using captures::setBackColor;

namespace {

constexpr QSize kToolsSize{3540, 1545};
constexpr QSize kResizeSize{3990, 3240};
constexpr int kBelowGap = 10; // twips between the capture window and the tools
constexpr int kTicked = 2;     // a check box's value when ticked

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& twips)
{
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    placeTwips(label, twips);
    // The text keeps its place and takes the width it needs.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    return label;
}

QSlider* makeSlider(QWidget* parent, const QRect& twips)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    controls::skinSlider(slider);
    placeTwips(slider, twips);
    return slider;
}

// A window's top-left corner moved so that the whole window is on the screen.
QPoint keepOnScreen(QPoint place, QSize size, QScreen* screen)
{
    if (screen == nullptr)
        return place;
    const QRect room = screen->availableGeometry();
    // Each axis is clamped between the screen's near edge and the last place where the window
    // still fits; max pins a window larger than the screen to the near edge. For example, with
    // room 0..1919 wide and a window 400 wide, x 1700 becomes 1520.
    place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    return place;
}

void titleBar(QWidget* window, const QString& caption, QWidget** panel, QLabel** title)
{
    *panel = new captures::TitlePanel(window);
    // The panel takes the window's current width, so the window must already have its size when
    // this is called.
    placeTwips(*panel, QRect(0, 0, platform::pixelsToTwips(window->width()), 330));
    auto* icon = new QLabel(*panel);
    icon->setPixmap(captures::titleIcon());
    placeTwips(icon, QRect(120, 45, 255, 255));
    *title = captures::makeTitleLabel(*panel, caption);
    placeTwips(*title, QRect(480, 60, 1845, 195));
    captures::fitTitleFont(*title);
    auto* dragger = new controls::WindowDragger(window);
    dragger->watch(window);
    dragger->watch(*panel);
    dragger->watch(*title);
}

} // namespace

// --- Resize dialog -----------------------------------------------------------

ResizeDialog::ResizeDialog(shell::AppState& state, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Resize"));
    setBackColor(this, 0x5C5C5C);
    setFixedSize(platform::twipsToPixels(kResizeSize));
    controls::applyWindowEffects(this, controls::WindowKind::Resize, state.FadeOuts);
    QWidget* panel = nullptr;
    QLabel* title = nullptr;
    titleBar(this, QStringLiteral("Resize"), &panel, &title);

    auto* body = new QWidget(this);
    setBackColor(body, 0x4A4A4A);
    placeTwips(body, QRect(120, 315 + 120, 3735, 2665));
    makeLabel(body, QStringLiteral("Width"), QRect(360, 120, 510, 240));
    makeLabel(body, QStringLiteral("Height"), QRect(375, 840, 570, 240));
    const QRect boxPlaces[2] = {QRect(240, 360, 750, 280), QRect(240, 1080, 750, 280)};
    const QRect barPlaces[2] = {QRect(1080, 360, 2430, 300), QRect(1080, 1080, 2430, 300)};
    for (int side : {0, 1}) {
        // The boxes open with the same words the logic starts with, so show_() finds them equal
        // and leaves them alone.
        boxes_[side] = new QLineEdit(side == 0 ? QStringLiteral("Width") : QStringLiteral("Height"), body);
        platform::SetNumbersOnly(*boxes_[side]);
        placeTwips(boxes_[side], boxPlaces[side]);
        bars_[side] = makeSlider(body, barPlaces[side]);
        // show_() replaces this first range with 1 up to the logic's maximum.
        bars_[side]->setRange(0, 32767);
        // textEdited fires only for the user's edits, not for setText() in show_(), so writing the
        // logic's text back does not loop.
        connect(boxes_[side], &QLineEdit::textEdited, this, [this, side](const QString& text) {
            logic_.typed(side, text);
            show_();
        });
        connect(bars_[side], &QSlider::valueChanged, this, [this, side](int value) {
            // show_() moves the sliders itself; without this guard, each setValue there would
            // count as a user slide and rewrite the other side.
            if (showing_)
                return;
            logic_.slid(side, value);
            show_();
        });
    }
    // The check boxes are only as wide as their box; the labels beside them
    // carry the texts. A click reports the value from before it.
    auto makeCheck = [body](const QRect& place) {
        auto* box = new controls::xpcheckbox(body);
        controls::xpcheckboxStored stored;
        stored.Caption = QString();
        stored.BackColor = 0x4A4A4A;
        box->load(stored);
        placeTwips(box, place);
        return box;
    };
    AspectRatioBox = makeCheck(QRect(240, 1680, 255, 285));
    makeLabel(body, QStringLiteral("Maintain Aspect-Ratio"), QRect(600, 1710, 1575, 195));
    ResampleBox = makeCheck(QRect(2400, 1680, 255, 285));
    makeLabel(body, QStringLiteral("Resample"), QRect(2760, 1710, 705, 210));
    connect(AspectRatioBox, &controls::SkinnedControl::Click, this, [this] {
        // Value() still holds the state from before the click, so 0 means the box is becoming
        // ticked.
        logic_.setAspect(AspectRatioBox->Value() == 0);
        show_();
    });
    connect(ResampleBox, &controls::SkinnedControl::Click, this,
            [this] { logic_.setResample(ResampleBox->Value() == 0); });

    Ok = captionButton(body, QStringLiteral("Accept"), QRect(240, 2160, 1440, 420));
    auto* cancel = captionButton(body, QStringLiteral("Cancel"), QRect(2040, 2160, 1440, 420));
    // Accept goes through the logic, which may keep the dialog open; Cancel closes without
    // emitting a choice.
    connect(Ok, &controls::SkinnedControl::Click, this, &ResizeDialog::accept);
    connect(cancel, &controls::SkinnedControl::Click, this, &QWidget::close);
    platform::applyToolTips(*this, state.ToolTip);
}

bool ResizeDialog::InitTheForm(int pictureWidth, int pictureHeight)
{
    // A picture without width or height leaves the dialog unprepared, and the caller handles that.
    if (!logic_.init(pictureWidth, pictureHeight))
        return false;
    show_();
    AspectRatioBox->setValue(logic_.aspect() ? kTicked : 0);
    ResampleBox->setValue(logic_.resample() ? kTicked : 0);
    boxes_[0]->setFocus();
    return true;
}

bool ResizeDialog::event(QEvent* event)
{
    // Each activation puts the cursor back in the width box.
    if (event->type() == QEvent::WindowActivate)
        boxes_[0]->setFocus();
    return QWidget::event(event);
}

void ResizeDialog::show_()
{
    showing_ = true;
    for (int side : {0, 1}) {
        // The range is set before the value, so a value above the old maximum is not clipped;
        // arrows and page keys both move by 100.
        bars_[side]->setRange(1, logic_.maximum(side));
        bars_[side]->setSingleStep(100);
        bars_[side]->setPageStep(100);
        bars_[side]->setValue(logic_.value(side));
        // The text is written only when it differs, which keeps the cursor in place while the user
        // types.
        if (boxes_[side]->text() != logic_.text(side))
            boxes_[side]->setText(logic_.text(side));
    }
    showing_ = false;
}

void ResizeDialog::accept()
{
    // accept() may rewrite an oversized box to 32767, so the view refreshes before the beep and
    // before the choice is read.
    const ResizeLogic::Accepted result = logic_.accept();
    show_();
    if (result.beep)
        QApplication::beep();
    if (!result.ok)
        return;
    // The dialog closes, and so deletes itself, only after it emits the accepted size.
    emit chosen(logic_.value(0), logic_.value(1), logic_.resample());
    close();
}

// --- Graphic tools window ------------------------------------------------------

Tools::Tools(shell::AppState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint)
    , state_(state)
    , logic_(state)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Graphic Edit Tools"));
    setBackColor(this, 0x5C5C5C);
    setFixedSize(platform::twipsToPixels(kToolsSize));
    controls::applyWindowEffects(this, controls::WindowKind::Tools, state_.FadeOuts);
    // ToolsOpen is cleared again in closeEvent and in the destructor.
    state_.ToolsOpen = true;

    QWidget* panel = nullptr;
    QLabel* title = nullptr;
    titleBar(this, QStringLiteral("Graphic Edit Tools"), &panel, &title);
    // With SetFocusYES on, the pointer over the window brings it up.
    shell::AppState* shared = &state_;
    // The setting is read through a callback rather than copied here.
    controls::focusOnHover(this, [shared] { return shared->SetFocusYES; }, {panel, title});
    Cmds0 = new controls::smallXPbuttons(panel);
    Cmds0->load({controls::SmallButtonKind::Close, true, false});
    placeTwips(Cmds0, QRect(kToolsSize.width() - 165 - 80, 90, 165, 165));
    connect(Cmds0, &controls::SkinnedControl::MouseDown, this, &QWidget::close);

    // Button i's index is its ToolCommand value, which Cmd2Click relies on.
    const char* tags[6] = {"Resize Capture", "Flip", "Rotate", "Reverse", "B&W", "Undo"};
    for (int i = 0; i < 6; ++i) {
        Cmd2[i] = new controls::ToolButtons(this);
        Cmd2[i]->load({i, true, false});
        placeTwips(Cmd2[i], QRect(120 + 480 * i, 360, 450, 390));
        platform::setTag(*Cmd2[i], QString::fromLatin1(tags[i]));
        connect(Cmd2[i], &controls::SkinnedControl::Click, this, [this, i] { Cmd2Click(i); });
    }
    ToolButtons1 = new controls::ToolButtons(this);
    ToolButtons1->load({controls::ToolButtonKind::Edit, true, false});
    placeTwips(ToolButtons1, QRect(3000, 360, 450, 390));
    connect(ToolButtons1, &controls::SkinnedControl::Click, this, [this] {
        // The visual editor stays only when it got a picture.
        if (shell::EditorWindows* editor = state_.services.editor) {
            editor->loadVisual();
            if (!state_.VisualReady)
                editor->unloadVisual();
        }
    });

    const char* names[2] = {"Brightness", "Contrast"};
    for (int i = 0; i < 2; ++i) {
        HSlider1[i] = makeSlider(this, QRect(120, 840 + 360 * i, 2535, 135));
        HSlider1[i]->setRange(0, ToolsLogic::kSliderMax);
        platform::setTag(*HSlider1[i], QString::fromLatin1(names[i]));
        // setSlider ignores an unchanged value, and refresh() blocks these signals, so the logic's
        // own updates do not come back here as moves.
        connect(HSlider1[i], &QSlider::valueChanged, this, [this, i](int value) { logic_.setSlider(i, value); });
    }
    makeLabel(this, QStringLiteral("Brightness"), QRect(2640, 840, 735, 195));
    makeLabel(this, QStringLiteral("Contrast"), QRect(2640, 1200, 585, 195));
    LblBright = makeLabel(this, QStringLiteral("100%"), QRect(1440, 930, 450, 195));
    Label2 = makeLabel(this, QStringLiteral("0%"), QRect(1485, 1290, 450, 195));

    connect(&logic_, &ToolsLogic::changed, this, &Tools::refresh);
    if (state_.services.main != nullptr) {
        // Every change of MDI sub-window is passed on, so the logic can reset the sliders and drop
        // the undo steps of closed windows.
        if (QMdiArea* area = state_.services.main->mdiArea())
            connect(area, &QMdiArea::subWindowActivated, this, [this] { logic_.activeChanged(); });
    }
    platform::applyToolTips(*this, state_.ToolTip);
    refresh();
}

Tools::~Tools()
{
    state_.ToolsOpen = false;
}

void Tools::refresh()
{
    // Button commands need an active capture and an idle runner; the editor button needs only an
    // idle runner, and the sliders only an active capture.
    const bool on = logic_.enabled();
    for (auto* button : Cmd2)
        button->setEnabled(on);
    ToolButtons1->setEnabled(!logic_.busy());
    for (int i = 0; i < 2; ++i) {
        HSlider1[i]->setEnabled(logic_.activeCapture() != nullptr);
        // The blocker keeps setValue from reaching setSlider, so showing the logic's value does
        // not count as a move.
        const QSignalBlocker quiet(HSlider1[i]);
        HSlider1[i]->setValue(logic_.slider(i));
    }
    LblBright->setText(logic_.sliderLabel(0));
    Label2->setText(logic_.sliderLabel(1));
}

void Tools::Cmd2Click(int index)
{
    // Resize opens a dialog first; the other five indices map straight to ToolCommand.
    if (index == static_cast<int>(ToolCommand::Resize))
        ImageResize_Click();
    else
        logic_.command(static_cast<ToolCommand>(index));
}

void Tools::ImageResize_Click()
{
    // With commands disabled the picture is null and its size is 0x0, so InitTheForm fails and the
    // message below explains why.
    shell::CaptureView* view = logic_.enabled() ? logic_.activeCapture() : nullptr;
    const QImage picture = view != nullptr ? view->picture() : QImage();
    // Only one resize dialog is open at a time: an open one is closed first.
    if (resize_ != nullptr)
        resize_->close();
    auto* dialog = new ResizeDialog(state_, this);
    if (!dialog->InitTheForm(picture.width(), picture.height())) {
        // Deleted directly, since it was never shown.
        delete dialog;
        platform::DefaultCursor();
        if (state_.services.messages != nullptr)
            state_.services.messages->show({QStringLiteral("Error Resizing Graphic"),
                                            QStringLiteral(" Is the video window on top?  If so, click on a capture "
                                                           "first so the resize window can see it."),
                                            false, true, this});
        return;
    }
    resize_ = dialog;
    // ToolsLogic::resize() checks again for an active capture and an idle runner; a failure shows
    // an Error message.
    connect(dialog, &ResizeDialog::chosen, this, [this](int width, int height, bool resample) {
        logic_.resize(width, height, resample, [this](const QString& error) {
            if (state_.services.messages != nullptr)
                state_.services.messages->show({QStringLiteral("Error"), error, false, true, this});
        });
    });
    // The dialog is centred on the tools window and moved as needed to stay on its screen.
    dialog->move(keepOnScreen(geometry().center() - dialog->rect().center(), dialog->size(), screen()));
    dialog->show();
}

void Tools::placeUnder(QWidget* frm)
{
    QWidget* host = frm != nullptr ? controls::hostWindow(frm) : nullptr;
    // Nothing moves under Wayland, where a client does not place its own top-level windows, or
    // when there is no host window to follow.
    if (host == nullptr || QGuiApplication::platformName() == QLatin1String("wayland"))
        return;
    const QRect capture(host->mapToGlobal(QPoint(0, 0)), host->size());
    // Centred under the capture, kBelowGap twips below its bottom edge. For example, a capture at
    // x 0 that is 800 wide and 600 high (bottom 599), with tools 300 wide, gives x 249 and y 600
    // plus the gap.
    const QPoint place(capture.center().x() - width() / 2, capture.bottom() + 1 + platform::twipsToPixels(kBelowGap));
    move(keepOnScreen(place, size(), host->screen()));
}

void Tools::closeEvent(QCloseEvent* event)
{
    state_.ToolsOpen = false;
    // Focus goes back to the capture window that last opened the tools, if it still exists.
    if (QWidget* owner = OwnerForm.data())
        owner->setFocus();
    QWidget::closeEvent(event);
}

// --- The editor's windows for the shell --------------------------------------

EditorWindowsImpl::EditorWindowsImpl(shell::AppState& state, QWidget* mainWindow)
    : state_(state)
    , main_(mainWindow)
{
}

EditorWindowsImpl::~EditorWindowsImpl()
{
    // Deletes the tools window only if it still exists; the pointer is null once the window has
    // closed and deleted itself.
    delete tools_.data();
}

void EditorWindowsImpl::LTools(QWidget* frm)
{
    editor::Tools* tools = tools_.data();
    if (tools == nullptr) {
        // The tools window is parented to the main window, and tools_ empties itself when the
        // window deletes itself on close.
        tools = new editor::Tools(state_, main_.data());
        tools_ = tools;
        tools->setOwnerForm(frm);
        // The logic learns the active capture before the window is first shown.
        tools->logic().activeChanged();
        // A capture window opens the tools from its load, before it has its
        // final size and place: the tools go under it once that is over.
        QPointer<QWidget> capture(frm);
        // The zero-delay timer runs after the current load returns. The capture is held by
        // QPointer, so if it closes first, placeUnder gets null and leaves the place alone.
        QTimer::singleShot(0, tools, [tools, capture] {
            tools->placeUnder(capture.data());
            tools->show();
            tools->raise();
        });
        return;
    }
    tools->setOwnerForm(frm);
    // Shown again, never as an icon left over from a minimised main window.
    tools->setWindowState(tools->windowState() & ~Qt::WindowMinimized);
    tools->show();
    tools->raise();
    // A reshow may come from another capture, so the logic reads the active one again.
    tools->logic().activeChanged();
}

void EditorWindowsImpl::UnloadLTools()
{
    if (editor::Tools* tools = tools_.data())
        tools->close();
    // Cleared here as well, for the case where no tools window exists.
    state_.ToolsOpen = false;
}

QWidget* EditorWindowsImpl::Tools()
{
    return tools_.data();
}

} // namespace marlo::editor
